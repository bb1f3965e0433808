#include "app/web_state.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/platform/pause_signal.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"
#include "game/foundation/enums.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/slide_controller.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_panel.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format would split JS operators inside the EM_JS body.
// clang-format off
// The canvas's box in the viewport in CSS pixels (left, top, width, height; zeros without a
// canvas), then 1 when the page is hidden.
EM_JS(void, vq_canvas_box, (double* out), {
  var c = document.getElementById("canvas");
  var r = c ? c.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
  HEAPF64[(out >> 3) + 0] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
  HEAPF64[(out >> 3) + 2] = r.width;
  HEAPF64[(out >> 3) + 3] = r.height;
  HEAPF64[(out >> 3) + 4] = document.hidden ? 1 : 0;
});
// clang-format on
#define VQ_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define VQ_EXPORT
#endif

namespace app {
namespace {

namespace M = Velquin::Manager;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;

bool g_autoplay = false;

void appendf(std::string& out, const char* fmt, auto... args) {
  char buf[160];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  if (n > 0) out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

// Enum member names are plain identifiers: no escaping needed.
void appendName(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":\"";
  out += value;
  out += "\",";
}

// The button named `child` under the panel of `state`, when a press at its centre would click it
// now: its panel is the current one (a panel on its way out ignores presses), and the button is
// active, interactable, listening, has an area and is the topmost thing at its centre.
bool pressableCentre(eng::UIService* ui, UIState state, const char* child, eng::Vec2& centre) {
  if (!ui || M::UIManager::Instance()->curState != state) return false;
  auto* panel = M::UIManager::Instance()->Panel(state);
  if (!panel || !panel->object().activeInHierarchy()) return false;
  eng::Object* o = panel->object().find(child);
  if (!o || !o->activeInHierarchy()) return false;
  auto* button = o->get<eng::Button>();
  auto* rect = o->get<eng::UIRect>();
  if (!button || !rect || !button->interactable || button->listenerCount() == 0) return false;
  eng::Vec3 c[4];
  rect->worldCorners(c);
  if (!(c[2].x - c[0].x > 0.f) || !(c[2].y - c[0].y > 0.f)) return false;
  centre = {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
  return ui->buttonAt(centre) == button;
}

bool gameReady() {
  return M::GameManager::HasInstance() && M::PlayStateManager::HasInstance() &&
         M::UIManager::HasInstance() && M::LevelManager::HasInstance();
}

}  // namespace

CssPoint CanvasView::toCss(const eng::Vec2& pixel) const {
  const double sx = cssWidth > 0 && bufferWidth > 0 ? cssWidth / bufferWidth : 1.0;
  const double sy = cssHeight > 0 && bufferHeight > 0 ? cssHeight / bufferHeight : 1.0;
  return {left + pixel.x * sx, top + (bufferHeight - pixel.y) * sy};
}

void setStateAutoplay(bool on) { g_autoplay = on; }

std::string stateJson(eng::World* world, const StateExtras& extras) {
  std::string out;
  out.reserve(512);
  out += "{\"program\":\"velquin\",";
  appendf(out, "\"frame\":%" PRIu64 ",", world ? uint64_t(world->frame()) : uint64_t(0));
  appendf(out, "\"paused\":%s,\"autoplay\":%s,", extras.paused ? "true" : "false",
          extras.autoplay ? "true" : "false");
  if (!world || !gameReady()) {
    out += "\"buttons\":{}}";
    return out;
  }
  const PlayState play = M::PlayStateManager::Instance()->curState();
  const UIState panel = M::UIManager::Instance()->curState;
  appendName(out, "playState", Velquin::Enum::ToString(play));
  appendName(out, "panel", Velquin::Enum::ToString(panel));
  auto& prefs = eng::Prefs::get();
  // As saved: the values a reload starts from.
  appendf(out, "\"level\":%d,\"coins\":%d,", prefs.getInt("VLQLevel", 1),
          prefs.getInt("VLQCoin", 0));
  auto* gm = M::GameManager::Instance();
  const bool won = play == PlayState::AfterBattle || play == PlayState::Win;
  const int coinsWon =
      won && M::BattleManager::HasInstance() ? M::BattleManager::Instance()->HitCoin : 0;
  appendf(out, "\"progress\":%d,\"coinsWon\":%d,", gm->Progress, coinsWon);
  const auto* runner = gm->runner();
  appendf(out, "\"runnerX\":%.4f,", runner ? double(runner->object().localPosition().x) : 0.0);
  // The sound switch as the audio service hears it (false: muted).
  appendf(out, "\"sound\":%s,", eng::Audio::get().muted() ? "false" : "true");
  const auto* slide =
      runner ? runner->object().get<Velquin::Controller::SlideController>() : nullptr;
  appendf(out, "\"widthLimit\":%.4f,", slide ? double(slide->widthLimit) : 0.0);

  out += "\"buttons\":{";
  struct Named {
    const char* name;
    UIState panel;
    const char* child;
  };
  static constexpr Named kButtons[] = {{"start", UIState::Main, "Mask"},
                                       {"claim", UIState::Completed, "ClaimBtn"},
                                       {"retry", UIState::Failed, "RetryBtn"},
                                       {"sound", UIState::Main, "SoundBtn"}};
  auto* ui = world->findService<eng::UIService>();
  bool first = true;
  for (const Named& b : kButtons) {
    eng::Vec2 centre;
    if (!pressableCentre(ui, b.panel, b.child, centre)) continue;
    const CssPoint p = extras.view.toCss(centre);
    appendf(out, "%s\"%s\":[%.1f,%.1f]", first ? "" : ",", b.name, p.x, p.y);
    first = false;
  }
  out += "}}";
  return out;
}

}  // namespace app

extern "C" VQ_EXPORT const char* velquin_state_json() {
  static std::string json;
  eng::World* world = eng::World::currentOrNull();
  app::StateExtras extras;
  extras.autoplay = app::g_autoplay;
  extras.view.bufferWidth = eng::screen::width();
  extras.view.bufferHeight = eng::screen::height();
#ifdef __EMSCRIPTEN__
  double box[5] = {0, 0, 0, 0, 0};
  vq_canvas_box(box);
  extras.view.left = box[0];
  extras.view.top = box[1];
  extras.view.cssWidth = box[2];
  extras.view.cssHeight = box[3];
  extras.paused = box[4] != 0 || eng::pause::paused();
#else
  extras.paused = (world && world->paused()) || eng::pause::paused();
#endif
  try {
    json = app::stateJson(world, extras);
  } catch (const std::exception&) {
    // Never throw into the page: a state it can parse, with the reason.
    json = std::string("{\"program\":\"velquin\",\"error\":\"state unavailable\"}");
  }
  return json.c_str();
}

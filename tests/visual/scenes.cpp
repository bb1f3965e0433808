/*
 * Drives the automatic player through four scripted runs and takes the pictures from a hook called
 * during play. The hook watches the play state, the open panel and the runner's position on the
 * track, and captures when a wanted moment comes. A run's last capture sets a flag that the
 * harness reads through its done callback. Pictures gather in one list across the runs and are put
 * in order by name at the end, while missed moments become messages for the caller.
 */
#include "tests/visual/scenes.h"

#include <functional>
#include <memory>

#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"
#include "game/player/battle_manager.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"
#include "game/world/object_behaviour.h"
#include "tests/e2e/play_harness.h"

namespace visual {

// Pictures are matched to these by string, so a name changed here must also change in the plans or
// the hook, or its picture is reported as absent.
const char* const kSceneNames[8] = {"title",           "run-future", "run-ancient", "battle-robot",
                                    "battle-dinosaur", "completed",  "failed-trap", "failed-way"};

namespace {

namespace M = Velquin::Manager;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;

// Draws the world's current frame twice: as it is, then without the interface texts' glyphs
// (their face made transparent, so neither face nor outline is drawn; plates stay).
Picture capture(eng::render::Renderer& r, eng::World& w, const char* name, int width, int height) {
  Picture p;
  p.name = name;
  p.width = width;
  p.height = height;
  r.render(w, width, height);
  r.readPixels(p.pixels);
  std::vector<std::pair<eng::Text*, eng::Color>> faces;
  if (auto* ui = w.findService<eng::UIService>()) {
    for (const eng::UIDrawItem& item : ui->drawList()) {
      if (!item.text || !item.rect || item.text->text.empty()) continue;
      auto* text = const_cast<eng::Text*>(item.text);
      TextOnScreen t;
      if (!eng::render::uiTextBox(*text, *item.rect, t.min, t.max)) continue;
      const eng::Color face = text->material()->getColor("_FaceColor");
      t.text = text->text;
      // The text's tint multiplies the material's face colour: a text alpha of 0.5 on a face alpha
      // of 0.8 shows at 0.4.
      t.color = eng::Color{text->color.r * face.r, text->color.g * face.g, text->color.b * face.b,
                           text->color.a * face.a};
      t.lineHeight = text->fontSize * std::abs(item.rect->object().lossyScale().y);
      p.texts.push_back(t);
      faces.emplace_back(text, face);
    }
  }
  // Faces are blanked only after the whole list is read. If two texts shared a material, blanking
  // inside the loop would record the second one as transparent.
  for (auto& [text, face] : faces) text->material()->setColor("_FaceColor", {0, 0, 0, 0});
  r.render(w, width, height);
  r.readPixels(p.backdrop);
  // Play goes on with these same materials, so later pictures would lack their texts without this.
  for (auto& [text, face] : faces) text->material()->setColor("_FaceColor", face);
  return p;
}

// The active items of a kind on the current track (gates left out).
std::vector<Velquin::Behaviour::ObjectBehaviour*> itemsOf(ItemType type) {
  std::vector<Velquin::Behaviour::ObjectBehaviour*> all, out;
  // With no follower or no track the result is empty, so callers must allow for that.
  eng::TrackFollower* f = M::GameManager::Instance()->follower();
  if (!f || !f->spline()) return out;
  f->spline()->object().getAllInChildren(all, false);
  for (auto* ob : all)
    if (ob->type == type && !ob->destoryFather && ob->object().activeInHierarchy())
      out.push_back(ob);
  return out;
}

// The runner touching an item, as its trigger volume reports it.
void touch(Velquin::Behaviour::ObjectBehaviour& ob) {
  M::GameManager::Instance()->TriggerItem(ob.type, ob.point, &ob.object(), ob.destoryFather);
}

enum class Ending { Win, Trap, WrongWay };

// A null name or a false flag leaves that picture out. A plan needs completed, battle or failed,
// because only those captures mark the run as finished.
struct Plan {
  devtools::WayChoice way;
  Ending ending;
  const char* run;  // picture names, or null
  const char* battle;
  bool title = false, completed = false;
  const char* failed = nullptr;
};

}  // namespace

std::vector<Picture> playReferenceScenes(eng::render::Renderer& renderer, int width, int height,
                                         std::vector<std::string>& problems) {
  renderer.setSamples(4);
  std::vector<Picture> shots;
  // The plans give 4 + 2 + 1 + 1 = 8 pictures, one for each scene name.
  const Plan plans[] = {
      {devtools::WayChoice::Future, Ending::Win, "run-future", "battle-robot", true, true},
      {devtools::WayChoice::Ancient, Ending::Win, "run-ancient", "battle-dinosaur"},
      {devtools::WayChoice::Future, Ending::Trap, nullptr, nullptr, false, false, "failed-trap"},
      {devtools::WayChoice::Future, Ending::WrongWay, nullptr, nullptr, false, false, "failed-way"},
  };
  for (const Plan& plan : plans) {
    e2e::PlayConfig cfg;
    cfg.way = plan.way;
    // The seed is fixed because the pictures are compared with kept ones, so the runs have to
    // repeat.
    cfg.seed = 7;
    cfg.defaultWay =
        plan.way == devtools::WayChoice::Ancient ? ChooseWay::Ancient : ChooseWay::Future;
    cfg.width = width;
    cfg.height = height;
    cfg.maxFrames = 60 * 120;
    cfg.lose = plan.ending == Ending::WrongWay;
    // The hook changes these through references, so they must outlive the harness run; being local
    // to the loop body, they start afresh for each plan.
    bool finished = false, stepped = false;  // stepped: the trap was touched
    PlayState state = PlayState::Wait;
    UIState panel = UIState::Main;
    int stateFrames = 0, panelFrames = 0, hitFrame = -1;
    bool titleDone = false, runDone = false, battleDone = false;
    cfg.afterFrame = [&](eng::World& w) {
      const PlayState s = M::PlayStateManager::Instance()->curState();
      const UIState ui = M::UIManager::Instance()->curState;
      // The first frame in a new state counts as 1. A test for exactly 20 panel frames therefore
      // matches a single frame of each stay.
      stateFrames = s == state ? stateFrames + 1 : 1;
      panelFrames = ui == panel ? panelFrames + 1 : 1;
      state = s;
      panel = ui;
      eng::TrackFollower* f = M::GameManager::Instance()->follower();
      const float at = f ? f->relativePosition() : 0.f;
      if (plan.title && !titleDone && s == PlayState::Wait && ui == UIState::Main &&
          panelFrames == 20) {
        shots.push_back(capture(renderer, w, "title", width, height));
        titleDone = true;
      }
      // The position advances in steps and may jump over 0.42, so the first frame at or past it is
      // taken and runDone stops any later one.
      if (plan.run && !runDone && s == PlayState::Walk && at >= 0.42f) {
        shots.push_back(capture(renderer, w, plan.run, width, height));
        runDone = true;
      }
      if (plan.battle && !battleDone && s == PlayState::Battle) {
        // Remembers the battle frame on which the enemy's share first drops below 1. A first blow
        // seen on frame 31 gives the picture on frame 39.
        if (hitFrame < 0 && M::BattleManager::Instance()->emenyPercent < 1.f)
          hitFrame = stateFrames;
        if (hitFrame >= 0 && stateFrames == hitFrame + 8) {
          shots.push_back(capture(renderer, w, plan.battle, width, height));
          battleDone = true;
          if (!plan.completed) finished = true;
        }
      }
      if (plan.completed && ui == UIState::Completed && s == PlayState::Win && panelFrames == 20) {
        shots.push_back(capture(renderer, w, "completed", width, height));
        finished = true;
      }
      // The failing runs: a trap touched at mid-track, or enough wrong signs late in the run
      // that the year ends on the other side.
      if (plan.ending == Ending::Trap && !stepped && s == PlayState::Walk && at >= 0.45f) {
        // Set before the search, so a track without traps is reported once and not on every later
        // frame.
        stepped = true;
        auto traps = itemsOf(ItemType::Trap);
        if (traps.empty())
          problems.push_back("no trap on the track to touch");
        else
          touch(*traps.front());
      }
      // The losing player takes the wrong signs and traps; with the traps gone, the year ends
      // on the wrong side.
      if (plan.ending == Ending::WrongWay && s == PlayState::Walk)
        for (auto* trap : itemsOf(ItemType::Trap)) trap->object().setActive(false);
      if (plan.failed && ui == UIState::Failed && s == PlayState::Fail && panelFrames == 20) {
        shots.push_back(capture(renderer, w, plan.failed, width, height));
        finished = true;
      }
    };
    cfg.done = [&] { return finished; };
    e2e::PlayHarness harness(cfg);
    harness.run();
    // Each plan has a failed or a battle name, which this message relies on: a null pointer must
    // not be added to a string.
    if (!finished)
      problems.push_back(std::string("a run did not reach its last moment (") +
                         (plan.failed ? plan.failed : plan.battle) + ")");
  }
  std::vector<Picture> ordered;
  for (const char* name : kSceneNames) {
    bool found = false;
    for (Picture& p : shots)
      if (p.name == name) {
        // Moving the picture out avoids copying its two pixel buffers. Names are unique in the
        // list, so the emptied entry is not needed again.
        ordered.push_back(std::move(p));
        found = true;
        break;
      }
    if (!found) problems.push_back(std::string("no picture of ") + name);
  }
  return ordered;
}

}  // namespace visual

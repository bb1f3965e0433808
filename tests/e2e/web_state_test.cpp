// The page's state hook (velquin_state_json) and the automatic player as the browser runs it, on
// the shipped scene: the JSON parses and matches the game, its button centres are where a tap
// presses the button (through the CSS conversion), and the browser's automatic player plays one
// run to the completed panel and leaves the claim to the page.
#include "app/web_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/web_session.h"
#include "engine/input/recording.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "game/foundation/enums.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/e2e/play_harness.h"

namespace e2e {
namespace {

namespace M = Velquin::Manager;
using nlohmann::json;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;

json state() { return json::parse(velquin_state_json()); }

// A viewport CSS point back to a drawing-buffer pixel for a canvas of the screen's size at `dpr`.
eng::Vec2 toPixel(const json& point, float dpr) {
  const float h = float(eng::screen::height());
  return {point[0].get<float>() * dpr, h - point[1].get<float>() * dpr};
}

void tap(eng::World& w, const eng::Vec2& at) {
  w.input().pointerDown(at.x, at.y);
  w.step(1.f / 60.f);
  w.input().pointerUp(at.x, at.y);
  w.step(1.f / 60.f);
}

// Steps until `done` holds (true) or `frames` pass (false).
template <class Fn>
bool stepUntil(eng::World& w, int frames, Fn done) {
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    w.step(1.f / 60.f);
  }
  return done();
}

void expectMatchesGame(const json& s, eng::World& w) {
  EXPECT_EQ(s.at("program"), "velquin");
  EXPECT_EQ(s.at("frame").get<uint64_t>(), w.frame());
  EXPECT_EQ(s.at("paused"), false);
  EXPECT_EQ(s.at("playState"),
            Velquin::Enum::ToString(M::PlayStateManager::Instance()->curState()));
  EXPECT_EQ(s.at("panel"), Velquin::Enum::ToString(M::UIManager::Instance()->curState));
  EXPECT_EQ(s.at("level").get<int>(), eng::Prefs::get().getInt("VLQLevel", 1));
  EXPECT_EQ(s.at("level").get<int>(), M::LevelManager::Instance()->curLevel());
  EXPECT_EQ(s.at("coins").get<int>(), eng::Prefs::get().getInt("VLQCoin", 0));
  EXPECT_EQ(s.at("progress").get<int>(), M::GameManager::Instance()->Progress);
  EXPECT_NEAR(s.at("runnerX").get<float>(),
              M::GameManager::Instance()->runner()->object().localPosition().x, 1e-3f);
}

TEST(WebState, CanvasPixelsBecomeViewportCssPixels) {
  struct Case {
    const char* what;
    app::CanvasView view;
    eng::Vec2 pixel;
    double x, y;
  } cases[] = {
      {"no CSS box: one CSS pixel per pixel, y flipped", {0, 0, 0, 0, 540, 960}, {0, 0}, 0, 960},
      {"DPR 3 portrait", {0, 0, 360, 640, 1080, 1920}, {540, 1920 - 600}, 180, 200},
      {"centred landscape box", {200, 0, 360, 640, 1080, 1920}, {1080, 1920}, 560, 0},
  };
  for (const Case& c : cases) {
    const app::CssPoint p = c.view.toCss(c.pixel);
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.what;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.what;
  }
}

TEST(WebState, WithoutAWorldOnlyTheProgramFields) {
  const json s = json::parse(app::stateJson(nullptr, {}));
  EXPECT_EQ(s.at("program"), "velquin");
  EXPECT_EQ(s.at("frame"), 0);
  EXPECT_FALSE(s.contains("playState"));
  EXPECT_TRUE(s.at("buttons").empty());
}

TEST(WebState, MatchesTheGameAndItsStartButtonStartsTheRun) {
  PlayHarness h({});
  eng::World& w = h.world();
  for (int i = 0; i < 60; ++i) w.step(1.f / 60.f);
  json s = state();
  expectMatchesGame(s, w);
  EXPECT_EQ(s.at("playState"), "Wait");
  EXPECT_EQ(s.at("panel"), "Main");
  EXPECT_EQ(s.at("autoplay"), false);
  EXPECT_EQ(s.at("coinsWon"), 0);
  ASSERT_TRUE(s.at("buttons").contains("start")) << s.dump();
  EXPECT_FALSE(s.at("buttons").contains("claim"));
  EXPECT_FALSE(s.at("buttons").contains("retry"));

  // The centre at DPR 1.5 (the screen is 540x960 pixels, the canvas 360x640 CSS pixels).
  app::StateExtras extras;
  extras.view = {0, 0, 360, 640, eng::screen::width(), eng::screen::height()};
  const json scaled = json::parse(app::stateJson(&w, extras));
  tap(w, toPixel(scaled.at("buttons").at("start"), 1.5f));
  s = state();
  expectMatchesGame(s, w);
  EXPECT_EQ(s.at("playState"), "Walk");
  EXPECT_EQ(s.at("panel"), "Running");
  EXPECT_FALSE(s.at("buttons").contains("start")) << "the title's button is gone while running";
}

TEST(WebState, BrowserAutoplayStopsAtTheCompletedPanelAndTheClaimAtItsCentreCredits) {
  PlayHarness h({});
  eng::World& w = h.world();
  app::Options o;
  o.autoplay = true;
  o.way = "future";
  o.record = "page";
  // The page's recording hook: the events the game applied so far, up to the current frame.
  eng::InputRecorder recorder(5);
  recorder.setStartSize({eng::screen::width(), eng::screen::height()});
  recorder.attach(w.input());
  app::startWebSession(w, o, &recorder);
  EXPECT_EQ(state().at("autoplay"), true);
  auto completed = [] {
    return M::UIManager::Instance()->curState == UIState::Completed &&
           M::PlayStateManager::Instance()->curState() == PlayState::Win;
  };
  ASSERT_TRUE(stepUntil(w, 60 * 60 * 3, completed)) << state().dump();

  // Long past the player's own settle time: nobody claims, the level and balance stay.
  const int level = eng::Prefs::get().getInt("VLQLevel", 1);
  const int coins = eng::Prefs::get().getInt("VLQCoin", 0);
  for (int i = 0; i < 300; ++i) w.step(1.f / 60.f);
  EXPECT_TRUE(w.service<app::WebAutoplay>().done());
  json s = state();
  expectMatchesGame(s, w);
  EXPECT_EQ(s.at("panel"), "Completed");
  EXPECT_EQ(s.at("level").get<int>(), level);
  EXPECT_EQ(s.at("coins").get<int>(), coins);
  const int won = s.at("coinsWon").get<int>();
  EXPECT_EQ(won, M::BattleManager::Instance()->HitCoin);
  EXPECT_GT(won, 0);
  ASSERT_TRUE(s.at("buttons").contains("claim")) << s.dump();

  tap(w, toPixel(s.at("buttons").at("claim"), 1.f));
  ASSERT_TRUE(stepUntil(w, 60 * 10, [&] {
    return M::PlayStateManager::Instance()->curState() == PlayState::Wait &&
           eng::Prefs::get().getInt("VLQCoin", 0) > coins;
  }));
  s = state();
  expectMatchesGame(s, w);
  EXPECT_EQ(s.at("coins").get<int>(), coins + won);
  EXPECT_EQ(s.at("level").get<int>(), level + 1);

  const char* text = velquin_recording_text();
  ASSERT_NE(text, nullptr);
  std::string err;
  const auto rec = eng::Recording::parse(text, err);
  ASSERT_TRUE(rec) << err;
  EXPECT_EQ(rec->seed, 5u);
  EXPECT_EQ(rec->values.at("frames"), std::to_string(w.frame()));
  EXPECT_GT(rec->events.size(), 20u);
  EXPECT_LE(rec->events.back().frame, w.frame());
  EXPECT_EQ(rec->events.back().event.type, eng::InputEvent::Type::PointerUp) << "the claim's lift";
  recorder.detach(w.input());
  app::startWebSession(w, {}, nullptr);
  EXPECT_EQ(velquin_recording_text(), nullptr) << "no recording without ?record=1";
  EXPECT_EQ(s.at("coinsWon"), 0);
  // The automatic player stays stopped: the next run waits for a tap.
  for (int i = 0; i < 120; ++i) w.step(1.f / 60.f);
  EXPECT_EQ(state().at("playState"), "Wait");
  app::setStateAutoplay(false);
}

}  // namespace
}  // namespace e2e

// A small game scene built in code, shared by the game tests: the nine managers woken in the
// game's start-up order (game/run/start_up.h), level templates that follow the scene contract of
// the level builder, two item templates, four coin marker templates, the runner (tag "Player")
// with its seven stage models and four weapons under the follower object "Follow", the camera
// (tag "MainCamera") and a "Canvas" holding the five panel objects with their named children.
//
// How to extend it (without editing these files):
// - TestSceneOptions::beforeWake runs after everything is made and before anything wakes: change
//   set-with-the-scene values there (scene.scene->Space = 7), add components to the objects made
//   (scene.runner, scene.panels[i], ...) or add your own objects; push an object onto
//   scene.wakeList when it must wake in the start-up order (it must be inactive then).
// - TestSceneOptions::attachPanel attaches the behaviour of each panel object. The default
//   attaches a RecordingPanel (counts refreshes, repositions and notifications; shows itself for
//   Main and Global like the real panels). Pass a function that adds the real panel classes to
//   test them in the full scene; the named children they look up are already there.
// - Ask game-core for changes to the shared structure itself.
// - Outside GoogleTest (benchmarks), define GAMETEST_SCENE_ONLY and compile test_scene.cpp into
//   the program: the scene without the fixture.
#pragma once

#ifndef GAMETEST_SCENE_ONLY
#include <gtest/gtest.h>
#endif

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "game/foundation/enums.h"
#include "game/ui/ui_panel.h"

namespace eng {
class TrackFollower;
class Camera;
class Animator;
}  // namespace eng
namespace Velquin::Manager {
class GameManager;
class PlayStateManager;
class LevelManager;
class SceneManager;
class ObjectPool;
class EnvironmentManager;
class PlayerManager;
class BattleManager;
class UIManager;
}  // namespace Velquin::Manager
namespace Velquin::Behaviour {
class PlayerBehaviour;
}

namespace gametest {

inline constexpr float kDt = 1.f / 60.f;

// A panel that records the requests it gets. Registers under `key` as it wakes and shows itself
// for Main and Global (hides for the others), adds its notification handler on its first frame.
// With handOver set (the default) its handler makes the panel hand-overs of the game: Main
// switches to Running; Running switches to Failed in Fail and to Completed in Win.
class RecordingPanel : public Velquin::UI::UIPanel {
 public:
  ENG_COMPONENT(RecordingPanel)
  RecordingPanel() = default;
  explicit RecordingPanel(Velquin::Enum::UIState k) : key(k) {}

  Velquin::Enum::UIState key = Velquin::Enum::UIState::Main;
  int refreshes = 0;
  int repositions = 0;
  int notifications = 0;
  bool handOver = true;

  void UpdateUI() override { ++refreshes; }
  void UpdateUIPos() override { ++repositions; }
  // Public face of the protected switch, for tests.
  void SwitchTo(Velquin::Enum::UIState target, float dur) { Switch(target, dur); }

 protected:
  void onWake() override;
  void onFirstFrame() override;
};

class TestScene;

struct TestSceneOptions {
  int levels = 3;       // level templates "Level1".."LevelN"
  int plainPoints = 3;  // item points directly under each row
  bool groups = true;   // plus one group of two points at the end of each row
  int itemPoint = 10;   // points of each item template
  // Seeded random source and memory preference store are set by the fixture, not here.
  std::function<void(eng::Object* panel, Velquin::Enum::UIState key)> attachPanel;
  std::function<void(TestScene&)> beforeWake;
};

class TestScene {
 public:
  // Builds everything inactive; call wake() to start the scene in the start-up order.
  TestScene(eng::World& world, TestSceneOptions options = {});

  // Wakes wakeList in the start-up order and runs one frame (first-frame calls).
  void wake();
  void step(int frames = 1);
  // Frames until `seconds` of game time have passed (rounded up to whole frames).
  void stepSeconds(float seconds);

  eng::World& world;
  TestSceneOptions options;

  // ---- the scene ----------------------------------------------------------------------------
  eng::Object* follow = nullptr;           // "Follow": carries the track follower
  eng::Object* runner = nullptr;           // tag "Player", child of follow
  eng::Object* runnerModelRoot = nullptr;  // the runner's first child (stage models inside)
  std::array<eng::Object*, 7> models{};
  std::array<eng::Object*, 4> weapons{};
  eng::Object* camera = nullptr;  // tag "MainCamera"
  eng::Object* canvas = nullptr;  // "Canvas"
  // Panel objects in UIState order: "MainPanel", "RunningPanel", "GlobalPanel",
  // "CompletedPanel", "FailedPanel".
  std::array<eng::Object*, 5> panels{};

  // ---- templates ----------------------------------------------------------------------------
  std::vector<eng::Object*> levelTemplates;
  eng::Object* ancientItem = nullptr;  // LvItems[0]
  eng::Object* futureItem = nullptr;   // LvItems[1]
  std::array<eng::Object*, 4> markers{};

  // ---- managers (valid after construction; awake after wake()) ------------------------------
  Velquin::Manager::LevelManager* level = nullptr;
  Velquin::Manager::ObjectPool* pool = nullptr;
  Velquin::Manager::EnvironmentManager* environment = nullptr;
  Velquin::Manager::PlayerManager* players = nullptr;
  Velquin::Manager::BattleManager* battle = nullptr;
  Velquin::Manager::SceneManager* scene = nullptr;
  Velquin::Manager::PlayStateManager* states = nullptr;
  Velquin::Manager::UIManager* ui = nullptr;
  Velquin::Manager::GameManager* game = nullptr;

  // Every object handed to the start-up order (inactive until wake()).
  std::vector<eng::Object*> wakeList;

  // ---- shortcuts ----------------------------------------------------------------------------
  Velquin::Behaviour::PlayerBehaviour* player() const;
  eng::TrackFollower* follower() const;
  // The recording panel under a key (null when attachPanel attached something else).
  RecordingPanel* recording(Velquin::Enum::UIState key) const;
  // The current level instance's part at `path` (e.g. "End/zhongdian").
  eng::Object* part(const char* path) const;

 private:
  eng::Object* makeLevelTemplate(int number);
  eng::Object* makeItemTemplate(const char* name, Velquin::Enum::ItemType type);
  eng::Object* makeGate(eng::Object* group, const char* name, Velquin::Enum::ItemType type);
  eng::Object* makeBoss(eng::Object* end, const char* name, float x);
  void makeRunner();
  void makeCanvas();
  void makeManagers();
  std::shared_ptr<eng::Material> skyA_, skyF_, skyU_;
};

#ifndef GAMETEST_SCENE_ONLY
// Fixture: a fresh world with a memory preference store, a seeded random source, captured log
// lines, haptics and analytics as on a new launch, Config::DefaultWay Ancient, and a TestScene
// made by makeScene (so a test can change the options first). Calling makeScene again starts
// over in a new world with a new store (for tables of whole-scene cases).
class SceneTest : public ::testing::Test {
 protected:
  SceneTest();
  ~SceneTest() override;
  // Builds the scene with `options` and wakes it (in a fresh world when one was made before).
  TestScene& makeScene(TestSceneOptions options = {});
  eng::World& world() { return *world_; }

  eng::LogCapture logs;
  std::unique_ptr<TestScene> s;

 private:
  void freshLaunch();
  std::unique_ptr<eng::World> world_;
  Velquin::Enum::ChooseWay savedWay_;
};
#endif  // GAMETEST_SCENE_ONLY

}  // namespace gametest

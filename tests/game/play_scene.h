// A whole playable scene for the runner and battle tests: the managers (woken in the start-up
// order), a one-level template with two item rows, a gate group, both end doors and bosses and
// the coin markers, the runner of play_fixture.h, camera, light and recording stand-ins for the
// panels. Fixed 1/60 s frames, a seeded random source, a memory preference store, and the rest
// of the process-wide game state (shown year, haptics switch) as on a new launch.
#pragma once

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/foundation/enums.h"
#include "game/ui/ui_panel.h"
#include "tests/game/play_fixture.h"

namespace Velquin::Behaviour {
class ObjectBehaviour;
}

namespace playtest {

inline constexpr float kDt = 1.f / 60.f;

// Stands in for a panel: counts the requests it gets and the notifications.
class RecordingPanel : public Velquin::UI::UIPanel {
 public:
  ENG_COMPONENT(RecordingPanel)
  Velquin::Enum::UIState key = Velquin::Enum::UIState::Running;
  int updates = 0, repositions = 0, notifications = 0;
  void UpdateUI() override { ++updates; }
  void UpdateUIPos() override { ++repositions; }
  void onWake() override;
};

struct SceneOptions {
  Velquin::Enum::ChooseWay defaultWay = Velquin::Enum::ChooseWay::Ancient;
  int itemPoints = 10;  // points of every laid item and gate
  int rowPoints = 3;    // item points per row
  uint64_t seed = 1234;
  int storedCoin = -1;     // stored under "VLQCoin" before the runner wakes (-1: nothing)
  float widthLimit = 1.f;  // the runner's steering half-width
  float rowX = 1.f;        // sideways offset of the two item rows (More at -rowX, Less at +rowX)
};

class PlayScene {
 public:
  explicit PlayScene(SceneOptions options = {});
  ~PlayScene();

  void frame(int n = 1);
  // Runs frames until `done` holds (at most maxFrames); returns whether it did.
  template <class Fn>
  bool frameUntil(Fn done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  void tap();    // a pointer press (and release) for the next frame
  void space();  // a Space key press for the next frame

  Velquin::Enum::PlayState state() const;
  // A track item made from the scene's templates at a world position (a trap with `trap`).
  eng::Object* spawnItem(Velquin::Enum::ItemType type, int point, const eng::Vec3& at);
  // Puts the runner straight onto the end of the track (relative position `f`) in the next frame.
  void jumpTo(float f);
  // GameStart, then the runner waits at the start of the track.
  void start();
  // Sets the run's progress directly (as items would).
  void setProgress(int progress);
  // Touches the gate of `way` with the runner (the first gate group of the level).
  void touchGate(Velquin::Enum::ChooseWay way);
  // Walks the runner into the end of the track (no item touched on the way).
  void reachEnd();
  // Taps whenever the runner may attack until the boss falls; returns the accepted attacks.
  int fight(int maxFrames = 3000);
  // Frames until the state is `s`; false if it never came.
  bool waitFor(Velquin::Enum::PlayState s, int maxFrames = 2000);
  // The active stage model's animator.
  eng::Animator* modelAnimator() const;

  eng::LogCapture logs;
  eng::World world;
  Runner runner;
  eng::Object* camera = nullptr;
  eng::Object* light = nullptr;
  eng::Object* levelTemplate = nullptr;
  eng::Object* ancientItem = nullptr;  // LvItems[0]
  eng::Object* futureItem = nullptr;   // LvItems[1]
  eng::Object* trapItem = nullptr;
  RecordingPanel* running = nullptr;
  RecordingPanel* global = nullptr;
  RecordingPanel* mainPanel = nullptr;

 private:
  // Config::DefaultWay is process-wide: the scene sets its own and gives the old one back.
  Velquin::Enum::ChooseWay savedWay_;
};

// The template of an item: collider, "Year" label, "Effect/RightItemEffect" and
// "Effect/WrongItemEffect", three looks in Items.
eng::Object* BuildItemTemplate(eng::World& world, const std::string& name,
                               Velquin::Enum::ItemType type, int point, bool withYear = true);

}  // namespace playtest

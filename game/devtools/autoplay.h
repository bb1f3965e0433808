// The automatic player: plays the game through its input only, like a finger would. It reads the
// scene before each frame and queues that frame's pointer events: it taps the title's start
// button, picks a way (as asked, or at random per run), drags to steer the runner towards the
// items and gates of its way and away from traps and wrong signs, taps through the battle and
// taps the claim (or retry) button. Asked to lose, it loses the first run of every level (into a
// trap or with the wrong sign at the end), retries and then wins the level.
//
// Two kinds of player share the planning. The perfect player sees 14 units of track ahead, knows
// where everything is and steers exactly: tests and replays stand on it winning. The human-like
// player plays as a person would: it sees only what is on screen, steers for what it saw about a
// quarter of a second ago, and its finger lands a little off where it meant to bring the runner
// (an aim error that drifts slowly) and moves a little more or less than it meant each frame. The
// playtest uses it to measure how hard a level is.
//
// It never draws from the game's random source (its own generator is seeded from the run's seed),
// writes no log lines and adds nothing to the world, so a run recorded while it plays replays to
// the same log without it.
#pragma once

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/foundation/enums.h"

namespace eng {
class TrackSpline;
}
namespace Velquin::Behaviour {
class ObjectBehaviour;
}

namespace devtools {

enum class WayChoice { Random, Future, Ancient };

enum class Skill { Perfect, HumanLike };

// How the human-like player falls short of the perfect one.
struct HumanLike {
  float reaction = 0.25f;   // seconds from seeing something to steering for it
  float aimSpread = 0.15f;  // world units: spread of the aim error (where the runner is brought)
  float aimDrift = 0.8f;    // seconds an aim error lasts before another takes its place
  float dragJitter = 0.2f;  // relative error of each frame's finger movement
};

struct AutoPlayOptions {
  WayChoice way = WayChoice::Random;
  bool lose = false;      // lose the first run of each level, then win it
  uint64_t seed = 1;      // for the random choice of way
  int settleFrames = 30;  // frames a panel is shown before the player taps it
  int maxClaims = 0;      // stops starting runs after this many claims (0: never stops)
  Skill skill = Skill::Perfect;
  HumanLike human;
};

class AutoPlayer {
 public:
  explicit AutoPlayer(AutoPlayOptions options);

  // Reads the scene and queues this frame's input; call right before world.step().
  void beforeFrame(eng::World& world);

  // Claims pressed so far (levels won), failed runs seen, and the way of the current run.
  int claims() const { return claims_; }
  int failures() const { return failures_; }
  Velquin::Enum::ChooseWay wantedWay() const { return want_; }
  // The lateral offset (track frame) the player's plan asks for this frame, and the one its hand
  // brings the runner to: the same for the perfect player; for the human-like one the plan of a
  // reaction time ago plus its aim error.
  float steerTarget() const { return target_; }
  float aimTarget() const { return aim_; }
  // How many items (signs, gates, traps) the last plan took into account.
  size_t itemsConsidered() const { return near_.size(); }

 private:
  struct Known {
    eng::ObjectId id;
    eng::Vec3 pos;
    float s = 0.f, x = 0.f;  // along the track and sideways
  };

  void tap(eng::World& w, const eng::Vec2& at);
  void release(eng::World& w);
  bool tapButton(eng::World& w, const char* name);
  void steer(eng::World& w);
  void battle(eng::World& w);
  void chooseWay();
  void buildTable(const eng::TrackSpline& spline);
  const Known& locate(eng::Object& o);
  float cost(float x, float xNow) const;
  bool onScreen(const eng::Vec3& world) const;
  float gaussian();

  AutoPlayOptions opt_;
  std::mt19937_64 rng_;
  Velquin::Enum::ChooseWay want_ = Velquin::Enum::ChooseWay::Future;
  bool losingRun_ = false;
  int lostLevel_ = 0;  // the level number whose deliberate loss is done

  // Pointer as this player holds it.
  bool down_ = false;
  bool releaseNext_ = false;
  eng::Vec2 pointer_{0.f};
  float slideEstimate_ = 0.f;  // mirror of the steering's smoothed drag (pixels per frame)

  Velquin::Enum::PlayState lastState_ = Velquin::Enum::PlayState::Wait;
  Velquin::Enum::UIState lastPanel_ = Velquin::Enum::UIState::Main;
  int panelFrames_ = 0;
  int stateFrames_ = 0;
  int claims_ = 0, failures_ = 0;
  bool tappedThisPanel_ = false;

  // The current track, sampled, and what is known of the items on it.
  const eng::TrackSpline* table_ = nullptr;
  std::vector<eng::Vec3> samplePos_, sampleRight_;
  std::vector<float> sampleS_;
  std::unordered_map<uint64_t, Known> known_;
  struct Candidate {
    float d, x, half;
    bool good, trap;
  };
  std::vector<Candidate> near_;
  std::vector<Velquin::Behaviour::ObjectBehaviour*> items_;
  uint64_t itemsVersion_ = ~uint64_t(0);  // World::hierarchyVersion() items_ was walked at
  const void* itemsRoot_ = nullptr;
  float target_ = 0.f;
  float aim_ = 0.f;

  // Human-like play: the targets decided in the last moments (game seconds), the aim error.
  struct Decision {
    double at;
    float x;
  };
  std::vector<Decision> decisions_;
  float aimError_ = 0.f;
  float margin_ = 0.3f;  // world units kept clear of a bad item's reach where there is room
  double now_ = 0.0;
};

}  // namespace devtools

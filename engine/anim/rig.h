// The physics-driven character rig of the bosses: a list of body parts (descendants of the rig's
// object, by name path) simulated as point masses under gravity, each pulled towards the pose the
// animation gives it. The weights:
//   mappingWeight  0..1  how much of the simulated pose is shown (0: the animated pose only);
//   pinWeight      0..1  how firmly each part is pinned to its animated world position; at 1 the
//                        simulation follows the animation exactly, below 1 the body goes limp;
//   muscleWeight   0..1  how firmly each part keeps its animated offset from its parent part;
//   pinPower       >=0   strength of the pins below full weight (per second squared, x pinWeight);
//   pinDistanceFalloff   pins weaken with distance d from their target: factor 1 / (1 + f * d).
// Parts are held to their parent part (or to the rig's object) by joints that allow folding but
// no stretching beyond the animated distance, and stay above the ground the body stood on when it
// went limp: a limp body sags to the ground and trails and swings as the rig's object is moved.
// Stepped by the world's RigService in Phase::Effects (after the animation controllers) with game
// time; only part positions are changed (their rotations stay animated).
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

class CharacterRig : public Behaviour {
 public:
  CharacterRig() = default;
  CharacterRig(const CharacterRig& o);
  CharacterRig& operator=(const CharacterRig&) = delete;
  ~CharacterRig() override;
  ENG_COMPONENT(CharacterRig)

  // Set with the scene: body parts as name paths under the rig's object, parents before children.
  std::vector<std::string> partPaths;
  float gravity = 9.81f;        // world units per second squared, along world -y
  float damping = 2.f;          // per second, slows the swinging of limp parts
  float muscleStrength = 20.f;  // per second squared at muscle weight 1
  // Limp parts never sink below the height the rig's object had when the body went limp (the
  // ground it stood on); while the object is carried through the air they hang freely above it.
  bool groundAtRoot = true;

  float mappingWeight = 0.f;
  float pinWeight = 1.f;
  float muscleWeight = 1.f;
  float pinPower = 4.f;
  float pinDistanceFalloff = 0.f;

  // True once the simulation shows (mapping above 0 and pin below 1).
  bool limp() const { return mappingWeight > 0.f && pinWeight < 1.f; }
  // Resolved parts (null where a path has no object; each missing path logs one warning).
  size_t partCount() const { return parts_.size(); }
  Object* part(size_t i) const;
  // Simulated world position of a part (equal to its animated position while pinned).
  Vec3 simulatedPosition(size_t i) const { return parts_[i].p; }
  // Animated world position of a part this frame, before the rig changed it.
  Vec3 animatedPosition(size_t i) const { return parts_[i].target; }

  // Re-reads partPaths (called on wake).
  void resolveParts();
  // Advances the simulation by dt game seconds and writes the shown pose.
  void simulate(float dt);

  void onWake() override;
  void onDestroy() override;

 private:
  struct Part {
    Ref<Object> object;
    int parent = -1;      // index of the parent part, -1: hangs from the rig's object
    Vec3 animLocal{0.f};  // the animation's local position of the part
    Vec3 written{0.f};    // local position the rig last wrote
    bool hasWritten = false;
    Vec3 target{0.f};     // animated world position this frame
    Vec3 p{0.f}, v{0.f};  // simulated world position and velocity
    float rest = 0.f;     // animated distance from its anchor this frame
  };
  std::vector<Part> parts_;
  bool simulating_ = false;
  float groundY_ = 0.f;
  bool registered_ = false;
};

// Steps every woken character rig of the world in Phase::Effects.
class RigService : public Service {
 public:
  explicit RigService(World& world);
  void onPhase(Phase phase, float dt) override;
  void add(CharacterRig* r);
  void remove(CharacterRig* r);

 private:
  std::vector<CharacterRig*> rigs_;
};

}  // namespace eng

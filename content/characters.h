// The characters, made from primitives: the runner's seven stage models (deep past to far
// future: cave dweller, legionary, knight, townsman, pilot, trooper, ascendant), its four weapons,
// and the two bosses (a dinosaur and a robot). Each stage model carries an Animator with the
// runner controller and an AnimationEvent receiver on its own object; its parts are named as the
// clips expect ("Body", "Body/Head", "Body/ArmL", "Body/ArmR", "LegL", "LegR"). Models face +z.
#pragma once

#include <array>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace content {

struct StageModels {
  std::array<eng::Object*, 7> models{};   // stages -3..3 at index stage + 3
  std::array<eng::Object*, 4> weapons{};  // stages -2, -3, 2, 3
};

// Builds the seven models (each inactive until PlayerManager shows one) under `parent`.
StageModels buildStageModels(eng::World& w, eng::Object* parent);

// A boss object named `name` ("T Rex" or "jqr") under `parent`, tagged "Emeny", with
// EmenyBehaviour, Animator, AnimationEvent, a CharacterRig over its body parts and, as its only
// particle effect, the hit effect. Faces +z.
eng::Object* buildDinosaur(eng::World& w, eng::Object* parent);
eng::Object* buildRobot(eng::World& w, eng::Object* parent);

}  // namespace content

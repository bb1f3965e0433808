// Builds a level template (a template root, never woken) from a level description: the track
// spline on the root with the road along it, the item rows "Item/More" and "Item/Less", the gate
// groups under "Doors", the traps, the end doors under "EndDoor", and under "End" (placed at the
// end of the track, facing along it) the battle positions, the two bosses and the end point
// "zhongdian" with its base marker. checkLevelContract lists what a template lacks.
#pragma once

#include <string>
#include <vector>

#include "content/level_data.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace content {

eng::Object* buildLevelTemplate(eng::World& w, const LevelDesc& level, const GameDesc& game);

// Faults of a level template against the scene contract, each "<path>: <what>" (empty when the
// template is usable).
std::vector<std::string> checkLevelContract(const eng::Object& root);

}  // namespace content

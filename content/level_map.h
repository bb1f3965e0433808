// A top-down map of a level for the playtest report, drawn by the game's renderer: the road from
// start to end, the gates (blue future, amber ancient, brighter the more points, with their
// points written beside them), the row signs as laid for the future way ("Item/More" blue,
// "Item/Less" amber) and the traps in red, seen by a camera straight above. Everything is
// unlit, so no light or sky is needed and the colours read as they are.
#pragma once

#include "content/level_data.h"
#include "engine/core/world.h"

namespace content {

// Builds the map into `world` (a world of its own) with its camera (tag "MainCamera"); returns
// the picture size in pixels that fits the level at `longSide` pixels on its longer side.
struct MapSize {
  int width = 0, height = 0;
};
MapSize buildLevelMap(eng::World& world, const LevelDesc& level, const GameDesc& game,
                      int longSide = 960);

}  // namespace content

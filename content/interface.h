// The interface: the canvas "Canvas" (reference 1080x1920, portrait, matched on width so every
// phone from 9:16 to 9:21 shows the full width; elements hang from the top or bottom edge or from
// the centre) with the five panels and every child they look up, the haptics switch button on the
// title panel, and the coin icon template of the wallet. Panels are built inactive: the start-up
// order wakes them after the panel manager.
#pragma once

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace content {

struct Interface {
  eng::Object* canvas = nullptr;  // inactive until the start-up activates it
  eng::Object* mainPanel = nullptr;
  eng::Object* runningPanel = nullptr;
  eng::Object* globalPanel = nullptr;
  eng::Object* completedPanel = nullptr;
  eng::Object* failedPanel = nullptr;
  eng::Object* coinTemplate = nullptr;
};

Interface buildInterface(eng::World& w);

}  // namespace content

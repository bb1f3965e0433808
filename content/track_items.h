// Templates of the things on a track: the two item signs laid on the rows (an ancient and a future
// sign, each with looks for stages 0, 1 and 2, a "Year" label and the "Effect" children
// "RightItemEffect" and "WrongItemEffect"), the choice gates, the traps, the end doors and the
// coin markers with their 3D labels.
//
// Shape rule for anything laid on a row: the row-clearing pass visits the parts of the items
// standing on a group's points and takes a part with exactly one child for an item. So no part of
// an item template has exactly one child: each has none or two and more.
#pragma once

#include <array>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/foundation/enums.h"

namespace content {

// A row item template (a template root, never woken): "AncientItem" / "FutureItem".
eng::Object* buildItemTemplate(eng::World& w, Velquin::Enum::ItemType type, int point);

// A choice gate inside a level (type Ancient or Future, destoryFather set) under `group`.
eng::Object* buildGate(eng::World& w, eng::Object* group, Velquin::Enum::ItemType type, int point,
                       float x);
// A trap ("spikes" or "saw") under `parent`.
eng::Object* buildTrap(eng::World& w, eng::Object* parent, const std::string& kind);
// An end door ("EndFutureDoor" / "EndAncientDoor") with its animator ("character_nearby").
eng::Object* buildEndDoor(eng::World& w, eng::Object* parent, bool future);

// The four coin marker templates, each with a Label3D on its child "Label".
std::array<eng::Object*, 4> buildCoinMarkerTemplates(eng::World& w);
// The base marker (fewer coins than one marker step) under the end point.
eng::Object* buildBaseMarker(eng::World& w, eng::Object* endPoint);

}  // namespace content

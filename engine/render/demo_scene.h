// A scene like a running level, made in code: camera behind and above a runner on a curved track
// ribbon over water, a gradient sky, fog, rows of item signs with year labels. The app renders it
// for --screenshot before the game stands, and the render tests and benchmarks draw it.
#pragma once

#include "engine/core/world.h"

namespace eng {

struct DemoSceneDesc {
  int items = 60;  // signs along the track, each with a label
  float trackLength = 240.f;
  bool labels = true;
  bool sky = true;
  bool water = true;
  bool interface = true;  // a canvas with a level label, a year label, a progress bar, a coin pill
};

struct DemoScene {
  Object* camera = nullptr;
  Object* runner = nullptr;
  Object* track = nullptr;
  Object* water = nullptr;
};

// Builds the scene into `world` (its RenderSettings get the sky and fog).
DemoScene buildDemoScene(World& world, const DemoSceneDesc& desc = {});

}  // namespace eng

// The whole game scene, built into a world from the data files and woken in the start-up order:
// the era environment (sky and water materials of both eras, the shown sky and water, the fog),
// the light (turning with "Follow"), the track follower "Follow" carrying the runner ("Player":
// stage models, effects, trigger volume, steering) and the camera anchor, the main camera, every
// manager, the interface and the developer keys. Every manager wakes before GameManager, which
// builds the first level as it wakes.
//
// Level files that cannot be used (broken JSON, a missing scene-contract path) are reported as
// error lines with the file and the path and left out; the scene stands on the rest. When no level
// is usable, or the game file itself is broken, nothing is woken and buildScene reports why.
// Set the screen size (eng::screen::setSize) before building: the steering reads it as it wakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/level_data.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace content {

struct SceneOptions {
  // The game file (under the content folder) listing the levels.
  std::string gameFile = kGameFile;
  // Puts the keyboard screenshot behaviour (P captures, O resumes) in the scene.
  bool screenshotKeys = true;
  // Builds only the level the game shows first (the saved level number's); the other templates
  // wait for buildDeferredLevel, so the first picture comes sooner (the page does this). A level
  // file found broken then is reported and left out as it would have been at start;
  // Scene::levelNames and levelFiles list only the first level. When the first level's file is
  // itself broken, every level is built at once, as without this.
  bool deferLevels = false;
  // Registers the sound bank (data/sounds.json) only at the first buildDeferred call instead of
  // at start (the page: nothing sounds before the player's first tap). The music bed the scene
  // asks for as it wakes starts when the bank arrives; a broken bank is reported then.
  bool deferSounds = false;
};

struct Scene {
  GameDesc game;
  std::vector<std::string> levelNames;  // the usable templates, in play order
  std::vector<std::string> levelFiles;  // their files, as listed in the game file
  std::vector<std::string> faults;      // every fault reported while loading
  eng::Object* follow = nullptr;        // "Follow": the track follower's object
  eng::Object* player = nullptr;        // the runner (tag "Player")
  eng::Object* camera = nullptr;        // the main camera (tag "MainCamera")
  eng::Object* canvas = nullptr;
};

// Points the resource loading at the content folder when `probe` cannot be read where it points
// now: $VELQUIN_CONTENT if set (kept as it is), else ./content, else the folder of this build.
void useContentFolder(const std::string& probe = kGameFile);

// Builds and wakes the scene; nullopt with `error` when it cannot stand.
std::optional<Scene> buildScene(eng::World& world, std::string& error,
                                const SceneOptions& options = {});

// Does the next piece of the work SceneOptions left for later: first the sound bank
// (deferSounds; then the music bed asked for meanwhile starts), then one level template per call
// (deferLevels), into its place in LevelManager.Levels (an unusable one is reported; those leave
// the list after the last one); false when nothing is left. Meant for once per displayed frame
// after the first picture: each piece is a few milliseconds of work, and the list must be whole
// before the first level is completed.
bool buildDeferred(eng::World& world);

}  // namespace content

// The scene's data files, read into plain descriptions: the game file (tuning values, the list of
// level files in play order) and the level files (track, item rows, gates, traps, end layout).
// Formats: docs/content.md. Placements along a track are given as a distance from its start
// ("at", world units) and a sideways offset ("x", world units, + to the right of the track).
// A file that cannot be used is reported by its file name and the JSON path of the fault, with
// the scene-contract name where the path is one ("levels/level2.json: End/jqr: missing").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace content {

// A point, or a group of `count` points `spacing` apart along the track, `dx` apart sideways.
struct ItemPlacement {
  float at = 0.f;
  float x = 0.f;
  int count = 1;
  float spacing = 1.8f;
  float dx = 0.f;
};

struct GatePlacement {
  float x = 0.f;
  int point = 10;
};

// One choice-gate group: an ancient and a future gate side by side.
struct GateGroup {
  float at = 0.f;
  GatePlacement ancient, future;
};

struct TrapPlacement {
  float at = 0.f;
  float x = 0.f;
  std::string kind = "spikes";  // "spikes" or "saw"
};

// The end of the track, in the frame of "End" (placed at the track's end, facing along it).
struct EndLayout {
  float doorZ = 0.8f;
  eng::Vec3 playerPos{0.f, 0.f, 3.2f};
  eng::Vec3 cameraPos{1.5f, 3.4f, -2.4f};
  eng::Vec3 cameraLookAt{-0.2f, 1.4f, 6.f};
  eng::Vec3 ancientBoss{0.f, 0.f, 8.6f};
  eng::Vec3 futureBoss{0.f, 0.f, 8.6f};
  eng::Vec3 endPoint{0.f, 0.f, 12.f};
};

// Decoration beside the track: the kinds of prop it is made of (drawn in turn by a generator
// seeded with the level's name) and the distance between two props along the track.
struct DecorDesc {
  std::vector<std::string> props{"tree", "boulder", "pillar"};
  float spacing = 7.f;  // world units, on average
};

// Every decoration prop kind, of the ancient past and of the future.
inline constexpr const char* kDecorProps[] = {
    "tree", "boulder", "pillar", "palm", "fern",  "volcano", "bones",   "menhir",
    "hut",  "pyramid", "tower",  "dome", "pylon", "turbine", "crystal", "antenna"};

struct LevelDesc {
  std::string file;  // as listed in the game file, for messages
  std::string name;  // the template's name (logged when the level is loaded)
  std::vector<eng::Vec3> track;
  std::vector<GateGroup> doors;
  std::vector<ItemPlacement> more, less;
  std::vector<TrapPlacement> traps;
  DecorDesc decor;
  EndLayout end;
};

struct Era {
  eng::Color skyColor, equatorColor;
  float equatorHeight = 0.25f;
  eng::Color waterColor, rimColor, depthColor;
  float rimMin = 0.3f;
};

struct GameDesc {
  std::string file;
  std::vector<std::string> levelFiles;
  eng::Color plusColor{0.3f, 0.85f, 1.f, 1.f};
  eng::Color subColor{1.f, 0.55f, 0.2f, 1.f};
  float widthLimit = 2.f;
  float slideSpeed = 0.4f;
  float triggerRadius = 0.45f;
  eng::Vec3 cameraAnchor{0.f, 5.2f, -7.2f};
  float cameraPitch = 24.f;
  float fieldOfView = 58.f;
  eng::Vec3 lightEuler{48.f, -35.f, 0.f};
  eng::Color lightColor{1.f, 0.96f, 0.9f, 1.f};
  float lightIntensity = 1.f;
  int ancientPoint = 10, futurePoint = 10;
  int endTotalCoin = 50, space = 5;
  float trackWidth = 5.6f;
  float waterLevel = -1.4f;
  Era ancient, future;
};

// Ranges of the files (docs/content.md lists them): a value outside its range is a fault at its
// path. They bound what a level build costs: a track of at most kMaxTrackLength units (the road's
// mesh has one cross-section per 0.75 units) and at most kMaxRowPoints row points,
// kMaxGateGroups gate groups and kMaxTraps traps.
inline constexpr size_t kMaxFileBytes = 1 << 20;
inline constexpr size_t kMaxNameLength = 64;
inline constexpr size_t kMaxLevelFiles = 256;
inline constexpr size_t kMaxTrackPoints = 200;
inline constexpr float kMaxCoordinate = 1000.f;  // each track coordinate, world units
inline constexpr float kMinPointGap = 0.5f;      // between neighbouring track points
inline constexpr float kMinTrackLength = 20.f;   // along the curve, world units
inline constexpr float kMaxTrackLength = 600.f;  // 200 s at the runner's 3 units per second
inline constexpr float kMaxSideways = 10.f;      // |x| of every placement
inline constexpr size_t kMaxGateGroups = 16;
inline constexpr size_t kMaxRowEntries = 200;  // entries per row
inline constexpr int kMaxRowPoints = 600;      // points of both rows, groups counted in full
inline constexpr int kMaxGroupCount = 12;
inline constexpr float kMinSpacing = 0.2f, kMaxSpacing = 20.f;
inline constexpr float kMaxGroupDx = 5.f;
inline constexpr size_t kMaxTraps = 100;
inline constexpr int kMaxPoint = 150;  // a gate's or row sign's points
inline constexpr float kMaxEndDoorZ = 20.f;
inline constexpr float kMaxEndOffset = 100.f;  // each coordinate of the end layout

// Parses a level file's text; on a fault returns nullopt with `error` =
// "<file>: <path>: <what is wrong>" (path "" for a file that is not valid JSON).
std::optional<LevelDesc> parseLevel(const std::string& text, const std::string& file,
                                    std::string& error);
std::optional<GameDesc> parseGame(const std::string& text, const std::string& file,
                                  std::string& error);

// Reads through eng::resources::readText (the content folder); a missing file is a fault too.
std::optional<LevelDesc> loadLevel(const std::string& file, std::string& error);
std::optional<GameDesc> loadGame(const std::string& file, std::string& error);

// The game file every build reads.
inline constexpr const char* kGameFile = "data/game.json";

}  // namespace content

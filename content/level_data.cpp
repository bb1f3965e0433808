#include "content/level_data.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/platform/resources.h"

namespace content {
namespace {

using json = nlohmann::json;

// A fault at a JSON path; caught at the top and turned into "<file>: <path>: <what>".
struct Fault : std::runtime_error {
  Fault(std::string p, const std::string& what) : std::runtime_error(what), path(std::move(p)) {}
  std::string path;
};

std::string join(const std::string& base, const std::string& key) {
  return base.empty() ? key : base + "/" + key;
}

const json& member(const json& obj, const std::string& base, const std::string& key) {
  if (!obj.is_object()) throw Fault(base, "expected an object");
  auto it = obj.find(key);
  if (it == obj.end()) throw Fault(join(base, key), "missing");
  return *it;
}

const json* optionalMember(const json& obj, const std::string& base, const std::string& key) {
  if (!obj.is_object()) throw Fault(base, "expected an object");
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

float number(const json& v, const std::string& path) {
  if (!v.is_number()) throw Fault(path, "expected a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) throw Fault(path, "expected a finite number");
  return static_cast<float>(d);
}

int integer(const json& v, const std::string& path) {
  if (!v.is_number_integer()) throw Fault(path, "expected a whole number");
  return v.get<int>();
}

std::string text(const json& v, const std::string& path) {
  if (!v.is_string()) throw Fault(path, "expected a text");
  return v.get<std::string>();
}

eng::Vec3 vec3(const json& v, const std::string& path) {
  if (!v.is_array() || v.size() != 3) throw Fault(path, "expected [x, y, z]");
  return {number(v[0], path + "[0]"), number(v[1], path + "[1]"), number(v[2], path + "[2]")};
}

eng::Color color(const json& v, const std::string& path) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw Fault(path, "expected [r, g, b, a]");
  eng::Color c{number(v[0], path + "[0]"), number(v[1], path + "[1]"), number(v[2], path + "[2]"),
               v.size() == 4 ? number(v[3], path + "[3]") : 1.f};
  return c;
}

const json& array(const json& v, const std::string& path) {
  if (!v.is_array()) throw Fault(path, "expected a list");
  return v;
}

void checkFormat(const json& root, const char* format) {
  const json& f = member(root, "", "format");
  if (text(f, "format") != format)
    throw Fault("format", std::string("expected \"") + format + "\"");
  const json& ver = member(root, "", "version");
  if (integer(ver, "version") != 1) throw Fault("version", "unsupported version (expected 1)");
}

float distanceAlong(const json& entry, const std::string& path) {
  const float at = number(member(entry, path, "at"), join(path, "at"));
  if (at < 0.f) throw Fault(join(path, "at"), "must not be negative");
  return at;
}

ItemPlacement itemPlacement(const json& e, const std::string& path) {
  ItemPlacement p;
  p.at = distanceAlong(e, path);
  p.x = number(member(e, path, "x"), join(path, "x"));
  if (const json* c = optionalMember(e, path, "count")) {
    p.count = integer(*c, join(path, "count"));
    // A row transform with exactly one child would be taken for an item standing on it.
    if (p.count < 1 || p.count > 12) throw Fault(join(path, "count"), "must be 1 to 12");
  }
  if (const json* s = optionalMember(e, path, "spacing"))
    p.spacing = number(*s, join(path, "spacing"));
  if (const json* d = optionalMember(e, path, "dx")) p.dx = number(*d, join(path, "dx"));
  return p;
}

std::vector<ItemPlacement> row(const json& item, const char* key) {
  const std::string path = std::string("Item/") + key;
  const json& list = array(member(item, "Item", key), path);
  std::vector<ItemPlacement> out;
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(itemPlacement(list[i], path + "[" + std::to_string(i) + "]"));
  return out;
}

GatePlacement gate(const json& g, const std::string& path) {
  GatePlacement p;
  p.x = number(member(g, path, "x"), join(path, "x"));
  p.point = integer(member(g, path, "point"), join(path, "point"));
  if (p.point < 0) throw Fault(join(path, "point"), "must not be negative");
  return p;
}

LevelDesc level(const json& root, const std::string& file) {
  checkFormat(root, "velquin-level");
  LevelDesc d;
  d.file = file;
  d.name = text(member(root, "", "name"), "name");
  // Pooled objects are grouped by the name before the first "(", so a template name must not
  // contain one; slashes would break the child paths.
  if (d.name.empty() || d.name.find_first_of("(/") != std::string::npos)
    throw Fault("name", "must be non-empty without '(' or '/'");
  const json& track = array(member(root, "", "track"), "track");
  if (track.size() < 2) throw Fault("track", "needs at least two points");
  for (size_t i = 0; i < track.size(); ++i)
    d.track.push_back(vec3(track[i], "track[" + std::to_string(i) + "]"));

  const json& doors = array(member(root, "", "Doors"), "Doors");
  if (doors.empty()) throw Fault("Doors", "needs at least one gate group");
  for (size_t i = 0; i < doors.size(); ++i) {
    const std::string path = "Doors[" + std::to_string(i) + "]";
    GateGroup g;
    g.at = distanceAlong(doors[i], path);
    g.ancient = gate(member(doors[i], path, "Ancient"), path + "/Ancient");
    g.future = gate(member(doors[i], path, "Future"), path + "/Future");
    d.doors.push_back(g);
  }

  const json& item = member(root, "", "Item");
  d.more = row(item, "More");
  d.less = row(item, "Less");

  if (const json* traps = optionalMember(root, "", "Traps")) {
    array(*traps, "Traps");
    for (size_t i = 0; i < traps->size(); ++i) {
      const std::string path = "Traps[" + std::to_string(i) + "]";
      TrapPlacement t;
      t.at = distanceAlong((*traps)[i], path);
      t.x = number(member((*traps)[i], path, "x"), join(path, "x"));
      if (const json* k = optionalMember((*traps)[i], path, "kind")) {
        t.kind = text(*k, join(path, "kind"));
        if (t.kind != "spikes" && t.kind != "saw")
          throw Fault(join(path, "kind"), "must be spikes or saw");
      }
      d.traps.push_back(t);
    }
  }

  const json& endDoor = member(root, "", "EndDoor");
  if (const json* z = optionalMember(endDoor, "EndDoor", "z"))
    d.end.doorZ = number(*z, "EndDoor/z");
  const json& end = member(root, "", "End");
  d.end.playerPos = vec3(member(end, "End", "EndPlayerPos"), "End/EndPlayerPos");
  const json& cam = member(end, "End", "EndCameraPos");
  d.end.cameraPos = vec3(member(cam, "End/EndCameraPos", "position"), "End/EndCameraPos/position");
  d.end.cameraLookAt = vec3(member(cam, "End/EndCameraPos", "lookAt"), "End/EndCameraPos/lookAt");
  d.end.ancientBoss = vec3(member(end, "End", "T Rex"), "End/T Rex");
  d.end.futureBoss = vec3(member(end, "End", "jqr"), "End/jqr");
  d.end.endPoint = vec3(member(end, "End", "zhongdian"), "End/zhongdian");
  return d;
}

Era era(const json& sky, const json& water, const std::string& skyPath,
        const std::string& waterPath) {
  Era e;
  e.skyColor = color(member(sky, skyPath, "skyColor"), skyPath + "/skyColor");
  e.equatorColor = color(member(sky, skyPath, "equatorColor"), skyPath + "/equatorColor");
  e.equatorHeight = number(member(sky, skyPath, "equatorHeight"), skyPath + "/equatorHeight");
  e.waterColor = color(member(water, waterPath, "waterColor"), waterPath + "/waterColor");
  e.rimColor = color(member(water, waterPath, "rimColor"), waterPath + "/rimColor");
  e.depthColor = color(member(water, waterPath, "depthColor"), waterPath + "/depthColor");
  e.rimMin = number(member(water, waterPath, "rimMin"), waterPath + "/rimMin");
  return e;
}

GameDesc game(const json& root, const std::string& file) {
  checkFormat(root, "velquin-game");
  GameDesc g;
  g.file = file;
  const json& levels = array(member(root, "", "levels"), "levels");
  if (levels.empty()) throw Fault("levels", "needs at least one level file");
  for (size_t i = 0; i < levels.size(); ++i)
    g.levelFiles.push_back(text(levels[i], "levels[" + std::to_string(i) + "]"));

  const json& r = member(root, "", "runner");
  g.plusColor = color(member(r, "runner", "plusColor"), "runner/plusColor");
  g.subColor = color(member(r, "runner", "subColor"), "runner/subColor");
  g.widthLimit = number(member(r, "runner", "widthLimit"), "runner/widthLimit");
  g.slideSpeed = number(member(r, "runner", "slideSpeed"), "runner/slideSpeed");
  if (g.slideSpeed <= 0.f) throw Fault("runner/slideSpeed", "must be above 0");
  g.triggerRadius = number(member(r, "runner", "triggerRadius"), "runner/triggerRadius");

  const json& c = member(root, "", "camera");
  g.cameraAnchor = vec3(member(c, "camera", "anchor"), "camera/anchor");
  g.cameraPitch = number(member(c, "camera", "pitch"), "camera/pitch");
  g.fieldOfView = number(member(c, "camera", "fieldOfView"), "camera/fieldOfView");

  const json& l = member(root, "", "light");
  g.lightEuler = vec3(member(l, "light", "euler"), "light/euler");
  g.lightColor = color(member(l, "light", "color"), "light/color");
  g.lightIntensity = number(member(l, "light", "intensity"), "light/intensity");

  const json& it = member(root, "", "items");
  g.ancientPoint = integer(member(it, "items", "ancientPoint"), "items/ancientPoint");
  g.futurePoint = integer(member(it, "items", "futurePoint"), "items/futurePoint");

  const json& co = member(root, "", "coins");
  g.endTotalCoin = integer(member(co, "coins", "endTotalCoin"), "coins/endTotalCoin");
  // Above 50 the battle would aim at a coin marker that the level build never lays.
  if (g.endTotalCoin < 1 || g.endTotalCoin > 50)
    throw Fault("coins/endTotalCoin", "must be 1 to 50");
  g.space = integer(member(co, "coins", "space"), "coins/space");
  if (g.space < 1 || g.space > 100) throw Fault("coins/space", "must be 1 to 100");

  const json& t = member(root, "", "track");
  g.trackWidth = number(member(t, "track", "width"), "track/width");
  g.waterLevel = number(member(t, "track", "waterLevel"), "track/waterLevel");

  const json& sky = member(root, "", "sky");
  const json& water = member(root, "", "water");
  g.ancient = era(member(sky, "sky", "ancient"), member(water, "water", "ancient"), "sky/ancient",
                  "water/ancient");
  g.future = era(member(sky, "sky", "future"), member(water, "water", "future"), "sky/future",
                 "water/future");
  return g;
}

template <class T, class Fn>
std::optional<T> parseWith(const std::string& text, const std::string& file, std::string& error,
                           Fn&& fn) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    error = file + ": not valid JSON (" + e.what() + ")";
    return std::nullopt;
  }
  try {
    return fn(root, file);
  } catch (const Fault& f) {
    error = file + ": " + (f.path.empty() ? std::string("(root)") : f.path) + ": " + f.what();
  } catch (const json::exception& e) {
    error = file + ": " + e.what();
  }
  return std::nullopt;
}

}  // namespace

std::optional<LevelDesc> parseLevel(const std::string& text, const std::string& file,
                                    std::string& error) {
  return parseWith<LevelDesc>(text, file, error, level);
}

std::optional<GameDesc> parseGame(const std::string& text, const std::string& file,
                                  std::string& error) {
  return parseWith<GameDesc>(text, file, error, game);
}

std::optional<LevelDesc> loadLevel(const std::string& file, std::string& error) {
  auto t = eng::resources::readText(file);
  if (!t) {
    error = file + ": cannot be read (under " + eng::resources::root() + ")";
    return std::nullopt;
  }
  return parseLevel(*t, file, error);
}

std::optional<GameDesc> loadGame(const std::string& file, std::string& error) {
  auto t = eng::resources::readText(file);
  if (!t) {
    error = file + ": cannot be read (under " + eng::resources::root() + ")";
    return std::nullopt;
  }
  return parseGame(*t, file, error);
}

}  // namespace content

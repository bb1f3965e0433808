/*
 * Reads level and game files from JSON into LevelDesc and GameDesc, or gives one message naming
 * the file, the place in it and the fault. loadLevel and loadGame fetch the text, parseWith parses
 * it, and level or game walks the document through small readers that each take a value together
 * with its path. A reader that meets a bad value throws a Fault, which parseWith turns into the
 * error text, so the first fault ends the reading and no half-filled description gets out. In
 * level the track comes before gates, items and traps, because its length limits their distances.
 */
#include "content/level_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/platform/resources.h"
#include "engine/spline/track_spline.h"

namespace content {
namespace {

using json = nlohmann::json;

// A fault at a JSON path; caught at the top and turned into "<file>: <path>: <what>".
struct Fault : std::runtime_error {
  // The path may be empty, which stands for the document itself and is shown as "(root)".
  Fault(std::string p, const std::string& what) : std::runtime_error(what), path(std::move(p)) {}
  std::string path;
};

// An empty base is the root, so "" and "track" give "track", while "Item" and "More" give
// "Item/More".
std::string join(const std::string& base, const std::string& key) {
  return base.empty() ? key : base + "/" + key;
}

// Returns a reference into the parsed document, valid only as long as that document lives. A
// missing key is reported at its own path, a parent of the wrong type at the parent's.
const json& member(const json& obj, const std::string& base, const std::string& key) {
  if (!obj.is_object()) throw Fault(base, "expected an object");
  auto it = obj.find(key);
  if (it == obj.end()) throw Fault(join(base, key), "missing");
  return *it;
}

// Null means the key is absent. A key that is present with a JSON null is returned like any other
// value, and the reader it is passed to then rejects it as the wrong type.
const json* optionalMember(const json& obj, const std::string& base, const std::string& key) {
  if (!obj.is_object()) throw Fault(base, "expected an object");
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// "0.5", "150", "-10": the short decimal form of a limit, for messages.
std::string numberText(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

std::string rangeText(double lo, double hi) {
  return "must be " + numberText(lo) + " to " + numberText(hi);
}

// Every number of the files has a range (docs/content.md); one outside it is a fault at its path.
float number(const json& v, const std::string& path, float lo, float hi) {
  if (!v.is_number()) throw Fault(path, "expected a number");
  const double d = v.get<double>();
  // Has to come before the range test: a NaN fails both comparisons there and would pass as in
  // range.
  if (!std::isfinite(d)) throw Fault(path, "expected a finite number");
  if (d < lo || d > hi) throw Fault(path, rangeText(lo, hi));
  // Narrowed only after the test, so a double too large for a float never reaches the cast.
  return static_cast<float>(d);
}

int integer(const json& v, const std::string& path, int lo, int hi) {
  // Goes by how the number is written: 3 is accepted, 3.0 is a floating-point value and is
  // refused.
  if (!v.is_number_integer()) throw Fault(path, "expected a whole number");
  // Read wide first: a value beyond the int range must not wrap into it.
  const bool inRange = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(hi)
                                              : v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
  if (!inRange) throw Fault(path, rangeText(lo, hi));
  return static_cast<int>(v.get<int64_t>());
}

std::string text(const json& v, const std::string& path) {
  if (!v.is_string()) throw Fault(path, "expected a text");
  return v.get<std::string>();
}

// Each coordinate within -limit..limit.
eng::Vec3 vec3(const json& v, const std::string& path, float limit) {
  // Each coordinate gets its own path, so a bad first value in the third track point is reported
  // at "track[2][0]".
  if (!v.is_array() || v.size() != 3) throw Fault(path, "expected [x, y, z]");
  return {number(v[0], path + "[0]", -limit, limit), number(v[1], path + "[1]", -limit, limit),
          number(v[2], path + "[2]", -limit, limit)};
}

// Channels 0 to 1.
eng::Color color(const json& v, const std::string& path) {
  // Alpha may be left out and is then 1, fully opaque.
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw Fault(path, "expected [r, g, b, a]");
  eng::Color c{number(v[0], path + "[0]", 0.f, 1.f), number(v[1], path + "[1]", 0.f, 1.f),
               number(v[2], path + "[2]", 0.f, 1.f),
               v.size() == 4 ? number(v[3], path + "[3]", 0.f, 1.f) : 1.f};
  return c;
}

// Hands back the value it was given, so it can wrap a member call in one expression. The size
// limit is tested before any entry is read.
const json& array(const json& v, const std::string& path, size_t maxSize) {
  if (!v.is_array()) throw Fault(path, "expected a list");
  if (v.size() > maxSize) throw Fault(path, "at most " + std::to_string(maxSize) + " entries");
  return v;
}

// Runs first in both level and game, so a file of the wrong kind is reported as such and not as a
// missing member.
void checkFormat(const json& root, const char* format) {
  const json& f = member(root, "", "format");
  if (text(f, "format") != format)
    throw Fault("format", std::string("expected \"") + format + "\"");
  const json& ver = member(root, "", "version");
  if (!ver.is_number_integer() || ver.get<int64_t>() != 1)
    throw Fault("version", "unsupported version (expected 1)");
}

// A placement's distance along the track: on the track, 0 to its length.
float distanceAlong(const json& entry, const std::string& path, float trackLength) {
  return number(member(entry, path, "at"), join(path, "at"), 0.f, trackLength);
}

float sideways(const json& entry, const std::string& path) {
  return number(member(entry, path, "x"), join(path, "x"), -kMaxSideways, kMaxSideways);
}

// Keys left out keep the defaults of ItemPlacement. Since at and x are checked by themselves, only
// the far end of the group remains to be tested at the end.
ItemPlacement itemPlacement(const json& e, const std::string& path, float trackLength) {
  ItemPlacement p;
  p.at = distanceAlong(e, path, trackLength);
  p.x = sideways(e, path);
  if (const json* c = optionalMember(e, path, "count"))
    // A row transform with exactly one child would be taken for an item standing on it.
    p.count = integer(*c, join(path, "count"), 1, kMaxGroupCount);
  if (const json* s = optionalMember(e, path, "spacing"))
    p.spacing = number(*s, join(path, "spacing"), kMinSpacing, kMaxSpacing);
  if (const json* d = optionalMember(e, path, "dx"))
    p.dx = number(*d, join(path, "dx"), -kMaxGroupDx, kMaxGroupDx);
  // The group's last point stays on the track and in reach too.
  const float n = float(p.count - 1);
  // With a track 100 long, at 95, spacing 2 and count 4, the last point would be at 95 + 2 * 3 =
  // 101, so the entry is refused.
  if (p.at + p.spacing * n > trackLength)
    throw Fault(path, "the group runs past the end of the track");
  // The offset changes by the same dx at each step, so with the first and last points within the
  // limit those between are too. From x 1 with dx 0.5 and count 5 the last point is at 3.
  if (std::abs(p.x + p.dx * n) > kMaxSideways)
    throw Fault(path, "the group's last point is more than " + numberText(kMaxSideways) +
                          " units sideways");
  return p;
}

// Entries are numbered from 0 in the paths, so the fourth entry of "More" is "Item/More[3]".
std::vector<ItemPlacement> row(const json& item, const char* key, float trackLength) {
  const std::string path = std::string("Item/") + key;
  const json& list = array(member(item, "Item", key), path, kMaxRowEntries);
  std::vector<ItemPlacement> out;
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(itemPlacement(list[i], path + "[" + std::to_string(i) + "]", trackLength));
  return out;
}

GatePlacement gate(const json& g, const std::string& path) {
  GatePlacement p;
  p.x = sideways(g, path);
  p.point = integer(member(g, path, "point"), join(path, "point"), 0, kMaxPoint);
  return p;
}

// The track's length as the level will have it: the same curve the track spline makes.
float curveLength(const std::vector<eng::Vec3>& points) {
  // Builds a throwaway spline from the same points buildLevelTemplate will use, so distances are
  // checked against the length the level really gets and not the sum of straight gaps.
  return eng::TrackSpline(points).length();
}

// Fills the description in an order that matters only for the track: points, then length, then
// everything placed by distance. Members read through member must be present; those read through
// optionalMember leave the defaults of LevelDesc in place.
LevelDesc level(const json& root, const std::string& file) {
  checkFormat(root, "velquin-level");
  LevelDesc d;
  d.file = file;
  d.name = text(member(root, "", "name"), "name");
  // Pooled objects are grouped by the name before the first "(", so a template name must not
  // contain one; slashes would break the child paths.
  if (d.name.empty() || d.name.find_first_of("(/") != std::string::npos)
    throw Fault("name", "must be non-empty without '(' or '/'");
  if (d.name.size() > kMaxNameLength)
    throw Fault("name", "at most " + std::to_string(kMaxNameLength) + " characters");
  const json& track = array(member(root, "", "track"), "track", kMaxTrackPoints);
  // One point gives no direction and no length, so this is settled before the curve is built.
  if (track.size() < 2) throw Fault("track", "needs at least two points");
  for (size_t i = 0; i < track.size(); ++i) {
    const std::string path = "track[" + std::to_string(i) + "]";
    d.track.push_back(vec3(track[i], path, kMaxCoordinate));
    // Repeated points give a track with no direction there (or, all alike, no length at all).
    if (i > 0 && glm::length(d.track[i] - d.track[i - 1]) < kMinPointGap)
      throw Fault(path, "repeats the point before (keep points at least " +
                            numberText(kMinPointGap) + " units apart)");
  }
  const float length = curveLength(d.track);
  // Written as a negated "within" test so that a NaN length, for which both comparisons are false,
  // is refused too.
  if (!(length >= kMinTrackLength && length <= kMaxTrackLength))
    throw Fault("track", "is " + numberText(std::round(length)) + " units long; its length " +
                             rangeText(kMinTrackLength, kMaxTrackLength));

  const json& doors = array(member(root, "", "Doors"), "Doors", kMaxGateGroups);
  // checkLevelContract also reports a level whose "Doors" holds no group; here it is caught before
  // anything is built.
  if (doors.empty()) throw Fault("Doors", "needs at least one gate group");
  for (size_t i = 0; i < doors.size(); ++i) {
    const std::string path = "Doors[" + std::to_string(i) + "]";
    GateGroup g;
    g.at = distanceAlong(doors[i], path, length);
    g.ancient = gate(member(doors[i], path, "Ancient"), path + "/Ancient");
    g.future = gate(member(doors[i], path, "Future"), path + "/Future");
    d.doors.push_back(g);
  }

  const json& item = member(root, "", "Item");
  d.more = row(item, "More", length);
  d.less = row(item, "Less", length);
  // The limits on entries and on points per entry multiply, so the sum over both rows needs a
  // limit of its own.
  int points = 0;
  for (const auto* r : {&d.more, &d.less})
    for (const ItemPlacement& p : *r) points += p.count;
  if (points > kMaxRowPoints)
    throw Fault("Item", "holds " + std::to_string(points) + " points; at most " +
                            std::to_string(kMaxRowPoints));

  if (const json* traps = optionalMember(root, "", "Traps")) {
    // Called only for its checks; the list is then read through the pointer.
    array(*traps, "Traps", kMaxTraps);
    for (size_t i = 0; i < traps->size(); ++i) {
      const std::string path = "Traps[" + std::to_string(i) + "]";
      TrapPlacement t;
      t.at = distanceAlong((*traps)[i], path, length);
      t.x = sideways((*traps)[i], path);
      // A trap without a kind keeps the default of TrapPlacement.
      if (const json* k = optionalMember((*traps)[i], path, "kind")) {
        t.kind = text(*k, join(path, "kind"));
        if (t.kind != "spikes" && t.kind != "saw")
          throw Fault(join(path, "kind"), "must be spikes or saw");
      }
      d.traps.push_back(t);
    }
  }

  if (const json* decor = optionalMember(root, "", "Decor")) {
    if (const json* props = optionalMember(*decor, "Decor", "props")) {
      // There may be no more entries than there are known kinds, but repeats are allowed. They act
      // as weights: with tree, tree and fern, buildDecor picks a tree about two times in three.
      array(*props, "Decor/props", std::size(kDecorProps));
      if (props->empty()) throw Fault("Decor/props", "needs at least one prop kind");
      // A given list replaces the default props; without this its entries would be added to them.
      d.decor.props.clear();
      for (size_t i = 0; i < props->size(); ++i) {
        const std::string path = "Decor/props[" + std::to_string(i) + "]";
        const std::string kind = text((*props)[i], path);
        // These names must also be in the table of propBuilder, which otherwise falls back to a
        // tree.
        if (std::find(std::begin(kDecorProps), std::end(kDecorProps), kind) ==
            std::end(kDecorProps))
          throw Fault(path, "unknown prop kind '" + kind + "'");
        d.decor.props.push_back(kind);
      }
    }
    // The lower limit also keeps buildDecor moving: its shortest step is 0.7 times the spacing, so
    // at least 2.1 units.
    if (const json* sp = optionalMember(*decor, "Decor", "spacing"))
      d.decor.spacing = number(*sp, "Decor/spacing", 3.f, 30.f);
  }

  // The object itself is required even when empty; only its z may be left out.
  const json& endDoor = member(root, "", "EndDoor");
  if (const json* z = optionalMember(endDoor, "EndDoor", "z"))
    d.end.doorZ = number(*z, "EndDoor/z", 0.f, kMaxEndDoorZ);
  const json& end = member(root, "", "End");
  // These are offsets in the space of "End", which stands at the end of the track, so they are
  // limited by size and not by the track length.
  auto endPos = [&](const json& obj, const std::string& base, const char* key) {
    return vec3(member(obj, base, key), join(base, key), kMaxEndOffset);
  };
  d.end.playerPos = endPos(end, "End", "EndPlayerPos");
  const json& cam = member(end, "End", "EndCameraPos");
  d.end.cameraPos = endPos(cam, "End/EndCameraPos", "position");
  d.end.cameraLookAt = endPos(cam, "End/EndCameraPos", "lookAt");
  // buildLevelTemplate turns the difference of the two points into the camera's rotation, and
  // points that coincide would give it no direction.
  if (glm::length(d.end.cameraLookAt - d.end.cameraPos) < 0.1f)
    throw Fault("End/EndCameraPos/lookAt", "must not be the camera's own position");
  d.end.ancientBoss = endPos(end, "End", "T Rex");
  d.end.futureBoss = endPos(end, "End", "jqr");
  d.end.endPoint = endPos(end, "End", "zhongdian");
  return d;
}

// Sky and water values of one era lie in two separate branches of the file, so both objects come
// in with their own paths and are merged into one Era.
Era era(const json& sky, const json& water, const std::string& skyPath,
        const std::string& waterPath) {
  Era e;
  e.skyColor = color(member(sky, skyPath, "skyColor"), skyPath + "/skyColor");
  e.equatorColor = color(member(sky, skyPath, "equatorColor"), skyPath + "/equatorColor");
  e.equatorHeight =
      number(member(sky, skyPath, "equatorHeight"), skyPath + "/equatorHeight", 0.f, 1.f);
  e.waterColor = color(member(water, waterPath, "waterColor"), waterPath + "/waterColor");
  e.rimColor = color(member(water, waterPath, "rimColor"), waterPath + "/rimColor");
  e.depthColor = color(member(water, waterPath, "depthColor"), waterPath + "/depthColor");
  e.rimMin = number(member(water, waterPath, "rimMin"), waterPath + "/rimMin", 0.f, 1.f);
  return e;
}

// Reads the settings shared by all levels. In contrast to level, no value here depends on another,
// so the sections can be read in any order once the format is checked.
GameDesc game(const json& root, const std::string& file) {
  checkFormat(root, "velquin-game");
  GameDesc g;
  g.file = file;
  const json& levels = array(member(root, "", "levels"), "levels", kMaxLevelFiles);
  if (levels.empty()) throw Fault("levels", "needs at least one level file");
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string path = "levels[" + std::to_string(i) + "]";
    g.levelFiles.push_back(text(levels[i], path));
    // Only the length of the name is checked. The level file is not opened here, so a name that
    // leads nowhere is found only when that level is loaded.
    if (g.levelFiles.back().empty() || g.levelFiles.back().size() > 256)
      throw Fault(path, "must be a file name of 1 to 256 characters");
  }

  const json& r = member(root, "", "runner");
  g.plusColor = color(member(r, "runner", "plusColor"), "runner/plusColor");
  g.subColor = color(member(r, "runner", "subColor"), "runner/subColor");
  // Takes the section's name besides the object so that the key is looked up and reported under
  // the same path, such as "camera/pitch".
  auto num = [](const json& obj, const char* base, const char* key, float lo, float hi) {
    return number(member(obj, base, key), join(base, key), lo, hi);
  };
  g.widthLimit = num(r, "runner", "widthLimit", 0.1f, 10.f);
  g.slideSpeed = num(r, "runner", "slideSpeed", 0.01f, 10.f);
  g.triggerRadius = num(r, "runner", "triggerRadius", 0.05f, 5.f);

  const json& c = member(root, "", "camera");
  g.cameraAnchor = vec3(member(c, "camera", "anchor"), "camera/anchor", 100.f);
  // Stops short of 90 degrees either way, so the camera cannot look straight up or down.
  g.cameraPitch = num(c, "camera", "pitch", -89.f, 89.f);
  g.fieldOfView = num(c, "camera", "fieldOfView", 10.f, 120.f);

  const json& l = member(root, "", "light");
  g.lightEuler = vec3(member(l, "light", "euler"), "light/euler", 360.f);
  g.lightColor = color(member(l, "light", "color"), "light/color");
  g.lightIntensity = num(l, "light", "intensity", 0.f, 10.f);

  const json& it = member(root, "", "items");
  g.ancientPoint = integer(member(it, "items", "ancientPoint"), "items/ancientPoint", 0, kMaxPoint);
  g.futurePoint = integer(member(it, "items", "futurePoint"), "items/futurePoint", 0, kMaxPoint);

  const json& co = member(root, "", "coins");
  // Above 50 the battle would aim at a coin marker that the level build never lays.
  g.endTotalCoin = integer(member(co, "coins", "endTotalCoin"), "coins/endTotalCoin", 1, 50);
  g.space = integer(member(co, "coins", "space"), "coins/space", 1, 100);

  const json& t = member(root, "", "track");
  // buildRoad uses this as the width of the surface, and buildDecor keeps its islands clear by
  // half of it plus a margin.
  g.trackWidth = num(t, "track", "width", 1.f, 20.f);
  g.waterLevel = num(t, "track", "waterLevel", -20.f, 20.f);

  const json& sky = member(root, "", "sky");
  const json& water = member(root, "", "water");
  g.ancient = era(member(sky, "sky", "ancient"), member(water, "water", "ancient"), "sky/ancient",
                  "water/ancient");
  g.future = era(member(sky, "sky", "future"), member(water, "water", "future"), "sky/future",
                 "water/future");
  return g;
}

// Follows the JSON path while the parser reads, only to say where a number too large for any
// type stands (the parser itself gives a byte offset): "track[2][0]".
class PathTracker : public nlohmann::json_sax<json> {
 public:
  // Joins the open containers from the outside in: a list adds its index in brackets, an object
  // the key being read. An object whose first key has not been read yet adds nothing.
  std::string path() const {
    std::string out;
    for (const Level& l : stack_) {
      if (l.array) {
        out += "[" + std::to_string(l.index) + "]";
      } else if (!l.key.empty()) {
        out += (out.empty() ? "" : "/") + l.key;
      }
    }
    return out;
  }
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    stack_.push_back({false, 0, {}});
    return true;
  }
  bool key(string_t& k) override {
    // Replaces the previous key of the innermost object. The parser reports keys only inside an
    // object, so the stack is not empty here.
    stack_.back().key = k;
    return true;
  }
  bool end_object() override { return end(); }
  bool start_array(std::size_t) override {
    stack_.push_back({true, 0, {}});
    return true;
  }
  bool end_array() override { return end(); }
  // Returning false stops the parser at the fault. The stack then still describes the place where
  // it stopped, which is what path reads.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // One open object or list. A list uses index, an object uses key; the other field stays unused.
  struct Level {
    bool array;
    size_t index;
    std::string key;
  };
  bool value() {
    // The index counts finished entries, so it is also the number of the entry now being read.
    // After two whole points of "track" it is 2; a number that fails at the start of the third
    // never gets here, which leaves "track[2][0]".
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return true;
  }
  bool end() {
    // The closed container is taken off first, because it is itself a finished value of the one
    // around it and must be counted there.
    stack_.pop_back();
    return value();
  }
  std::vector<Level> stack_;
};

// Common frame of parseLevel and parseGame: limits the size, parses, then lets fn build the
// result. The two try blocks keep faults of the JSON text apart from faults of its content. On
// success error is left untouched, so callers must go by the returned optional.
template <class T, class Fn>
std::optional<T> parseWith(const std::string& text, const std::string& file, std::string& error,
                           Fn&& fn) {
  // Tested before parsing, so an oversized file costs no parsing time or memory.
  if (text.size() > kMaxFileBytes) {
    error = file + ": (root): " + std::to_string(text.size()) + " bytes; at most " +
            std::to_string(kMaxFileBytes);
    return std::nullopt;
  }
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    error = file + ": not valid JSON (" + e.what() + ")";
    return std::nullopt;
  } catch (const json::out_of_range& e) {
    // A number beyond what a double holds (1e400).
    PathTracker where;
    // A second pass over the same text, made only after this failure, since the exception itself
    // does not carry the JSON path. The result is ignored, as the pass is expected to fail at the
    // same number.
    json::sax_parse(text, &where);
    const std::string path = where.path();
    error = file + ": " + (path.empty() ? std::string("(root)") : path) + ": number too large (" +
            e.what() + ")";
    return std::nullopt;
  } catch (const json::exception& e) {
    error = file + ": not valid JSON (" + e.what() + ")";
    return std::nullopt;
  }
  try {
    return fn(root, file);
  } catch (const Fault& f) {
    // The usual way out for a bad value. The handler below takes exceptions of the JSON library
    // itself, which carry no path, so only the file is named.
    error = file + ": " + (f.path.empty() ? std::string("(root)") : f.path) + ": " + f.what();
  } catch (const json::exception& e) {
    error = file + ": " + e.what();
  }
  return std::nullopt;
}

}  // namespace

// Takes the text directly, with file serving only for messages and for the file field of the
// result, so no resource needs to exist under that name.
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
  // The message includes the resource root, because the name alone does not show where the file
  // was looked for.
  if (!t) {
    error = file + ": cannot be read (under " + eng::resources::root() + ")";
    return std::nullopt;
  }
  return parseLevel(*t, file, error);
}

// Same course as loadLevel. The level files it names are not loaded along with it; the caller does
// that with loadLevel for each.
std::optional<GameDesc> loadGame(const std::string& file, std::string& error) {
  auto t = eng::resources::readText(file);
  if (!t) {
    error = file + ": cannot be read (under " + eng::resources::root() + ")";
    return std::nullopt;
  }
  return parseGame(*t, file, error);
}

}  // namespace content

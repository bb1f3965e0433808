/*
 * Turns a parsed level and game description into one object tree: the spline first, then road,
 * item points, gates, traps, end area and decoration, with places along the track found by
 * sampling that spline. poseAt and placed are the shared path: a distance and a sideways offset
 * become a pose, and the pose becomes an object. The prop builders share a PropSite and are picked
 * by name through propBuilder; buildDecor scatters them from a generator seeded by the level name,
 * so the same descriptions give the same scenery. checkLevelContract works on a finished tree by
 * itself and reports in words what is absent or misshapen.
 */
#include "content/level_builder.h"

#include <cmath>

#include "content/characters.h"
#include "content/parts.h"
#include "content/track_items.h"
#include "engine/anim/animator.h"
#include "engine/core/fp_math.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/track_spline.h"
#include "game/player/emeny_behaviour.h"
#include "game/world/object_behaviour.h"

namespace content {
namespace {

using eng::Object;
using eng::Quat;
using eng::Vec3;
using eng::World;
using Velquin::Enum::ItemType;

struct Pose {
  Vec3 pos;
  Quat rot;
};

// The offset runs along the sample's own right vector, so in a bend it still lies straight across
// the road. With at 12 and x -1.5 the pose stands 12 units along the track, 1.5 units to the left,
// facing the way the track runs.
Pose poseAt(const eng::TrackSpline& s, float at, float x) {
  const eng::SplineSample p = s.sampleAt(at, eng::SplineSpace::Local);
  return {p.position + p.right * x, eng::lookRotation(p.forward, p.up)};
}

// Poses come in the track's space, so they go in through setPosition, not setLocalPosition: the
// parent may itself stand far down the track, as the groups of buildRow do.
Object* placed(World& w, Object* parent, std::string name, const Pose& p) {
  Object* o = w.create(std::move(name), parent);
  o->setPosition(p.pos);
  o->setRotation(p.rot);
  return o;
}

// An entry with count 1 becomes a bare point; a larger one becomes a group object with its points
// as children. A group with a single child would be reported by checkLevelContract, hence the
// separate branch. For at 10, spacing 2, x 0, dx 0.5 and count 3 the points stand at 10, 12 and
// 14, with x 0, 0.5 and 1.
void buildRow(World& w, Object* row, const eng::TrackSpline& s,
              const std::vector<ItemPlacement>& list) {
  int n = 0;
  for (const ItemPlacement& ip : list) {
    // The number grows for single points and groups alike, so names stay unique within the row:
    // P0, P1_Group, P2.
    const std::string name = "P" + std::to_string(n++);
    if (ip.count == 1) {
      placed(w, row, name, poseAt(s, ip.at, ip.x));
      continue;
    }
    Object* group = placed(w, row, name + "_Group", poseAt(s, ip.at, ip.x));
    for (int i = 0; i < ip.count; ++i)
      placed(w, group, "P" + std::to_string(i),
             poseAt(s, ip.at + ip.spacing * float(i), ip.x + ip.dx * float(i)));
  }
}

// The hash of the level name picks the surface tone, so a level keeps its colour from build to
// build.
void buildRoad(World& w, Object* root, const eng::TrackSpline& s, const GameDesc& g,
               const std::string& name) {
  std::vector<eng::SplineSample> samples;
  s.sampleEvenly(0.75f, samples, eng::SplineSpace::Local);
  std::vector<Vec3> pts;
  pts.reserve(samples.size() + 2);
  // The road starts a little before the track and runs on into the end arena.
  const Vec3 back = samples.front().position - samples.front().forward * 4.f;
  pts.push_back(back);
  for (const auto& sm : samples) pts.push_back(sm.position);
  Object* road = node(w, root, "Road");
  const uint64_t h = hashText(name);
  const eng::Color tones[4] = {rgb(232, 206, 160), rgb(214, 200, 178), rgb(226, 190, 150),
                               rgb(176, 184, 168)};
  const eng::Color top = tones[h % 4];
  part(w, road, "Surface", eng::meshes::ribbon(pts, g.trackWidth, 0.8f), palette().lit(top));
  std::vector<Vec3> curb = pts;
  // The curb follows the same line, 0.08 lower and 0.7 wider, so it shows 0.35 on each side and
  // its top does not coincide with the surface.
  for (auto& p : curb) p.y -= 0.08f;
  part(w, road, "Curb", eng::meshes::ribbon(curb, g.trackWidth + 0.7f, 1.1f),
       palette().lit(rgb(120, 104, 92)));
  // Lane marks: short dashes between the lanes show the speed.
  for (size_t i = 2; i + 1 < samples.size(); i += 3) {
    for (float x : {-0.8f, 0.8f}) {
      const auto& sm = samples[i];
      Object* dash = box(w, road, "Dash", {0.08f, 0.02f, 0.9f}, rgb(255, 255, 255, 1.f),
                         {sm.position + sm.right * x + Vec3(0.f, 0.01f, 0.f)});
      dash->setLocalRotation(eng::lookRotation(sm.forward, sm.up));
    }
  }
}

// ---- decoration --------------------------------------------------------------------------------

// Everything a prop builder needs: the island it stands on, the generator, its number.
struct PropSite {
  World& w;
  Object* isle;
  // Shared by reference with buildDecor: each number a prop draws moves the sequence on, so
  // changing how many a builder draws also changes the islands after it.
  Hash& rng;
  int i;
};

const eng::Color kRock[3] = {rgb(150, 140, 130), rgb(170, 160, 140), rgb(130, 130, 140)};
const eng::Color kLeaf[3] = {rgb(90, 170, 80), rgb(120, 190, 90), rgb(70, 150, 110)};
const eng::Color kSteel = rgb(170, 180, 196), kDark = rgb(70, 78, 96);
const eng::Color kGlowBlue = rgb(90, 220, 255), kGlowPink = rgb(255, 110, 200);

// Ancient past.
void tree(PropSite& p) {
  cyl(p.w, p.isle, "Trunk", 0.14f, 2.2f, rgb(120, 84, 50), {{0.f, 1.6f, 0.f}}, 6);
  cone(p.w, p.isle, "Crown", 0.9f, 1.8f, kLeaf[p.i % 3], {{0.f, 3.1f, 0.f}}, 7);
}
void boulder(PropSite& p) {
  // Ground, boulder and stone use the rock colours i, i + 1 and i + 2 modulo 3, so the three
  // always differ on one island.
  box(p.w, p.isle, "Boulder", {1.1f, 0.9f, 1.0f}, kRock[(p.i + 1) % 3],
      {{0.3f, 1.0f, 0.f}, {0.f, p.rng.range(0.f, 90.f), 8.f}});
  box(p.w, p.isle, "Stone", {0.6f, 0.5f, 0.6f}, kRock[(p.i + 2) % 3], {{-0.5f, 0.8f, 0.4f}});
}
void pillar(PropSite& p) {
  cyl(p.w, p.isle, "Pillar", 0.3f, 2.8f, rgb(220, 214, 200), {{0.f, 1.8f, 0.f}}, 8);
  box(p.w, p.isle, "Top", {0.9f, 0.25f, 0.9f}, rgb(220, 214, 200), {{0.f, 3.3f, 0.f}});
}
void palm(PropSite& p) {
  const float lean = p.rng.range(-12.f, 12.f);
  // The lean sits on a node at ground height, so trunk and fronds tilt together about the foot of
  // the palm.
  Object* trunk = node(p.w, p.isle, "Palm", {{0.f, 0.6f, 0.f}, {0.f, 0.f, lean}});
  cyl(p.w, trunk, "Trunk", 0.13f, 3.2f, rgb(150, 110, 70), {{0.f, 1.6f, 0.f}}, 6);
  for (int k = 0; k < 5; ++k)
    box(p.w, trunk, "Frond", {1.7f, 0.06f, 0.4f}, kLeaf[(p.i + k) % 3],
        {{0.f, 3.2f, 0.f}, {0.f, 72.f * float(k), -18.f}});
}
void fern(PropSite& p) {
  // Steps of 1.6 radians are close to a quarter turn, so the four cones ring the centre.
  for (int k = 0; k < 4; ++k)
    cone(p.w, p.isle, "Fern", 0.45f, 1.3f + 0.3f * float(k % 2), kLeaf[(p.i + k) % 3],
         {{0.45f * eng::fp::cos(1.6f * float(k)), 1.2f, 0.45f * eng::fp::sin(1.6f * float(k))}}, 5);
}
void volcano(PropSite& p) {
  cone(p.w, p.isle, "Cone", 2.0f, 3.2f, rgb(110, 92, 84), {{0.f, 2.1f, 0.f}}, 9);
  glow(p.w, p.isle, "Lava", {0.7f, 0.25f, 0.7f}, rgb(255, 120, 40), {{0.f, 3.6f, 0.f}});
}
void bones(PropSite& p) {
  const eng::Color bone = rgb(236, 228, 206);
  box(p.w, p.isle, "Spine", {0.22f, 0.22f, 2.4f}, bone, {{0.f, 0.9f, 0.f}});
  for (int k = 0; k < 4; ++k)
    for (float side : {-1.f, 1.f})
      box(p.w, p.isle, "Rib", {0.12f, 1.1f, 0.12f}, bone,
          {{side * 0.4f, 1.3f, -0.8f + 0.5f * float(k)}, {0.f, 0.f, side * -25.f}});
}
void menhir(PropSite& p) {
  for (int k = 0; k < 3; ++k)
    box(p.w, p.isle, "Stone", {0.45f, 1.6f + 0.4f * float(k), 0.35f}, kRock[(p.i + k) % 3],
        {{-0.7f + 0.7f * float(k), 1.2f + 0.2f * float(k), 0.f}, {0.f, 10.f * float(k), 0.f}});
}
void hut(PropSite& p) {
  cyl(p.w, p.isle, "Wall", 0.8f, 1.1f, rgb(176, 130, 86), {{0.f, 1.15f, 0.f}}, 8);
  cone(p.w, p.isle, "Roof", 1.05f, 1.2f, rgb(214, 182, 96), {{0.f, 2.3f, 0.f}}, 8);
}
void pyramid(PropSite& p) {
  for (int k = 0; k < 4; ++k) {
    // Widths run 2.2, 1.7, 1.2 and 0.7. Each centre is 0.45 above the last, which is also the step
    // height, so the steps stack without gaps.
    const float s = 2.2f - 0.5f * float(k);
    box(p.w, p.isle, "Step", {s, 0.45f, s}, rgb(222, 196, 140),
        {{0.f, 0.85f + 0.45f * float(k), 0.f}});
  }
}
// The future.
void tower(PropSite& p) {
  // All heights follow from h above the ground top at 0.6. For h = 4 the box is centred at 2.6 and
  // spans 0.6 to 4.6, the band sits at 3.6, and the tip, 0.5 tall, is centred at 4.85 so that it
  // starts at the roof.
  const float h = p.rng.range(3.5f, 6.f);
  box(p.w, p.isle, "Tower", {0.9f, h, 0.9f}, kSteel, {{0.f, 0.6f + h * 0.5f, 0.f}});
  glow(p.w, p.isle, "Band", {0.95f, 0.15f, 0.95f}, p.i % 2 ? kGlowBlue : kGlowPink,
       {{0.f, 0.6f + h * 0.75f, 0.f}});
  glow(p.w, p.isle, "Tip", {0.2f, 0.5f, 0.2f}, kGlowBlue, {{0.f, 0.85f + h, 0.f}});
}
void dome(PropSite& p) {
  ball(p.w, p.isle, "Dome", 1.2f, rgb(200, 226, 240), {{0.f, 0.6f, 0.f}});
  glow(p.w, p.isle, "Ring", {2.5f, 0.12f, 0.3f}, kGlowBlue, {{0.f, 0.75f, 0.f}});
}
void pylon(PropSite& p) {
  cyl(p.w, p.isle, "Mast", 0.1f, 3.6f, kDark, {{0.f, 2.4f, 0.f}}, 6);
  box(p.w, p.isle, "Arm", {1.6f, 0.1f, 0.1f}, kDark, {{0.f, 3.8f, 0.f}});
  for (float x : {-0.8f, 0.8f})
    glow(p.w, p.isle, "Light", {0.25f, 0.25f, 0.25f}, kGlowPink, {{x, 3.65f, 0.f}});
}
void turbine(PropSite& p) {
  cyl(p.w, p.isle, "Mast", 0.14f, 4.2f, rgb(236, 240, 246), {{0.f, 2.7f, 0.f}}, 8);
  // Three blades look the same after a turn of 120 degrees, so this range covers every distinct
  // resting angle.
  Object* hub = node(p.w, p.isle, "Hub", {{0.f, 4.8f, -0.2f}, {0.f, 0.f, p.rng.range(0.f, 120.f)}});
  // The offset of 0.9, half the blade length, is turned by the blade's own angle, so each blade
  // starts at the hub and points outwards.
  for (int k = 0; k < 3; ++k)
    box(p.w, hub, "Blade", {0.16f, 1.8f, 0.05f}, rgb(236, 240, 246),
        {eng::eulerToQuat({0.f, 0.f, 120.f * float(k)}) * Vec3(0.f, 0.9f, 0.f),
         {0.f, 0.f, 120.f * float(k)}});
}
void crystal(PropSite& p) {
  for (int k = 0; k < 3; ++k)
    part(p.w, p.isle, "Crystal", palette().cone(0.3f + 0.1f * float(k), 1.4f + 0.6f * float(k), 5),
         palette().unlit(k % 2 ? kGlowBlue : kGlowPink),
         {{-0.5f + 0.5f * float(k), 1.2f + 0.3f * float(k), 0.2f * float(k % 2)},
          {0.f, 0.f, -10.f + 10.f * float(k)}});
}
void antenna(PropSite& p) {
  cyl(p.w, p.isle, "Post", 0.15f, 1.6f, kDark, {{0.f, 1.4f, 0.f}}, 6);
  cyl(p.w, p.isle, "Dish", 1.0f, 0.12f, kSteel, {{0.f, 2.3f, 0.f}, {50.f, 0.f, 0.f}}, 12);
  glow(p.w, p.isle, "Feed", {0.15f, 0.15f, 0.5f}, kGlowBlue, {{0.f, 2.6f, 0.3f}});
}

using PropBuilder = void (*)(PropSite&);
// Linear search by name, with a tree for a name not in the table. The level parser checks names
// against kDecorProps, so a kind added there but not here would silently come out as trees.
PropBuilder propBuilder(const std::string& kind) {
  static const std::pair<const char*, PropBuilder> table[] = {
      {"tree", tree},   {"boulder", boulder}, {"pillar", pillar},   {"palm", palm},
      {"fern", fern},   {"volcano", volcano}, {"bones", bones},     {"menhir", menhir},
      {"hut", hut},     {"pyramid", pyramid}, {"tower", tower},     {"dome", dome},
      {"pylon", pylon}, {"turbine", turbine}, {"crystal", crystal}, {"antenna", antenna}};
  for (const auto& [name, fn] : table)
    if (kind == name) return fn;
  return tree;
}

// Walks along the track, putting islands left and right in turn at water level. A rejected site
// still advances the distance and the number i, so it leaves a gap on its side and does not shift
// the alternation.
void buildDecor(World& w, Object* root, const eng::TrackSpline& s, const GameDesc& g,
                const LevelDesc& d) {
  Object* decor = node(w, root, "Decor");
  Hash rng(hashText(d.name) ^ 0xDEC0);
  const float len = s.length();
  std::vector<PropBuilder> kinds;
  for (const auto& k : d.decor.props) kinds.push_back(propBuilder(k));
  // Other parts of the track may pass close by (a spiral, a hairpin): no island on the road.
  std::vector<eng::SplineSample> road;
  s.sampleEvenly(2.f, road, eng::SplineSpace::Local);
  // Must be above zero, or the loop below would not advance. A spacing of 10 gives steps of 7 to
  // 13.
  const float sp = d.decor.spacing;
  int i = 0;
  for (float at = 6.f; at < len + 10.f; at += rng.range(sp * 0.7f, sp * 1.3f), ++i) {
    const float side = (i % 2) ? 1.f : -1.f;
    const float x = side * rng.range(g.trackWidth * 0.5f + 2.5f, g.trackWidth * 0.5f + 9.f);
    // The walk goes up to 10 units beyond the track, where there is nothing to sample, so the pose
    // is held at the end and the rest is added as a forward shift below.
    const Pose p = poseAt(s, std::min(at, len), x);
    // The track's own height cancels out: the island lands at waterLevel + 0.2 however high the
    // road is there.
    const Vec3 pos = p.pos + Vec3(0.f, g.waterLevel + 0.2f - p.pos.y, 0.f) +
                     (at > len ? eng::Vec3(p.rot * Vec3(0, 0, at - len)) : Vec3(0.f));
    const float r = rng.range(1.2f, 2.4f);
    // Radius and prop choice are drawn before the clearance test, so a rejected site uses up these
    // numbers as well.
    const uint64_t pick = rng.next();
    bool clear = true;
    for (const auto& sm : road) {
      const Vec3 dd = pos - sm.position;
      // Measured in plan only, so a stretch of road high above counts as well. With a road 5 wide
      // and r = 2, the centre must keep 5.3 units from each sample; squares are compared to spare
      // the root.
      if (dd.x * dd.x + dd.z * dd.z <
          (g.trackWidth * 0.5f + r + 0.8f) * (g.trackWidth * 0.5f + r + 0.8f)) {
        clear = false;
        break;
      }
    }
    if (!clear) continue;
    Object* isle = placed(w, decor, "Isle", p);
    isle->setPosition(pos);
    // The disc is 0.8 high and centred at 0.2, so its top is at 0.6. The prop builders' heights
    // are counted from the island's origin and rely on that.
    cyl(w, isle, "Ground", r, 0.8f, kRock[i % 3], {{0.f, 0.2f, 0.f}}, 9);
    PropSite site{w, isle, rng, i};
    // kinds must not be empty here, as the modulo would divide by zero. A name listed twice is
    // picked twice as often.
    kinds[pick % kinds.size()](site);
  }
}

// The two points must differ, or there is no direction to look in; the level parser demands at
// least 0.1 between them for the end camera.
Quat lookFrom(const Vec3& from, const Vec3& to) { return eng::lookRotation(to - from); }

}  // namespace

// The spline has to be on the root before anything else is built, since the road, rows, gates,
// traps, end and decoration all read it. Child names and nesting are a contract:
// checkLevelContract finds them by path, so renaming one here means changing it there too.
Object* buildLevelTemplate(World& w, const LevelDesc& d, const GameDesc& g) {
  Object* root = w.createTemplate(d.name);
  auto* spline = root->add<eng::TrackSpline>(d.track);
  const float len = spline->length();

  buildRoad(w, root, *spline, g, d.name);

  Object* item = node(w, root, "Item");
  buildRow(w, node(w, item, "More"), *spline, d.more);
  buildRow(w, node(w, item, "Less"), *spline, d.less);

  Object* doors = node(w, root, "Doors");
  for (size_t i = 0; i < d.doors.size(); ++i) {
    const GateGroup& gg = d.doors[i];
    // The group stands on the centre line; the sideways offsets go to the gates themselves.
    Object* group = placed(w, doors, "Gates" + std::to_string(i), poseAt(*spline, gg.at, 0.f));
    buildGate(w, group, ItemType::Ancient, gg.ancient.point, gg.ancient.x);
    buildGate(w, group, ItemType::Future, gg.future.point, gg.future.x);
  }

  Object* traps = node(w, root, "Traps");
  for (const TrapPlacement& t : d.traps) {
    Object* trap = buildTrap(w, traps, t.kind);
    const Pose p = poseAt(*spline, t.at, t.x);
    trap->setPosition(p.pos);
    trap->setRotation(p.rot);
  }

  const Pose endPose = poseAt(*spline, len, 0.f);
  Object* endDoor = placed(w, root, "EndDoor", endPose);
  // Moved along the end pose's own forward axis, so doorZ counts from the end of the track
  // whichever way it points.
  endDoor->setPosition(endPose.pos + endPose.rot * Vec3(0.f, 0.f, d.end.doorZ));
  buildEndDoor(w, endDoor, true);
  buildEndDoor(w, endDoor, false);

  Object* end = placed(w, root, "End", endPose);
  // Centred 15 ahead and 36 long, the floor runs from 3 units before the end of the track to 33
  // beyond it, with its top at height 0 of "End".
  box(w, end, "Arena", {g.trackWidth + 3.f, 0.8f, 36.f}, rgb(200, 186, 160), {{0.f, -0.4f, 15.f}});
  node(w, end, "EndPlayerPos", {d.end.playerPos});
  Object* cam = node(w, end, "EndCameraPos", {d.end.cameraPos});
  // Both points are given in the space of "End", so the rotation between them is set as a local
  // one.
  cam->setLocalRotation(lookFrom(d.end.cameraPos, d.end.cameraLookAt));
  Object* rex = buildDinosaur(w, end);
  rex->setLocalPosition(d.end.ancientBoss);
  // Half a turn, so the boss is set against the direction of the track; the same goes for the
  // second one.
  rex->setLocalEulerAngles({0.f, 180.f, 0.f});
  Object* bot = buildRobot(w, end);
  bot->setLocalPosition(d.end.futureBoss);
  bot->setLocalEulerAngles({0.f, 180.f, 0.f});
  Object* zhongdian = node(w, end, "zhongdian", {d.end.endPoint});
  buildBaseMarker(w, zhongdian);

  buildDecor(w, root, *spline, g, d);
  return root;
}

// Gathers the faults instead of stopping at the first, so one run shows everything wrong with a
// template. It only reads the tree.
std::vector<std::string> checkLevelContract(const Object& root) {
  std::vector<std::string> faults;
  // Records a missing path and returns null, so callers need only skip their further checks.
  auto need = [&](const char* path) -> Object* {
    Object* o = root.find(path);
    if (!o) faults.push_back(std::string(path) + ": missing");
    return o;
  };
  if (!root.get<eng::TrackSpline>()) faults.push_back("(root): no track spline");
  for (const char* row : {"Item/More", "Item/Less"}) {
    Object* r = need(row);
    if (!r) continue;
    // Walks the whole row depth first with its own stack. The row object is exempt from the
    // one-child rule, as a row holding a single entry is fine.
    std::vector<Object*> stack{r};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (o != r && o->childCount() == 1)
        faults.push_back(std::string(row) + ": " + o->name() + " has exactly one child");
      for (Object* c : o->children()) stack.push_back(c);
    }
  }
  if (Object* doors = need("Doors")) {
    if (doors->childCount() == 0) faults.push_back("Doors: no gate group");
    for (Object* group : doors->children()) {
      int gates = 0;
      // Only direct children with an ObjectBehaviour whose destoryFather is set count as gates;
      // other children are ignored.
      for (Object* c : group->children())
        if (auto* ob = c->get<Velquin::Behaviour::ObjectBehaviour>(); ob && ob->destoryFather)
          ++gates;
      if (gates == 0) faults.push_back("Doors/" + group->name() + ": no gate");
    }
  }
  for (const char* door : {"EndDoor/EndFutureDoor", "EndDoor/EndAncientDoor"}) {
    Object* o = need(door);
    if (!o) continue;
    // The tests run in this order so that a missing animator or controller is caught before it is
    // used; a negative index means the parameter does not exist.
    auto* a = o->get<eng::Animator>();
    if (!a || !a->controller() || a->controller()->parameterIndex("character_nearby") < 0)
      faults.push_back(std::string(door) + ": no animator with \"character_nearby\"");
  }
  need("End/EndPlayerPos");
  need("End/EndCameraPos");
  for (const char* boss : {"End/T Rex", "End/jqr"}) {
    Object* o = need(boss);
    // A missing boss was already reported by need, so this adds a fault only for one that exists
    // but lacks the tag or the behaviour.
    if (o && (o->tag() != "Emeny" || !o->get<Velquin::Behaviour::EmenyBehaviour>()))
      faults.push_back(std::string(boss) + ": not a boss (tag \"Emeny\" and EmenyBehaviour)");
  }
  if (Object* zd = need("End/zhongdian"); zd && zd->childCount() != 1)
    faults.push_back("End/zhongdian: needs exactly one child (the base marker)");
  return faults;
}

}  // namespace content

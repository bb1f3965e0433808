#include "content/level_builder.h"

#include <cmath>

#include "content/characters.h"
#include "content/parts.h"
#include "content/track_items.h"
#include "engine/anim/animator.h"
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

Pose poseAt(const eng::TrackSpline& s, float at, float x) {
  const eng::SplineSample p = s.sampleAt(at, eng::SplineSpace::Local);
  return {p.position + p.right * x, eng::lookRotation(p.forward, p.up)};
}

Object* placed(World& w, Object* parent, std::string name, const Pose& p) {
  Object* o = w.create(std::move(name), parent);
  o->setPosition(p.pos);
  o->setRotation(p.rot);
  return o;
}

void buildRow(World& w, Object* row, const eng::TrackSpline& s,
              const std::vector<ItemPlacement>& list) {
  int n = 0;
  for (const ItemPlacement& ip : list) {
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

void buildDecor(World& w, Object* root, const eng::TrackSpline& s, const GameDesc& g,
                const std::string& name) {
  Object* decor = node(w, root, "Decor");
  Hash rng(hashText(name) ^ 0xDEC0);
  const float len = s.length();
  const eng::Color rock[3] = {rgb(150, 140, 130), rgb(170, 160, 140), rgb(130, 130, 140)};
  const eng::Color leaf[3] = {rgb(90, 170, 80), rgb(120, 190, 90), rgb(70, 150, 110)};
  int i = 0;
  for (float at = 6.f; at < len + 10.f; at += rng.range(5.f, 9.f), ++i) {
    const float side = (i % 2) ? 1.f : -1.f;
    const float x = side * rng.range(g.trackWidth * 0.5f + 2.5f, g.trackWidth * 0.5f + 9.f);
    const Pose p = poseAt(s, std::min(at, len), x);
    Object* isle = placed(w, decor, "Isle", p);
    isle->setPosition(p.pos + Vec3(0.f, g.waterLevel + 0.2f - p.pos.y, 0.f) +
                      (at > len ? eng::Vec3(p.rot * Vec3(0, 0, at - len)) : Vec3(0.f)));
    const float r = rng.range(1.2f, 2.4f);
    cyl(w, isle, "Ground", r, 0.8f, rock[i % 3], {{0.f, 0.2f, 0.f}}, 9);
    const int kind = int(rng.next() % 3);
    if (kind == 0) {
      cyl(w, isle, "Trunk", 0.14f, 2.2f, rgb(120, 84, 50), {{0.f, 1.6f, 0.f}}, 6);
      cone(w, isle, "Crown", 0.9f, 1.8f, leaf[i % 3], {{0.f, 3.1f, 0.f}}, 7);
    } else if (kind == 1) {
      box(w, isle, "Boulder", {1.1f, 0.9f, 1.0f}, rock[(i + 1) % 3],
          {{0.3f, 1.0f, 0.f}, {0.f, rng.range(0.f, 90.f), 8.f}});
      box(w, isle, "Stone", {0.6f, 0.5f, 0.6f}, rock[(i + 2) % 3], {{-0.5f, 0.8f, 0.4f}});
    } else {
      cyl(w, isle, "Pillar", 0.3f, 2.8f, rgb(220, 214, 200), {{0.f, 1.8f, 0.f}}, 8);
      box(w, isle, "Top", {0.9f, 0.25f, 0.9f}, rgb(220, 214, 200), {{0.f, 3.3f, 0.f}});
    }
  }
}

Quat lookFrom(const Vec3& from, const Vec3& to) { return eng::lookRotation(to - from); }

}  // namespace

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
  endDoor->setPosition(endPose.pos + endPose.rot * Vec3(0.f, 0.f, d.end.doorZ));
  buildEndDoor(w, endDoor, true);
  buildEndDoor(w, endDoor, false);

  Object* end = placed(w, root, "End", endPose);
  box(w, end, "Arena", {g.trackWidth + 3.f, 0.8f, 36.f}, rgb(200, 186, 160), {{0.f, -0.4f, 15.f}});
  node(w, end, "EndPlayerPos", {d.end.playerPos});
  Object* cam = node(w, end, "EndCameraPos", {d.end.cameraPos});
  cam->setLocalRotation(lookFrom(d.end.cameraPos, d.end.cameraLookAt));
  Object* rex = buildDinosaur(w, end);
  rex->setLocalPosition(d.end.ancientBoss);
  rex->setLocalEulerAngles({0.f, 180.f, 0.f});
  Object* bot = buildRobot(w, end);
  bot->setLocalPosition(d.end.futureBoss);
  bot->setLocalEulerAngles({0.f, 180.f, 0.f});
  Object* zhongdian = node(w, end, "zhongdian", {d.end.endPoint});
  buildBaseMarker(w, zhongdian);

  buildDecor(w, root, *spline, g, d.name);
  return root;
}

std::vector<std::string> checkLevelContract(const Object& root) {
  std::vector<std::string> faults;
  auto need = [&](const char* path) -> Object* {
    Object* o = root.find(path);
    if (!o) faults.push_back(std::string(path) + ": missing");
    return o;
  };
  if (!root.get<eng::TrackSpline>()) faults.push_back("(root): no track spline");
  for (const char* row : {"Item/More", "Item/Less"}) {
    Object* r = need(row);
    if (!r) continue;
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
      for (Object* c : group->children())
        if (auto* ob = c->get<Velquin::Behaviour::ObjectBehaviour>(); ob && ob->destoryFather)
          ++gates;
      if (gates == 0) faults.push_back("Doors/" + group->name() + ": no gate");
    }
  }
  for (const char* door : {"EndDoor/EndFutureDoor", "EndDoor/EndAncientDoor"}) {
    Object* o = need(door);
    if (!o) continue;
    auto* a = o->get<eng::Animator>();
    if (!a || !a->controller() || a->controller()->parameterIndex("character_nearby") < 0)
      faults.push_back(std::string(door) + ": no animator with \"character_nearby\"");
  }
  need("End/EndPlayerPos");
  need("End/EndCameraPos");
  for (const char* boss : {"End/T Rex", "End/jqr"}) {
    Object* o = need(boss);
    if (o && (o->tag() != "Emeny" || !o->get<Velquin::Behaviour::EmenyBehaviour>()))
      faults.push_back(std::string(boss) + ": not a boss (tag \"Emeny\" and EmenyBehaviour)");
  }
  if (Object* zd = need("End/zhongdian"); zd && zd->childCount() != 1)
    faults.push_back("End/zhongdian: needs exactly one child (the base marker)");
  return faults;
}

}  // namespace content

#include "content/level_map.h"

#include <algorithm>
#include <cmath>

#include "content/parts.h"
#include "engine/render/camera.h"
#include "engine/render/label3d.h"
#include "engine/spline/track_spline.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec3;

constexpr float kFov = 30.f;
constexpr float kMargin = 7.f;  // world units of ground around the track

const Color kFuture = rgb(60, 190, 250);
const Color kAncient = rgb(240, 150, 50);

// Paler for few points, the full era colour at 40 points and more.
Color byValue(const Color& era, int point) {
  const float t = std::clamp(0.4f + float(point) / 50.f, 0.6f, 1.f);
  return {1.f + (era.r - 1.f) * t, 1.f + (era.g - 1.f) * t, 1.f + (era.b - 1.f) * t, 1.f};
}

Object* flat(eng::World& w, Object* parent, const std::string& name, const Vec3& size,
             const Color& c, const eng::SplineSample& at, float x, float lift) {
  Object* o = part(w, parent, name, palette().box(size), palette().unlit(c));
  o->setPosition(at.position + at.right * x + Vec3(0.f, lift, 0.f));
  o->setRotation(eng::lookRotation(at.forward, at.up));
  return o;
}

void text(eng::World& w, Object* parent, const std::string& t, const Vec3& pos, float size,
          const Color& c) {
  Object* o = node(w, parent, "Label", {pos});
  auto* l = o->add<eng::Label3D>(t);
  l->size = size;
  l->color = c;
  l->outlineColor = rgb(20, 24, 30);
  l->outlineWidth = 0.35f;
}

}  // namespace

MapSize buildLevelMap(eng::World& w, const LevelDesc& d, const GameDesc& g, int longSide) {
  Object* root = w.create("Map");
  auto* spline = root->add<eng::TrackSpline>(d.track);
  std::vector<eng::SplineSample> samples;
  spline->sampleEvenly(0.75f, samples);
  std::vector<Vec3> pts;
  Vec3 lo(1e9f), hi(-1e9f);
  for (const auto& s : samples) {
    pts.push_back(s.position);
    lo = glm::min(lo, s.position);
    hi = glm::max(hi, s.position);
  }
  part(w, root, "Road", eng::meshes::ribbon(pts, g.trackWidth, 0.f),
       palette().unlit(rgb(92, 98, 110)));
  // The ridden part of the track: from the start (2 %) to where the end is reported (97 %).
  const float len = spline->length();
  auto at = [&](float s) { return spline->sampleAt(s); };
  for (float s = len * 0.02f; s < len * 0.97f; s += 3.f)
    flat(w, root, "Centre", {0.12f, 0.02f, 1.2f}, rgb(150, 156, 166), at(s), 0.f, 0.02f);
  flat(w, root, "Start", {g.trackWidth, 0.05f, 0.5f}, rgb(90, 220, 120), at(len * 0.02f), 0.f,
       0.05f);
  flat(w, root, "End", {g.trackWidth, 0.05f, 0.5f}, rgb(245, 245, 245), at(len * 0.97f), 0.f,
       0.05f);

  for (const GateGroup& gg : d.doors) {
    const auto s = at(gg.at);
    for (const auto& [gate, era, sign] :
         {std::tuple{gg.ancient, kAncient, "-"}, std::tuple{gg.future, kFuture, "+"}}) {
      flat(w, root, "Gate", {2.3f, 0.1f, 0.7f}, byValue(era, gate.point), s, gate.x, 0.1f);
      text(w, root, sign + std::to_string(gate.point),
           s.position + s.right * gate.x - s.forward * 1.8f + Vec3(0.f, 0.3f, 0.f), 2.2f,
           byValue(era, gate.point));
    }
  }
  auto signs = [&](const std::vector<ItemPlacement>& row, const Color& era, int point) {
    for (const ItemPlacement& p : row)
      for (int i = 0; i < p.count; ++i)
        flat(w, root, "Sign", {1.1f, 0.1f, 1.1f}, byValue(era, point),
             at(p.at + p.spacing * float(i)), p.x + p.dx * float(i), 0.12f);
  };
  signs(d.more, kFuture, g.futurePoint);
  signs(d.less, kAncient, g.ancientPoint);
  for (const TrapPlacement& t : d.traps) {
    const auto s = at(t.at);
    // The trap's touch box, and a dark core so that it reads on any colour.
    flat(w, root, "Trap", {1.2f, 0.1f, 0.7f}, rgb(235, 45, 45), s, t.x, 0.15f);
    flat(w, root, "TrapCore", {0.5f, 0.12f, 0.3f},
         t.kind == "saw" ? rgb(60, 20, 20) : rgb(255, 220, 210), s, t.x, 0.17f);
  }

  // A camera straight above the middle, far enough to see the whole track with a margin.
  lo -= Vec3(kMargin);
  hi += Vec3(kMargin);
  const float spanX = hi.x - lo.x, spanZ = hi.z - lo.z;
  MapSize size;
  if (spanX >= spanZ) {
    size.width = longSide;
    size.height = std::max(64, int(std::lround(float(longSide) * spanZ / spanX)));
  } else {
    size.height = longSide;
    size.width = std::max(64, int(std::lround(float(longSide) * spanX / spanZ)));
  }
  size.width &= ~3;
  const float aspect = float(size.width) / float(size.height);
  const float halfTan = std::tan(glm::radians(kFov * 0.5f));
  const float height = std::max(spanZ * 0.5f, spanX * 0.5f / aspect) / halfTan;
  Object* camObj = w.create("MapCamera");
  camObj->setTag("MainCamera");
  camObj->setPosition({(lo.x + hi.x) * 0.5f, height + 1.f, (lo.z + hi.z) * 0.5f});
  // Looking down with +z (where every track starts out) up the picture and +x to the right, so
  // a runner leaving the bottom edge has its right on the picture's right.
  camObj->setRotation(eng::lookRotation({0.f, -1.f, 0.f}, {0.f, 0.f, 1.f}));
  auto* cam = camObj->add<eng::Camera>();
  cam->fieldOfView = kFov;
  cam->nearPlane = 1.f;
  cam->farPlane = height + 50.f;
  cam->background = rgb(44, 70, 88);
  cam->setPixelSize(size.width, size.height);
  return size;
}

}  // namespace content

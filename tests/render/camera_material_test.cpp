// Camera projection and material properties: plain maths and data, no GL context.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace {

// One row of the projection table: a world point and where it must land. Depth is signed distance
// along the view direction, so a point behind the camera has a negative one.
struct ProjectionCase {
  const char* what;
  eng::Vec3 world;
  float x, y, depth;  // expected pixels (bottom-left origin) and distance
};

// With the camera at (1, 2, 3) looking along +z, each world point is that position plus an offset.
// "Left half" is offset by -2.5 in x and 10 in z: the half-width there is 5, so it lies half way
// to the left edge, at x = 200 - 100 = 100. The point behind the camera is on the view axis, so
// its x and y stay at the centre and only the sign of the depth tells it apart.
TEST(CameraProjection, WorldToScreenPointMatchesTheViewOfACameraLookingForward) {
  eng::World world;
  eng::Object* o = world.create("Cam");
  o->setLocalPosition(eng::Vec3(1.f, 2.f, 3.f));
  auto* cam = o->add<eng::Camera>();
  cam->fieldOfView = 90.f;  // tan(45 deg) = 1: a point at depth d and height d sits on the top edge
  cam->setPixelSize(400, 800);
  // Half-width at depth d is d * aspect = d / 2.
  const ProjectionCase cases[] = {
      {"straight ahead", {1, 2, 13}, 200, 400, 10},
      {"top edge", {1, 12, 13}, 200, 800, 10},
      {"bottom edge", {1, -8, 13}, 200, 0, 10},
      {"right edge (+x is right)", {6, 2, 13}, 400, 400, 10},
      {"left half", {-1.5f, 2, 13}, 100, 400, 10},
      {"behind the camera", {1, 2, -7}, 200, 400, -10},
  };
  for (const auto& c : cases) {
    const eng::Vec3 s = cam->worldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.x, 1e-2) << c.what;
    EXPECT_NEAR(s.y, c.y, 1e-2) << c.what;
    EXPECT_NEAR(s.z, c.depth, 1e-4) << c.what;
  }
}

// Checks the turn by a point on the new view axis, which must hit the centre of the 540x960
// picture, and by one beside it, which must move to the correct side.
TEST(CameraProjection, FollowsTheCameraTurnAndRoundTripsThroughScreenToWorld) {
  eng::World world;
  eng::Object* o = world.create("Cam");
  o->setEulerAngles(eng::Vec3(0.f, 90.f, 0.f));  // turned to face +x
  auto* cam = o->add<eng::Camera>();
  cam->setPixelSize(540, 960);
  const eng::Vec3 ahead = cam->worldToScreenPoint(eng::Vec3(5.f, 0.f, 0.f));
  EXPECT_NEAR(ahead.x, 270.f, 1e-2);
  EXPECT_NEAR(ahead.y, 480.f, 1e-2);
  EXPECT_NEAR(ahead.z, 5.f, 1e-4);
  // Facing +x, world -z lies to the right in a left-handed world.
  EXPECT_GT(cam->worldToScreenPoint(eng::Vec3(5.f, 0.f, -1.f)).x, 270.f);
  const eng::Vec3 p(7.f, 1.5f, -2.f);
  // The z of the screen point carries the distance, 7 here, and without it the way back would give
  // only a ray. The point is off the axis in both directions, so a swapped or mirrored axis in one
  // of the two conversions shows up.
  const eng::Vec3 back = cam->screenToWorldPoint(cam->worldToScreenPoint(p));
  EXPECT_NEAR(glm::distance(back, p), 0.f, 1e-3);
}

// A camera without the tag is not taken as a substitute: the lookup gives null until a tagged one
// exists, so callers have to allow for null.
TEST(CameraProjection, MainCameraIsTheOneTaggedMainCamera) {
  eng::World world;
  world.create("Other")->add<eng::Camera>();
  EXPECT_EQ(eng::Camera::main(), nullptr);
  eng::Object* main = world.create("Main");
  main->setTag("MainCamera");
  auto* cam = main->add<eng::Camera>();
  EXPECT_EQ(eng::Camera::main(), cam);
}

TEST(MaterialProperties, EachKindHasItsNamedPropertiesWithValuesThatStick) {
  auto sky = eng::Material::create("Sky", eng::MaterialKind::Sky);
  sky->setColor("_SkyColor", eng::Color{0.1f, 0.2f, 0.3f, 1});
  sky->setFloat("_EquatorHeight", 0.42f);
  EXPECT_EQ(sky->getColor("_SkyColor"), (eng::Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_FLOAT_EQ(sky->getFloat("_EquatorHeight"), 0.42f);
  EXPECT_TRUE(sky->hasProperty("_EquatorColor"));

  auto water = eng::Material::create("Water", eng::MaterialKind::Water);
  for (const char* name : {"_WaterColor", "_RimColor", "_DepthColor"}) {
    EXPECT_TRUE(water->hasProperty(name)) << name;
  }
  water->setFloat("_RimMin", 0.25f);
  EXPECT_FLOAT_EQ(water->getFloat("_RimMin"), 0.25f);
  auto font = eng::Material::create("Font", eng::MaterialKind::Text);
  font->setFloat("_OutlineWidth", 0.2f);
  EXPECT_FLOAT_EQ(font->getFloat("_OutlineWidth"), 0.2f);
}

// Each of the three wrong accesses below logs exactly one error: a write to an unknown name, a
// read of an unknown name and a write of the wrong type. The reads of _WaterColor are valid and
// must add none, or the count of 3 fails.
TEST(MaterialProperties, UnknownOrMistypedPropertyIsReportedByNameAndChangesNothing) {
  eng::LogCapture log;
  auto water = eng::Material::create("Sea", eng::MaterialKind::Water);
  const eng::Color before = water->getColor("_WaterColor");
  water->setColor("_Foam", eng::Color::red());
  // An unknown colour reads as transparent black, not as an exception or a leftover value.
  EXPECT_EQ(water->getColor("_Nope"), (eng::Color{0, 0, 0, 0}));
  water->setFloat("_WaterColor", 3.f);  // a colour written as a float
  EXPECT_EQ(water->getColor("_WaterColor"), before);
  ASSERT_EQ(log.count(eng::LogLevel::Error), 3);
  EXPECT_TRUE(log.contains("\"Sea\""));
  EXPECT_TRUE(log.contains("\"_Foam\""));
  EXPECT_TRUE(log.contains("\"_Nope\""));
  EXPECT_TRUE(log.contains("float property \"_WaterColor\""));
}

// Asking a renderer for material() gives it a copy of its own, while drawnMaterial() tells what it
// draws with and makes no copy. A change through the first therefore shows on that object alone.
TEST(MaterialProperties, RendererOwnCopyIsMadeOnceAndChangesNoOtherObject) {
  eng::World world;
  auto shared = eng::Material::create("Water", eng::MaterialKind::Water);
  auto mesh = eng::meshes::plane();
  auto* a = world.create("A")->add<eng::MeshRenderer>(mesh, shared);
  auto* b = world.create("B")->add<eng::MeshRenderer>(mesh, shared);
  eng::Material* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(a->material(), own);  // made on the first request only
  EXPECT_EQ(own->name(), "Water (Instance)");
  own->setColor("_WaterColor", eng::Color::green());
  EXPECT_EQ(a->drawnMaterial()->getColor("_WaterColor"), eng::Color::green());
  EXPECT_NE(shared->getColor("_WaterColor"), eng::Color::green());
  // This has to come before b->material() below, since that call gives b its own copy and b would
  // no longer draw with the shared one.
  EXPECT_EQ(b->drawnMaterial(), shared.get());
  EXPECT_NE(b->material(), own);
}

TEST(Meshes, FacesPointOutwardsAndRibbonFollowsItsPath) {
  struct Case {
    const char* name;
    eng::MeshPtr mesh;
  };
  const Case cases[] = {{"box", eng::meshes::box()},
                        {"cylinder", eng::meshes::cylinder()},
                        {"cone", eng::meshes::cone()},
                        {"sphere", eng::meshes::sphere()}};
  for (const auto& c : cases) {
    const auto& v = c.mesh->vertices;
    const auto& idx = c.mesh->indices;
    ASSERT_FALSE(idx.empty()) << c.name;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      const eng::Vec3 a = v[idx[i]].position, b = v[idx[i + 1]].position,
                      d = v[idx[i + 2]].position;
      // The cross product of two edges gives the normal that the winding order implies. The
      // triangle's centroid serves as the outward direction, which works only for shapes that
      // surround the origin: on a face at x = 0.5, a normal along +x gives a positive dot product
      // and a flipped one a negative.
      const eng::Vec3 n = glm::cross(b - a, d - a);
      // A triangle without area has no normal; its dot product would be about 0 and fail the
      // strict comparison.
      if (glm::length(n) < 1e-6f) continue;  // degenerate pole triangles of the sphere
      EXPECT_GT(glm::dot(n, (a + b + d) / 3.f), 0.f) << c.name << " triangle " << i / 3;
    }
  }
  // The path starts along +z and then bends towards +x, so the flat normals are checked across a
  // bend too. At the first point left is -x, and half of the width 4 puts that edge at x = -2.
  auto ribbon = eng::meshes::ribbon({{0, 0, 0}, {0, 0, 10}, {5, 0, 20}}, 4.f);
  EXPECT_EQ(ribbon->indices.size(), 12u);  // two segments, two triangles each
  for (const auto& vert : ribbon->vertices) EXPECT_FLOAT_EQ(vert.normal.y, 1.f);
  EXPECT_NEAR(ribbon->vertices[0].position.x, -2.f, 1e-5);  // left edge of the first point
}

}  // namespace

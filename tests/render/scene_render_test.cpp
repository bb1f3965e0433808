// Offscreen frames at 540x960 probed pixel by pixel: the sky's gradient, fog over distance, world
// labels where they are placed, the frame-time overlay and captures written as PNG files.
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/screen_capture.h"
#include "gl_fixture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace vqtest {
namespace {

class SceneRender : public RenderTest {
 protected:
  // A level camera at the origin looking along +z; black background.
  eng::Camera* addCamera(eng::Vec3 euler = eng::Vec3(0.f)) {
    eng::Object* o = world.create("Main Camera");
    o->setTag("MainCamera");
    o->setEulerAngles(euler);
    auto* cam = o->add<eng::Camera>();
    cam->background = eng::Color{0, 0, 0, 1};
    return cam;
  }
  eng::Object* addBox(const eng::Vec3& at, const eng::Color& color, float size = 2.f) {
    auto mat = eng::Material::create("Box", eng::MaterialKind::Unlit);
    mat->setColor(color);
    eng::Object* o = world.create("Box");
    o->setLocalPosition(at);
    o->add<eng::MeshRenderer>(eng::meshes::box(eng::Vec3(size)), mat);
    return o;
  }
  // Pixels within a tolerance of `c` inside [x0, x1) x [y0, y1).
  int countNear(int x0, int y0, int x1, int y1, float r, float g, float b, int tol = 40) const {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x)
        if (near(at(x, y), r, g, b, tol)) ++n;
    return n;
  }
};

TEST_F(SceneRender, SkyIsSkyColourAtTheTopAndEquatorColourAtTheHorizonAndBelow) {
  addCamera();
  auto& rs = world.service<eng::RenderSettings>();
  rs.skybox = eng::Material::create("Sky", eng::MaterialKind::Sky);
  rs.skybox->setColor("_SkyColor", eng::Color{0.1f, 0.2f, 0.9f, 1});
  rs.skybox->setColor("_EquatorColor", eng::Color{0.9f, 0.8f, 0.2f, 1});
  rs.skybox->setFloat("_EquatorHeight", 0.3f);
  renderFrame();
  // Vertical field of view 60 degrees: the top row looks 30 degrees up (sin = 0.5 > 0.3).
  EXPECT_TRUE(near(at(270, kHeight - 2), 0.1f, 0.2f, 0.9f)) << at(270, kHeight - 2);
  EXPECT_TRUE(near(at(270, kHeight / 2), 0.9f, 0.8f, 0.2f)) << at(270, kHeight / 2);
  EXPECT_TRUE(near(at(270, 5), 0.9f, 0.8f, 0.2f)) << at(270, 5);
  // Blue grows steadily from the horizon up to the band's top.
  int lastBlue = -1;
  for (int y = kHeight / 2; y < kHeight; y += 40) {
    EXPECT_GE(at(270, y).b, lastBlue) << "row " << y;
    lastBlue = at(270, y).b;
  }
  EXPECT_GT(renderer().stats().drawCalls, 0);
}

TEST_F(SceneRender, SkyFollowsTheCameraLookingUpOrDown) {
  eng::Camera* cam = addCamera();
  auto& rs = world.service<eng::RenderSettings>();
  rs.skybox = eng::Material::create("Sky", eng::MaterialKind::Sky);
  rs.skybox->setColor("_SkyColor", eng::Color{0.1f, 0.2f, 0.9f, 1});
  rs.skybox->setColor("_EquatorColor", eng::Color{0.9f, 0.8f, 0.2f, 1});
  rs.skybox->setFloat("_EquatorHeight", 0.3f);
  // Looking 40 degrees up: even the bottom row is 10 degrees above the horizon, part way (sin 10
  // = 0.17 of the 0.3 band) from the equator colour to the sky colour.
  cam->object().setEulerAngles(eng::Vec3(-40.f, 0.f, 0.f));
  renderFrame();
  const Rgba bottom = at(270, 2);
  EXPECT_GT(bottom.b, 0.2 * 255 + 60) << bottom;
  EXPECT_LT(bottom.b, 0.9 * 255 - 30) << bottom;
  EXPECT_TRUE(near(at(270, kHeight - 2), 0.1f, 0.2f, 0.9f)) << at(270, kHeight - 2);
  // Looking 60 degrees down: the whole screen is below the horizon.
  cam->object().setEulerAngles(eng::Vec3(60.f, 0.f, 0.f));
  renderFrame();
  EXPECT_TRUE(near(at(270, kHeight - 2), 0.9f, 0.8f, 0.2f)) << at(270, kHeight - 2);
  EXPECT_TRUE(near(at(10, 10), 0.9f, 0.8f, 0.2f)) << at(10, 10);
}

TEST_F(SceneRender, GeometryBeyondTheFogEndTakesTheFogColourAndNearGeometryKeepsItsOwn) {
  addCamera();
  auto& rs = world.service<eng::RenderSettings>();
  rs.fog = true;
  rs.fogColor = eng::Color{1.f, 0.f, 1.f, 1};
  rs.fogStart = 10.f;
  rs.fogEnd = 50.f;
  addBox({0, 0, 100}, eng::Color{1, 0, 0, 1}, 30.f);       // far: fully fogged
  addBox({-0.8f, -1.5f, 5}, eng::Color{0, 1, 0, 1}, 1.f);  // near: its own colour
  addBox({1.5f, -2.5f, 31}, eng::Color{0, 0, 1, 1}, 5.f);  // half way (front face at 28.5)
  renderFrame();
  EXPECT_TRUE(near(at(270, 600), 1.f, 0.f, 1.f, 3)) << at(270, 600);
  const eng::Camera* cam = eng::Camera::main();
  const eng::Vec3 nearBox = cam->worldToScreenPoint({-0.8f, -1.5f, 4.5f});
  EXPECT_TRUE(near(at(int(nearBox.x), int(nearBox.y)), 0.f, 1.f, 0.f, 3))
      << at(int(nearBox.x), int(nearBox.y)) << " at " << nearBox.x << "," << nearBox.y;
  const eng::Vec3 mid = cam->worldToScreenPoint({1.5f, -2.5f, 28.5f});
  const Rgba m = at(int(mid.x), int(mid.y));
  // Distance ~28.6: (28.6 - 10) / 40 = 0.46 of the way to magenta.
  EXPECT_NEAR(m.r, 0.46 * 255, 12) << m;
  EXPECT_NEAR(m.b, 255 * 0.54 + 255 * 0.46, 12) << m;
  EXPECT_LE(m.g, 3) << m;
}

TEST_F(SceneRender, LabelIsDrawnWhereItIsPlacedAndNowhereElse) {
  addCamera();
  world.service<eng::RenderSettings>().fog = false;
  // The label's own size, unbounded and unfaded: this test checks placement only.
  const eng::render::LabelRules saved = renderer().labelRules();
  eng::render::LabelRules& rules = renderer().labelRules();
  rules.minLineHeight = 0.f;
  rules.maxLineHeight = 1.f;
  rules.maxWidth = 1.f;
  rules.nearFadeStart = rules.nearFadeEnd = 0.f;
  struct Case {
    eng::Vec3 at;
    eng::TextAlign align;
  };
  const Case cases[] = {{{0.f, 0.f, 10.f}, eng::TextAlign::Center},
                        {{-2.f, 3.f, 12.f}, eng::TextAlign::Left}};
  eng::Object* previous = nullptr;
  for (const Case& c : cases) {
    if (previous) previous->setActive(false);
    eng::Object* o = world.create("Label");
    previous = o;
    o->setLocalPosition(c.at);
    auto* label = o->add<eng::Label3D>("HELLO");
    label->size = 1.f;
    label->alignment = c.align;
    label->color = eng::Color{1, 1, 1, 1};
    renderFrame();
    const eng::Vec3 s = eng::Camera::main()->worldToScreenPoint(c.at);
    const int sx = int(s.x), sy = int(s.y);
    // One world unit at depth d is 960 / (2 d tan 30) pixels high; the word is ~3.2 units wide.
    const int lineH = int(960.f / (2.f * c.at.z * std::tan(glm::radians(30.f))));
    const int x0 = c.align == eng::TextAlign::Left ? sx - 2 : sx - 2 * lineH;
    const int x1 = c.align == eng::TextAlign::Left ? sx + 4 * lineH : sx + 2 * lineH;
    const int inside = countNear(x0, sy - lineH, x1, sy + lineH, 1, 1, 1);
    const int total = countNear(0, 0, kWidth, kHeight, 1, 1, 1);
    EXPECT_GT(inside, lineH * lineH / 4) << "text missing at " << sx << "," << sy;
    EXPECT_EQ(inside, total) << "text drawn outside its place";
    if (c.align == eng::TextAlign::Left) {
      EXPECT_EQ(countNear(0, 0, sx - 2, kHeight, 1, 1, 1), 0)
          << "left-aligned text starts at its origin";
    } else {
      // Centred: about as much ink on each side of the origin.
      const int left = countNear(0, 0, sx, kHeight, 1, 1, 1);
      EXPECT_NEAR(double(left) / total, 0.5, 0.15);
    }
  }
  rules = saved;
}

// What keeps world labels readable: fades with distance, bounds on their size on screen, the
// nearer of two overlapping labels winning, and interface panels that hide labels behind them.
TEST_F(SceneRender, LabelsFadeByDistanceKeepTheirSizeInBoundsAndGiveWayToNearerOnes) {
  addCamera();
  world.service<eng::RenderSettings>().fog = false;
  const eng::render::LabelRules& rules = renderer().labelRules();
  const auto labelAt = [&](eng::Vec3 at, const char* text, float size = 0.5f) {
    eng::Object* o = world.create("Label");
    o->setLocalPosition(at);
    o->add<eng::Label3D>(text)->size = size;
    return o;
  };
  const auto shown = [&](float distance) {
    for (const auto& l : renderer().labelsOnScreen())
      if (std::abs(l.distance - distance) < 0.05f) return l;
    ADD_FAILURE() << "no label at distance " << distance;
    return eng::render::LabelOnScreen{};
  };
  struct Case {
    float z;  // straight ahead
    float alpha;
  };
  const Case fades[] = {{rules.farFadeEnd + 2.f, 0.f},
                        {(rules.farFadeStart + rules.farFadeEnd) * 0.5f, 0.5f},
                        {10.f, 1.f},
                        {rules.nearFadeEnd * 0.5f, 0.f}};
  for (const Case& c : fades) {
    eng::Object* o = labelAt({0.f, 0.f, c.z}, "+90\nYear");
    renderFrame();
    EXPECT_NEAR(shown(c.z).alpha, c.alpha, 0.02f) << "at " << c.z;
    o->setActive(false);
  }

  // A big label close by and a small one far away: one line stays within the height bounds
  // (two lines here), and a long one within the width bound.
  struct Size {
    float z, size;
    const char* text;
  };
  const Size sizes[] = {{5.f, 2.f, "+90\nYear"},
                        {28.f, 0.2f, "+90\nYear"},
                        {6.f, 0.6f, "A VERY LONG LABEL OF SIGNS"}};
  for (const Size& c : sizes) {
    eng::Object* o = labelAt({0.f, 0.f, c.z}, c.text, c.size);
    renderFrame();
    const auto l = shown(c.z);
    const int lines = std::string(c.text).find('\n') == std::string::npos ? 1 : 2;
    const float h = (l.max.y - l.min.y) / float(lines);
    EXPECT_LE(h, rules.maxLineHeight * kHeight + 1.f) << c.text << " at " << c.z;
    EXPECT_LE(l.max.x - l.min.x, rules.maxWidth * kWidth + 1.f) << c.text;
    if (lines == 2) {
      EXPECT_GE(h, rules.minLineHeight * kHeight - 1.f) << "at " << c.z;
    }
    o->setActive(false);
  }

  // Two labels on one line of sight: the nearer shows, the farther is gone; side by side with
  // room between them, both show.
  eng::Object* nearOne = labelAt({0.f, 0.f, 8.f}, "+90\nYear");
  eng::Object* farOne = labelAt({0.2f, 0.f, 12.f}, "-40\nYear");
  renderFrame();
  EXPECT_NEAR(shown(8.f).alpha, 1.f, 0.01f);
  EXPECT_EQ(shown(glm::length(eng::Vec3(0.2f, 0.f, 12.f))).alpha, 0.f);
  farOne->setLocalPosition({2.f, 0.f, 12.f});
  renderFrame();
  EXPECT_NEAR(shown(glm::length(eng::Vec3(2.f, 0.f, 12.f))).alpha, 1.f, 0.01f);
  nearOne->setActive(false);
  farOne->setActive(false);
}

TEST_F(SceneRender, OverlayShowsInTheTopLeftOnlyWhenSwitchedOn) {
  addCamera();
  renderer().setOverlayVisible(false);
  renderFrame();
  const int before = countNear(0, kHeight - 60, 270, kHeight, 1.f, 1.f, 0.4f, 60);
  renderer().setOverlayVisible(true);
  renderer().setFrameTime(16.7);
  renderFrame();
  const int after = countNear(0, kHeight - 60, 270, kHeight, 1.f, 1.f, 0.4f, 60);
  renderer().setOverlayVisible(false);
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 200);
}

TEST_F(SceneRender, CaptureWritesTheRenderedFrameAsPngAndReportsAnUnwritablePath) {
  addCamera();
  addBox({0, 0, 10}, eng::Color{0.2f, 0.6f, 1.f, 1});
  const auto dir = std::filesystem::temp_directory_path() / "velquin_render_capture";
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "frame.png").string();
  std::filesystem::remove(good);
  eng::LogCapture log;
  auto& capture = world.service<eng::ScreenCapture>();
  capture.capture(good);
  capture.capture((dir / "missing-folder" / "frame.png").string());
  renderFrame();
  EXPECT_FALSE(capture.hasPending());
  EXPECT_EQ(capture.written(), 1);
  EXPECT_TRUE(log.contains("missing-folder"));
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(good.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  // PNG rows run top down; our pixels bottom up.
  int mismatches = 0;
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7)
      for (int k = 0; k < 4; ++k)
        if (png[(size_t(h - 1 - y) * w + x) * 4 + k] != pixels_[(size_t(y) * w + x) * 4 + k])
          ++mismatches;
  stbi_image_free(png);
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(near(at(270, 480), 0.2f, 0.6f, 1.f, 2));
}

TEST_F(SceneRender, TransparentMeshesBlendBackToFrontOverTheOpaqueScene) {
  addCamera();
  world.service<eng::RenderSettings>().fog = false;
  addBox({0, 0, 20}, eng::Color{0, 1, 0, 1}, 6.f);  // opaque green wall
  // Two half-transparent panes in front, listed near one first: the far one must still be drawn
  // first, or the near pane's colour would end up underneath.
  addBox({0, 0, 10}, eng::Color{0, 0, 1, 0.5f}, 2.f);
  addBox({0, 0, 14}, eng::Color{1, 0, 0, 0.5f}, 2.f);
  renderFrame();
  // green -> half red over it -> half blue over that: (0.25, 0.25, 0.5).
  const Rgba p = at(270, 480);
  EXPECT_NEAR(p.r, 64, 4) << p;
  EXPECT_NEAR(p.g, 64, 4) << p;
  EXPECT_NEAR(p.b, 128, 4) << p;
  EXPECT_TRUE(near(at(270, 480 + 100), 0, 1, 0, 2)) << "the wall around the panes stays green";
}

TEST_F(SceneRender, PlayingParticleEffectDrawsItsParticlesAroundItsObject) {
  addCamera();
  world.service<eng::RenderSettings>().fog = false;
  eng::Object* o = world.create("Burst");
  o->setLocalPosition({0.f, 0.f, 10.f});
  auto* fx = o->add<eng::ParticleEffect>();
  fx->burstCount = 40;
  fx->startSpeed = 0.5f;
  fx->startSize = 0.6f;
  fx->lifetime = 5.f;
  fx->endAlpha = 1.f;
  fx->setSeed(7);
  fx->setStartColor(eng::Color{1, 1, 0, 1});
  renderFrame();
  EXPECT_EQ(countNear(0, 0, kWidth, kHeight, 1, 1, 0, 60), 0) << "nothing before play";
  fx->play();
  renderFrame();
  const int nearCentre = countNear(170, 380, 370, 580, 1, 1, 0, 90);
  EXPECT_GT(nearCentre, 200);
  EXPECT_EQ(countNear(0, 0, kWidth, kHeight, 1, 1, 0, 90), nearCentre) << "particles far away";
  o->setActive(false);
  renderFrame();
  EXPECT_EQ(countNear(0, 0, kWidth, kHeight, 1, 1, 0, 90), 0) << "inactive effect still drawn";
}

TEST_F(SceneRender, ChangedMeshIsUploadedAgainAndDrawnInItsNewShape) {
  addCamera();
  world.service<eng::RenderSettings>().fog = false;
  eng::Object* box = addBox({0, 0, 10}, eng::Color{1, 1, 1, 1}, 4.f);
  renderFrame();
  const int before = countNear(0, 0, kWidth, kHeight, 1, 1, 1, 3);
  auto& mesh = *box->get<eng::MeshRenderer>()->mesh();
  for (auto& v : mesh.vertices) v.position *= 0.5f;
  renderFrame();
  EXPECT_EQ(countNear(0, 0, kWidth, kHeight, 1, 1, 1, 3), before) << "not re-uploaded until marked";
  mesh.markChanged();
  renderFrame();
  const int after = countNear(0, 0, kWidth, kHeight, 1, 1, 1, 3);
  // Half the size, and the front face moves from 8 to 9 units away: (0.5 * 8 / 9)^2 of the area.
  EXPECT_NEAR(double(after) / before, 0.25 * 64.0 / 81.0, 0.02);
}

// Anti-aliasing: with four samples a slanted white edge over black has in-between shades along
// it, with one it has none; either way the frame holds the same amount of white, give or take
// the edge.
TEST_F(SceneRender, MultisamplingSmoothsEdgesWithoutMovingThem) {
  addCamera();
  world.service<eng::RenderSettings>().fog = false;
  eng::Object* box = addBox({0, 0, 10}, eng::Color{1, 1, 1, 1}, 4.f);
  box->setEulerAngles({0.f, 0.f, 20.f});
  const int chosen = renderer().samples();
  const auto between = [&] {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (at(x, y).r > 40 && at(x, y).r < 215) ++n;
    return n;
  };
  renderer().setSamples(1);
  renderFrame();
  const int hard = between(), whiteHard = countNear(0, 0, kWidth, kHeight, 1, 1, 1, 127);
  renderer().setSamples(4);
  renderFrame();
  const int soft = between(), whiteSoft = countNear(0, 0, kWidth, kHeight, 1, 1, 1, 127);
  const int used = renderer().samples();
  renderer().setSamples(chosen);
  EXPECT_EQ(hard, 0);
  EXPECT_EQ(used, 4);
  EXPECT_GT(soft, 400) << "the box's four edges, a pixel or so wide";
  EXPECT_NEAR(whiteSoft, whiteHard, 0.02 * whiteHard);
}

// A blob shadow darkens the ground right under its object, most at the centre, and nothing
// beyond its radius.
TEST_F(SceneRender, BlobShadowDarkensTheGroundUnderItsObjectOnly) {
  eng::Camera* cam = addCamera({60.f, 0.f, 0.f});  // looking down at the ground
  cam->object().setLocalPosition({0.f, 8.f, -4.f});
  world.service<eng::RenderSettings>().fog = false;
  eng::Object* ground = addBox({0, -1.f, 0}, eng::Color{0.8f, 0.8f, 0.8f, 1}, 2.f);
  ground->setLocalScale({20.f, 1.f, 20.f});  // top face at y = 0
  eng::Object* o = world.create("Runner");
  o->setLocalPosition({0.f, 0.f, 0.f});
  auto* shadow = o->add<eng::BlobShadow>(1.f, 0.5f);
  const eng::Vec3 c = cam->worldToScreenPoint({0.f, 0.f, 0.f});
  const eng::Vec3 out = cam->worldToScreenPoint({2.f, 0.f, 0.f});
  renderFrame();
  const Rgba centre = at(int(c.x), int(c.y)), beyond = at(int(out.x), int(out.y));
  shadow->enabled = false;
  renderFrame();
  const Rgba bare = at(int(c.x), int(c.y));
  EXPECT_NEAR(centre.r, bare.r * 0.5, 6) << centre << " over " << bare;
  EXPECT_EQ(beyond.r, bare.r) << beyond;

  // Kept to the ground: the object two units up (half its fade height) still shades the ground
  // under it, half as dark; without, the shadow would hang in the air with it.
  eng::Object* parent = world.create("End");
  o->setParent(parent, false);
  o->setLocalPosition({0.f, 2.f, 0.f});
  shadow->enabled = true;
  shadow->keepToGround = true;
  shadow->groundLocalY = 0.f;
  renderFrame();
  EXPECT_NEAR(at(int(c.x), int(c.y)).r, bare.r * 0.75, 6) << at(int(c.x), int(c.y));
}

}  // namespace
}  // namespace vqtest

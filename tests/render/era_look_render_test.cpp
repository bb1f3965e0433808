// The whole game scene rendered at 180x320 while a run's progress turns from the future to the
// past in the middle of a blend: seen from a camera over the water, the sky, the water and the fog
// at the horizon look as the ancient era's own look within three seconds, and every blend has
// ended soon after with the ancient values exactly.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/spline/track_follower.h"
#include "game/foundation/config.h"
#include "game/run/game_manager.h"
#include "game/world/environment_manager.h"
#include "gl_fixture.h"

namespace vqtest {
namespace {

using Velquin::Data::Config;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
namespace M = Velquin::Manager;

constexpr int kW = 180, kH = 320;

// Mean colour of a band of rows (origin bottom-left) across the middle two thirds of the width.
struct Band {
  const char* name;
  int y0, y1;
};
constexpr std::array<Band, 3> kBands = {Band{"sky", kH - 24, kH},
                                        Band{"fog", kH / 2 - 6, kH / 2 + 6}, Band{"water", 0, 24}};
using Look = std::array<std::array<double, 3>, kBands.size()>;

class EraLookRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::random::seed(11);
    savedWay_ = Config::DefaultWay;
    Config::DefaultWay = ChooseWay::Ancient;
    eng::screen::setSize(kW, kH);
    content::useContentFolder();
    std::string error;
    scene_ = content::buildScene(world, error);
    ASSERT_TRUE(scene_) << error;
    world.step(1.f / 60.f);  // first frame: the default way's look
  }
  void TearDown() override { Config::DefaultWay = savedWay_; }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) world.step(1.f / 60.f);
  }
  void touch(ItemType type, int point) {
    M::GameManager::Instance()->TriggerItem(type, point, world.create("TouchedItem"), false);
  }
  // The look of the frame as it stands, seen from over the water at the start of the track,
  // looking away from it at the horizon; the interface is left out of this picture.
  Look look() {
    eng::Object* cam = scene_->camera;
    const eng::Vec3 pos = cam->position();
    const eng::Quat rot = cam->rotation();
    cam->setPosition({0.f, 1.f, -20.f});
    cam->setEulerAngles({0.f, 180.f, 0.f});
    scene_->canvas->setActive(false);
    renderer().render(world, kW, kH);
    scene_->canvas->setActive(true);
    cam->setPosition(pos);
    cam->setRotation(rot);
    std::vector<uint8_t> px;
    renderer().readPixels(px);
    Look l{};
    for (size_t b = 0; b < kBands.size(); ++b) {
      int n = 0;
      for (int y = kBands[b].y0; y < kBands[b].y1; ++y)
        for (int x = kW / 6; x < kW - kW / 6; ++x, ++n)
          for (int c = 0; c < 3; ++c) l[b][c] += px[(size_t(y) * kW + size_t(x)) * 4 + size_t(c)];
      for (double& c : l[b]) c /= n;
    }
    return l;
  }
  // The largest difference of a band's mean channel between two looks, in 0..255.
  static double apart(const Look& a, const Look& b, size_t band) {
    double d = 0.0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[band][c] - b[band][c]));
    return d;
  }

  std::optional<content::Scene> scene_;
  ChooseWay savedWay_{};
};

TEST_F(EraLookRender, ARunThatCrossesZeroShowsTheCurrentErasLookWithinSecondsAndBlendsEnd) {
  const Look ancient = look();  // the title shows the ancient look

  M::GameManager::Instance()->GameStart();
  M::GameManager::Instance()->follower()->setSpeed(0.f);  // the runner waits on the track
  touch(ItemType::Future, 30);                            // chooses the future way: +30
  step(60);
  const Look turning = look();
  EXPECT_GT(apart(turning, ancient, 0), 40.0) << "the sky is on its way to the future look";
  EXPECT_GT(apart(turning, ancient, 2), 15.0) << "the water too";

  touch(ItemType::Ancient, 40);  // -10: the progress now points to the past
  ASSERT_EQ(M::GameManager::Instance()->Progress, -10);
  step(180);
  const Look after = look();
  for (size_t b = 0; b < kBands.size(); ++b) {
    EXPECT_LE(apart(after, ancient, b), 3.0)
        << kBands[b].name << " " << after[b][0] << "," << after[b][1] << "," << after[b][2]
        << " vs " << ancient[b][0] << "," << ancient[b][1] << "," << ancient[b][2];
  }

  // Every value arrives: the blends end with the ancient values exactly.
  int frames = 0;
  while (world.routineCount() > 0 && frames < 10 * 60) step(1), ++frames;
  EXPECT_EQ(world.routineCount(), 0u) << "blends still running after 13 s";
  const content::Era& era = scene_->game.ancient;
  const auto& rs = world.service<eng::RenderSettings>();
  EXPECT_EQ(rs.skybox->getColor("_SkyColor"), era.skyColor);
  EXPECT_EQ(rs.skybox->getColor("_EquatorColor"), era.equatorColor);
  EXPECT_EQ(rs.skybox->getFloat("_EquatorHeight"), era.equatorHeight);
  const eng::Material* water = world.findByName("UsedWater")->get<eng::MeshRenderer>()->material();
  EXPECT_EQ(water->getColor("_WaterColor"), era.waterColor);
  EXPECT_EQ(water->getColor("_RimColor"), era.rimColor);
  EXPECT_EQ(water->getColor("_DepthColor"), era.depthColor);
  EXPECT_EQ(water->getFloat("_RimMin"), era.rimMin);
  EXPECT_EQ(rs.fogColor, M::EnvironmentManager::AncientFog);
}

}  // namespace
}  // namespace vqtest

// World labels over a whole played level at 540x960 (both ways, the battle and the coin ladder
// included): on every sampled frame no two labels that show overlap by more than a tenth of the
// smaller one's area, and none is wider than 40 % of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game/run/play_state_manager.h"
#include "tests/e2e/play_harness.h"
#include "tests/render/gl_fixture.h"

namespace {

using Velquin::Enum::PlayState;

// Each extent is the nearer far edge minus the farther near edge: spans 0 to 10 and 6 to 20 share
// 10 - 6 = 4. A gap comes out negative, and both signs are checked because -3 times -4 would
// otherwise pass for an overlap of 12.
float overlap(const eng::render::LabelOnScreen& a, const eng::render::LabelOnScreen& b) {
  const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
  const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
  return w > 0.f && h > 0.f ? w * h : 0.f;
}

float area(const eng::render::LabelOnScreen& a) {
  return (a.max.x - a.min.x) * (a.max.y - a.min.y);
}

class WorldLabels : public ::testing::TestWithParam<devtools::WayChoice> {};

TEST_P(WorldLabels, NeverPileUpNorGrowTooWideOverAPlayedLevel) {
  vqtest::GlContext* gl = vqtest::GlContext::get();
  if (!gl) GTEST_SKIP() << "no headless GL context (EGL surfaceless) on this machine";
  eng::render::Renderer& r = *gl->renderer;
  // The renderer belongs to the shared GL context, so its sample count is put back after the run.
  const int chosen = r.samples();
  r.setSamples(1);  // labels are placed the same either way; this is cheaper
  e2e::PlayConfig cfg;
  cfg.way = GetParam();
  cfg.defaultWay = GetParam() == devtools::WayChoice::Ancient ? Velquin::Enum::ChooseWay::Ancient
                                                              : Velquin::Enum::ChooseWay::Future;
  cfg.width = 540;
  cfg.height = 960;
  // worst counts every fault, while only the first five are written out.
  int frame = 0, sampled = 0, shown = 0, worst = 0;
  std::ostringstream faults;
  cfg.afterFrame = [&](eng::World& w) {
    const PlayState s = Velquin::Manager::PlayStateManager::Instance()->curState();
    // The waiting state returns before the increment, so frame counts played frames only, and
    // every sixth of them is rendered.
    if (s == PlayState::Wait || ++frame % 6 != 0) return;
    r.render(w, cfg.width, cfg.height);
    ++sampled;
    std::vector<eng::render::LabelOnScreen> visible;
    // The label list is read after the render above, so that it describes this frame.
    for (const auto& l : r.labelsOnScreen())
      if (l.alpha > 0.02f) visible.push_back(l);
    shown += int(visible.size());
    for (size_t i = 0; i < visible.size(); ++i) {
      const float width = visible[i].max.x - visible[i].min.x;
      // The limit is 0.4 * 540 = 216 px.
      if (width > 0.4f * float(cfg.width) && worst++ < 5)
        faults << "frame " << frame << ": a label " << width << " px wide\n";
      for (size_t j = i + 1; j < visible.size(); ++j) {
        const float smaller = std::min(area(visible[i]), area(visible[j]));
        // Labels of 2000 and 5000 square pixels may share up to 200. The zero check also keeps the
        // percentage below from dividing by zero.
        if (smaller > 0.f && overlap(visible[i], visible[j]) > 0.1f * smaller && worst++ < 5)
          faults << "frame " << frame << ": labels at " << visible[i].distance << " and "
                 << visible[j].distance << " overlap by "
                 << 100.f * overlap(visible[i], visible[j]) / smaller << " %\n";
      }
    }
  };
  e2e::PlayHarness harness(cfg);
  const e2e::PlayResult result = harness.run();
  r.setSamples(chosen);
  EXPECT_TRUE(result.finished);
  EXPECT_GT(sampled, 100);
  // On average more than one label must show per sample; otherwise a run without labels would pass
  // the fault check with nothing tested.
  EXPECT_GT(shown, sampled) << "labels were seen at all";
  EXPECT_EQ(worst, 0) << faults.str();
}

INSTANTIATE_TEST_SUITE_P(BothWays, WorldLabels,
                         ::testing::Values(devtools::WayChoice::Future,
                                           devtools::WayChoice::Ancient),
                         [](const auto& info) {
                           return info.param == devtools::WayChoice::Future ? "Future" : "Ancient";
                         });

}  // namespace

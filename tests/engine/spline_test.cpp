// Track spline and follower: constant speed, stable frames, end of track, lifetime of the track.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"

namespace {

using namespace eng;

constexpr float kDt = 1.f / 60.f;

// A bending track with unevenly spaced points, a hill and a tight turn.
std::vector<Vec3> bendyTrack() {
  return {{0.f, 0.f, 0.f},   {0.f, 0.f, 10.f},  {3.f, 1.f, 18.f}, {12.f, 2.f, 22.f},
          {14.f, 0.f, 23.f}, {20.f, 0.f, 30.f}, {20.f, 0.f, 60.f}};
}

struct SplineWorld : ::testing::Test {
  World world;
  Object* track = nullptr;
  TrackSpline* spline = nullptr;
  Object* rider = nullptr;
  TrackFollower* follower = nullptr;

  void SetUp() override {
    track = world.create("Level");
    spline = track->add<TrackSpline>(bendyTrack());
    rider = world.create("Rider");
    follower = rider->add<TrackFollower>();
  }
};

TEST_F(SplineWorld, FollowerKeepsItsSpeedOnCurvesWithinOnePercent) {
  track->setPosition({5.f, 0.f, -3.f});
  track->setEulerAngles({0.f, 40.f, 0.f});
  follower->setSpline(spline);
  follower->setSpeed(3.f);
  follower->setRelativePosition(0.f);
  follower->play();
  Vec3 prev = rider->position();
  int frames = 0;
  float worst = 0.f;
  while (follower->playing() && frames < 100000) {
    world.step(kDt);
    ++frames;
    const Vec3 now = rider->position();
    if (follower->playing()) {  // the last frame ends early, on the end of the track
      const float speed = glm::length(now - prev) / kDt;
      worst = std::max(worst, std::abs(speed - 3.f) / 3.f);
    }
    prev = now;
  }
  EXPECT_LT(worst, 0.01f);
  // Arrival time matches length / speed (within a frame).
  EXPECT_NEAR(frames * kDt, spline->length() / 3.f, 2 * kDt);
}

TEST_F(SplineWorld, FollowerStopsAtTheEndOfTheTrack) {
  follower->setSpline(spline);
  follower->setSpeed(20.f);
  follower->setRelativePosition(0.9f);
  follower->play();
  for (int i = 0; i < 120; ++i) world.step(kDt);
  EXPECT_FALSE(follower->playing());
  EXPECT_EQ(follower->relativePosition(), 1.f);
  EXPECT_TRUE(approxEqual(rider->position(), bendyTrack().back()));
  // Heading along the last straight (+z).
  EXPECT_NEAR(glm::dot(rider->forward(), kForward), 1.f, 1e-4f);
  // Played again at the end it stays there.
  follower->play();
  world.step(kDt);
  EXPECT_FALSE(follower->playing());
}

TEST_F(SplineWorld, WithoutASplineTheFollowerNeverMovesItsObject) {
  rider->setPosition({1.f, 2.f, 3.f});
  follower->setSpeed(3.f);
  follower->setRelativePosition(0.5f);
  follower->play();
  for (int i = 0; i < 30; ++i) world.step(kDt);
  EXPECT_EQ(rider->position(), Vec3(1.f, 2.f, 3.f));
  EXPECT_EQ(follower->relativePosition(), 0.5f);

  // Assigned: setting the relative position places the object at once.
  follower->setSpline(spline);
  follower->setRelativePosition(0.25f);
  EXPECT_TRUE(approxEqual(rider->position(), spline->positionAtFraction(0.25f)));
  // Cleared mid-run: the object stays where it was left and can be moved freely.
  follower->clearSpline();
  const Vec3 left = rider->position();
  world.step(kDt);
  EXPECT_EQ(rider->position(), left);
  // The track's level destroyed under a follower: nothing breaks, nothing moves.
  follower->setSpline(spline);
  world.destroy(track);
  world.step(kDt);
  EXPECT_EQ(follower->spline(), nullptr);
  const Vec3 before = rider->position();
  world.step(kDt);
  EXPECT_EQ(rider->position(), before);
}

TEST(TrackSpline, NoFlipOnAnSCurveWithHills) {
  World world;
  Object* o = world.create("s");
  // S-bend left then right, with a climb and a drop.
  auto* s = o->add<TrackSpline>(std::vector<Vec3>{{0, 0, 0},
                                                  {0, 0, 10},
                                                  {-8, 3, 18},
                                                  {-8, 4, 28},
                                                  {4, 1, 38},
                                                  {6, 0, 50},
                                                  {-6, 0, 62},
                                                  {-6, 0, 75}});
  const float len = s->length();
  SplineSample prev = s->sampleAt(0.f);
  for (float d = 0.25f; d <= len; d += 0.25f) {
    const SplineSample cur = s->sampleAt(d);
    EXPECT_GT(cur.up.y, 0.7f) << "at " << d;
    EXPECT_GT(glm::dot(cur.up, prev.up), 0.99f) << "at " << d;
    EXPECT_GT(glm::dot(cur.right, prev.right), 0.99f) << "at " << d;
    EXPECT_NEAR(glm::dot(cur.forward, cur.up), 0.f, 1e-4f);
    // The rotation agrees with the frame (no hidden roll).
    const Quat q = s->rotationAt(d);
    EXPECT_GT(glm::dot(q * kUp, cur.up), 0.999f);
    EXPECT_GT(glm::dot(q * kForward, cur.forward), 0.999f);
    prev = cur;
  }
}

TEST(TrackSpline, PassesThroughItsPointsInTheObjectsFrame) {
  World world;
  Object* o = world.create("s");
  o->setPosition({10.f, 0.f, 0.f});
  o->setEulerAngles({0.f, 90.f, 0.f});
  const auto pts = bendyTrack();
  auto* s = o->add<TrackSpline>(pts);
  EXPECT_TRUE(approxEqual(s->positionAt(0.f), o->transformPoint(pts.front())));
  EXPECT_TRUE(approxEqual(s->positionAtFraction(1.f), o->transformPoint(pts.back())));
  // Each control point lies on the curve.
  std::vector<SplineSample> dense;
  s->sampleEvenly(0.02f, dense, SplineSpace::Local);
  for (const Vec3& p : pts) {
    float best = 1e9f;
    for (const auto& d : dense) best = std::min(best, glm::length(d.position - p));
    EXPECT_LT(best, 0.02f);
  }
  // Ribbon samples: evenly spaced, right vectors level and perpendicular to the track.
  std::vector<SplineSample> ribbon;
  s->sampleEvenly(1.f, ribbon);
  ASSERT_GE(ribbon.size(), 2u);
  const float spacing = s->length() / static_cast<float>(ribbon.size() - 1);
  EXPECT_LE(spacing, 1.f);
  for (size_t i = 0; i < ribbon.size(); ++i) {
    EXPECT_NEAR(ribbon[i].distance, spacing * static_cast<float>(i), 1e-3f);
    EXPECT_NEAR(glm::dot(ribbon[i].right, ribbon[i].forward), 0.f, 1e-4f);
    EXPECT_NEAR(glm::length(ribbon[i].right), 1.f, 1e-4f);
  }
  // Changing the points rebuilds the table.
  const float before = s->length();
  s->setPoints({{0, 0, 0}, {0, 0, 5}});
  EXPECT_NEAR(s->length(), 5.f, 1e-4f);
  EXPECT_NE(before, s->length());
}

TEST(TrackSpline, PointsTooFarApartForAFloatLengthStayWithinTheTable) {
  // Lengths overflow to infinity: every lookup must still land on the table's own samples.
  TrackSpline s({{0.f, 0.f, 0.f}, {0.f, 0.f, 1e30f}, {3e38f, 0.f, 1e30f}, {-3e38f, 0.f, 0.f}});
  for (float d : {0.f, 1.f, 1e30f, 3e38f, INFINITY, NAN}) {
    const SplineSample p = s.sampleAt(d, SplineSpace::Local);
    (void)p;
  }
  std::vector<SplineSample> out;
  s.sampleEvenly(0.75f, out);
  EXPECT_EQ(out.size(), 1u);
  TrackSpline along({{0.f, 0.f, 0.f}, {0.f, 0.f, 1e7f}});
  along.sampleEvenly(0.001f, out);
  EXPECT_LE(out.size(), size_t(1) << 20);
}

TEST(TrackFollower, CopiedWithATemplateItRidesTheCopysTrack) {
  World world;
  Object* tmpl = world.createTemplate("Level");
  auto* s = tmpl->add<TrackSpline>(bendyTrack());
  Object* cart = world.create("Cart", tmpl);
  cart->add<TrackFollower>()->setSpline(s);
  Object* copy = world.instantiate(*tmpl);
  copy->setPosition({0.f, 0.f, 100.f});
  auto* f = copy->find("Cart")->get<TrackFollower>();
  ASSERT_NE(f->spline(), nullptr);
  EXPECT_EQ(f->spline(), copy->get<TrackSpline>());
  f->setRelativePosition(0.f);
  EXPECT_TRUE(approxEqual(copy->find("Cart")->position(), {0.f, 0.f, 100.f}));
}

}  // namespace

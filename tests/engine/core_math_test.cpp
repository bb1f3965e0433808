// Euler angles both ways, look rotation and nlerp.
#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace {

// Compares rotations by the absolute dot product of unit quaternions, which is 1 when both turn
// alike: q and -q are the same rotation, and several angle triples can describe it. Angles are
// compared directly only for 10, 20, 30, where all three must come back.
TEST(MathTest, EulerRoundTripByTable) {
  const eng::Vec3 cases[] = {{0, 0, 0},    {0, 90, 0},   {30, 0, 0},   {0, 0, 45},
                             {10, 20, 30}, {350, 10, 5}, {89, 180, 0}, {0, 270, 300}};
  for (const auto& c : cases) {
    const eng::Quat q = eng::eulerToQuat(c);
    const eng::Quat back = eng::eulerToQuat(eng::quatToEuler(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5f) << c.x << "," << c.y << "," << c.z;
  }
  const eng::Vec3 e = eng::quatToEuler(eng::eulerToQuat({10, 20, 30}));
  EXPECT_NEAR(e.x, 10.f, 1e-3f);
  EXPECT_NEAR(e.y, 20.f, 1e-3f);
  EXPECT_NEAR(e.z, 30.f, 1e-3f);
}

TEST(MathTest, YawTurnsForwardTowardsRight) {
  const eng::Vec3 f = eng::eulerToQuat({0, 90, 0}) * eng::kForward;
  EXPECT_NEAR(f.x, 1.f, 1e-5f);
  EXPECT_NEAR(f.z, 0.f, 1e-5f);
  // Looking along +x is the same rotation as the 90 degree yaw above.
  const eng::Quat look = eng::lookRotation({1, 0, 0});
  EXPECT_NEAR(std::abs(glm::dot(look, eng::eulerToQuat({0, 90, 0}))), 1.f, 1e-5f);
}

TEST(MathTest, NlerpEndsAndApproxEqual) {
  const eng::Quat a = eng::eulerToQuat({0, 0, 0}), b = eng::eulerToQuat({0, 30, 0});
  EXPECT_NEAR(std::abs(glm::dot(eng::nlerp(a, b, 1.f), b)), 1.f, 1e-6f);
  // A factor of 2 ends at b, not beyond it.
  EXPECT_NEAR(std::abs(glm::dot(eng::nlerp(a, b, 2.f), b)), 1.f, 1e-6f);
  EXPECT_TRUE(eng::approxEqual(eng::Color(1, 0, 0, 1), eng::Color(1, 0, 0, 1)));
  EXPECT_FALSE(eng::approxEqual(eng::Color(1, 0, 0, 1), eng::Color(1, 0.001f, 0, 1)));
}

}  // namespace

// Haptics backend selection and recording; analytics initialisation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"

namespace {

using eng::HapticKind;
using eng::RecordingHaptics;

TEST(Haptics, RecordsPulsesAndContinuousCallsOnTheCurrentBackend) {
  // The test keeps its own shared pointer, so it can read the recorder after another backend has
  // replaced it.
  auto rec = std::make_shared<RecordingHaptics>("iPhone12,1");
  eng::haptics::setBackend(rec);
  eng::haptics::pulse(HapticKind::MediumImpact);
  eng::haptics::pulse(HapticKind::LightImpact);
  eng::haptics::pulse(HapticKind::MediumImpact);
  eng::haptics::startContinuous(0.5f, 0.8f, 2.f);
  EXPECT_TRUE(rec->continuousRunning());
  eng::haptics::stopContinuous();
  EXPECT_FALSE(rec->continuousRunning());
  EXPECT_EQ(rec->pulseCount(), 3);
  EXPECT_EQ(rec->pulseCount(HapticKind::MediumImpact), 2);
  // Three pulses, one start and one stop share a single list in call order, which puts the start
  // at index 3. pulseCount counts only the pulses.
  ASSERT_EQ(rec->calls().size(), 5u);
  EXPECT_EQ(rec->calls()[3].type, RecordingHaptics::Call::Type::StartContinuous);
  EXPECT_FLOAT_EQ(rec->calls()[3].sharpness, 0.8f);
  EXPECT_EQ(eng::haptics::deviceModel(), "iPhone12,1");
  EXPECT_EQ(eng::haptics::defaultRecorder().pulseCount(), 0);  // not the default one

  // A null backend brings back the default recorder, which takes the next pulse while the replaced
  // one stays at 3.
  eng::haptics::setBackend(nullptr);
  eng::haptics::pulse(HapticKind::Selection);
  EXPECT_EQ(eng::haptics::defaultRecorder().pulseCount(HapticKind::Selection), 1);
  EXPECT_EQ(rec->pulseCount(), 3);
  eng::haptics::setBackend(nullptr);
}

TEST(Haptics, ThrowingBackendRecordsNothing) {
  auto rec = std::make_shared<RecordingHaptics>();
  rec->setThrowOnPulse(true, "no haptics engine");
  eng::haptics::setBackend(rec);
  try {
    eng::haptics::pulse(HapticKind::LightImpact);
    // Reached only when pulse returns normally, so a swallowed exception fails the test instead of
    // passing unnoticed.
    ADD_FAILURE() << "expected a throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no haptics engine");
  }
  EXPECT_EQ(rec->pulseCount(), 0);
  // The backend is shared by the whole process, so the throwing one must not stay in place for
  // later tests.
  eng::haptics::setBackend(nullptr);
}

TEST(Haptics, KindNames) {
  EXPECT_STREQ(eng::hapticKindName(HapticKind::Selection), "Selection");
  EXPECT_STREQ(eng::hapticKindName(HapticKind::RigidImpact), "RigidImpact");
}

TEST(Analytics, InitialisedOnceLocally) {
  eng::LogCapture capture;
  // Initialisation state outlives a single test, so it is cleared before the first check and again
  // at the end.
  eng::analytics::reset();
  EXPECT_FALSE(eng::analytics::initialized());
  eng::analytics::initialize();
  EXPECT_TRUE(eng::analytics::initialized());
  EXPECT_EQ(eng::analytics::initCount(), 1);
  EXPECT_EQ(capture.count("Analytics initialised"), 1);
  eng::analytics::initialize();
  // The count goes up with each call, even a repeated one. The second call logs a warning in place
  // of another initialised message.
  EXPECT_EQ(eng::analytics::initCount(), 2);
  EXPECT_EQ(capture.count("Analytics initialised"), 1);
  EXPECT_EQ(capture.count(eng::LogLevel::Warning), 1);
  eng::analytics::reset();
}

}  // namespace

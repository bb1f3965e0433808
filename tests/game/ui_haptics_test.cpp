// The haptics switch and its button: the stored switch round trip with pictures and pulses, no
// pulse while off, listeners, the "Pad"/"Pod" device test, platform errors, the rate-limited pulse.
#include <gtest/gtest.h>

#include "engine/platform/haptics.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/haptics/pulsewright.h"
#include "game/haptics/vibrator_btn_ui.h"
#include "tests/game/ui_fixture.h"

using Velquin::Haptics::Pulsewright;
using Velquin::Haptics::VibratorBtnUI;

namespace {

// Drives the haptics switch and its button against a recorder that counts pulses instead of a real
// motor. The switch state is static and outlives a test, so the fixture resets it and the backend
// both before and after each one. Tests put the stored value or device model in place first, then
// make the button or call the switch, and finally compare pictures, the stored number and pulse
// counts.
class UiHapticsTest : public uitest::WorldTest {
 protected:
  UiHapticsTest() {
    Pulsewright::ResetForNewLaunch();
    eng::haptics::setBackend(nullptr);
  }
  ~UiHapticsTest() override {
    Pulsewright::ResetForNewLaunch();
    eng::haptics::setBackend(nullptr);
  }
  eng::RecordingHaptics& rec() { return eng::haptics::defaultRecorder(); }

  // The switch button as the scene makes it: button, image, pictures; woken by activation.
  VibratorBtnUI* makeButton() {
    eng::Object* o = world.create("VibratorBtn");
    // Kept inactive while it is put together, because activation wakes the components; waking
    // earlier would run the behaviour before its two pictures are set.
    o->setActive(false);
    o->add<eng::Button>();
    o->add<eng::Image>();
    auto* b = o->add<VibratorBtnUI>();
    b->vibratorOnSprite = on;
    b->vibratorOffSprite = off;
    o->setActive(true);
    return b;
  }
  eng::SpriteRef picture(VibratorBtnUI* b) { return b->object().get<eng::Image>()->sprite; }
  // The fallback of -1 keeps "never stored" apart from a stored 0 (off) or 1 (on).
  int storedSwitch() { return eng::Prefs::get().getInt("VibratorEnable", -1); }

  eng::SpriteRef on = eng::Sprite::solid("on", 64, 64, eng::Color::green());
  eng::SpriteRef off = eng::Sprite::solid("off", 64, 64, eng::Color::red());
};

TEST_F(UiHapticsTest, SwitchRoundTripWithPicturesStoreAndPulses) {
  VibratorBtnUI* button = makeButton();
  step();
  EXPECT_EQ(picture(button), on);  // fresh installation: on
  Pulsewright::Trigger(eng::HapticKind::LightImpact);
  EXPECT_EQ(rec().pulseCount(eng::HapticKind::LightImpact), 1);

  button->btn->click();  // off: no confirmation pulse
  EXPECT_EQ(picture(button), off);
  EXPECT_EQ(storedSwitch(), 0);
  EXPECT_EQ(rec().pulseCount(eng::HapticKind::Selection), 0);
  Pulsewright::Trigger(eng::HapticKind::MediumImpact);
  EXPECT_EQ(rec().pulseCount(eng::HapticKind::MediumImpact), 0);

  button->btn->click();  // on again: one selection pulse
  EXPECT_EQ(picture(button), on);
  EXPECT_EQ(storedSwitch(), 1);
  EXPECT_EQ(rec().pulseCount(eng::HapticKind::Selection), 1);
  // One LightImpact from the start plus one Selection from switching on; the MediumImpact
  // requested while off adds nothing.
  EXPECT_EQ(rec().pulseCount(), 2);
}

TEST_F(UiHapticsTest, StoredOffIsReadAtLaunchAndListenersFollowEveryChange) {
  // Must come before the first use of the switch in this test, which then starts from off instead
  // of the fresh default.
  eng::Prefs::get().setInt("VibratorEnable", 0);
  std::vector<bool> heard;
  Pulsewright::BindEvent([&heard](bool v) { heard.push_back(v); });
  Pulsewright::BindEvent(nullptr);  // an empty listener is kept but never called
  // Binding calls the listener at once with the current value, so one entry is there before any
  // change.
  EXPECT_EQ(heard, std::vector<bool>{false});
  Pulsewright::Switch();
  Pulsewright::Switch();
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(storedSwitch(), 0);
}

TEST_F(UiHapticsTest, PadOrPodHidesTheButtonCaseSensitively) {
  struct Case {
    const char* model;
    bool hidden;
  } cases[] = {{"iPad8,1", true}, {"iPod9,1", true},     {"ipad mini", false},
               {"ipod", false},   {"iPhone12,1", false}, {"Desktop", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // Set before the button is made, since the button decides while starting up whether to hide.
    // "iPad8,1" contains "Pad" and matches; "ipad mini" has only "pad" and does not.
    rec().setDeviceModel(c.model);
    EXPECT_EQ(Pulsewright::IsiPadOriPod(), c.hidden);
    VibratorBtnUI* b = makeButton();
    step();
    EXPECT_EQ(b->object().activeSelf(), !c.hidden);
    // A hidden button never hooks up its click, hence 0 listeners.
    EXPECT_EQ(b->btn->listenerCount(), c.hidden ? 0u : 1u);
    if (!c.hidden) {
      EXPECT_EQ(picture(b), on);
    }
  }
}

TEST_F(UiHapticsTest, PlatformErrorIsLoggedAndSwallowed) {
  rec().setThrowOnPulse(true, "no vibration motor");
  EXPECT_NO_THROW(Pulsewright::Trigger(eng::HapticKind::MediumImpact));
  EXPECT_EQ(logs.count("Error:no vibration motor"), 1);
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 0);  // an information line
}

TEST_F(UiHapticsTest, UpdateTriggerPulsesAtMostOncePerInterval) {
  // 150 frames hold five intervals of 30, yet only four pulses fit when each wait runs slightly
  // over: at 31 frames apiece they land on 31, 62, 93 and 124, and a fifth would need frame 155.
  for (int i = 0; i < 150; ++i) {  // 2.5 seconds of frames: pulses near 0.5, 1, 1.5 and 2 s
    step();
    Pulsewright::UpdateTrigger(eng::HapticKind::LightImpact, 0.5f);
  }
  EXPECT_EQ(rec().pulseCount(eng::HapticKind::LightImpact), 4);
}

TEST_F(UiHapticsTest, ListenerOfADestroyedButtonIsHarmless) {
  VibratorBtnUI* button = makeButton();
  step();
  world.destroy(&button->object());
  step();
  EXPECT_NO_THROW(Pulsewright::Switch());
  // The switch starts on, so a stored 0 shows that the change went through even though the button
  // is gone.
  EXPECT_EQ(storedSwitch(), 0);
}

}  // namespace

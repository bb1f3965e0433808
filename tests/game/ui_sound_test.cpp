// The sound switch and its button: on by default, the stored switch round trip with pictures, a
// click sound only when it turns on, the mute applied at once, and the stored state read back by
// the next launch.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/sound/sound_board.h"
#include "game/sound/sound_btn_ui.h"
#include "tests/game/ui_fixture.h"

using Velquin::Sound::Cue;
using Velquin::Sound::SoundBoard;
using Velquin::Sound::SoundBtnUI;

namespace {

class UiSoundTest : public uitest::WorldTest {
 protected:
  UiSoundTest() {
    SoundBoard::ResetForNewLaunch();
    eng::Audio::get().setDevice(nullptr);
    eng::Audio::get().reset();
    eng::audio::SoundData s;
    s.samples.assign(2000, 0.25f);
    for (Cue c : {Cue::Click, Cue::Coin}) {
      s.name = Velquin::Sound::CueSound(c);
      eng::Audio::get().add(s);
    }
  }
  ~UiSoundTest() override {
    SoundBoard::ResetForNewLaunch();
    eng::Audio::get().setDevice(nullptr);
    eng::Audio::get().reset();
  }
  eng::RecordingAudio& rec() { return eng::Audio::get().recorder(); }

  SoundBtnUI* makeButton() {
    eng::Object* o = world.create("SoundBtn");
    o->setActive(false);
    o->add<eng::Button>();
    o->add<eng::Image>();
    auto* b = o->add<SoundBtnUI>();
    b->soundOnSprite = on;
    b->soundOffSprite = off;
    o->setActive(true);
    return b;
  }
  eng::SpriteRef picture(SoundBtnUI* b) { return b->object().get<eng::Image>()->sprite; }
  int stored() { return eng::Prefs::get().getInt("SoundEnable", -1); }

  eng::SpriteRef on = eng::Sprite::solid("on", 64, 64, eng::Color::green());
  eng::SpriteRef off = eng::Sprite::solid("off", 64, 64, eng::Color::red());
};

TEST_F(UiSoundTest, SwitchRoundTripWithPicturesStoreMuteAndClick) {
  SoundBtnUI* button = makeButton();
  step();
  EXPECT_EQ(picture(button), on);  // fresh installation: on
  SoundBoard::Play(Cue::Coin);
  EXPECT_EQ(rec().count("coin"), 1);

  button->btn->click();  // off: silent at once, no click
  EXPECT_EQ(picture(button), off);
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(eng::Audio::get().muted());
  EXPECT_EQ(rec().count("click"), 0);
  SoundBoard::Play(Cue::Coin);
  EXPECT_EQ(rec().count("coin"), 1);

  button->btn->click();  // on again: one click
  EXPECT_EQ(picture(button), on);
  EXPECT_EQ(stored(), 1);
  EXPECT_FALSE(eng::Audio::get().muted());
  EXPECT_EQ(rec().count("click"), 1);
}

TEST_F(UiSoundTest, TheStoredSwitchIsWhatTheNextLaunchHears) {
  SoundBoard::Switch();  // off, stored
  SoundBoard::ResetForNewLaunch();
  eng::Audio::get().setMuted(false);
  SoundBoard::Apply();  // the scene applies the stored switch as it is built
  EXPECT_TRUE(eng::Audio::get().muted());
  SoundBtnUI* button = makeButton();
  step();
  EXPECT_EQ(picture(button), off);
  SoundBoard::Play(Cue::Click);
  EXPECT_TRUE(rec().plays().empty());
}

TEST(SoundPitches, RiseWithProgressAndCoinsAndStayInRange) {
  EXPECT_FLOAT_EQ(SoundBoard::ProgressPitch(0), 1.f);
  EXPECT_FLOAT_EQ(SoundBoard::ProgressPitch(-40), 1.f);  // progress the other way
  EXPECT_FLOAT_EQ(SoundBoard::ProgressPitch(150), 2.f);
  EXPECT_FLOAT_EQ(SoundBoard::ProgressPitch(999), 2.f);
  EXPECT_LT(SoundBoard::ProgressPitch(50), SoundBoard::ProgressPitch(51));
  for (int count : {2, 15, 200}) {
    float last = 0.f;
    for (int i = 0; i < count; ++i) {
      EXPECT_GT(SoundBoard::CoinPitch(i, count), last) << i << " of " << count;
      last = SoundBoard::CoinPitch(i, count);
    }
    EXPECT_FLOAT_EQ(SoundBoard::CoinPitch(0, count), 1.f);
    EXPECT_NEAR(last, 2.828f, 0.01f);  // an octave and a half at the last coin
  }
  EXPECT_FLOAT_EQ(SoundBoard::CoinPitch(0, 1), 1.f);
  EXPECT_FLOAT_EQ(SoundBoard::StagePitch(-2), SoundBoard::StagePitch(2));
  EXPECT_GT(SoundBoard::StagePitch(3), SoundBoard::StagePitch(1));
}

}  // namespace

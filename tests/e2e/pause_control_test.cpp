// When a window or browser session stops stepping and how it goes on: away during a run waits
// for a tap on the layer, away on the title does not, Esc and Tab, and the paused/resumed signal.
#include "app/pause_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/pause_signal.h"

namespace {

using app::PauseControl;

class PauseControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::pause::set(false);
    listener = eng::pause::addListener([this](bool p) { signals.push_back(p); });
    pause.setRunInProgress([this] { return running; });
  }
  void TearDown() override {
    eng::pause::removeListener(listener);
    eng::pause::set(false);
  }
  void tap() {
    EXPECT_TRUE(pause.pointer(true));
    EXPECT_TRUE(pause.pointer(false));
  }

  PauseControl pause;
  bool running = true;
  int listener = 0;
  std::vector<bool> signals;
};

TEST_F(PauseControlTest, AwayDuringARunWaitsForATapOnTheLayer) {
  pause.setAway(true);
  EXPECT_FALSE(pause.stepping());
  EXPECT_EQ(pause.layerText(), nullptr);  // nothing is drawn while away
  EXPECT_TRUE(pause.pointer(true));       // nothing reaches the game either
  pause.setAway(false);
  EXPECT_FALSE(pause.stepping());  // back: still paused, never by itself
  EXPECT_STREQ(pause.layerText(), "Paused, tap to go on");
  running = false;  // whatever the run does meanwhile, the layer stays
  EXPECT_FALSE(pause.pointer(false) && pause.stepping());  // a lift without its press on the layer
  EXPECT_FALSE(pause.stepping());
  tap();
  EXPECT_TRUE(pause.stepping());
  EXPECT_EQ(pause.layerText(), nullptr);
  EXPECT_FALSE(pause.pointer(true));  // the next press is the game's again
  EXPECT_EQ(signals, (std::vector<bool>{true, false}));
}

TEST_F(PauseControlTest, AwayOnTheTitleOrAnEndPanelSimplyGoesOn) {
  running = false;
  pause.setAway(true);
  EXPECT_FALSE(pause.stepping());
  pause.setAway(false);
  EXPECT_TRUE(pause.stepping());
  EXPECT_EQ(pause.layerText(), nullptr);
  EXPECT_EQ(signals, (std::vector<bool>{true, false}));
}

TEST_F(PauseControlTest, EscTogglesTheLayerAndTabTheDeveloperPause) {
  pause.togglePlayerPause();
  EXPECT_FALSE(pause.stepping());
  EXPECT_STREQ(pause.layerText(), "Paused, tap to go on");
  pause.toggleDeveloperPause();  // ignored behind the layer
  EXPECT_FALSE(pause.developerPaused());
  pause.togglePlayerPause();
  EXPECT_TRUE(pause.stepping());

  pause.toggleDeveloperPause();
  EXPECT_FALSE(pause.stepping());
  EXPECT_STREQ(pause.layerText(), "Paused");
  EXPECT_FALSE(pause.pointer(true));  // taps queue for the game (N steps them in)
  EXPECT_FALSE(pause.pointer(false));
  pause.toggleDeveloperPause();
  EXPECT_TRUE(pause.stepping());
  EXPECT_EQ(signals, (std::vector<bool>{true, false, true, false}));
}

TEST_F(PauseControlTest, ThePressOfTheTapMustLandOnTheLayer) {
  pause.togglePlayerPause();
  EXPECT_TRUE(pause.pointer(false));  // a finger lifting that went down before: no tap
  EXPECT_FALSE(pause.stepping());
  EXPECT_TRUE(pause.pointer(true));  // a press on the layer, then away: the press is forgotten
  pause.setAway(true);
  pause.setAway(false);
  EXPECT_TRUE(pause.pointer(false));
  EXPECT_FALSE(pause.stepping());
  tap();
  EXPECT_TRUE(pause.stepping());
}

}  // namespace

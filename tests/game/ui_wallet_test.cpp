// The wallet overlay: balance in short form, the claim label while Completed, claims of 15 and
// 250 coins (icons capped at 200, whole amount credited and saved), icons scattered on the canvas
// on narrow and wide screens, icons reused from the pool, and notifications outside Completed that
// do nothing.
#include <gtest/gtest.h>

#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "game/foundation/pref_keys.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/ui/ui_manager.h"
#include "game/world/object_pool.h"
#include "tests/game/ui_panel_scene.h"

namespace {

class UiWalletTest : public uitest::PanelSceneTest {
 protected:
  eng::Text& value() { return text(UIState::Global, "CoinBg/Value"); }
  eng::Text& claimLabel() { return text(UIState::Global, "Claim"); }
  eng::Object& spawn() { return at(UIState::Global, "CreateCoinPoint"); }
  int flyingIcons() {
    int n = 0;
    for (eng::Object* c : spawn().children()) n += c->activeSelf();
    return n;
  }
  int balance() { return s->player()->Coin; }
  // Objects the pool has made since the scene was built (the level's items come from it too).
  size_t made() { return s->pool->createdCount() - madeAtStart; }
  int saved() { return eng::Prefs::get().getInt("VLQCoin", -1); }
  // A won level as the battle leaves it: `coins` won, the completed panel current.
  void win(int coins) {
    s->battle->HitCoin = coins;
    s->ui->curState = UIState::Completed;
    s->ui->UpdateUIData(UIState::Global);
  }
  void claim(Velquin::Callback cb = {}) { s->ui->Notify(UIState::Global, cb); }
  void build() {
    PanelSceneTest::build();
    madeAtStart = s->pool->createdCount();
  }
  // A claim of 200 on a screen of w x h pixels: every icon that has spread out lies wholly on the
  // canvas, and the icons spread over it as on any screen (half the canvas width minus 50).
  void scatterOn(int w, int h) {
    build();
    eng::screen::setSize(w, h);
    s->step();  // laid out for the new screen
    win(200);
    claim();
    s->step(199);  // icons 0..169 have spread out; none has taken off yet
    const float scale = s->canvas->get<eng::Canvas>()->scaleFactor();
    const eng::Vec3 centre = spawn().position();
    float widest = 0.f;  // canvas units from the spawn point
    const auto& coins = spawn().children();
    ASSERT_EQ(coins.size(), 200u);
    for (size_t k = 0; k < 170; ++k) {
      const eng::Vec3 p = coins[k]->position();  // screen pixels
      const eng::Vec2 half = coins[k]->get<eng::UIRect>()->sizeDelta() * (0.5f * scale);
      EXPECT_TRUE(p.x - half.x >= -0.5f && p.x + half.x <= w + 0.5f && p.y - half.y >= -0.5f &&
                  p.y + half.y <= h + 0.5f)
          << "icon " << k << " at " << p.x << "," << p.y;
      widest = std::max(widest, std::abs(p.x - centre.x) / scale);
    }
    EXPECT_GT(widest, 0.8f * 490.f);
    EXPECT_LE(widest, 490.f + 0.01f);
  }
  size_t madeAtStart = 0;
};

TEST_F(UiWalletTest, BalanceReadsInShortForm) {
  eng::Prefs::get().setInt("VLQCoin", 1234);
  build();
  EXPECT_EQ(value().text, "1.234K");
  EXPECT_FALSE(claimLabel().object().activeSelf());
}

TEST_F(UiWalletTest, ClaimOf15FliesOneIconPerFrameThenCreditsAndSaves) {
  eng::Prefs::get().setInt("VLQCoin", 990);
  build();
  win(15);
  EXPECT_EQ(claimLabel().text, "x15");
  EXPECT_TRUE(claimLabel().object().activeSelf());

  int called = 0;
  claim([&called] { ++called; });
  // Credited and saved at the claim: closing the game while the icons fly loses nothing.
  EXPECT_EQ(balance(), 1005);
  EXPECT_EQ(saved(), 1005);
  EXPECT_EQ(flyingIcons(), 1);  // the first icon is made inside the claim
  s->step(14);
  EXPECT_EQ(flyingIcons(), 15);
  EXPECT_EQ(made(), 15u);
  s->step(15);  // every icon has taken off, none has landed: the label has not moved yet
  EXPECT_EQ(value().text, "990");
  EXPECT_EQ(called, 0);
  s->stepSeconds(0.55f);
  EXPECT_EQ(called, 1);
  // The label counts up as the icons land (they land after the callback for a small claim).
  std::vector<std::string> shownTexts{value().text};
  for (int i = 0; i < 60; ++i) {
    s->step();
    if (value().text != shownTexts.back()) shownTexts.push_back(value().text);
  }
  EXPECT_EQ(shownTexts.size(), 16u) << "990, then one step per icon landed";
  EXPECT_EQ(shownTexts[1], "991");
  EXPECT_EQ(shownTexts.back(), "1.005K");
  EXPECT_EQ(saved(), 1005);
  EXPECT_EQ(flyingIcons(), 0);
  const auto landed = s->pool->Queued("Coin");
  ASSERT_EQ(landed.size(), 15u);
  const eng::Vec3 wallet = at(UIState::Global, "CoinBg/Image").position();
  for (eng::Object* c : landed) {
    EXPECT_FALSE(c->activeSelf());
    EXPECT_LT(glm::length(c->position() - wallet), 1e-3f);
  }
  s->stepSeconds(0.3f);
  EXPECT_EQ(at(UIState::Global, "CoinBg/Image").localScale(), eng::Vec3(1.f))
      << "the wallet's icon is back at its size once the coins are in";
}

// Each landing coin makes the wallet's icon bounce, unless the player asks for reduced motion.
class WalletBounceTest : public UiWalletTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    eng::screen::setReducedMotion(false);
    UiWalletTest::TearDown();
  }
};

TEST_P(WalletBounceTest, LandingCoinsBounceTheWalletIconUnlessMotionIsReduced) {
  const bool reduced = GetParam();
  eng::screen::setReducedMotion(reduced);
  build();
  win(5);
  claim({});
  eng::Object& icon = at(UIState::Global, "CoinBg/Image");
  float biggest = 0.f;
  for (int i = 0; i < 120; ++i) {
    s->step();
    biggest = std::max(biggest, icon.localScale().x);
  }
  EXPECT_EQ(biggest > 1.1f, !reduced);
  EXPECT_LE(biggest, 1.25f + 1e-4f);
  EXPECT_EQ(icon.localScale(), eng::Vec3(1.f));
}

INSTANTIATE_TEST_SUITE_P(Motion, WalletBounceTest, ::testing::Values(false, true));

TEST_F(UiWalletTest, ClaimOf250FliesAtMost200IconsButCreditsAll) {
  build();
  win(250);
  EXPECT_EQ(claimLabel().text, "x250");
  claim();
  EXPECT_EQ(balance(), 250);
  EXPECT_EQ(saved(), 250);
  s->stepSeconds(6.6f);  // 200 frames of icons made, 200 of take-offs
  EXPECT_NE(value().text, "250");
  s->stepSeconds(0.6f);
  EXPECT_EQ(made(), 200u);
  s->stepSeconds(1.f);  // the last icons land
  EXPECT_EQ(value().text, "250");
}

TEST_F(UiWalletTest, TheBalanceSaturatesAtItsCap) {
  eng::Prefs::get().setInt("VLQCoin", Velquin::Data::kMaxCoin - 5);
  build();
  win(50);
  claim();
  EXPECT_EQ(balance(), Velquin::Data::kMaxCoin);
  EXPECT_EQ(saved(), Velquin::Data::kMaxCoin);
  s->stepSeconds(4.f);
  EXPECT_EQ(balance(), Velquin::Data::kMaxCoin);
}

TEST_F(UiWalletTest, SecondClaimReusesThePooledIcons) {
  build();
  win(15);
  claim();
  s->stepSeconds(3.f);
  ASSERT_EQ(made(), 15u);
  win(10);
  claim();
  EXPECT_EQ(flyingIcons(), 1);
  s->stepSeconds(3.f);
  EXPECT_EQ(made(), 15u);
  EXPECT_EQ(balance(), 25);
  EXPECT_EQ(saved(), 25);
}

TEST_F(UiWalletTest, ScatteredIconsStartOnTheCanvasOnANarrowScreen) { scatterOn(360, 640); }
TEST_F(UiWalletTest, ScatteredIconsStartOnTheCanvasOnAWideScreen) { scatterOn(1440, 3120); }

TEST_F(UiWalletTest, NotificationOutsideCompletedDoesNothing) {
  build();
  s->battle->HitCoin = 30;
  for (UIState key : {UIState::Main, UIState::Running}) {
    SCOPED_TRACE(Velquin::Enum::ToString(key));
    s->ui->curState = key;
    int called = 0;
    claim([&called] { ++called; });
    s->stepSeconds(2.f);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(made(), 0u);
    EXPECT_EQ(balance(), 0);
    EXPECT_FALSE(eng::Prefs::get().has("VLQCoin"));
  }
}

TEST_F(UiWalletTest, RefreshShowsTheBalanceOnlyOutsideARunAndTheClaimOnlyWhenCompleted) {
  build();
  win(25);
  s->player()->Coin = 40;  // as if changed meanwhile: a refresh in a run leaves the label alone
  s->ui->curState = UIState::Running;
  s->ui->UpdateUIData(UIState::Global);
  EXPECT_EQ(value().text, "0");
  EXPECT_FALSE(claimLabel().object().activeSelf());
  s->ui->curState = UIState::Main;
  s->ui->UpdateUIData(UIState::Global);
  EXPECT_EQ(value().text, "40");
  EXPECT_FALSE(claimLabel().object().activeSelf());
}

}  // namespace

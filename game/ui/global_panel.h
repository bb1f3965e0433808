// The wallet overlay (UIState::Global): always shown, never switched. It shows the runner's coin
// balance in short form and, while the completed panel is current, the amount to claim. Notified
// while Completed, it flies up to 200 coin icons from the pool to the wallet icon (one made per
// frame, then one taking off per frame) and credits the whole amount won. The balance is credited
// and saved under "VLQCoin" at the claim itself, in the same write as the next level (a page
// closed or a process killed while the icons fly loses nothing); the label counts up as the icons
// land and shows the new balance when the flight is over.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "game/ui/ui_panel.h"

namespace Velquin::Behaviour {
class PlayerBehaviour;
}

namespace Velquin::UI {

class GlobalPanel : public UIPanel {
 public:
  ENG_COMPONENT(GlobalPanel)

  // Most coin icons flown per claim; the credit is always the whole amount.
  static constexpr int kMaxCoinIcons = 200;

  // Set with the scene: the template of one flying coin icon (instances come from the pool).
  eng::Ref<eng::Object> Coin;

  void onWake() override;
  void onFirstFrame() override;

  // Balance in Main and Completed; the claim label only in Completed.
  void UpdateUI() override;
  // The notification handler: only while the current key is Completed, the claim (the callback
  // runs after the credit); otherwise nothing, and the callback is not called.
  void Collect(const Velquin::Callback& callback);

  // True while a claim's icons fly: the label still counts up to the credited balance.
  bool Counting() const { return counting_; }

  void remapRefs(const eng::RefRemap& r) override { r(Coin); }

 private:
  // The coin routine, not started: makes `count` icons one per frame, flies them one per frame,
  // then, when `callback` is set, waits 0.5 s and calls it.
  eng::Routine CreateCoin(int count, Velquin::Callback callback);
  // One more icon of the claim landed: the label moves its share towards the new balance.
  void Landed();
  void ShowBalance(int coins);
  // The flight is over: the label shows the balance again.
  void FinishCount();
  // A landed coin makes the wallet's icon bounce (not while the player asks for reduced motion).
  void Bounce();
  eng::TweenHandle bounce_;

  eng::Ref<Velquin::Behaviour::PlayerBehaviour> player;
  eng::Ref<eng::Object> image;            // the wallet's coin icon, where the coins land
  eng::Ref<eng::Text> Value;              // the balance label
  eng::Ref<eng::Object> CreateCoinPoint;  // spawn point and parent of the flying coins
  eng::Ref<eng::Text> Claim;              // the amount to claim
  // The claim being counted up: the balance before it, its icons, how many have landed.
  bool counting_ = false;
  int countFrom_ = 0, countIcons_ = 0, countLanded_ = 0;
};

}  // namespace Velquin::UI

// The in-run display (UIState::Running): level label, a progress bar floating over the runner that
// fills band by band (bands of Config::StepProgress), the calendar year ("AGE:{0}") with its
// outline colour, a pop-up of each change of years, the choice tip by way and band, and in the
// battle the tap hint and two hit-point bars over the fighters. It owns Config::curYear and sets
// it back to 2021 at every end of a run (its notification handler, which also hands over to the
// failed or completed panel).
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "game/ui/ui_panel.h"

namespace Velquin::UI {

class RunningPanel : public UIPanel {
 public:
  ENG_COMPONENT(RunningPanel)

  // ---- set with the scene ----------------------------------------------------------------------
  eng::SpriteRef FutureSprite;   // bar picture while the progress is above 0
  eng::SpriteRef AncientSprite;  // bar picture while the progress is 0 or below
  // Tip pictures of each way for era bands 0, 1 and 2 (three entries each).
  std::vector<eng::SpriteRef> ChooseFuture;
  std::vector<eng::SpriteRef> ChooseAncient;
  eng::Color FYearColor;  // year outline from 2019 on
  eng::Color AYearColor;  // year outline up to 2018

  // Shows the riding layout; registers under Running; finds the children (hidden until shown).
  void onWake() override;
  // First frame after the panel is first shown: level label, tip and pop-up scaled to 0, the
  // notification handler added.
  void onFirstFrame() override;

  // The refresh: level label; the first refresh after the choice only grows the tip in; in Walk
  // the pop-up, year, tip, bar picture and fill; in Battle the fight bars; after it, hides them.
  void UpdateUI() override;
  // Every frame in Walk and Battle: the bar groups follow the runner (and the boss).
  void UpdateUIPos() override;

 private:
  void ShowLevel();
  void ShowProgressText(int prog);
  void ShowChooseTip(const eng::SpriteRef& sprite);
  void CompletedORFailed(const Velquin::Callback& callback);
  void NormalOrBattle(bool active);
  // Group object of a child element (its parent), for layouts.
  eng::Object& group(const eng::Ref<eng::Image>& element) const;

  eng::Ref<eng::Text> LevelTxt;
  eng::Ref<eng::Image> ProgressImage;
  eng::Ref<eng::Text> ProgressText;
  eng::Ref<eng::Text> Year;
  eng::Ref<eng::Object> ChooseTip;
  eng::Ref<eng::Object> Tap;
  eng::Ref<eng::Image> EmenyHP;
  eng::Ref<eng::Image> PlayerHP;
  int lastProg = 0;
  bool once = false;
  eng::TweenHandle tween1;  // the pop-up's scale (grow, then shrink)
  eng::TweenHandle tween2;  // the pop-up's fade
  eng::TweenHandle tween3;  // the bar's fill to full
  eng::TweenHandle tween4;  // the bar's fill to a partial fill
};

}  // namespace Velquin::UI

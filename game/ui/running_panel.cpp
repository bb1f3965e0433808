/*
 * Drives the in-run display: level label, era progress bar with its year, choice tip and the two
 * battle bars. UpdateUI picks what to redraw from the current PlayState, while UpdateUIPos keeps
 * the bar groups over the characters by projecting world points to the canvas. The year is a
 * running total: ShowProgressText adds a step to Config::curYear and keeps the progress in
 * lastProg, from which the next step is measured. CompletedORFailed, the notification handler,
 * leaves for the result panel and resets this state for the next run.
 */
#include "game/ui/running_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "game/foundation/config.h"
#include "game/player/battle_manager.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/sound/sound_board.h"
#include "game/ui/panel_lookup.h"
#include "game/ui/ui_manager.h"

namespace Velquin::UI {
namespace {

using Data::Config;
using Enum::ChooseWay;
using Enum::PlayState;
using Enum::UIState;

constexpr int kStartYear = 2021;
// Years from this one on are "future" years for the label's outline.
constexpr int kFutureOutlineFrom = 2019;
// Fixed band bounds of the magnitude (not derived from StepProgress).
constexpr int kBand1Last = 99;
// With whole magnitudes this splits where kBand1Last does: 99 is in band 1, 100 in band 2.
constexpr int kBand2First = 100;

// The markers' point is 1.5 over the character's origin (its chest); their groups are lifted by
// the on-screen height of this much more, so bars and the year float clear of the head at every
// distance and aspect ratio.
constexpr float kRunnerHeadAbove = 1.0f;
constexpr float kBossHeadAbove = 1.6f;
constexpr float kMarkerMargin = 24.f;  // canvas units between the head and a group's bottom

const eng::Vec3 kZero{0.f, 0.f, 0.f};
const eng::Vec3 kOne{1.f, 1.f, 1.f};
const eng::Vec3 kPopStart{0.9f, 0.9f, 0.9f};

PlayState CurState() { return Manager::PlayStateManager::Instance()->curState(); }

// Era band of a magnitude for the choice tip: 0 below StepProgress, 1 up to 99, 2 from 100 on.
size_t TipBand(int magnitude) {
  if (magnitude < Config::StepProgress) return 0;
  if (magnitude <= kBand1Last) return 1;
  return 2;
}

// Band of the year rate for a magnitude strictly between 0 and TotalProgress.
size_t RateBand(int magnitude) {
  if (magnitude < Config::StepProgress) return 0;
  if (magnitude < kBand2First) return 1;
  return 2;
}

eng::UIRect& RectOf(eng::Object& o) {
  auto* r = o.get<eng::UIRect>();
  if (!r) throw eng::MissingReference(o.name() + " has no UIRect");
  return *r;
}

// Moves a marker group that hangs from its anchored position `u` (the world point's canvas
// offset) up by the screen height of `above` world units over `point`, through its pivot, so the
// anchored position itself stays the point's offset.
void LiftOver(eng::UIRect& group, const eng::Vec2& u, const eng::Vec3& point, float above) {
  const eng::Vec2 head =
      Manager::UIManager::Instance()->WorldToUGUI({point.x, point.y + above, point.z});
  const float lift = std::max(0.f, head.y - u.y) + kMarkerMargin;
  const float height = std::max(group.size().y, 1.f);
  // A negative pivot lies below the group's bottom edge and so pushes the group up. With height 50
  // and lift 74 the pivot is -1.48, which puts the bottom 74 units above `u`. The floor of 1 on
  // the height avoids dividing by zero.
  group.setPivot({0.5f, -lift / height});
  group.setAnchoredPosition(u);
}

eng::TweenHandle FillTo(eng::Image& image, float end, float duration) {
  eng::Image* img = &image;
  return eng::tween::floatTo(
      image, [img] { return img->fillAmount(); }, [img](float f) { img->setFillAmount(f); }, end,
      duration);
}

}  // namespace

void RunningPanel::onWake() {
  Show(false);
  AddUI(UIState::Running, this);
  const eng::Object& self = object();
  LevelTxt = &detail::ComponentAt<eng::Text>(self, "LevelTxt", "Text");
  ProgressImage = &detail::ComponentAt<eng::Image>(self, "ProgressImage/Progress", "Image");
  ProgressText = &detail::ComponentAt<eng::Text>(self, "ProgressImage/Text", "Text");
  Year = &detail::ComponentAt<eng::Text>(self, "ProgressImage/Year", "Text");
  ChooseTip = &detail::ChildAt(self, "ChooseTip");
  detail::ComponentAt<eng::Image>(self, "ChooseTip/Image", "Image");  // checked now, used later
  Tap = &detail::ChildAt(self, "Tap");
  EmenyHP = &detail::ComponentAt<eng::Image>(self, "EmenyHP/Image", "Image");
  PlayerHP = &detail::ComponentAt<eng::Image>(self, "PlayerHP/Image", "Image");
  // Must come after the lookups above, since it reaches the groups through the bar images.
  NormalOrBattle(true);
}

void RunningPanel::ShowLevel() {
  // Refreshed every battle frame: the text is rebuilt only when the level number changed.
  char buf[24];
  const auto out =
      fmt::format_to_n(buf, sizeof buf, "Level{0}", Manager::LevelManager::Instance()->curLevel());
  // The text in `buf` has no terminating zero, so its length comes from the end pointer that
  // format_to_n returns.
  const std::string_view shown(buf, out.out - buf);
  if (LevelTxt->text != shown) LevelTxt->text.assign(shown);
}

void RunningPanel::onFirstFrame() {
  ShowLevel();
  ChooseTip->setLocalScale(kZero);
  ProgressText->object().setLocalScale(kZero);
  AddUIEvent([this](const Velquin::Callback& cb) { CompletedORFailed(cb); });
}

// A bar's image sits inside the object that is shown, hidden and moved as a whole; this climbs
// from the image to that parent.
eng::Object& RunningPanel::group(const eng::Ref<eng::Image>& element) const {
  eng::Object* parent = element->object().parent();
  if (!parent) throw eng::MissingReference("RunningPanel: bar element without a group");
  return *parent;
}

void RunningPanel::UpdateUI() {
  ShowLevel();

  const ChooseWay way = Manager::GameManager::Instance()->chooseWay();
  // Runs once per run: the first refresh after the choice scales the tip in with its band 0
  // picture and returns, leaving bar and year to the next refresh. CompletedORFailed clears `once`
  // again.
  if (way != ChooseWay::None && !once) {
    ShowChooseTip((way == ChooseWay::Ancient ? ChooseAncient : ChooseFuture).at(0));
    eng::tween::scaleTo(ChooseTip.get(), kOne, 1.f);
    once = true;
    return;
  }

  const PlayState state = CurState();
  if (state == PlayState::Walk) {
    NormalOrBattle(true);
    const int P = Manager::GameManager::Instance()->Progress;
    const int M = std::abs(P);
    if (way == ChooseWay::Ancient || way == ChooseWay::Future)
      ShowChooseTip((way == ChooseWay::Ancient ? ChooseAncient : ChooseFuture).at(TipBand(M)));
    if (once) {
      ShowProgressText(P);
    } else {
      Year->text = "AGE:" + std::to_string(Config::curYear);
      Year->setOutlineColor(FYearColor);
    }
    ProgressImage->sprite = P > 0 ? FutureSprite : AncientSprite;
    // Tested before the remainder: if the total is a multiple of StepProgress, the remainder would
    // be 0 and the bar would empty instead of filling.
    if (M == Config::TotalProgress) {
      tween3 = FillTo(*ProgressImage, 1.f, 0.2f);
    } else {
      // The bar shows only the part of the current step. Were StepProgress 50, a magnitude of 70
      // would give 20 / 50 = 0.4.
      const float r =
          static_cast<float>(M % Config::StepProgress) / static_cast<float>(Config::StepProgress);
      if (r != 0.f) {
        tween4 = FillTo(*ProgressImage, r, 0.2f);
      } else {
        // On a step boundary the bar empties at once; a fill still running would write over the 0.
        tween3.kill();
        tween4.kill();
        ProgressImage->setFillAmount(0.f);
      }
    }
  } else if (state == PlayState::Battle) {
    NormalOrBattle(false);
    auto* battle = Manager::BattleManager::Instance();
    PlayerHP->setFillAmount(battle->playerPercent);
    EmenyHP->setFillAmount(battle->emenyPercent);
  } else if (state == PlayState::AfterBattle) {
    Tap->setActive(false);
    group(EmenyHP).setActive(false);
    group(PlayerHP).setActive(false);
  }
}

void RunningPanel::ShowProgressText(int prog) {
  const int L = lastProg;
  const int Y = Config::curYear;
  const int P = prog;

  eng::Object& popup = ProgressText->object();
  popup.setLocalScale(kPopStart);
  popup.setActive(true);
  // Tweens of an earlier popup would otherwise go on shrinking and fading this one, and then
  // deactivate it.
  tween1.kill();
  tween2.kill();

  int D = 0;
  // At zero and at both ends the year is set outright, whatever the band rates had added up to:
  // with curYear at 2030 and progress back at 0, D is 2021 - 2030 = -9.
  if (P == 0) {
    D = kStartYear - Y;
  } else if (P >= Config::TotalProgress) {
    D = Config::FutureYear.back() - Y;
  } else if (P <= -Config::TotalProgress) {
    D = Config::AncientYear.back() - Y;
  } else if (P > 0) {
    // The rate of the band reached now applies to the whole change, even if the change began in
    // another band. At a rate of 10, going from 5 to 8 gives 30 and going back gives -30.
    D = Config::AddYear.at(RateBand(P)) * (P - L);
  } else {
    // L - P is positive when progress moves further below zero (-5 to -8 gives 3), so the
    // direction of the year then comes from the sign in SubYear.
    D = Config::SubYear.at(RateBand(-P)) * (L - P);
  }

  const bool future = Manager::GameManager::Instance()->chooseWay() == ChooseWay::Future;
  const bool withTheWay = future ? D >= 0 : D <= 0;
  // to_string brings its own minus sign. A zero step reads "+0" on the Future way and "0"
  // otherwise, and counts as with the way on both.
  ProgressText->text = (D > 0 || (future && D == 0) ? "+" : "") + std::to_string(D);
  // Assigning the whole colour also undoes the alpha left by the last fade.
  ProgressText->color = withTheWay ? eng::Color::green() : eng::Color::red();

  Config::curYear = Y + D;
  Year->setOutlineColor(Config::curYear >= kFutureOutlineFrom ? FYearColor : AYearColor);
  Year->text = "AGE:" + std::to_string(Config::curYear);
  lastProg = P;

  eng::Object* pop = &popup;
  // Pops in for 0.2 s, then shrinks and fades together for 1 s. The second stage is stored in
  // tween1 again, so the kill in the next call reaches whichever stage is running.
  tween1 = eng::tween::scaleTo(pop, kOne, 0.2f).ease(eng::Ease::OutBack).onComplete([this, pop] {
    tween1 = eng::tween::scaleTo(pop, kZero, 1.f);
    tween2 = eng::tween::alphaTo(*ProgressText, &ProgressText->color, 0.f, 1.f).onComplete([pop] {
      pop->setActive(false);
    });
  });
}

void RunningPanel::ShowChooseTip(const eng::SpriteRef& sprite) {
  if (!sprite) throw eng::MissingReference("RunningPanel: a choice tip picture is not set");
  auto& image = detail::ComponentAt<eng::Image>(*ChooseTip, "Image", "Image");
  // The rect takes the picture's own size, so pictures of different sizes are not stretched.
  RectOf(image.object()).setSize(sprite->size());
  image.sprite = sprite;
}

void RunningPanel::UpdateUIPos() {
  eng::World& world = eng::World::current();
  eng::Object* player = world.findWithTag("Player");
  if (!player) throw eng::MissingReference("RunningPanel: no object tagged \"Player\"");
  auto* ui = Manager::UIManager::Instance();
  const eng::Vec3 p = player->position();
  const eng::Vec3 over{p.x, p.y + 1.5f, p.z};
  const eng::Vec2 u = ui->WorldToUGUI(over);
  const PlayState state = CurState();
  if (state == PlayState::Walk) {
    LiftOver(RectOf(group(ProgressImage)), u, over, kRunnerHeadAbove);
  } else if (state == PlayState::Battle) {
    LiftOver(RectOf(group(PlayerHP)), u, over, kRunnerHeadAbove);
    // Looked up only in Battle, so walking does not need a boss in the scene.
    eng::Object* boss = world.findWithTag("Emeny");
    if (!boss) throw eng::MissingReference("RunningPanel: no object tagged \"Emeny\"");
    const eng::Vec3 e = boss->position();
    // Together with kBossHeadAbove this measures the head 3.6 above the boss's origin, against 2.5
    // for the runner.
    const eng::Vec3 bossOver{e.x, e.y + 2.0f, e.z};
    LiftOver(RectOf(group(EmenyHP)), ui->WorldToUGUI(bossOver), bossOver, kBossHeadAbove);
  }
}

void RunningPanel::CompletedORFailed(const Velquin::Callback& callback) {
  ChooseTip->setLocalScale(kZero);
  const PlayState state = CurState();
  if (state == PlayState::Fail) {
    Switch(UIState::Failed, 0.f);
    Sound::SoundBoard::Play(Sound::Cue::Fail);
  } else if (state == PlayState::Win) {
    Switch(UIState::Completed, 0.f);
    Sound::SoundBoard::Play(Sound::Cue::Win);
  }
  // The reset below runs in whatever state the notification arrives, also when neither panel was
  // switched to.
  EmenyHP->setFillAmount(1.f);
  PlayerHP->setFillAmount(1.f);
  ProgressImage->setFillAmount(0.f);
  Config::curYear = kStartYear;
  once = false;
  // Must be reset along with curYear: with 120 left over, a first progress of 3 would count as a
  // change of -117.
  lastProg = 0;
  // Called last, so the callback already sees the reset values.
  Velquin::Invoke(callback);
}

// True shows the progress group; false shows the tap prompt and both battle bars instead.
void RunningPanel::NormalOrBattle(bool active) {
  group(ProgressImage).setActive(active);
  Tap->setActive(!active);
  group(EmenyHP).setActive(!active);
  group(PlayerHP).setActive(!active);
}

}  // namespace Velquin::UI

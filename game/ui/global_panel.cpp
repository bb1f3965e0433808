#include "game/ui/global_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "game/foundation/extend.h"
#include "game/foundation/pref_keys.h"
#include "game/foundation/save_extend.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/sound/sound_board.h"
#include "game/ui/panel_lookup.h"
#include "game/ui/ui_manager.h"
#include "game/world/object_pool.h"

namespace Velquin::UI {
namespace {

using Enum::UIState;
using Util::Tools::Extend;

std::string Short(int value) { return Extend::ShortNumStr(std::to_string(value)); }

}  // namespace

void GlobalPanel::onWake() {
  Show(true);
  AddUI(UIState::Global, this);
  const eng::Object& self = object();
  image = &detail::ChildAt(self, "CoinBg/Image");
  Value = &detail::ComponentAt<eng::Text>(self, "CoinBg/Value", "Text");
  CreateCoinPoint = &detail::ChildAt(self, "CreateCoinPoint");
  Claim = &detail::ComponentAt<eng::Text>(self, "Claim", "Text");
}

void GlobalPanel::onFirstFrame() {
  AddUIEvent([this](const Velquin::Callback& cb) { Collect(cb); });
  player = Manager::BattleManager::Instance()->player;
  Value->text = Short(player->Coin);
  Claim->object().setActive(false);
}

void GlobalPanel::UpdateUI() {
  const UIState cur = Manager::UIManager::Instance()->curState;
  if (cur == UIState::Main || cur == UIState::Completed) {
    // During a claim's flight the label keeps counting up; it is not jumped to the new balance.
    if (!counting_) ShowBalance(player->Coin);
  }
  if (cur == UIState::Completed) {
    Claim->text = "x" + Short(Manager::BattleManager::Instance()->HitCoin);
    Claim->object().setActive(true);
  } else {
    Claim->object().setActive(false);
  }
}

void GlobalPanel::Collect(const Velquin::Callback& callback) {
  if (Manager::UIManager::Instance()->curState != UIState::Completed) return;
  const int hit = Manager::BattleManager::Instance()->HitCoin;
  const int count = hit < kMaxCoinIcons ? hit : kMaxCoinIcons;
  // Credited and saved now, not when the icons land; the balance saturates at its cap.
  countFrom_ = counting_ ? countFrom_ : player->Coin;
  player->Coin = Data::SaturatingAdd(player->Coin, hit, Data::kMaxCoin);
  Util::Tools::SaveExtend::Save(player->Coin, "VLQCoin");
  counting_ = true;
  countIcons_ = count;
  countLanded_ = 0;
  startRoutine(CreateCoin(count, [callback] { Velquin::Invoke(callback); }));
}

void GlobalPanel::Landed() {
  if (!counting_ || countIcons_ <= 0) return;
  countLanded_ = std::min(countLanded_ + 1, countIcons_);
  const long long gained = static_cast<long long>(player->Coin) - countFrom_;
  ShowBalance(countFrom_ + static_cast<int>(gained * countLanded_ / countIcons_));
}

void GlobalPanel::FinishCount() {
  counting_ = false;
  ShowBalance(player->Coin);
}

void GlobalPanel::ShowBalance(int coins) { Value->text = Short(coins); }

void GlobalPanel::Bounce() {
  eng::Object* icon = image.get();
  if (!icon || eng::screen::reducedMotion()) return;
  bounce_.kill();
  icon->setLocalScale({1.25f, 1.25f, 1.f});
  bounce_ = eng::tween::scaleTo(icon, {1.f, 1.f, 1.f}, 0.18f).ease(eng::Ease::OutQuad);
}

eng::Routine GlobalPanel::CreateCoin(int count, Velquin::Callback callback) {
  std::vector<eng::Ref<eng::Object>> coinList;
  coinList.reserve(static_cast<size_t>(std::max(count, 0)));
  // The scatter is in canvas units, as the icons' local positions are.
  const eng::Canvas* canvas = object().getInParent<eng::Canvas>();
  const float canvasWidth = canvas ? canvas->size().x : 0.f;
  int i = 0;
  countIcons_ = 0;  // counted as made: an icon the pool could not make never lands
  while (i < count) {
    // A pool that cannot make an icon has logged why; the claim goes on without that icon so
    // the coins are still credited.
    if (eng::Object* coin = Manager::ObjectPool::Instance()->CreateGameObject(Coin.get())) {
      Extend::SetParent(coin, CreateCoinPoint.get());
      coin->setLocalScale({1.f, 1.f, 1.f});
      coinList.emplace_back(coin);
      ++countIcons_;
      coin->setLocalPosition({0.f, 0.f, 0.f});
      const eng::Vec2 q = Extend::RangeUIPos(CreateCoinPoint->localPosition(), canvasWidth);
      eng::tween::localMoveTo(coin, {q.x, q.y, 0.f}, 0.5f);
    }
    co_await eng::nextFrame();
    ++i;
  }
  // The coins tick higher and higher as they reach the wallet, one by one.
  const int landingCount = int(coinList.size());
  int landing = 0;
  for (const eng::Ref<eng::Object>& ref : coinList) {
    if (eng::Object* coin = ref.get()) {
      eng::tween::moveTo(coin, image->position(), 1.f)
          .onComplete([this, ref, k = landing++, landingCount] {
            Sound::SoundBoard::Play(Sound::Cue::Coin,
                                    Sound::SoundBoard::CoinPitch(k, landingCount));
            if (eng::Object* landed = ref.get())
              Manager::ObjectPool::Instance()->DestoryGameObject(landed);
            Landed();
            Bounce();
          });
    }
    co_await eng::waitSeconds(0.0025f);
  }
  if (callback) {
    co_await eng::waitSeconds(0.5f);
    callback();
  }
  // The label has counted up as the icons landed; it shows the whole balance once the last one
  // has landed, or a moment later should one never land (taken away meanwhile).
  for (int f = 0; countLanded_ < countIcons_ && f < 120; ++f) co_await eng::nextFrame();
  FinishCount();
}

}  // namespace Velquin::UI

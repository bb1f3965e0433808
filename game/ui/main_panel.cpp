#include "game/ui/main_panel.h"

#include <string>

#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/ui/panel_lookup.h"

namespace Velquin::UI {
namespace {

std::string LevelLabel() {
  return "Level" + std::to_string(Manager::LevelManager::Instance()->curLevel());
}

}  // namespace

void MainPanel::onWake() {
  Show(true);
  AddUI(Enum::UIState::Main, this);
  const eng::Object& self = object();
  Mask = &detail::ComponentAt<eng::Button>(self, "Mask", "Button");
  LevelTxt = &detail::ComponentAt<eng::Text>(self, "LevelTxt", "Text");
  TipMat = detail::ComponentAt<eng::Text>(self, "Tip", "Text").material();
  woken_ = true;
}

void MainPanel::onFirstFrame() {
  Mask->addListener([this] { OnStartClicked(); });
  LevelTxt->text = LevelLabel();
  AddUIEvent([this](const Velquin::Callback& cb) { GameStart(cb); });
  TextBreath();
}

void MainPanel::UpdateUI() { LevelTxt->text = LevelLabel(); }

void MainPanel::Show(bool active) {
  // At launch no tap can be under way: the guard holds from the title's return on.
  if (active && woken_) shownAt_ = eng::World::current().time();
  UIPanel::Show(active);
}

void MainPanel::OnStartClicked() {
  // The press must be the player's answer to the title, not a tap that was under way before it.
  if (Mask->pressedAt() < shownAt_ + kStartGuard) return;
  Manager::GameManager::Instance()->GameStart();
}

void MainPanel::GameStart(const Velquin::Callback& callback) {
  Switch(Enum::UIState::Running, 0.f);
  Velquin::Invoke(callback);
}

void MainPanel::TextBreath() {
  eng::Object* tip = &detail::ChildAt(object(), "Tip");
  std::shared_ptr<eng::Material> mat = TipMat;
  eng::tween::floatTo(
      tip, [mat] { return mat->getFloat("_OutlineWidth"); },
      [mat](float w) { mat->setFloat("_OutlineWidth", w); }, 0.f, 1.f)
      .loops(-1, eng::LoopKind::PingPong);
  eng::tween::scaleTo(tip, {1.1f, 1.1f, 1.1f}, 1.f).loops(-1, eng::LoopKind::PingPong);
}

}  // namespace Velquin::UI

// The shared test scene with the five real panels attached (pictures, outline colours and the
// coin icon template set as the scene would), plus the player's gestures: start tap, items
// touched, trap, retry and claim clicks, and reads of the panels' child elements.
#pragma once

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "game/foundation/enums.h"
#include "tests/game/test_scene.h"

namespace uitest {

class PanelSceneTest : public gametest::SceneTest {
 protected:
  using UIState = Velquin::Enum::UIState;
  using ItemType = Velquin::Enum::ItemType;

  // Builds and wakes the scene; `beforeWake` may change values set with the scene.
  gametest::TestScene& build(std::function<void(gametest::TestScene&)> beforeWake = {});

  eng::Object& panel(UIState key) const { return *s->panels[static_cast<size_t>(key)]; }
  eng::Object& at(UIState key, const char* path) const;
  eng::Text& text(UIState key, const char* path) const { return *at(key, path).get<eng::Text>(); }
  eng::Image& image(UIState key, const char* path) const {
    return *at(key, path).get<eng::Image>();
  }
  void click(UIState key, const char* path) { at(key, path).get<eng::Button>()->click(); }

  // The start tap; the runner is then held still (speed 0) unless `walk` is set, and the in-run
  // display has had its first frame.
  void start(bool walk = false);
  // The runner touching an item of `type` worth `point` points.
  void touch(ItemType type, int point);

  // Pictures set with the scene: tip entry i of each way is (100 + 10 i) x (50 + 5 i) pixels.
  eng::SpriteRef futureBar, ancientBar;
  eng::SpriteRef futureTips[3], ancientTips[3];
  eng::Color fYear{0.1f, 0.2f, 0.9f, 1.f};
  eng::Color aYear{0.9f, 0.6f, 0.1f, 1.f};
  eng::Object* coinTemplate = nullptr;
};

}  // namespace uitest

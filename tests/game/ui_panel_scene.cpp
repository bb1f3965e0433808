/*
 * Prepares the scene the panel tests run in. build() makes the sprites and the coin template
 * first, then passes makeScene two callbacks: one puts the matching panel component on an object,
 * the other gives bosses a rig before the caller's own hook runs. The pictures stay in members, so
 * tests can compare a panel's sprite with the very one it was given. build() has to come first,
 * because at(), start() and touch() all work on the scene it makes.
 */
#include "tests/game/ui_panel_scene.h"

#include "engine/anim/rig.h"
#include "engine/spline/track_follower.h"
#include "engine/ui/ui_rect.h"
#include "game/foundation/config.h"
#include "game/run/game_manager.h"
#include "game/ui/completed_panel.h"
#include "game/ui/failed_panel.h"
#include "game/ui/global_panel.h"
#include "game/ui/main_panel.h"
#include "game/ui/running_panel.h"

namespace uitest {

using namespace Velquin::UI;

gametest::TestScene& PanelSceneTest::build(std::function<void(gametest::TestScene&)> beforeWake) {
  // The shown year is process-wide; every scene here stands for a fresh launch.
  Velquin::Data::Config::curYear = 2021;
  futureBar = eng::Sprite::solid("FutureBar", 200, 20, eng::Color(0.f, 0.6f, 1.f));
  ancientBar = eng::Sprite::solid("AncientBar", 200, 20, eng::Color(1.f, 0.6f, 0.f));
  for (int i = 0; i < 3; ++i) {
    // Sizes differ by entry (100x50, 110x55, 120x60), so an image that keeps the previous entry's
    // size is noticed. Both ways share these sizes; only the sprite itself tells them apart.
    futureTips[i] = eng::Sprite::solid("FutureTip" + std::to_string(i), 100 + 10 * i, 50 + 5 * i,
                                       eng::Color::white());
    ancientTips[i] = eng::Sprite::solid("AncientTip" + std::to_string(i), 100 + 10 * i, 50 + 5 * i,
                                        eng::Color::white());
  }
  coinTemplate = eng::World::current().createTemplate("Coin");
  coinTemplate->add<eng::UIRect>();
  coinTemplate->add<eng::Image>();

  gametest::TestSceneOptions o;
  // Reads the members when it runs, so the sprites and template must be filled before makeScene
  // gets it.
  o.attachPanel = [this](eng::Object* p, UIState key) {
    switch (key) {
      case UIState::Main:
        p->add<MainPanel>();
        break;
      case UIState::Running: {
        auto* r = p->add<RunningPanel>();
        r->FutureSprite = futureBar;
        r->AncientSprite = ancientBar;
        r->ChooseFuture.assign(std::begin(futureTips), std::end(futureTips));
        r->ChooseAncient.assign(std::begin(ancientTips), std::end(ancientTips));
        r->FYearColor = fYear;
        r->AYearColor = aYear;
        break;
      }
      case UIState::Global:
        p->add<GlobalPanel>()->Coin = coinTemplate;
        break;
      case UIState::Completed:
        p->add<CompletedPanel>();
        break;
      case UIState::Failed:
        p->add<FailedPanel>();
        break;
    }
  };
  o.beforeWake = [beforeWake = std::move(beforeWake)](gametest::TestScene& scene) {
    // The bosses fall as rigs when beaten; the shared scene's bosses have none yet.
    for (eng::Object* level : scene.levelTemplates) {
      for (const char* boss : {"End/T Rex", "End/jqr"}) {
        eng::Object* b = level->find(boss);
        // Skips a level without this boss, and a boss that already has a rig, so none gets a
        // second.
        if (!b || b->get<eng::CharacterRig>()) continue;
        // The child comes before the rig whose part path names it.
        scene.world.create("Body", b)->setLocalPosition({0.f, 1.f, 0.f});
        auto rig = std::make_unique<eng::CharacterRig>();
        rig->partPaths = {"Body"};
        b->attach(std::move(rig));
      }
    }
    // An empty std::function throws when called, and empty is the default argument.
    if (beforeWake) beforeWake(scene);
  };
  return makeScene(std::move(o));
}

eng::Object& PanelSceneTest::at(UIState key, const char* path) const {
  eng::Object* o = panel(key).find(path);
  if (!o) throw std::runtime_error(std::string("no child ") + path);
  return *o;
}

void PanelSceneTest::start(bool walk) {
  click(UIState::Main, "Mask");
  s->step(2);  // the switch, then the in-run display's first frame
  // Only the speed changes: the play state stays Walk while the runner stands still.
  if (!walk) s->follower()->setSpeed(0.f);
}

void PanelSceneTest::touch(ItemType type, int point) {
  s->game->TriggerItem(type, point, s->world.create("TouchedItem"), false);
}

}  // namespace uitest

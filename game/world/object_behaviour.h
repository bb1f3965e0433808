// A track item (sign or gate) the runner can touch: its kind and points, up to three looks by
// avatar stage, a floating label with the calendar years a touch would move the shown year, and
// the right/wrong sign effect for the chosen way. It reports nothing itself: the runner reads its
// fields on contact. Look and label follow the stage and progress every frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "game/foundation/enums.h"

namespace eng {
class Label3D;
}
namespace Velquin::Behaviour {
class PlayerBehaviour;
}

namespace Velquin::Behaviour {

class ObjectBehaviour : public eng::Behaviour {
 public:
  ENG_COMPONENT(ObjectBehaviour)

  static constexpr float kItemScale = 0.8f;

  Velquin::Enum::ItemType type = Velquin::Enum::ItemType::Ancient;
  // How far a touch moves the progress; non-negative.
  int point = 0;
  // Looks by stage: entry 0 for stage 0, 1 for stage 1, 2 for stages 2 and 3.
  std::vector<eng::Ref<eng::Object>> Items;
  // A choice gate: a touch hides the parent gate group; keeps the template's scale.
  bool destoryFather = false;

  // Shows the right or wrong sign effect for the current way (none while no way is chosen).
  void SetSignActive();

  void remapRefs(const eng::RefRemap& r) override;

  // The year label of an item: `point` times the year rate of the stage's band (AddYear above
  // progress 0, SubYear below it, each kind its own era's table at 0; stage 3 takes the last
  // band's rate), shown with the sign of the way a touch moves the year.
  struct YearText {
    int number;
    const char* format;  // "-{0}\nYear", "+{0}\nYear" or "{0}\nYear"
  };
  // `stage` may be signed; its magnitude counts.
  static YearText YearLabel(Velquin::Enum::ItemType type, int point, int stage, int progress);

 private:
  void onWake() override;
  void onUpdate() override;
  void SwitchItem(int index);
  void ShowItem(int index);

  eng::Ref<PlayerBehaviour> player;
  eng::Ref<eng::Label3D> Year;
  // The last text written to the label, so it is formatted only when it changes.
  int shownNumber_ = 0;
  const char* shownFormat_ = nullptr;
};

}  // namespace Velquin::Behaviour

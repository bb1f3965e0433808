/*
 * Keeps a touchable track item in step with the run: each update picks one of its looks from the
 * runner's stage and rewrites its floating year label when the value changes. onWake finds the
 * runner and the label once; onUpdate then turns the runner's lastLevel and the GameManager's
 * Progress into text through the static YearLabel. The sign effect does not follow the updates and
 * changes on a call to SetSignActive.
 */
#include "game/world/object_behaviour.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/label3d.h"
#include "game/foundation/config.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"

namespace Velquin::Behaviour {

using Velquin::Data::Config;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;

namespace {
constexpr const char* kMinus = "-{0}\nYear";
constexpr const char* kPlus = "+{0}\nYear";
constexpr const char* kBare = "{0}\nYear";

// The rate of stage s in a year table. The tables hold the era bands 0..2; stage 3 (the bound of
// the progress) reads at the last band's rate.
int rate(const std::vector<int32_t>& table, int s) {
  // size() - 1 caps the index: s = 3 in a three-entry table reads index 2. The table needs at
  // least one entry, or the subtraction wraps.
  const size_t i = std::min(static_cast<size_t>(s), table.size() - 1);
  return table[i];
}

eng::Object& need(eng::Object* o, const char* path) {
  if (!o) throw std::runtime_error(std::string("missing child \"") + path + "\"");
  return *o;
}
void playEffect(eng::Object& o) {
  eng::ParticleEffect* fx = o.get<eng::ParticleEffect>();
  if (!fx) throw std::runtime_error("no particle effect on " + o.path());
  fx->play();
}
}  // namespace

ObjectBehaviour::YearText ObjectBehaviour::YearLabel(ItemType type, int point, int stage,
                                                     int progress) {
  const int s = std::abs(stage);
  const bool ancient = type == ItemType::Ancient;
  if (progress > 0) return {point * rate(Config::AddYear, s), ancient ? kMinus : kPlus};
  // At progress 0 the kinds part: Ancient items still read SubYear here, the others go on to
  // AddYear. With point 2 and a SubYear rate of 100, an Ancient item shows 200 without a sign.
  if (ancient) return {point * rate(Config::SubYear, s), kBare};
  if (progress == 0) return {point * rate(Config::AddYear, s), kPlus};
  return {-(point * rate(Config::SubYear, s)), kPlus};
}

void ObjectBehaviour::remapRefs(const eng::RefRemap& r) {
  r(Items);
  r(Year);
}

void ObjectBehaviour::onWake() {
  // This lookup is not repeated, so the runner has to be in the world before the item wakes. The
  // label may be missing; onUpdate then leaves the text out.
  eng::Object* runner = eng::World::current().findWithTag("Player");
  player = runner ? runner->get<PlayerBehaviour>() : nullptr;
  eng::Object* year = object().find("Year");
  Year = year ? year->get<eng::Label3D>() : nullptr;
  if (!destoryFather) object().setLocalScale({kItemScale, kItemScale, kItemScale});
}

void ObjectBehaviour::onUpdate() {
  const int s = std::abs(player->lastLevel);
  if (!Items.empty()) SwitchItem(s);
  if (eng::Label3D* label = Year.get()) {
    const YearText t =
        YearLabel(type, point, s, Velquin::Manager::GameManager::Instance()->Progress);
    // Formatted only when the number or the format changed (no text building per frame).
    if (t.number != shownNumber_ || t.format != shownFormat_) {
      char buf[32];
      const auto out = fmt::format_to_n(buf, sizeof buf, fmt::runtime(t.format), t.number);
      label->text.assign(buf, out.out);
      // shownFormat_ starts as null, which YearLabel never returns, so the first update writes the
      // label.
      shownNumber_ = t.number;
      shownFormat_ = t.format;
    }
  }
}

void ObjectBehaviour::SwitchItem(int index) {
  if (index == 0) {
    ShowItem(0);
  } else if (index == 1) {
    ShowItem(1);
  } else {
    ShowItem(2);
  }
}

void ObjectBehaviour::ShowItem(int index) {
  // An index past the end hides them all: with two looks, stage 2 shows none.
  for (size_t i = 0; i < Items.size(); ++i) Items[i]->setActive(static_cast<int>(i) == index);
}

// Every branch sets both children, because an item reused from the pool may still show the sign of
// an earlier way. Exceptions are logged and go no further, so one broken item does not stop a row
// from being filled.
void ObjectBehaviour::SetSignActive() {
  try {
    const ChooseWay way = Velquin::Manager::GameManager::Instance()->chooseWay();
    eng::Object* right = object().find("Effect/RightItemEffect");
    eng::Object* wrong = object().find("Effect/WrongItemEffect");
    // Step by step, so that what was switched before a missing child stays switched.
    if (way == ChooseWay::None) {
      need(right, "Effect/RightItemEffect").setActive(false);
      need(wrong, "Effect/WrongItemEffect").setActive(false);
    } else if ((way == ChooseWay::Ancient && type == ItemType::Ancient) ||
               (way == ChooseWay::Future && type == ItemType::Future)) {
      eng::Object& r = need(right, "Effect/RightItemEffect");
      r.setActive(true);
      playEffect(r);
      need(wrong, "Effect/WrongItemEffect").setActive(false);
    } else {
      need(right, "Effect/RightItemEffect").setActive(false);
      eng::Object& w = need(wrong, "Effect/WrongItemEffect");
      w.setActive(true);
      playEffect(w);
    }
  } catch (const std::exception& e) {
    eng::log::error(fmt::format("ObjectBehaviour => {0}", e.what()));
  }
}

}  // namespace Velquin::Behaviour

#include "game/run/start_up.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "game/ui/ui_panel.h"

namespace Velquin::Manager {
namespace {
const int kPanelRank = static_cast<int>(
    std::find(kWakeOrder.begin(), kWakeOrder.end(), std::string_view("FailedPanel")) -
    kWakeOrder.begin());
}  // namespace

int WakeRank(const eng::Object& o) {
  for (const auto& c : o.components()) {
    const std::string_view name = c->typeName();
    auto it = std::find(kWakeOrder.begin(), kWakeOrder.end(), name);
    if (it != kWakeOrder.end()) return static_cast<int>(it - kWakeOrder.begin());
  }
  // Any other panel registers with UIManager as it wakes: it takes the last panel's turn.
  if (o.get<UI::UIPanel>()) return kPanelRank;
  return -1;
}

void WakeScene(std::span<eng::Object* const> objects) {
  std::vector<std::pair<int, eng::Object*>> ranked;
  ranked.reserve(objects.size());
  for (eng::Object* o : objects) {
    if (!o) continue;
    if (o->activeSelf()) {
      eng::log::warning("start-up: " + o->path() + " was active before its turn");
    }
    ranked.emplace_back(WakeRank(*o), o);
  }
  // Unranked objects (-1) first; stable so equal ranks keep the order they were given in.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [rank, o] : ranked) o->setActive(true);
}

}  // namespace Velquin::Manager

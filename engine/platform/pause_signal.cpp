/*
 * Holds one paused flag and a list of listeners, and calls them in turn when set() changes the
 * flag.
 */
#include "engine/platform/pause_signal.h"

#include <utility>
#include <vector>

namespace eng::pause {
namespace {

struct Entry {
  int id;
  Listener fn;
};

struct State {
  std::vector<Entry> listeners;
  int nextId = 1;
  bool paused = false;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

int addListener(Listener listener) {
  State& s = state();
  s.listeners.push_back({s.nextId, std::move(listener)});
  return s.nextId++;
}

void removeListener(int id) {
  auto& l = state().listeners;
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (it->id == id) {
      l.erase(it);
      return;
    }
  }
}

bool paused() { return state().paused; }

void set(bool p) {
  State& s = state();
  if (s.paused == p) return;
  // Stored before the calls, so paused() already gives the new state inside a listener.
  s.paused = p;
  // A copy: a listener may add or remove listeners.
  const std::vector<Entry> listeners = s.listeners;
  // A listener removed during this loop is still called this time.
  for (const Entry& e : listeners)
    if (e.fn) e.fn(p);
}

}  // namespace eng::pause

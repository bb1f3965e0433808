// The program-wide "game paused / resumed" signal. The app raises it whenever the world stops or
// starts stepping (page hidden, window minimised or unfocused, the pause layer, the developer
// pause); services that run on their own clock (sound, the page) hook it to stop and go on with
// the game. Listeners run on the main thread, inside the call that changed the state, in the
// order added; the state starts as running.
#pragma once

#include <functional>

namespace eng::pause {

using Listener = std::function<void(bool paused)>;

// Adds a listener; the id removes it again.
int addListener(Listener listener);
void removeListener(int id);
// True while the game is paused.
bool paused();
// Called by the app: tells every listener when the state changes (nothing when it does not).
void set(bool paused);

}  // namespace eng::pause

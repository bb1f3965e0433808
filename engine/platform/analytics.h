// Analytics: the game initialises it once at start-up. It is local and offline: it records that
// it was initialised (a count and one information line) and sends nothing anywhere.
#pragma once

namespace eng::analytics {

// Marks the service initialised. The first call writes "Analytics initialised (offline)"; later
// calls only count (and write a warning that it was already initialised).
void initialize();
bool initialized();
// How many times initialize() has been called since start-up (or the last reset()).
int initCount();
// Forgets the initialisation (tests).
void reset();

}  // namespace eng::analytics

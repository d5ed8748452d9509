// Tracks: the song's programs, which play notes on their channels.
#pragma once

#include "wavelore/engine.h"

namespace wavelore {

// Runs track i's program for one tick (after recomputing its gains if they are dirty).
void runTrack(int i);

// Recomputes track i's gains from its attenuation and levels.
void computeGains(Track_s& t);

// Stops track i: no priority, no note; with its channel keyed, the note is silenced.
void stopTrackNote(int i);

} // namespace wavelore

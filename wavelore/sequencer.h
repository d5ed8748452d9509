// The tick's sequencing stages: requests, song start, attenuation, music and effects.
#pragma once

namespace wavelore {

// Runs the stages that come before mixing: stop requests, song start, attenuation, the
// tracks (unless paused), effect starts and effect stops.
void sequenceTick();

} // namespace wavelore

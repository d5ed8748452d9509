// Hostmix's inner workings, for its own tests and benchmarks; hosts use hostmix.h.
#pragma once

#include "hostmix/CaptureLog.h"
#include "hostmix/SoundDevice.h"
#include "hostmix/Stream.h"

namespace hostmix {

/// One run of the periodic timer: renders as many engine ticks as blocks the device
/// consumed (capturing each one) and writes them into the device. Skips its turn when
/// another run is in progress.
void timerCallback();

/// The open device, or null when closed.
SoundDevice* openDevice();

/// The stream bookkeeping (live; read it only when no timer thread runs).
const StreamState_s& streamState();

/// The capture log (live).
const CaptureLog& captureLog();

} // namespace hostmix

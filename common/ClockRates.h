// A console's clock record. Each Console owns one, sets it for its region and hands its
// address to the sound chips that read it; nothing about the clocks is shared per process.
#pragma once

#include "common/Types.h"

struct ClockRates_s {
    u32 masterHz;    ///< master clock in Hz
    u32 pacedHz;     ///< clocks per frame times the paced frame rate (60 or 50)
    u32 frameClocks; ///< clocks per frame: 454 x lines per frame
};

inline constexpr ClockRates_s mCLOCKS_NTSC = {7159090, 7164120, 119402};
inline constexpr ClockRates_s mCLOCKS_PAL = {7093788, 7105100, 142102};

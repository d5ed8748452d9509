// A console's clock record. Each Console owns one, sets it for its region and hands its
// address to the sound chips that read it; nothing about the clocks is shared per process.
#pragma once

#include "common/FrameGeometry.h"
#include "common/Types.h"

struct ClockRates_s {
    u32 masterHz;    ///< master clock in Hz
    u32 pacedHz;     ///< clocks per frame times the paced frame rate (60 or 50)
    u32 frameClocks; ///< clocks per frame: 454 x lines per frame
};

// The paced rates are the clocks of 60 NTSC or 50 PAL frames.
inline constexpr ClockRates_s mCLOCKS_NTSC = {7159090, mLINE_CLOCKS* mNTSC_LINES * 60,
                                              mLINE_CLOCKS* mNTSC_LINES};
inline constexpr ClockRates_s mCLOCKS_PAL = {7093788, mLINE_CLOCKS* mPAL_LINES * 50,
                                             mLINE_CLOCKS* mPAL_LINES};

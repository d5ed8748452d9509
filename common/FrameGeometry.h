// The console's picture as the frame buffer holds it: one byte per clock of a scan line, one
// row per Maria line.
#pragma once

#include "common/Types.h"

inline constexpr u32 mLINE_CLOCKS = 454;       ///< clocks per scan line, numbered 0 to 453
inline constexpr u32 mNTSC_LINES = 263;        ///< lines per NTSC frame
inline constexpr u32 mPAL_LINES = 313;         ///< lines per PAL frame
inline constexpr u32 mFRAME_ROWS = mPAL_LINES; ///< rows of the frame buffer: the longer frame
inline constexpr u32 mFRAME_BUFFER_SIZE = mLINE_CLOCKS * mFRAME_ROWS;

// The Console's control word: the options the front end sets from its menus and its
// configuration file (Console::setControl).
#pragma once

#include "common/Types.h"

// Control word bits.
inline constexpr u32 mCTL_COARSE_RENDER = 0x0001;
inline constexpr u32 mCTL_BIOS = 0x0004;
inline constexpr u32 mCTL_XBOARD = 0x0008;
inline constexpr u32 mCTL_SPEED = 0x0030;
inline constexpr u32 mCTL_SPEED_SET = 0x0040;
/// Speed bits with their strobe, as the front end writes them for each processor speed.
inline constexpr u32 mCTL_SPEED_179 = 0x0040;
inline constexpr u32 mCTL_SPEED_358 = 0x0050;
inline constexpr u32 mCTL_SPEED_716 = 0x0060;
inline constexpr u32 mCTL_SLOW_CYCLES = 0x0080;
inline constexpr u32 mCTL_TRIPLE_BANDWIDTH = 0x0100;
inline constexpr u32 mCTL_BANDWIDTH_SET = 0x0400;
inline constexpr u32 mCTL_PEN1 = 0x1000;
inline constexpr u32 mCTL_PEN2 = 0x2000;
inline constexpr u32 mCTL_MERGE = 0x8000;
/// The bits of the control word that are stored; the strobes and the rest are not.
inline constexpr u32 mCTL_STORED = 0xB1BD;

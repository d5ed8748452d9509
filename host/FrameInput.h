// Everything a front end tells the console before a frame: the switch and player words, the
// light pens' aim and each jack's device input. A movie records one of these per frame.
#pragma once

#include "common/Types.h"
#include "core/PortInput.h"

class Console;

struct FrameInput_s {
    u32 switches = 0;
    u32 player1 = 0;
    u32 player2 = 0;
    u16 pens[4] = {}; ///< first pen x, y, second pen x, y (display coordinates)
    PortInput_s ports[2];
};

/// The size of a frame's input packed into a movie.
inline constexpr u32 mFRAME_INPUT_BYTES = 66;

/// Hands a frame's input to the console (the pens, the jacks' devices, then the words).
void applyFrameInput(Console& console, const FrameInput_s& input);

/// Packs the input into `out` (little-endian fields, in the order of the record).
void packFrameInput(const FrameInput_s& input, u8 out[mFRAME_INPUT_BYTES]);
/// Unpacks a record; false when a field holds a value no front end can give (a keypad key,
/// a button bit or a game-pad bit that does not exist).
bool unpackFrameInput(const u8 in[mFRAME_INPUT_BYTES], FrameInput_s& input);
/// The same input for the console (packed fields compared).
bool sameFrameInput(const FrameInput_s& a, const FrameInput_s& b);

// The one place that decides which board a cartridge gets: from a descriptor file's board
// line, from an image header's type bytes and ROM size, or from a raw image's length. Every
// choice ends in the same table of board lines and factories, so adding a board is one line.
#pragma once

#include "cart/A78Header.h"
#include "cart/CartBoard.h"
#include "common/Types.h"

#include <memory>

/// Builds an empty board; null when it cannot be allocated.
using BoardFactory = std::unique_ptr<CartBoard> (*)();

/// A board line of the descriptor file and the board it builds.
struct BoardEntry_s {
    const char* line;
    BoardFactory make;
};

/// The table, in the order a descriptor's board line is compared with it.
const BoardEntry_s* boardTable();
u32 boardTableSize();

/// The entry whose line equals `line` exactly (case-sensitive); null when none does.
const BoardEntry_s* findBoard(const char* line);

/// The board line an image header names: `typeHigh` is header byte 53, `typeLow` byte 54
/// already masked, `romSize` the header's size field. Null when the header names no board.
const char* imageBoardLine(u8 typeHigh, u8 typeLow, u32 romSize);

/// The board line a parsed image header names, and in `deviceCode` the device byte that the
/// older boards (32K, 48K, SUPER) read at header byte 54. An image that the older reading
/// accepted keeps the board it always had; one that needs more (BankSet halves, a POKEY
/// below $4000, a linear image over 48 KB, RAM banked by the halt line) gets the BANKSET or
/// SUPERGAME board. Null when no board fits; `refusal` then says why.
const char* headerBoardLine(const A78Header_s& header, u8* deviceCode, A78Refusal_e* refusal);

/// The board line a raw image of `length` bytes needs; null when no board fits it.
const char* rawBoardLine(long length);

/// Builds the board a line names; null for an unknown line or a failed allocation.
std::unique_ptr<CartBoard> makeBoard(const char* line);

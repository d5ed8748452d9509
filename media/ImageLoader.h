// Loading ".a78" images (a 128-byte header, then the ROM) and raw ROM images into a console.
//
// Both remove the console's cartridge first and power-cycle the machine whatever happens;
// they return whether a board is attached afterwards. Neither shows a message: the caller
// does, by the kind of file.
#pragma once

#include "cart/A78Header.h"

#include <cstdio>

class Console;

/// Loads an image open at its start: the header chooses the board, which reads the ROM.
/// `refusal` (optional) receives why an image was refused (A78Refusal_e::Damaged also for a
/// ROM that could not be read); the console keeps the parsed header of a loaded image
/// (Console::getImageHeader).
bool loadA78(Console& console, std::FILE* file, A78Refusal_e* refusal = nullptr);

/// Loads a raw ROM image, choosing the board by the image's length alone. Its board is not
/// connected to the processor or the sound output: a raw image carries no such device.
bool loadBin(Console& console, std::FILE* file);

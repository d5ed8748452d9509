// Loading ".a78" images (a 128-byte header, then the ROM) and raw ROM images into a console.
//
// Both remove the console's cartridge first and power-cycle the machine whatever happens;
// they return whether a board is attached afterwards. Neither shows a message: the caller
// does, by the kind of file.
#pragma once

#include <cstdio>

class Console;

/// Loads an image open at its start: the header chooses the board, which reads the ROM.
bool loadA78(Console& console, std::FILE* file);

/// Loads a raw ROM image, choosing the board by the image's length alone. Its board is not
/// connected to the processor or the sound output: a raw image carries no such device.
bool loadBin(Console& console, std::FILE* file);

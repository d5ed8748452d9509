// A snapshot of the machine in memory: the shown picture, then the save state. A state alone
// leaves the picture out, and cells that a game's frames rarely paint keep whatever the frame
// buffer held; restoring both shows exactly the frames that followed the snapshot. Rewind,
// run-ahead and the movies' starting points use these.
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <vector>

class Console;

/// Writes the picture and the state into `out` (replacing what it held); false with no
/// cartridge.
bool saveSnapshot(Console& console, std::vector<u8>& out);
/// Restores a snapshot; a refused or damaged one leaves the machine as it was.
bool loadSnapshot(Console& console, const u8* data, std::size_t size);

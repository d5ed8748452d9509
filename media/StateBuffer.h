// Save states held in memory, for the features that take many of them (rewind, run-ahead,
// the debugger's back-steps, a front end's own state slots).
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <vector>

class Console;

/// Writes the whole machine into `out` (replacing what it held), in the same bytes a state
/// file holds. False with no cartridge or when memory runs out; `out` is then unspecified.
bool saveStateToBuffer(Console& console, std::vector<u8>& out);

/// Restores the machine from a state in memory. A refused or damaged state leaves the machine
/// running as it was, as a state file does.
bool loadStateFromBuffer(Console& console, const u8* data, std::size_t size);

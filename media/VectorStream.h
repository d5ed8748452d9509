// A stdio stream that writes into a byte vector, for the state routines' files in memory.
// The vector is emptied first and keeps its capacity, so writing a state of the same size
// again touches no new memory (a memory stream from the C library grows a fresh buffer each
// time, zeroing and copying it as it goes).
#pragma once

#include "common/Types.h"

#include <cstdio>
#include <vector>

/// Opens a write-only stream appending to `bytes`, which must outlive it; null on failure.
std::FILE* openVectorWriter(std::vector<u8>& bytes);

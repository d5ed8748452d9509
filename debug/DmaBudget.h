// Maria's clocks per line: those the display lists used against those the line had.
#pragma once

#include "common/Types.h"

class Console;

struct DmaLineBudget_s {
    u32 used = 0;
    u32 available = 0;
    bool ranOut = false;
    bool dli = false;
};

/// The line that just ended ran out of DMA time before its display lists were done.
bool lineRanOut(Console& console);

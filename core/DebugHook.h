// The one way the machine calls up to a debugger. The console calls an installed hook at
// instruction boundaries, at interrupts, at a jam and at the end of each line; the bus calls it
// for the accesses in the blocks a debugger watches. With no hook installed nothing of this
// runs: the frame loop and the bus take their usual paths.
#pragma once

#include "common/Types.h"

/// Who made an access the hook hears of.
enum class DebugAccess_e : u8 {
    Read,  ///< a processor read
    Write, ///< a processor write
    Dma,   ///< one of Maria's fetches
};

/// What happened besides an instruction boundary or an access.
enum class DebugEvent_e : u8 {
    Nmi,     ///< the processor enters its non-maskable interrupt (Maria's display-list interrupt)
    Irq,     ///< the processor enters its maskable interrupt
    Jam,     ///< a halting opcode ran
    LineEnd, ///< a line ended (Maria's line counter has moved on)
};

class DebugHook {
public:
    virtual ~DebugHook() = default;
    /// Before the processor fetches an opcode (or enters an interrupt). True stops the run
    /// there: the console returns from runLine and runFrame, and the next run goes on from
    /// this boundary without asking again.
    virtual bool atBoundary() = 0;
    /// True stops the run: after the interrupt entry or the jam, or after the line's end.
    virtual bool onEvent(DebugEvent_e event) = 0;
    /// An access in a watched block, after it was made (with the value read or written). A
    /// watch that should stop the run does so at the next boundary.
    virtual void onAccess(u16 address, u8 value, DebugAccess_e kind) = 0;
};

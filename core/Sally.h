// Sally, the console's processor: an NMOS 6502 with its decimal mode and every opcode,
// undocumented ones included, run one phase at a time.
//
// The console does not run whole instructions. Each call of step() performs one phase: an
// interrupt entry, an opcode fetch, or the rest of the fetched instruction, and returns the
// processor cycles that phase used. Between two phases the console may hand the bus to the
// graphics chip's DMA, so an opcode fetch and its body can be separated by a DMA pass.
//
// The processor has no memory of its own. Memory is any type with
//     u8 read(bool isDma, u16 address);
//     void write(u16 address, u8 value);
// and the processor always reads with isDma = false. Everything is defined in the header (and
// SallyCore.inl) so that the opcode switch inlines against the memory type.
#pragma once

#include "common/Record.h"
#include "common/Types.h"

#include <cstdio>

/// Processor registers and run state, for tools and tests.
struct SallyRegisters_s {
    u16 pc = 0;
    u8 a = 0;
    u8 x = 0;
    u8 y = 0;
    u8 sp = 0;
    u8 status = 0x26;
    u8 opcode = 0xEA;    ///< the opcode last fetched (its body runs next when mid-instruction)
    bool jammed = false; ///< a halting opcode ran; step() returns 0 until reset()
    bool midInstruction = false; ///< the opcode has been fetched and its body is still to run
    bool resetPending = true;    ///< the next step() fetches the reset vector
};

template <typename Memory> class SallyCore {
public:
    // Status register bits.
    static constexpr u8 mSTATUS_C = 0x01;
    static constexpr u8 mSTATUS_Z = 0x02;
    static constexpr u8 mSTATUS_I = 0x04;
    static constexpr u8 mSTATUS_D = 0x08;
    static constexpr u8 mSTATUS_B = 0x10;
    static constexpr u8 mSTATUS_U = 0x20;
    static constexpr u8 mSTATUS_V = 0x40;
    static constexpr u8 mSTATUS_N = 0x80;

    /// Size of the saved record that follows the chunk tag.
    static constexpr std::size_t mSTATE_SIZE = 10;

    SallyCore() { reset(); }

    /// Connects the memory every access goes through. Must precede the first step().
    void attachBus(Memory* memory) { bus = memory; }

    /// Power-on state: the next step() runs the reset sequence.
    inline void reset();

    /// Runs one phase and returns the processor cycles it used (0 while jammed).
    inline u32 step();
    /// step() where a device may hold the interrupt line (see setIrqLine): the line is
    /// sampled after the phase.
    u32 stepWithLine() {
        const u32 cycles = step();
        flags |= irqLine;
        return cycles;
    }
    /// A halting opcode ran: only reset() wakes the processor.
    bool isJammed() const { return (flags & mFLAG_JAMMED) != 0; }

    /// Requests a non-maskable interrupt, taken at the next instruction boundary.
    void setNmi() { flags |= mFLAG_NMI; }
    /// Requests an interrupt, taken at the next instruction boundary unless I is set then.
    void setIrq() { flags |= mFLAG_IRQ; }
    /// A device's interrupt line: while it is held, every stepWithLine() ends with a request,
    /// as if the device asked after each step. The line is the device's state, kept across
    /// reset().
    void setIrqLine(bool held) { irqLine = held ? mFLAG_IRQ : 0; }
    /// The next step runs an instruction's body (the opcode has been fetched).
    bool isMidInstruction() const { return (flags & mFLAG_MID) != 0; }
    /// The next step runs the reset sequence.
    bool hasResetRequest() const { return (flags & mFLAG_RESET) != 0; }
    /// A request the next boundary takes: the NMI always, an IRQ unless I is set.
    bool hasNmiRequest() const { return (flags & mFLAG_NMI) != 0; }
    bool hasIrqRequest() const { return (flags & mFLAG_IRQ) != 0 && !(status & mSTATUS_I); }

    inline bool saveState(std::FILE* file) const;
    /// Refuses (and changes nothing) unless the tag and the whole record can be read.
    inline bool loadState(std::FILE* file);

    inline SallyRegisters_s getRegisters() const;
    /// Sets the registers and run state; pending interrupt requests are left as they are.
    inline void setRegisters(const SallyRegisters_s& registers);

private:
    // Run-state bits of `flags`, laid out as the saved flags byte.
    static constexpr u8 mFLAG_RESET = 0x01;
    static constexpr u8 mFLAG_NMI = 0x02;
    static constexpr u8 mFLAG_IRQ = 0x04;
    static constexpr u8 mFLAG_JAMMED = 0x10;
    static constexpr u8 mFLAG_UNDOCUMENTED = 0x20;
    static constexpr u8 mFLAG_MID = 0x40;
    static constexpr u8 mFLAG_SAVED = 0x77;

    // Bus access.
    u8 read(u16 at) { return bus->read(false, at); }
    void write(u16 at, u8 value) { bus->write(at, value); }
    u8 fetchByte() { return read(pc++); }
    void push(u8 value) {
        write(static_cast<u16>(0x0100 | sp), value);
        --sp;
    }
    u8 pull() {
        ++sp;
        return read(static_cast<u16>(0x0100 | sp));
    }

    // Operand reads by addressing mode: each sets `address` and `operand` and returns the
    // extra cycle of a page crossing where the mode has one.
    inline void readImmediate();
    inline void readZp();
    inline void readZpIndexed(u8 index);
    inline void readAbs();
    inline u32 readAbsIndexed(u8 index);
    inline void readIndirectX();
    inline u32 readIndirectY();

    // Effective addresses for stores: set `address` with the mode's reads, without reading it.
    inline void addressZp();
    inline void addressZpIndexed(u8 index);
    inline void addressAbs();
    inline void addressAbsIndexed(u8 index);
    inline void addressIndirectX();
    inline void addressIndirectY();

    // Flags and operations.
    void setNZ(u8 value) {
        status = static_cast<u8>((status & ~(mSTATUS_N | mSTATUS_Z)) | (value & mSTATUS_N) |
                                 (value == 0 ? mSTATUS_Z : 0));
    }
    void setCarry(bool carry) {
        status = static_cast<u8>((status & ~mSTATUS_C) | (carry ? mSTATUS_C : 0));
    }
    inline void adc(u8 value);
    inline void sbc(u8 value);
    inline void adcBinary(u8 value);
    inline void adcDecimal(u8 value);
    inline void sbcDecimal(u8 value);
    inline void compare(u8 reg, u8 value);
    inline void bit(u8 value);
    inline u8 asl(u8 value);
    inline u8 lsr(u8 value);
    inline u8 rol(u8 value);
    inline u8 ror(u8 value);
    inline u32 branch(bool taken);
    inline void interrupt(u16 vector, u8 pushedStatus);

    /// Runs the body of `opcode` and returns its cycles, not counting the fetch.
    inline u32 execute();
    /// Reset, interrupt entry or a dropped request, at an instruction boundary.
    inline u32 boundary();

    Memory* bus = nullptr;
    u16 pc = 0;
    u16 address = 0; ///< effective address of the current instruction
    u8 sp = 0;
    u8 status = 0x26;
    u8 operand = 0; ///< value read by the current instruction
    u8 result = 0;  ///< value written by the current instruction
    u8 opcode = 0xEA;
    u8 a = 0;
    u8 x = 0;
    u8 y = 0;
    u8 flags = mFLAG_RESET; ///< run state: the mFLAG_* bits
    u8 irqLine = 0;         ///< mFLAG_IRQ while a device holds the interrupt line
};

#include "core/SallyCore.inl"

class Bus;
using Sally = SallyCore<Bus>;
extern template class SallyCore<Bus>;

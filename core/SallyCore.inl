// Sally's phases, addressing modes and opcode bodies. Included by Sally.h only.
#pragma once

template <typename Memory> inline void SallyCore<Memory>::reset() {
    pc = 0;
    address = 0;
    sp = 0;
    status = 0x26;
    operand = 0;
    result = 0;
    opcode = 0xEA;
    a = 0;
    x = 0;
    y = 0;
    flags = mFLAG_RESET;
}

template <typename Memory> inline u32 SallyCore<Memory>::step() {
    const u8 f = flags;
    if ((f & (mFLAG_MID | mFLAG_JAMMED)) == mFLAG_MID) {
        flags = static_cast<u8>(f & ~mFLAG_MID);
        return execute();
    }
    if (f & (mFLAG_JAMMED | mFLAG_RESET | mFLAG_NMI | mFLAG_IRQ)) [[unlikely]] {
        const u32 cycles = boundary();
        if (cycles != 1) return cycles;
    }
    opcode = fetchByte();
    flags |= mFLAG_MID;
    return 1;
}

// Returns 1 when the boundary goes on to an opcode fetch (an interrupt request dropped under I).
template <typename Memory> inline u32 SallyCore<Memory>::boundary() {
    if (flags & mFLAG_JAMMED) return 0;
    if (flags & mFLAG_RESET) {
        const u8 lo = read(0xFFFC);
        const u8 hi = read(0xFFFD);
        pc = static_cast<u16>(lo | hi << 8);
        status = 0x26;
        sp = 0xFD;
        flags &= static_cast<u8>(~(mFLAG_RESET | mFLAG_NMI | mFLAG_IRQ));
        return 7;
    }
    if (flags & mFLAG_NMI) {
        // A request made together with the NMI is forgotten, not held.
        flags &= static_cast<u8>(~(mFLAG_NMI | mFLAG_IRQ));
        interrupt(0xFFFA, static_cast<u8>(status & ~mSTATUS_B));
        return 7;
    }
    flags &= static_cast<u8>(~mFLAG_IRQ);
    if (status & mSTATUS_I) return 1; // masked: the request is dropped
    interrupt(0xFFFE, static_cast<u8>(status & ~mSTATUS_B));
    return 7;
}

// Pushes pc and the given status, then loads pc from the vector. D is left as it is.
template <typename Memory> inline void SallyCore<Memory>::interrupt(u16 vector, u8 pushedStatus) {
    push(static_cast<u8>(pc >> 8));
    push(static_cast<u8>(pc));
    push(pushedStatus);
    const u8 lo = read(vector);
    const u8 hi = read(static_cast<u16>(vector + 1));
    pc = static_cast<u16>(lo | hi << 8);
    status |= mSTATUS_I;
}

// ---- addressing modes ----

template <typename Memory> inline void SallyCore<Memory>::readImmediate() {
    address = pc;
    operand = fetchByte();
}

template <typename Memory> inline void SallyCore<Memory>::addressZp() {
    address = fetchByte();
}

template <typename Memory> inline void SallyCore<Memory>::readZp() {
    addressZp();
    operand = read(address);
}

// The indexed zero-page address wraps within page 0; the unindexed one is not read.
template <typename Memory> inline void SallyCore<Memory>::addressZpIndexed(u8 index) {
    address = static_cast<u8>(fetchByte() + index);
}

template <typename Memory> inline void SallyCore<Memory>::readZpIndexed(u8 index) {
    addressZpIndexed(index);
    operand = read(address);
}

template <typename Memory> inline void SallyCore<Memory>::addressAbs() {
    const u8 lo = fetchByte();
    const u8 hi = fetchByte();
    address = static_cast<u16>(lo | hi << 8);
}

template <typename Memory> inline void SallyCore<Memory>::readAbs() {
    addressAbs();
    operand = read(address);
}

// The index is first added to the low byte alone and that address is read; when the sum
// carried into the high byte, the correct address is read again and that value counts.
template <typename Memory> inline u32 SallyCore<Memory>::readAbsIndexed(u8 index) {
    addressAbs();
    const u16 base = address;
    address = static_cast<u16>(base + index);
    const u16 uncarried = static_cast<u16>((base & 0xFF00) | (address & 0x00FF));
    operand = read(uncarried);
    if (uncarried == address) return 0;
    operand = read(address);
    return 1;
}

// Stores read the uncarried address once and then write the correct one.
template <typename Memory> inline void SallyCore<Memory>::addressAbsIndexed(u8 index) {
    addressAbs();
    const u16 base = address;
    address = static_cast<u16>(base + index);
    read(static_cast<u16>((base & 0xFF00) | (address & 0x00FF)));
}

// The pointer sits at (zp + X) and the next byte, both within page 0.
template <typename Memory> inline void SallyCore<Memory>::addressIndirectX() {
    const u8 zp = static_cast<u8>(fetchByte() + x);
    const u8 lo = read(zp);
    const u8 hi = read(static_cast<u8>(zp + 1));
    address = static_cast<u16>(lo | hi << 8);
}

template <typename Memory> inline void SallyCore<Memory>::readIndirectX() {
    addressIndirectX();
    operand = read(address);
}

// The pointer's high byte comes from the next zero-page byte; Y is added with full carry and
// no access is made at the uncarried address.
template <typename Memory> inline void SallyCore<Memory>::addressIndirectY() {
    const u8 zp = fetchByte();
    const u8 lo = read(zp);
    const u8 hi = read(static_cast<u8>(zp + 1));
    address = static_cast<u16>((lo | hi << 8) + y);
}

template <typename Memory> inline u32 SallyCore<Memory>::readIndirectY() {
    const u8 zp = fetchByte();
    const u8 lo = read(zp);
    const u8 hi = read(static_cast<u8>(zp + 1));
    const u16 base = static_cast<u16>(lo | hi << 8);
    address = static_cast<u16>(base + y);
    operand = read(address);
    return ((base ^ address) & 0xFF00) ? 1 : 0;
}

// ---- operations ----

template <typename Memory> inline void SallyCore<Memory>::adcBinary(u8 value) {
    const u32 sum = a + value + (status & mSTATUS_C);
    const u8 r = static_cast<u8>(sum);
    const u8 overflow = static_cast<u8>(((a ^ r) & (value ^ r) & 0x80) >> 1);
    status = static_cast<u8>((status & ~(mSTATUS_C | mSTATUS_V)) | (sum >> 8) | overflow);
    a = r;
    setNZ(r);
}

// Decimal sum nibble by nibble; V comes from the plain binary sum, N and Z from the result.
template <typename Memory> inline void SallyCore<Memory>::adcDecimal(u8 value) {
    const u32 carry = status & mSTATUS_C;
    const u8 plain = static_cast<u8>(a + value + carry);
    const u8 overflow = static_cast<u8>(((a ^ plain) & (value ^ plain) & 0x80) >> 1);
    u32 lo = (a & 0x0F) + (value & 0x0F) + carry;
    u32 hi = (a >> 4) + (value >> 4);
    if (lo > 9) {
        lo += 6;
        hi += 1;
    }
    if (hi > 9) hi += 6;
    a = static_cast<u8>((hi << 4) | (lo & 0x0F));
    status =
        static_cast<u8>((status & ~(mSTATUS_C | mSTATUS_V)) | (hi > 15 ? mSTATUS_C : 0) | overflow);
    setNZ(a);
}

// Decimal difference nibble by nibble; C and V come from the plain binary difference.
template <typename Memory> inline void SallyCore<Memory>::sbcDecimal(u8 value) {
    const int borrow = (status & mSTATUS_C) ? 0 : 1;
    const int difference = a - value - borrow;
    const u8 overflow = static_cast<u8>(((a ^ value) & (a ^ difference) & 0x80) >> 1);
    u8 lo = static_cast<u8>((a & 0x0F) - (value & 0x0F) - borrow);
    u8 hi = static_cast<u8>((a >> 4) - (value >> 4));
    if (lo > 9) {
        lo = static_cast<u8>(lo - 6);
        hi = static_cast<u8>(hi - 1);
    }
    if (hi > 9) hi = static_cast<u8>(hi - 6);
    a = static_cast<u8>(((hi & 0x0F) << 4) | (lo & 0x0F));
    status = static_cast<u8>((status & ~(mSTATUS_C | mSTATUS_V)) |
                             (difference >= 0 ? mSTATUS_C : 0) | overflow);
    setNZ(a);
}

template <typename Memory> inline void SallyCore<Memory>::adc(u8 value) {
    if (status & mSTATUS_D) [[unlikely]]
        adcDecimal(value);
    else
        adcBinary(value);
}

template <typename Memory> inline void SallyCore<Memory>::sbc(u8 value) {
    if (status & mSTATUS_D) [[unlikely]]
        sbcDecimal(value);
    else
        adcBinary(static_cast<u8>(~value));
}

template <typename Memory> inline void SallyCore<Memory>::compare(u8 reg, u8 value) {
    setCarry(reg >= value);
    setNZ(static_cast<u8>(reg - value));
}

template <typename Memory> inline void SallyCore<Memory>::bit(u8 value) {
    status = static_cast<u8>((status & ~(mSTATUS_N | mSTATUS_V | mSTATUS_Z)) |
                             (value & (mSTATUS_N | mSTATUS_V)) | ((a & value) ? 0 : mSTATUS_Z));
}

template <typename Memory> inline u8 SallyCore<Memory>::asl(u8 value) {
    setCarry(value & 0x80);
    const u8 r = static_cast<u8>(value << 1);
    setNZ(r);
    return r;
}

template <typename Memory> inline u8 SallyCore<Memory>::lsr(u8 value) {
    setCarry(value & 0x01);
    const u8 r = static_cast<u8>(value >> 1);
    setNZ(r);
    return r;
}

template <typename Memory> inline u8 SallyCore<Memory>::rol(u8 value) {
    const u8 r = static_cast<u8>((value << 1) | (status & mSTATUS_C));
    setCarry(value & 0x80);
    setNZ(r);
    return r;
}

template <typename Memory> inline u8 SallyCore<Memory>::ror(u8 value) {
    const u8 r = static_cast<u8>((value >> 1) | ((status & mSTATUS_C) << 7));
    setCarry(value & 0x01);
    setNZ(r);
    return r;
}

// One read of the offset, taken or not. A taken branch costs one more cycle, and another when
// the target lies in a different page from the instruction that follows the branch.
template <typename Memory> inline u32 SallyCore<Memory>::branch(bool taken) {
    const u8 offset = fetchByte();
    if (!taken) return 1;
    const u16 target = static_cast<u16>(pc + static_cast<signed char>(offset));
    const u32 cycles = ((target ^ pc) & 0xFF00) ? 3 : 2;
    pc = target;
    return cycles;
}

// ---- state ----

template <typename Memory> inline bool SallyCore<Memory>::saveState(std::FILE* file) const {
    u8 record[mSTATE_SIZE];
    RecordWriter out(record);
    out.put8(static_cast<u8>(flags & mFLAG_SAVED));
    out.put8(status);
    out.put16(pc);
    out.put16(static_cast<u16>(0x0100 | sp));
    out.put8(opcode);
    out.put8(a);
    out.put8(x);
    out.put8(y);
    if (!out.complete()) return false;
    return saveChunk(file, "SALLY", record, sizeof record);
}

template <typename Memory> inline bool SallyCore<Memory>::loadState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    if (!loadChunk(file, "SALLY", record, sizeof record)) return false;
    RecordReader in(record);
    const u8 savedFlags = in.get8();
    const u8 savedStatus = in.get8();
    const u16 savedPc = in.get16();
    const u16 stackWord = in.get16();
    const u8 savedOpcode = in.get8();
    const u8 savedA = in.get8();
    const u8 savedX = in.get8();
    const u8 savedY = in.get8();
    if (!in.complete()) return false;
    flags = static_cast<u8>(savedFlags & mFLAG_SAVED);
    status = savedStatus;
    pc = savedPc;
    sp = static_cast<u8>(stackWord);
    opcode = savedOpcode;
    a = savedA;
    x = savedX;
    y = savedY;
    return true;
}

template <typename Memory> inline SallyRegisters_s SallyCore<Memory>::getRegisters() const {
    SallyRegisters_s r;
    r.pc = pc;
    r.a = a;
    r.x = x;
    r.y = y;
    r.sp = sp;
    r.status = status;
    r.opcode = opcode;
    r.jammed = (flags & mFLAG_JAMMED) != 0;
    r.midInstruction = (flags & mFLAG_MID) != 0;
    r.resetPending = (flags & mFLAG_RESET) != 0;
    return r;
}

template <typename Memory> inline void SallyCore<Memory>::setRegisters(const SallyRegisters_s& r) {
    pc = r.pc;
    a = r.a;
    x = r.x;
    y = r.y;
    sp = r.sp;
    status = r.status;
    opcode = r.opcode;
    u8 f = static_cast<u8>(flags & ~(mFLAG_JAMMED | mFLAG_MID | mFLAG_RESET));
    if (r.jammed) f |= mFLAG_JAMMED;
    if (r.midInstruction) f |= mFLAG_MID;
    if (r.resetPending) f |= mFLAG_RESET;
    flags = f;
}

// ---- opcode bodies ----

// Reading instructions in the eight addressing modes of their column group.
#define SALLY_READ_GROUP(base, op)                                                                 \
    case base + 0x01:                                                                              \
        readIndirectX();                                                                           \
        op;                                                                                        \
        return 5;                                                                                  \
    case base + 0x05:                                                                              \
        readZp();                                                                                  \
        op;                                                                                        \
        return 2;                                                                                  \
    case base + 0x09:                                                                              \
        readImmediate();                                                                           \
        op;                                                                                        \
        return 1;                                                                                  \
    case base + 0x0D:                                                                              \
        readAbs();                                                                                 \
        op;                                                                                        \
        return 3;                                                                                  \
    case base + 0x11: {                                                                            \
        const u32 extra = readIndirectY();                                                         \
        op;                                                                                        \
        return 4 + extra;                                                                          \
    }                                                                                              \
    case base + 0x15:                                                                              \
        readZpIndexed(x);                                                                          \
        op;                                                                                        \
        return 3;                                                                                  \
    case base + 0x19: {                                                                            \
        const u32 extra = readAbsIndexed(y);                                                       \
        op;                                                                                        \
        return 3 + extra;                                                                          \
    }                                                                                              \
    case base + 0x1D: {                                                                            \
        const u32 extra = readAbsIndexed(x);                                                       \
        op;                                                                                        \
        return 3 + extra;                                                                          \
    }

// Shifts, rotates, INC and DEC on memory: read, then write the new value once.
#define SALLY_MODIFY_GROUP(base, op)                                                               \
    case base + 0x06:                                                                              \
        readZp();                                                                                  \
        result = op;                                                                               \
        write(address, result);                                                                    \
        return 4;                                                                                  \
    case base + 0x0E:                                                                              \
        readAbs();                                                                                 \
        result = op;                                                                               \
        write(address, result);                                                                    \
        return 5;                                                                                  \
    case base + 0x16:                                                                              \
        readZpIndexed(x);                                                                          \
        result = op;                                                                               \
        write(address, result);                                                                    \
        return 5;                                                                                  \
    case base + 0x1E:                                                                              \
        readAbsIndexed(x);                                                                         \
        result = op;                                                                               \
        write(address, result);                                                                    \
        return 6;

// The undocumented read-modify-write-and-combine family in its seven addressing modes.
#define SALLY_COMBINED_GROUP(base, op)                                                             \
    case base + 0x03:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readIndirectX();                                                                           \
        op;                                                                                        \
        return 7;                                                                                  \
    case base + 0x07:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readZp();                                                                                  \
        op;                                                                                        \
        return 4;                                                                                  \
    case base + 0x0F:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readAbs();                                                                                 \
        op;                                                                                        \
        return 5;                                                                                  \
    case base + 0x13:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readIndirectY();                                                                           \
        op;                                                                                        \
        return 7;                                                                                  \
    case base + 0x17:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readZpIndexed(x);                                                                          \
        op;                                                                                        \
        return 5;                                                                                  \
    case base + 0x1B:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readAbsIndexed(y);                                                                         \
        op;                                                                                        \
        return 6;                                                                                  \
    case base + 0x1F:                                                                              \
        flags |= mFLAG_UNDOCUMENTED;                                                               \
        readAbsIndexed(x);                                                                         \
        op;                                                                                        \
        return 6;

template <typename Memory> inline u32 SallyCore<Memory>::execute() {
    constexpr u8 undocumented = mFLAG_UNDOCUMENTED;
    switch (opcode) {
        SALLY_READ_GROUP(0x00, {
            a |= operand;
            setNZ(a);
        })
        SALLY_READ_GROUP(0x20, {
            a &= operand;
            setNZ(a);
        })
        SALLY_READ_GROUP(0x40, {
            a ^= operand;
            setNZ(a);
        })
        SALLY_READ_GROUP(0x60, adc(operand))
        SALLY_READ_GROUP(0xA0, {
            a = operand;
            setNZ(a);
        })
        SALLY_READ_GROUP(0xC0, compare(a, operand))
        SALLY_READ_GROUP(0xE0, sbc(operand))

        SALLY_MODIFY_GROUP(0x00, asl(operand))
        SALLY_MODIFY_GROUP(0x20, rol(operand))
        SALLY_MODIFY_GROUP(0x40, lsr(operand))
        SALLY_MODIFY_GROUP(0x60, ror(operand))
        SALLY_MODIFY_GROUP(0xC0,
                           (setNZ(static_cast<u8>(operand - 1)), static_cast<u8>(operand - 1)))
        SALLY_MODIFY_GROUP(0xE0,
                           (setNZ(static_cast<u8>(operand + 1)), static_cast<u8>(operand + 1)))

        SALLY_COMBINED_GROUP(0x00, {
            result = asl(operand);
            write(address, result);
            a |= result;
            setNZ(a);
        })
        SALLY_COMBINED_GROUP(0x20, {
            result = rol(operand);
            write(address, result);
            a &= result;
            setNZ(a);
        })
        SALLY_COMBINED_GROUP(0x40, {
            result = lsr(operand);
            write(address, result);
            a ^= result;
            setNZ(a);
        })
        SALLY_COMBINED_GROUP(0x60, {
            result = ror(operand);
            write(address, result);
            a &= result;
            setNZ(a);
        })
        SALLY_COMBINED_GROUP(0xC0, {
            result = static_cast<u8>(operand - 1);
            write(address, result);
            compare(a, result);
        })
        SALLY_COMBINED_GROUP(0xE0, {
            result = static_cast<u8>(operand + 1);
            write(address, result);
            sbc(result);
        })

    // Accumulator shifts and rotates.
    case 0x0A: a = asl(a); return 1;
    case 0x2A: a = rol(a); return 1;
    case 0x4A: a = lsr(a); return 1;
    case 0x6A: a = ror(a); return 1;

    // LDX, LDY, and LAX (undocumented: A = X = M).
    case 0xA2:
        readImmediate();
        x = operand;
        setNZ(x);
        return 1;
    case 0xA6:
        readZp();
        x = operand;
        setNZ(x);
        return 2;
    case 0xAE:
        readAbs();
        x = operand;
        setNZ(x);
        return 3;
    case 0xB6:
        readZpIndexed(y);
        x = operand;
        setNZ(x);
        return 3;
    case 0xBE: {
        const u32 extra = readAbsIndexed(y);
        x = operand;
        setNZ(x);
        return 3 + extra;
    }
    case 0xA0:
        readImmediate();
        y = operand;
        setNZ(y);
        return 1;
    case 0xA4:
        readZp();
        y = operand;
        setNZ(y);
        return 2;
    case 0xAC:
        readAbs();
        y = operand;
        setNZ(y);
        return 3;
    case 0xB4:
        readZpIndexed(x);
        y = operand;
        setNZ(y);
        return 3;
    case 0xBC: {
        const u32 extra = readAbsIndexed(x);
        y = operand;
        setNZ(y);
        return 3 + extra;
    }
    case 0xA3:
        flags |= undocumented;
        readIndirectX();
        a = x = operand;
        setNZ(a);
        return 5;
    case 0xA7:
        flags |= undocumented;
        readZp();
        a = x = operand;
        setNZ(a);
        return 2;
    case 0xAF:
        flags |= undocumented;
        readAbs();
        a = x = operand;
        setNZ(a);
        return 3;
    case 0xB7:
        flags |= undocumented;
        readZpIndexed(y);
        a = x = operand;
        setNZ(a);
        return 3;
    case 0xB3: {
        flags |= undocumented;
        const u32 extra = readIndirectY();
        a = x = operand;
        setNZ(a);
        return 4 + extra;
    }
    case 0xBF: {
        flags |= undocumented;
        const u32 extra = readAbsIndexed(y);
        a = x = operand;
        setNZ(a);
        return 3 + extra;
    }

    // Stores.
    case 0x81:
        addressIndirectX();
        write(address, a);
        return 5;
    case 0x85:
        addressZp();
        write(address, a);
        return 2;
    case 0x8D:
        addressAbs();
        write(address, a);
        return 3;
    case 0x91:
        addressIndirectY();
        write(address, a);
        return 5;
    case 0x95:
        addressZpIndexed(x);
        write(address, a);
        return 3;
    case 0x99:
        addressAbsIndexed(y);
        write(address, a);
        return 4;
    case 0x9D:
        addressAbsIndexed(x);
        write(address, a);
        return 4;
    case 0x86:
        addressZp();
        write(address, x);
        return 2;
    case 0x8E:
        addressAbs();
        write(address, x);
        return 3;
    case 0x96:
        addressZpIndexed(y);
        write(address, x);
        return 3;
    case 0x84:
        addressZp();
        write(address, y);
        return 2;
    case 0x8C:
        addressAbs();
        write(address, y);
        return 3;
    case 0x94:
        addressZpIndexed(x);
        write(address, y);
        return 3;
    // SAX (undocumented): store A AND X, no flags.
    case 0x83:
        flags |= undocumented;
        addressIndirectX();
        write(address, a & x);
        return 5;
    case 0x87:
        flags |= undocumented;
        addressZp();
        write(address, a & x);
        return 2;
    case 0x8F:
        flags |= undocumented;
        addressAbs();
        write(address, a & x);
        return 3;
    case 0x97:
        flags |= undocumented;
        addressZpIndexed(y);
        write(address, a & x);
        return 3;

    // Undocumented stores that AND in L = low byte of the address + 1. They read the effective
    // address (with the mode's reads) before writing it.
    case 0x93: {
        flags |= undocumented;
        const u32 extra = readIndirectY();
        write(address, static_cast<u8>(a & x & (address + 1)));
        return 4 + extra;
    }
    case 0x9F: {
        flags |= undocumented;
        const u32 extra = readAbsIndexed(y);
        write(address, static_cast<u8>(a & x & (address + 1)));
        return 3 + extra;
    }
    case 0x9B:
        flags |= undocumented;
        readAbsIndexed(y);
        sp = a & x;
        write(address, static_cast<u8>(a & x & (address + 1)));
        return 4;
    case 0x9E:
        flags |= undocumented;
        readAbsIndexed(y);
        write(address, static_cast<u8>(x & (address + 1)));
        return 4;
    case 0x9C:
        flags |= undocumented;
        readAbsIndexed(x);
        write(address, static_cast<u8>(y & (address + 1)));
        return 4;

    // Compares with X and Y, BIT.
    case 0xE0:
        readImmediate();
        compare(x, operand);
        return 1;
    case 0xE4:
        readZp();
        compare(x, operand);
        return 2;
    case 0xEC:
        readAbs();
        compare(x, operand);
        return 3;
    case 0xC0:
        readImmediate();
        compare(y, operand);
        return 1;
    case 0xC4:
        readZp();
        compare(y, operand);
        return 2;
    case 0xCC:
        readAbs();
        compare(y, operand);
        return 3;
    case 0x24:
        readZp();
        bit(operand);
        return 2;
    case 0x2C:
        readAbs();
        bit(operand);
        return 3;

    // Register increments, decrements and transfers.
    case 0xE8:
        ++x;
        setNZ(x);
        return 1;
    case 0xCA:
        --x;
        setNZ(x);
        return 1;
    case 0xC8:
        ++y;
        setNZ(y);
        return 1;
    case 0x88:
        --y;
        setNZ(y);
        return 1;
    case 0xAA:
        x = a;
        setNZ(x);
        return 1;
    case 0x8A:
        a = x;
        setNZ(a);
        return 1;
    case 0xA8:
        y = a;
        setNZ(y);
        return 1;
    case 0x98:
        a = y;
        setNZ(a);
        return 1;
    case 0xBA:
        x = sp;
        setNZ(x);
        return 1;
    case 0x9A: sp = x; return 1;

    // Flag instructions.
    case 0x18: status &= static_cast<u8>(~mSTATUS_C); return 1;
    case 0x38: status |= mSTATUS_C; return 1;
    case 0x58: status &= static_cast<u8>(~mSTATUS_I); return 1;
    case 0x78: status |= mSTATUS_I; return 1;
    case 0xB8: status &= static_cast<u8>(~mSTATUS_V); return 1;
    case 0xD8: status &= static_cast<u8>(~mSTATUS_D); return 1;
    case 0xF8: status |= mSTATUS_D; return 1;

    // Branches.
    case 0x10: return branch(!(status & mSTATUS_N));
    case 0x30: return branch(status & mSTATUS_N);
    case 0x50: return branch(!(status & mSTATUS_V));
    case 0x70: return branch(status & mSTATUS_V);
    case 0x90: return branch(!(status & mSTATUS_C));
    case 0xB0: return branch(status & mSTATUS_C);
    case 0xD0: return branch(!(status & mSTATUS_Z));
    case 0xF0: return branch(status & mSTATUS_Z);

    // Jumps, subroutines and the stack.
    case 0x4C:
        addressAbs();
        pc = address;
        return 2;
    case 0x6C: {
        // The pointer's high byte is read from the same page: 0xxxFF takes it from 0xxx00.
        addressAbs();
        const u8 lo = read(address);
        const u8 hi = read(static_cast<u16>((address & 0xFF00) | ((address + 1) & 0x00FF)));
        pc = static_cast<u16>(lo | hi << 8);
        return 4;
    }
    case 0x20: {
        // The pushed return address points at the target's high byte, read last.
        const u8 lo = fetchByte();
        push(static_cast<u8>(pc >> 8));
        push(static_cast<u8>(pc));
        const u8 hi = read(pc);
        pc = static_cast<u16>(lo | hi << 8);
        return 5;
    }
    case 0x60: {
        const u8 lo = pull();
        const u8 hi = pull();
        pc = static_cast<u16>((lo | hi << 8) + 1);
        return 5;
    }
    case 0x40: {
        status = static_cast<u8>(pull() | mSTATUS_U);
        const u8 lo = pull();
        const u8 hi = pull();
        pc = static_cast<u16>(lo | hi << 8);
        return 5;
    }
    case 0x00:
        // The byte after BRK is read and skipped; the pushed status has B set.
        fetchByte();
        interrupt(0xFFFE, static_cast<u8>(status | mSTATUS_B));
        return 6;
    case 0x48: push(a); return 2;
    case 0x08: push(static_cast<u8>(status | mSTATUS_B | mSTATUS_U)); return 2;
    case 0x68:
        a = pull();
        setNZ(a);
        return 3;
    case 0x28: status = static_cast<u8>((pull() | mSTATUS_U) & ~mSTATUS_B); return 3;

    case 0xEA: return 1;

    // Undocumented: no operation, with and without operand reads.
    case 0x1A:
    case 0x3A:
    case 0x5A:
    case 0x7A:
    case 0xDA:
    case 0xFA: flags |= undocumented; return 1;
    case 0x80:
    case 0x82:
    case 0x89:
    case 0xC2:
    case 0xE2:
        flags |= undocumented;
        readImmediate();
        return 1;
    case 0x04:
    case 0x44:
    case 0x64:
        flags |= undocumented;
        readZp();
        return 2;
    case 0x14:
    case 0x34:
    case 0x54:
    case 0x74:
    case 0xD4:
    case 0xF4:
        flags |= undocumented;
        readZpIndexed(x);
        return 3;
    case 0x0C:
        flags |= undocumented;
        readAbs();
        return 3;
    case 0x1C:
    case 0x3C:
    case 0x5C:
    case 0x7C:
    case 0xDC:
    case 0xFC: flags |= undocumented; return 3 + readAbsIndexed(x);

    // Undocumented immediate operations.
    case 0x0B:
    case 0x2B:
        // C is set exactly when the result is zero.
        flags |= undocumented;
        readImmediate();
        a &= operand;
        setNZ(a);
        setCarry(a == 0);
        return 1;
    case 0x4B:
        flags |= undocumented;
        readImmediate();
        a = lsr(static_cast<u8>(a & operand));
        return 1;
    case 0x6B: {
        // V and C come from bits 6 and 5 of the result, in decimal mode too.
        flags |= undocumented;
        readImmediate();
        a = static_cast<u8>(((a & operand) >> 1) | ((status & mSTATUS_C) << 7));
        setNZ(a);
        const u8 bit6 = (a >> 6) & 1;
        const u8 bit5 = (a >> 5) & 1;
        status = static_cast<u8>((status & ~(mSTATUS_C | mSTATUS_V)) | bit6 |
                                 ((bit6 ^ bit5) ? mSTATUS_V : 0));
        return 1;
    }
    case 0x8B:
        flags |= undocumented;
        readImmediate();
        a = x & operand;
        setNZ(a);
        return 1;
    case 0xAB:
        flags |= undocumented;
        readImmediate();
        a = x = a & operand;
        setNZ(a);
        return 1;
    case 0xCB: {
        flags |= undocumented;
        readImmediate();
        const u8 both = a & x;
        setCarry(both >= operand);
        x = static_cast<u8>(both - operand);
        setNZ(x);
        return 1;
    }
    case 0xEB:
        flags |= undocumented;
        readImmediate();
        sbc(operand);
        return 1;
    case 0xBB: {
        flags |= undocumented;
        const u32 extra = readAbsIndexed(y);
        sp &= operand;
        a = sp;
        setNZ(a);
        return 3 + extra;
    }

    // Halting opcodes: pc stays after the opcode and the processor stops until reset.
    case 0x02:
    case 0x12:
    case 0x22:
    case 0x32:
    case 0x42:
    case 0x52:
    case 0x62:
    case 0x72:
    case 0x92:
    case 0xB2:
    case 0xD2:
    case 0xF2: flags |= undocumented | mFLAG_JAMMED; return 1;
    }
    return 1; // every opcode is handled above
}

#undef SALLY_READ_GROUP
#undef SALLY_MODIFY_GROUP
#undef SALLY_COMBINED_GROUP

// What instrument and track programs share: bounded byte reads, waits, and the loop stack.
#pragma once

#include "wavelore/engine.h"

namespace wavelore {

// Steps one program may take in one tick without meeting a wait. A program that takes more
// is looping without end and is stopped like one that meets an undefined opcode.
constexpr int mSTEP_LIMIT = 4096;

// A running program: its bytes, how many may be read, and its record (a Channel_s or a
// Track_s, which share pos, wait, depth, counts and returns).
template <class Record> struct Program {
    const uint8_t* bytes;
    uint64_t limit;
    Record& r;

    bool has(uint32_t n) const { return fits(limit, r.pos, n); }
    uint8_t peek() const { return bytes[r.pos]; }
    uint8_t u8() { return bytes[r.pos++]; }
    uint16_t u16() {
        const uint16_t v = readU16(bytes + r.pos);
        r.pos += 2;
        return v;
    }
    uint32_t u32() {
        const uint32_t v = readU32(bytes + r.pos);
        r.pos += 4;
        return v;
    }

    // Reads a wait starting at a byte with its top bit set: up to four such bytes, seven
    // bits each, lowest first. The byte that ends it is not consumed.
    void readWait() {
        uint32_t value = 0;
        for (int i = 0; i < 4 && has(1) && (peek() & 0x80); ++i)
            value |= uint32_t(u8() & 0x7F) << (7 * i);
        r.wait = value;
    }

    // REPEAT: pushes its count (sign-extended) and the position after the operand while
    // the stack has room. The operand is consumed either way.
    bool repeat() {
        if (!has(1)) return false;
        const int8_t count = int8_t(u8());
        push(count);
        return true;
    }

    void push(int32_t count) {
        if (r.depth >= uint32_t(mSTACK_DEPTH)) return;
        r.counts[r.depth] = count;
        r.returns[r.depth] = r.pos;
        ++r.depth;
    }

    // NEXT: closes the innermost REPEAT; negative counts loop for ever.
    void next() {
        if (r.depth == 0) return;
        const uint32_t top = r.depth - 1;
        const int32_t k = r.counts[top];
        if (k < 0) {
            r.pos = r.returns[top];
        } else if (k <= 1) {
            r.depth = top;
        } else {
            r.pos = r.returns[top];
            r.counts[top] = k - 1;
        }
    }
};

} // namespace wavelore

/*
 * Moves a frame's input between the struct, the console and a fixed 66-byte record. Packing writes
 * each field least significant byte first in declaration order. Unpacking reads that order back
 * and rejects impossible values, and comparison works on the packed bytes.
 */
#include "host/FrameInput.h"

#include "core/Console.h"

#include <cstring>

namespace {

class Packer {
public:
    explicit Packer(u8* to) : at(to) {}
    void put(u32 v, u32 bytes) {
        // Little-endian, truncated to `bytes`: put(0x1234, 2) writes 0x34 then 0x12.
        for (u32 i = 0; i < bytes; ++i) *at++ = static_cast<u8>(v >> (8 * i));
    }

private:
    u8* at;
};

class Unpacker {
public:
    explicit Unpacker(const u8* from) : at(from) {}
    u32 get(u32 bytes) {
        u32 v = 0;
        for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(*at++) << (8 * i);
        return v;
    }

private:
    const u8* at;
};

} // namespace

void applyFrameInput(Console& console, const FrameInput_s& input) {
    // The pens and the jacks' devices are set before the switch and player words.
    console.setPenTargets(input.pens[0], input.pens[1], input.pens[2], input.pens[3]);
    console.setPortInput(0, input.ports[0]);
    console.setPortInput(1, input.ports[1]);
    console.setInputs(input.switches, input.player1, input.player2);
}

void packFrameInput(const FrameInput_s& input, u8 out[mFRAME_INPUT_BYTES]) {
    Packer p(out);
    p.put(input.switches, 4);
    p.put(input.player1, 4);
    p.put(input.player2, 4);
    for (u16 v : input.pens) p.put(v, 2);
    for (const PortInput_s& port : input.ports) {
        p.put(port.paddle[0], 2);
        p.put(port.paddle[1], 2);
        p.put(port.paddleButtons, 1);
        // Signed fields go in as their 32-bit patterns, and unpacking casts them back, so negative
        // values round-trip.
        p.put(static_cast<u32>(port.wheel), 4);
        p.put(static_cast<u32>(port.mouseX), 4);
        p.put(static_cast<u32>(port.mouseY), 4);
        p.put(port.mouseButtons, 1);
        p.put(port.keypadKey, 1);
        p.put(port.padButtons, 4);
    }
}

bool unpackFrameInput(const u8 in[mFRAME_INPUT_BYTES], FrameInput_s& input) {
    Unpacker u(in);
    // Decoding into a local leaves `input` untouched when the record is rejected.
    FrameInput_s v;
    v.switches = u.get(4);
    v.player1 = u.get(4);
    v.player2 = u.get(4);
    for (u16& pen : v.pens) pen = static_cast<u16>(u.get(2));
    for (PortInput_s& port : v.ports) {
        port.paddle[0] = static_cast<u16>(u.get(2));
        port.paddle[1] = static_cast<u16>(u.get(2));
        port.paddleButtons = static_cast<u8>(u.get(1));
        port.wheel = static_cast<s32>(u.get(4));
        port.mouseX = static_cast<s32>(u.get(4));
        port.mouseY = static_cast<s32>(u.get(4));
        port.mouseButtons = static_cast<u8>(u.get(1));
        port.keypadKey = static_cast<u8>(u.get(1));
        port.padButtons = u.get(4);
        // Allowed are button masks up to 3, keypad keys 0 to 11 or mKEYPAD_NONE, and only pad bits
        // inside mPAD_ALL.
        if (port.paddleButtons > 3 || port.mouseButtons > 3 ||
            (port.keypadKey > 11 && port.keypadKey != mKEYPAD_NONE) ||
            (port.padButtons & ~mPAD_ALL) != 0)
            return false;
    }
    input = v;
    return true;
}

bool sameFrameInput(const FrameInput_s& a, const FrameInput_s& b) {
    u8 pa[mFRAME_INPUT_BYTES];
    u8 pb[mFRAME_INPUT_BYTES];
    packFrameInput(a, pa);
    packFrameInput(b, pb);
    // Only the fields the record holds take part in the comparison.
    return std::memcmp(pa, pb, sizeof pa) == 0;
}

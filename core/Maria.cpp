#include "core/Maria.h"

#include "core/Record.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr u8 mREG_WSYNC = 0x04;
constexpr u8 mREG_MSTAT = 0x08;
constexpr u8 mREG_DPPH = 0x0C;
constexpr u8 mREG_DPPL = 0x10;
constexpr u8 mREG_CHBASE = 0x14;
constexpr u8 mREG_OFFSET = 0x18;
constexpr u8 mREG_CTRL = 0x1C;
constexpr std::size_t mRECORD_SIZE = 68;
} // namespace

Maria::Maria() {
    reset();
}

void Maria::attach(Bus* busIn, Sally* sallyIn, u8* frameBufferIn) {
    bus = busIn;
    sally = sallyIn;
    frameBuffer = frameBufferIn;
}

void Maria::reset() {
    ctrl = 0x60;
    dpph = dppl = chbase = offset = 0;
    vblank = true;
    inVisibleWindow = wsyncPending = dmaDone = dliPending = writeMode = dmaActive = false;
    dllPointer = dlPointer = 0;
    zoneControl = offsetCounter = 0;
    holeyMask = 0;
    line = dmaCycles = renderX = 0;
    dmaBuffer = 0;
    displayBuffer = 1;
    std::memset(paletteTable, 0, sizeof paletteTable);
    dmaEndLine = region ? 308 : 258;
    visibleEndLine = region ? 309 : 259;
    linesPerFrame = region ? 313 : 263;
}

bool Maria::setDmaCosts(u32 header, u32 graphics) {
    if (header == 0 || graphics == 0) return false;
    headerCost = header;
    graphicsCost = graphics;
    return true;
}

u32 Maria::runDmaPass(u32 clock) {
    if (wsyncPending) {
        clock = std::max(clock, mDMA_START_CLOCK);
    } else if (clock < mDMA_START_CLOCK) {
        return clock;
    }
    if (!dmaDone) {
        const bool active = enabled && (ctrl & 0x60) == 0x40;
        if (line == mDLL_LOAD_LINE) dllPointer = static_cast<u16>(dpph << 8 | dppl);
        dmaCycles = 0;
        dmaDone = true;
        line = line >= linesPerFrame - 1 ? 0 : line + 1;
        dmaActive = active;
        vblank = !(line >= mDMA_FIRST_LINE && line < dmaEndLine);
        inVisibleWindow = line >= mVISIBLE_FIRST_LINE && line < visibleEndLine;
    }
    if (wsyncPending) {
        clock = std::max(clock, 454u);
        wsyncPending = false;
    }
    return clock;
}

void Maria::renderTo(u32 clock) {
    renderX = std::min(clock, 454u);
}

void Maria::endLine() {
    dmaDone = false;
    std::swap(dmaBuffer, displayBuffer);
    renderX = 0;
}

u8 Maria::readRegister(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    if ((address & 0x1F) == mREG_MSTAT) return vblank ? 0x80 : 0x00;
    return busValue;
}

void Maria::writeRegister(u16 address, u8 value) {
    const u8 reg = address & 0x1F;
    switch (reg) {
    case 0x00:
        for (int p = 0; p < 8; ++p) paletteTable[4 * p] = value;
        return;
    case mREG_WSYNC: wsyncPending = true; return;
    case mREG_MSTAT: return;
    case mREG_DPPH: dpph = value; return;
    case mREG_DPPL: dppl = value; return;
    case mREG_CHBASE: chbase = value; return;
    case mREG_OFFSET: offset = value; return;
    case mREG_CTRL: ctrl = value; return;
    default:
        // The other registers are palette colours 1-3: palette = reg / 4, colour = reg % 4.
        paletteTable[reg] = value;
        return;
    }
}

bool Maria::saveState(std::FILE* file) const {
    u8 record[mRECORD_SIZE];
    RecordWriter w(record);
    w.putBytes(paletteTable, sizeof paletteTable);
    w.put8(dpph);
    w.put8(dppl);
    w.put8(chbase);
    w.put8(offset);
    w.put8(ctrl);
    w.put8(static_cast<u8>(vblank | inVisibleWindow << 1 | wsyncPending << 2 | dmaDone << 3 |
                           writeMode << 4 | dmaActive << 5 | region << 6 | dliPending << 7));
    w.put16(dllPointer);
    w.put16(dlPointer);
    w.put8(zoneControl);
    w.put8(offsetCounter);
    w.put16(holeyMask);
    w.put8(enabled ? 1 : 0);
    w.put8(0);
    w.put32(dmaBuffer);
    w.put32(displayBuffer);
    w.put32(line);
    w.put32(dmaCycles);
    w.put32(renderX);
    return w.complete() && saveChunk(file, "MARIA", record, sizeof record);
}

bool Maria::loadState(std::FILE* file) {
    u8 record[mRECORD_SIZE];
    if (!loadChunk(file, "MARIA", record, sizeof record)) return false;
    RecordReader r(record);
    u8 palette[32];
    r.getBytes(palette, sizeof palette);
    const u8 regs[5] = {r.get8(), r.get8(), r.get8(), r.get8(), r.get8()};
    const u8 flags = r.get8();
    const u16 dll = r.get16();
    const u16 dl = r.get16();
    const u8 zone = r.get8();
    const u8 counter = r.get8();
    const u16 holes = r.get16();
    const u8 on = r.get8();
    r.skip(1);
    const u32 dmaBuf = r.get32();
    const u32 displayBuf = r.get32();
    const u32 savedLine = r.get32();
    const u32 cycles = r.get32();
    const u32 column = r.get32();
    // A state made under the other region, or whose buffer indexes, line or column lie
    // outside the chip's ranges, is refused before anything is changed.
    if (((flags >> 6) & 1) != region) return false;
    if (dmaBuf > 1 || displayBuf > 1 || savedLine >= linesPerFrame || column > 454) return false;
    std::memcpy(paletteTable, palette, sizeof palette);
    dpph = regs[0];
    dppl = regs[1];
    chbase = regs[2];
    offset = regs[3];
    ctrl = regs[4];
    vblank = flags & 0x01;
    inVisibleWindow = flags & 0x02;
    wsyncPending = flags & 0x04;
    dmaDone = flags & 0x08;
    writeMode = flags & 0x10;
    dmaActive = flags & 0x20;
    dliPending = flags & 0x80;
    dllPointer = dll;
    dlPointer = dl;
    zoneControl = zone;
    offsetCounter = counter;
    holeyMask = holes;
    enabled = on != 0;
    dmaBuffer = dmaBuf;
    displayBuffer = displayBuf;
    line = savedLine;
    dmaCycles = cycles;
    renderX = column;
    return true;
}

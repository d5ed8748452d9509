// The graphics chip: registers, line counter, vertical blank and WSYNC.
//
// This version counts lines, answers its registers and halts the processor for WSYNC; the
// display-list DMA and the line buffers are not produced yet, so no time is stolen for DMA
// and the frame buffer is left as it is.
#pragma once

#include "core/SallyFwd.h"
#include "core/Types.h"

#include <cstdio>

class Maria {
public:
    Maria();

    void attach(Bus* bus, Sally* sally, u8* frameBuffer);
    void reset();
    /// Clocks per display-list byte and per graphic byte; refused when either is 0.
    bool setDmaCosts(u32 header, u32 graphics);
    void setEnabled(bool value) { enabled = value; }
    void setRegion(u8 pal) { region = pal ? 1 : 0; }
    /// The per-line DMA pass; returns the clock at which the processor may run.
    u32 runDma(u32 clock) {
        // Before clock 32, and once the pass has run, only a WSYNC changes anything.
        if (!wsyncPending && (clock < mDMA_START_CLOCK || dmaDone)) return clock;
        return runDmaPass(clock);
    }
    void renderTo(u32 clock);
    void endLine();
    u32 getLine() const { return line; }
    u8 readRegister(bool isDma, u16 address, u8 busValue) const;
    void writeRegister(u16 address, u8 value);

    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);

private:
    u32 runDmaPass(u32 clock);

    static constexpr u32 mDMA_START_CLOCK = 32;
    static constexpr u32 mDLL_LOAD_LINE = 16;
    static constexpr u32 mDMA_FIRST_LINE = 16;
    static constexpr u32 mVISIBLE_FIRST_LINE = 17;

    Bus* bus = nullptr;
    Sally* sally = nullptr;
    u8* frameBuffer = nullptr;
    u8 dpph = 0, dppl = 0, chbase = 0, offset = 0, ctrl = 0x60;
    u8 paletteTable[32] = {};
    bool enabled = false;
    bool vblank = true;
    bool inVisibleWindow = false;
    bool wsyncPending = false;
    bool dmaDone = false;
    bool dliPending = false;
    bool writeMode = false;
    bool dmaActive = false;
    u16 dllPointer = 0;
    u16 dlPointer = 0;
    u8 zoneControl = 0;
    u8 offsetCounter = 0;
    u16 holeyMask = 0;
    u32 dmaBuffer = 0;
    u32 displayBuffer = 1;
    u32 line = 0;
    u32 dmaCycles = 0;
    u32 renderX = 0;
    u32 headerCost = 2;
    u32 graphicsCost = 3;
    u8 region = 0;
    u32 dmaEndLine = 258;
    u32 visibleEndLine = 259;
    u32 linesPerFrame = 263;
};

// The graphics chip: registers, the per-line display-list DMA pass, the line counter and
// vertical blank, WSYNC, display-list interrupts, the two line buffers and the pixel output
// into the console's frame buffer.
//
// Once per line, at the first processor-step boundary at or after clock 32, runDma walks the
// display-list list and the current zone's display list, halting the processor while it
// fetches headers and graphic bytes and paints them into one line buffer. The other line
// buffer, painted on the previous line, is turned into frame-buffer columns by renderTo as the
// line's clock advances; endLine swaps the two.
#pragma once

#include "common/FrameGeometry.h"
#include "common/SallyFwd.h"
#include "common/Types.h"

#include <cstdio>

/// What the display-list DMA of one line did, as the pass records it.
struct MariaDmaLine_s {
    u16 walkStart = 0;  ///< clock at which the display-list walk began (with mDMA_WALKED)
    u16 walkEnd = 0;    ///< clock at which it stopped; a step begun before the cut-off ends past it
    u16 passClocks = 0; ///< clocks the processor was halted for the whole pass
    u8 flags = 0;       ///< mDMA_WALKED, mDMA_RAN_OUT, mDMA_DLI, mDMA_HOLES, mDMA_ZONE_FETCHED
};
inline constexpr u8 mDMA_WALKED = 0x01;       ///< the line walked a display list
inline constexpr u8 mDMA_RAN_OUT = 0x02;      ///< the cut-off came before the list's end
inline constexpr u8 mDMA_DLI = 0x04;          ///< the pass raised a display-list interrupt
inline constexpr u8 mDMA_HOLES = 0x08;        ///< the zone had holes
inline constexpr u8 mDMA_ZONE_FETCHED = 0x10; ///< the pass fetched a display-list-list entry

class Maria {
public:
    Maria();

    void attach(Bus* bus, Sally* sally, u8* frameBuffer);
    void reset();
    /// Clocks per display-list byte and per graphic byte; refused when either is 0.
    bool setDmaCosts(u32 header, u32 graphics);
    void setEnabled(bool value) {
        flushRender();
        enabled = value;
    }
    void setRegion(u8 pal) { region = pal ? 1 : 0; }
    /// The per-line DMA pass; returns the clock at which the processor may run.
    u32 runDma(u32 clock) {
        // Before clock 32, and once the pass has run, only a WSYNC changes anything.
        if (clock < workClock) return clock;
        return runDmaPass(clock);
    }
    /// The clock of the line at which runDma next has work (the DMA pass, or the line's end
    /// when it has run), as long as no WSYNC is written.
    u32 nextDmaClock() const { return dmaDone ? mLINE_CLOCKS : mDMA_START_CLOCK; }
    /// Produces the current row's frame-buffer columns up to, not including, `clock`.
    ///
    /// The columns are produced when something they depend on is about to change (a register
    /// write, the input-control latch, the DMA pass, the end of the line) or when someone
    /// looks at the frame buffer (flushRender), so the picture is exactly what rendering after
    /// every step would give, in a few long spans instead of many short ones.
    void renderTo(u32 clock) {
        if (clock > renderDue) renderDue = clock;
        if (!renderOnDemand) [[unlikely]]
            flushRender();
    }
    /// With false, renderTo draws the columns at once (drawing after every step); the picture
    /// is the same either way, which the tests check by comparing the two.
    void setRenderOnDemand(bool on) { renderOnDemand = on; }
    /// Produces every column that renderTo has asked for so far.
    void flushRender() {
        if (renderX < renderDue && renderX < mLINE_CLOCKS) renderSpan(renderDue);
    }
    void endLine();
    u32 getLine() const { return line; }
    /// A display list still running at this clock is abandoned for the line.
    static constexpr u32 mDMA_CUTOFF = 450;
    /// The record of the last pass made with the line counter at `dmaLine` (each line's record
    /// is kept until the same line comes round again; lines past the frame read as empty).
    const MariaDmaLine_s& getDmaLine(u32 dmaLine) const {
        return dmaLines[dmaLine < mPAL_LINES ? dmaLine : mPAL_LINES];
    }
    /// The line counter at the last pass (the line that ran out, if any, is this one).
    u32 getLastDmaLine() const { return lastDmaLine; }
    bool lastDmaLineRanOut() const { return dmaLines[lastDmaLine].flags & mDMA_RAN_OUT; }
    u32 getLinesPerFrame() const { return linesPerFrame; }
    /// The registers the display lists are read with, for tools.
    u8 getDpph() const { return dpph; }
    u8 getDppl() const { return dppl; }
    u8 getChbase() const { return chbase; }
    u8 getCtrl() const { return ctrl; }
    u32 getHeaderCost() const { return headerCost; }
    u32 getGraphicsCost() const { return graphicsCost; }
    bool isEnabled() const { return enabled; }
    u8 readRegister(bool isDma, u16 address, u8 busValue) const;
    void writeRegister(u16 address, u8 value);

    /// The two line buffers, which a saved state leaves out (it is taken between lines): a
    /// debugger's snapshot within a line keeps them beside the state.
    static constexpr std::size_t mLINE_BUFFERS_SIZE = 2 * 160;
    void getLineBuffers(u8* out) const;
    void setLineBuffers(const u8* in);

    bool saveState(std::FILE* file);
    bool loadState(std::FILE* file);

private:
    u32 runDmaPass(u32 clock);
    u32 dmaPass(u32 clock);
    /// Returns the clock at which the walk stopped; `listEnded` tells whether it read the end.
    u32 walkDisplayList(u32 clock, bool& listEnded);
    void fetchZone();
    void renderSpan(u32 clock);
    /// Columns x to end - 1 of the picture area from the shown line buffer.
    [[gnu::noinline]] void renderPicture(u8* row, u32 x, u32 end) const;
    void refreshColours();

    static constexpr u32 mDMA_START_CLOCK = 32;
    static constexpr u32 mFIRST_LINE = 0;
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
    /// The earliest clock at which runDma has work: 0 while a WSYNC is pending, else the
    /// start of the pass, or never once it has run. Kept with the two flags above.
    u32 workClock = mDMA_START_CLOCK;
    void updateWorkClock() { workClock = wsyncPending ? 0 : dmaDone ? ~0u : mDMA_START_CLOCK; }
    bool dliPending = false;
    bool writeMode = false;
    bool dmaActive = false;
    u16 dllPointer = 0;
    u16 dlPointer = 0;
    u8 zoneControl = 0;
    u8 offsetCounter = 0;
    u16 holeyMask = 0;
    u8 lineBuffer[2][160] = {};
    u32 dmaBuffer = 0;
    u32 displayBuffer = 1;
    u32 line = 0;
    u32 dmaCycles = 0;
    u32 renderX = 0;
    bool renderOnDemand = true;
    u32 renderDue = 0; ///< columns before this are due; renderX catches up on flushRender
    u32 headerCost = 2;
    u32 graphicsCost = 3;
    u8 region = 0;
    u32 dmaEndLine = 258;
    u32 visibleEndLine = 259;
    u32 linesPerFrame = mNTSC_LINES;
    MariaDmaLine_s dmaLines[mPAL_LINES + 1] = {}; ///< one spare, always empty
    u32 lastDmaLine = 0;

    // Final colours of a line-buffer entry on its even and its odd column, of the background
    // and of the border under the current palette, read mode, border choice and colour kill;
    // rebuilt before rendering after any of them changed.
    u8 entryColours[32][2] = {};
    u16 entryPairs[32] = {}; ///< the same two bytes, for copying as one
    u8 backgroundColour = 0;
    u8 borderColour = 0;

    bool coloursStale = true;
};

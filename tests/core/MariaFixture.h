// A console for graphics-chip tests: the processor idles in a loop at 0x8000 while a test
// builds display-list lists, display lists and graphics in the cartridge's RAM, sets Maria's
// registers through the bus and either drives Maria's line directly or runs whole frames.
#pragma once

#include "tests/core/ConsoleFixture.h"

#include <initializer_list>
#include <vector>

namespace maria_test {

// Register addresses as the processor sees them.
constexpr u16 mBACKGRND = 0x20;
constexpr u16 mWSYNC = 0x24;
constexpr u16 mMSTAT = 0x28;
constexpr u16 mDPPH = 0x2C;
constexpr u16 mDPPL = 0x30;
constexpr u16 mCHBASE = 0x34;
constexpr u16 mCTRL = 0x3C;

// CTRL values: DMA on (mode 10) plus the given bits.
constexpr u8 mDMA_ON = 0x40;
constexpr u8 mDMA_OFF = 0x60;
constexpr u8 mBORDER_BACKGROUND = 0x08;
constexpr u8 mKANGAROO = 0x04;
constexpr u8 mWIDE_CHARS = 0x10;
constexpr u8 mCOLOUR_KILL = 0x80;

// Where the tests keep things in cartridge space.
constexpr u16 mDLL = 0x5000;
constexpr u16 mEMPTY_DL = 0x5F00;
constexpr u16 mDL = 0x6000; // display list k at mDL + k * 0x100

// The background colour and the colour of palette entry i (i not a multiple of 4) chosen so
// that a frame-buffer byte names the entry it came from.
constexpr u8 mBACKGROUND = 0x60;
constexpr u8 mENTRY_BASE = 0x80;

/// A display-list-list entry.
struct Zone {
    u8 control; ///< interrupt and hole bits, offset (lines - 1)
    u16 list;   ///< display list address
};

/// A 4-byte header.
inline std::vector<u8> header4(u16 graphics, u8 palette, u8 count, u8 h) {
    return {static_cast<u8>(graphics & 0xFF), static_cast<u8>(palette << 5 | ((32 - count) & 0x1F)),
            static_cast<u8>(graphics >> 8), h};
}

/// A 5-byte header; `mode` holds the write-mode bit (0x80) and the indirect bit (0x20).
inline std::vector<u8> header5(u16 graphics, u8 mode, u8 palette, u8 count, u8 h) {
    return {static_cast<u8>(graphics & 0xFF), static_cast<u8>(0x40 | mode),
            static_cast<u8>(graphics >> 8), static_cast<u8>(palette << 5 | ((32 - count) & 0x1F)),
            h};
}

class MariaFixture : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        board->writable = false;
        program({0x4C, 0x00, 0x80}); // JMP $8000
        board->poke(mEMPTY_DL, {0x00, 0x00});
    }

    Maria& maria() { return console->getMaria(); }
    Bus& bus() { return console->getBus(); }
    void reg(u16 address, u8 value) { bus().write(address, value); }
    void poke(u16 address, const std::vector<u8>& bytes) {
        for (u8 b : bytes) board->poke(address++, {b});
    }

    /// Writes the zones at mDLL, followed by 16-line empty zones to the end of the frame, and
    /// points DPPH/DPPL at them.
    void zones(std::initializer_list<Zone> list) {
        u16 at = mDLL;
        for (const Zone& z : list) {
            poke(at, {z.control, static_cast<u8>(z.list >> 8), static_cast<u8>(z.list & 0xFF)});
            at += 3;
        }
        for (int i = 0; i < 24; ++i, at += 3)
            poke(at, {0x0F, static_cast<u8>(mEMPTY_DL >> 8), static_cast<u8>(mEMPTY_DL & 0xFF)});
        reg(mDPPH, mDLL >> 8);
        reg(mDPPL, mDLL & 0xFF);
    }

    /// Display list k: the headers in order, then the end marker.
    u16 list(int k, std::initializer_list<std::vector<u8>> headers) {
        const u16 start = static_cast<u16>(mDL + k * 0x100);
        u16 at = start;
        for (const auto& h : headers) {
            poke(at, h);
            at = static_cast<u16>(at + h.size());
        }
        poke(at, {0x00, 0x00});
        return start;
    }

    /// Gives every palette entry its own colour (see mENTRY_BASE).
    void namedPalette() {
        reg(mBACKGRND, mBACKGROUND);
        for (u16 i = 1; i < 32; ++i)
            if (i % 4 != 0) reg(mBACKGRND + i, static_cast<u8>(mENTRY_BASE + i));
    }

    /// One line of Maria alone (no processor): the DMA pass at `clock`, the whole row, the
    /// end of the line. Returns the clock at which the processor would resume.
    u32 pass(u32 clock = 32) {
        const u32 resume = maria().runDma(clock);
        maria().renderTo(454);
        maria().endLine();
        return resume;
    }

    /// Runs Maria alone through passes at clock 32 until its counter reads `line`.
    void toLine(u32 line) {
        for (int guard = 0; maria().getLine() != line && guard < 400; ++guard) pass();
        ASSERT_EQ(maria().getLine(), line);
    }

    /// Runs frames until the frame buffer holds a whole picture.
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) console->runFrame();
    }

    const u8* row(u32 r) const { return console->getFrameBuffer() + r * 454; }

    /// Frame-buffer columns of row r from picture position `position` (two columns each),
    /// decoded into palette entries: 0 for the background, -1 for black, the raw byte + 1000
    /// for anything else.
    std::vector<int> entries(u32 r, u32 position, u32 columns) const {
        std::vector<int> out;
        for (u32 x = 134 + 2 * position; x < 134 + 2 * position + columns; ++x) {
            const u8 v = row(r)[x];
            if (v == mBACKGROUND)
                out.push_back(0);
            else if (v == 0)
                out.push_back(-1);
            else if (v > mENTRY_BASE && v < mENTRY_BASE + 32)
                out.push_back(v - mENTRY_BASE);
            else
                out.push_back(1000 + v);
        }
        return out;
    }
};

} // namespace maria_test

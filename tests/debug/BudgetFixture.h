// A frame whose display-list DMA can be counted by hand (header bytes 2 clocks, graphic
// bytes 3), zone by zone from line 16:
//   line 16      zone 0: empty list; the walk starts at 43 (after the zone fetch): 4 clocks
//   lines 17-18  zone 1 (its entry carries the DLI flag): 8 direct bytes, 8 + 24 + 4 = 36
//   line 19      zone 2: 2 indirect one-byte characters, 10 + 2 x 6 + 4 = 26
//   line 20      zone 3, 16-line holes: 4 bytes at $9000, in a hole: 8 + 3 + 4 = 15
//   line 21      zone 4: five 32-byte objects, 106 clocks each: runs out in the fourth
//   line 22 on   16-line zones with empty lists
// With the pass at clock 32, every walk but line 16's starts at clock 33, with 417 clocks
// before the cut-off at 450. (A pass that begins later starts its walk at 33 or, when the
// processor's step ends 1 to 3 clocks past a whole cycle, up to 3 clocks later.)
#pragma once

#include "tests/core/MariaFixture.h"

namespace maria_test {

class BudgetFixture : public MariaFixture {
protected:
    void SetUp() override {
        MariaFixture::SetUp();
        // The display-list interrupt returns at once.
        board->poke(0x8010, {0x40});
        board->setVector(0xFFFA, 0x8010);
        poke(0x7000, {0x10, 0x20}); // character indexes
        reg(mCHBASE, 0xA0);
        const std::vector<u8> wide = header5(0xA000, 0, 1, 32, 0);
        zones({{0x00, mEMPTY_DL},
               {0x81, list(0, {header4(0xA000, 2, 8, 16)})},
               {0x00, list(1, {header5(0x7000, 0x20, 3, 2, 40)})},
               {0x40, list(2, {header4(0x9000, 0, 4, 0)})},
               {0x00, list(3, {wide, wide, wide, wide, wide})}});
        reg(mCTRL, mDMA_ON);
    }

    /// Runs Maria alone, every pass at clock 32, through the lines with display-list DMA.
    void dmaLines() {
        toLine(16);
        while (maria().getLine() < 259) pass();
    }
};

} // namespace maria_test

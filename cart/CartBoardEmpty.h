// A board with nothing on it: every read returns the bus value and writes go nowhere.
#pragma once

#include "cart/CartBoard.h"

class CartBoardEmpty : public CartBoard {
public:
    CartBoardEmpty() {
        deferrableClock = true;
        mapReadKind(0, 0x10000, mPAGE_OPEN);
        mapWriteKind(0, 0x10000, mPAGE_OPEN);
    }
    bool loadCdf(const char* folder, std::FILE* cdf) override;
    bool loadA78(std::FILE*, const u8*, u32) override { return false; }
    bool loadBin(std::FILE*) override { return false; }
    void unload() override {}
    void reset() override {}
    void clock(u32, u32) override {}
    u8 read(bool, u16, u8 busValue) override { return busValue; }
    void write(u16, u8) override {}
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;
};

// The S25FL128P: a 16 MB serial flash with 256-byte page programming, 64 KB sector erase,
// bulk erase, identification, fast read and deep power-down, and block protection of the top
// 1/64 up to all of its memory. Its image file is only read.
#pragma once

#include "cart/SpiMemory.h"

class SpiS25FL128P : public SpiMemory {
public:
    static constexpr u32 mSIZE = 16777216;
    static constexpr u32 mADDRESS_MASK = mSIZE - 1;
    static constexpr u32 mPAGE_SIZE = 256;
    static constexpr u32 mSECTOR_SIZE = 65536;
    static constexpr std::size_t mSTATE_SIZE = 16;
    /// The status bits that persist: block protection and the status-write disable.
    static constexpr u8 mSTATUS_KEPT = 0xBC;

    SpiS25FL128P();

    /// Rewinds and reads up to 16 MB, repeating a shorter image; an empty file fails.
    bool loadImage(std::FILE* file) override;
    bool saveImage(std::FILE* file) override;
    void reset() override;
    bool exchange(bool in) override;
    void select(bool level) override;
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;

    bool isPoweredDown() const { return deepPowerDown; }

private:
    u8 interpret(u8 byte);
    void commit();
    /// The first address that block protection keeps from being written or erased.
    u32 protectionLimit() const;

    u8 pageBuffer[mPAGE_SIZE];
    u32 address = 0;
    u32 pageCount = 0;
    bool deepPowerDown = false;
};

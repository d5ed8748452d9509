/*
 * Checks sample and instrument banks and fills the shared engine tables from them: one 32.32 step
 * per sample and a 128-entry 16.16 note table. lookupSample reads entries from whichever sample
 * bank acceptSamples last stored. checkMusic and checkEffect only check the tag and header. A
 * refused bank returns before any engine field is written.
 */
#include "wavelore/banks.h"

#include <cmath>
#include <cstring>

namespace wavelore {

namespace {

constexpr uint64_t mSAMPLE_ENTRY = 16;
constexpr uint64_t mINSTRUMENT_ENTRY = 12;
constexpr uint64_t mTRACK_HEAD = 5;
constexpr uint64_t mHEADER = 8;

// The silent sample that stands in for a missing one.
const int8_t emptySample[4] = {0, 0, 0, 0};

bool tagIs(Block_s block, const char* tag) {
    // Every tagged block is checked for its 8-byte header, so callers may read the count at offset
    // 4.
    if (block.data == nullptr || !fits(block.size, 0, mHEADER)) return false;
    return std::memcmp(block.data, tag, 4) == 0;
}

bool aligned(const uint8_t* p) {
    // Banks at addresses that are not a multiple of 4 are refused.
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

double fixed16(uint32_t v) {
    // 16.16 fixed point: 0x00018000 gives 1 + 32768 / 65536 = 1.5.
    return double(v >> 16) + double(v & 0xFFFF) / 65536.0;
}

} // namespace

bool acceptSamples(Block_s bank) {
    if (!aligned(bank.data) || !tagIs(bank, "CSMP")) return false;
    const uint32_t count = readU32(bank.data + 4);
    if (count > mMAX_SAMPLES) return false;
    // The product is taken in 64 bits, so a huge count cannot wrap before fits sees it.
    if (!fits(bank.size, mHEADER, mSAMPLE_ENTRY * count)) return false;
    engine.samples = bank;
    engine.sampleCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bank.data + mHEADER + mSAMPLE_ENTRY * i;
        const double a = fixed16(readU32(entry + 8));
        const double b = fixed16(readU32(entry + 12));
        // A root frequency of 0 would divide by zero: such a sample does not move.
        if (b == 0.0) {
            engine.rates[i] = 0;
            continue;
        }
        // The step is split into 32.32 fixed point: r = 2.25 gives hi 2 and lo 0.25 × 2^32 =
        // 0x40000000.
        const double r = 2.0 * a / (b * double(mOUTPUT_RATE));
        const double whole = std::floor(r);
        const uint64_t hi = uint64_t(whole) & 0xFFFFFFFFu;
        const uint64_t lo = uint64_t((r - whole) * 4294967296.0) & 0xFFFFFFFFu;
        engine.rates[i] = (hi << 32) | lo;
    }
    return true;
}

bool acceptInstruments(Block_s bank) {
    if (!aligned(bank.data) || !tagIs(bank, "CINS")) return false;
    const uint32_t count = readU32(bank.data + 4);
    // The count has no cap here, but 12 × count is computed in 64 bits.
    if (!fits(bank.size, mHEADER, mINSTRUMENT_ENTRY * count)) return false;
    engine.instruments = bank;
    engine.instrumentCount = count;
    for (int n = 0; n < 128; ++n) {
        // The table does not depend on the bank; n = 69 gives 440.0, stored as 440 << 16, and each
        // step of n multiplies by 2^(1/12).
        const double f = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        const double whole = std::floor(f);
        const uint32_t frac = uint32_t((f - whole) * 65536.0) & 0xFFFF;
        engine.notes[n] = (uint32_t(whole) << 16) | frac;
    }
    return true;
}

SampleRef_s lookupSample(uint32_t index) {
    if (index < engine.sampleCount) {
        const uint8_t* entry = engine.samples.data + mHEADER + mSAMPLE_ENTRY * index;
        const uint32_t offset = readU32(entry);
        const uint64_t after = bytesAfter(engine.samples.size, offset);
        SampleRef_s s;
        // Data that lie wholly past the bank's end are never read: readable is then 0.
        const uint8_t* data = after > 0 ? engine.samples.data + offset : engine.samples.data;
        s.data = reinterpret_cast<const int8_t*>(data);
        s.length = uint16_t(readU32(entry + 4));
        // Readable bytes are capped at 0x10000; length keeps only the low 16 bits of the stored
        // value.
        s.readable = after > 0x10000 ? 0x10000 : uint32_t(after);
        return s;
    }
    // An out-of-range index gets length 0 and all 4 bytes of the silent sample readable.
    return SampleRef_s{emptySample, 0, sizeof(emptySample)};
}

bool checkMusic(Block_s block, uint32_t& trackCount) {
    if (!tagIs(block, "CMUS")) return false;
    const uint32_t count = readU32(block.data + 4);
    // Tracks beyond mVOICES are never counted, so only their heads are checked.
    trackCount = count < mVOICES ? count : mVOICES;
    return fits(block.size, mHEADER, mTRACK_HEAD * trackCount);
}

bool checkEffect(Block_s block, uint32_t& partCount) {
    if (!tagIs(block, "CSFX")) return false;
    partCount = readU32(block.data + 4);
    return true;
}

} // namespace wavelore

#include "common/ChunkTag.h"
#include "common/Memory.h"
#include "common/Record.h"
#include "tests/core/ConsoleFixture.h"

#include <string>

namespace {

TEST(PowerOnPattern, RepeatsTheTextAndIgnoresNull) {
    u8 ram[20];
    fillPowerOnPattern(ram, sizeof ram);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ram), 20), "iamaduckiamaduckiama");
    fillPowerOnPattern(nullptr, 20);
    fillPowerOnPattern(ram, 0);
}

TEST(MirrorImage, RepeatsWithAPowerOfTwoPeriod) {
    struct Case {
        std::size_t size, capacity;
        std::size_t probe;
        int expected; // -1: still 0xFF
    };
    const Case cases[] = {
        {24576, 32768, 0x5FFF, 0x5FFF & 0xFF}, // the image itself
        {24576, 32768, 0x6000, -1},            // 24 KB rounds up to 32 KB: the rest stays 0xFF
        {8192, 32768, 0x7123, 0x1123 & 0xFF},  // 8 KB repeats four times
        {3, 16, 5, 1},                         // period 4: byte 3 stays 0xFF, byte 5 = byte 1
        {3, 16, 7, -1},
        {16, 16, 15, 15}, // a full image is left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<u8> buffer(c.capacity, 0xFF);
        for (std::size_t i = 0; i < c.size; ++i) buffer[i] = static_cast<u8>(i);
        mirrorImage(buffer.data(), c.size, c.capacity);
        EXPECT_EQ(buffer[c.probe], c.expected < 0 ? 0xFF : c.expected);
    }
    mirrorImage(nullptr, 1, 2);
}

TEST(ChunkTag, ComparesTheTagWithItsTerminator) {
    TempFile f;
    ASSERT_TRUE(writeChunkTag("RIOT", f.get()));
    EXPECT_EQ(f.bytes(), (std::vector<u8>{'R', 'I', 'O', 'T', 0}));
    f.rewind();
    EXPECT_TRUE(readChunkTag("RIOT", f.get()));
    f.rewind();
    EXPECT_FALSE(readChunkTag("RIO", f.get())); // reads "RIOT"'s T where the NUL should be
    f.rewind();
    EXPECT_FALSE(readChunkTag("RIOTS", f.get())); // short read
    EXPECT_FALSE(readChunkTag(nullptr, f.get()));
    EXPECT_FALSE(writeChunkTag("X", nullptr));
    const std::string longTag(256, 'A');
    f.rewind();
    EXPECT_FALSE(readChunkTag(longTag.c_str(), f.get()));
}

TEST(Record, LittleEndianFieldsMustFillTheRecordExactly) {
    u8 bytes[7];
    RecordWriter w(bytes);
    w.put8(0x01);
    w.put16(0x0302);
    w.put32(0x07060504);
    EXPECT_TRUE(w.complete());
    EXPECT_EQ(bytes[6], 0x07);
    w.put8(0); // one byte too many
    EXPECT_FALSE(w.complete());

    RecordReader r(bytes);
    EXPECT_EQ(r.get8(), 0x01);
    EXPECT_EQ(r.get16(), 0x0302);
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(r.get32(), 0x07060504u);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.get8(), 0); // past the end reads nothing
    EXPECT_FALSE(r.complete());
}

} // namespace

// The WAV capture log: header fields, the size limit, refusals.
#include "fixture.h"
#include "hostmix/CaptureLog.h"

#include <gtest/gtest.h>

using namespace hmtest;

namespace {

TEST(HostmixCapture, HeaderMatchesWhatTheFileHolds) {
    const struct {
        uint32_t limit;
        // Each append adds 800 bytes, the whole 400-sample block. The limit counts the 44-byte
        // header too.
        int blocks;        // appended
        uint32_t dataSize; // expected
    } cases[] = {
        {hostmix::CaptureLog::mLIMIT, 0, 0},
        {hostmix::CaptureLog::mLIMIT, 3, 2400},
        {44 + 1600, 3, 1600}, // the limit reached exactly: no more audio
        {44 + 1000, 3, 1600}, // the block that crosses it is still written
        {44, 2, 0},
    };
    for (const auto& c : cases) {
        const std::string path = tempPath("header.wav");
        {
            hostmix::CaptureLog log(c.limit);
            ASSERT_TRUE(log.start(path.c_str()));
            int16_t block[400];
            for (int i = 0; i < 400; ++i) block[i] = int16_t(i * 7 - 1000);
            for (int b = 0; b < c.blocks; ++b) log.append(block, 800);
            // Reaching the limit drops further audio but keeps the log active until finish.
            EXPECT_TRUE(log.active());
            log.finish();
            EXPECT_FALSE(log.active());
        }
        const std::vector<uint8_t> wav = readFile(path);
        ASSERT_EQ(wav.size(), 44 + c.dataSize) << c.limit;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // The RIFF size covers everything after its own 8 bytes: 36 header bytes plus the data.
        EXPECT_EQ(le32(wav, 4), 36 + c.dataSize);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        const uint8_t format[] = {16, 0, 0, 0,    1, 0, 2, 0, 0x80, 0xBB,
                                  0,  0, 0, 0xEE, 2, 0, 4, 0, 16,   0};
        EXPECT_TRUE(std::equal(format, format + 20, wav.begin() + 16));
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        EXPECT_EQ(le32(wav, 40), c.dataSize);
        if (c.dataSize > 0) {
            // The first sample, from i = 0, is -1000, stored little-endian.
            EXPECT_EQ(wav[44], uint8_t(-1000 & 0xFF));
            EXPECT_EQ(wav[45], uint8_t((-1000 >> 8) & 0xFF));
        }
        std::remove(path.c_str());
    }
}

TEST(HostmixCapture, RefusesASecondCaptureAndUnwritablePaths) {
    const std::string path = tempPath("second.wav");
    hostmix::CaptureLog log;
    EXPECT_FALSE(log.start(nullptr));
    // A null path or an unopenable folder is refused without leaving the log active.
    EXPECT_FALSE(log.start("/nonexistent-folder/x.wav"));
    EXPECT_FALSE(log.active());
    ASSERT_TRUE(log.start(path.c_str()));
    const std::string other = tempPath("other.wav");
    // A second start while one capture runs is refused before any file is created.
    EXPECT_FALSE(log.start(other.c_str()));
    EXPECT_FALSE(fileExists(other));
    int16_t block[400] = {};
    log.append(block, 800);
    // bytes counts the header as well: 44 plus 800.
    EXPECT_EQ(log.bytes(), 844u);
    log.finish();
    // A second finish changes nothing; the file size stays 844.
    log.finish(); // nothing more
    EXPECT_EQ(readFile(path).size(), 844u);
    std::remove(path.c_str());
}

} // namespace

// The timer callback's stream bookkeeping against a device whose cursors the test moves:
// where blocks land, how many ticks are rendered, starvation, recovery and latency.
#include "hostmix/ManualDevice.h"
#include "hostmix/Stream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hostmix;

namespace {

constexpr uint32_t B = mBLOCK_BYTES;
constexpr uint32_t S = mBUFFER_BYTES;

// A device and a stream; every rendered block is filled with its serial number, so that
// what the device plays can be checked block by block.
class StreamRig : public ::testing::Test {
protected:
    void SetUp() override {
        device.open();
        device.play();
        stream.reset();
    }

    // One timer run: plan, render what is due, deliver. Returns the blocks rendered.
    uint32_t serve() {
        const uint32_t due = stream.plan(device);
        for (uint32_t i = 0; i < due; ++i) {
            int16_t* block = stream.renderBlock();
            for (uint32_t k = 0; k < mBLOCK_SAMPLES; ++k) block[k] = int16_t(serial);
            ++serial;
            stream.rendered();
        }
        EXPECT_TRUE(stream.deliver(device));
        return due;
    }

    // Moves the device on by frames, keeping what it plays, then serves.
    uint32_t step(uint32_t frames) {
        std::vector<uint8_t> bytes(frames * mFRAME_BYTES);
        device.advance(frames, bytes.data());
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            heard.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
        return serve();
    }

    // Serves n runs at the timer's pace (192 frames apart).
    void run(int n) {
        for (int i = 0; i < n; ++i) step(ManualDevice::mTIMER_FRAMES);
    }

    uint32_t writeCursor() {
        uint32_t play = 0, write = 0;
        device.cursors(play, write);
        return write;
    }

    ManualDevice device;
    Stream stream;
    int serial = 1; // block serials start at 1 so that silence reads 0
    std::vector<int16_t> heard;
};

TEST_F(StreamRig, FirstRunResynchronisesTwoBlocksAheadOfTheWriteCursor) {
    device.advance(1000); // play cursor 4000, write cursor 4800
    EXPECT_EQ(serve(), 4u);
    const StreamState_s& s = stream.state();
    EXPECT_FALSE(s.resync);
    EXPECT_FALSE(s.starved);
    EXPECT_EQ(s.latency, 2u);
    // Written at once: the four blocks just rendered, from write + 2 blocks.
    const uint32_t start = 4800 + 2 * B;
    EXPECT_EQ(s.nextLock, start + 4 * B);
    EXPECT_EQ(s.fillMark, 4800 + 4 * B);
    const int16_t* at = reinterpret_cast<const int16_t*>(device.data() + start);
    EXPECT_EQ(at[0], 1);
    EXPECT_EQ(at[3 * mBLOCK_SAMPLES], 4);
    EXPECT_EQ(s.underruns, 0u);
}

TEST_F(StreamRig, TicksFollowTheBlocksConsumedAndThePlayedStreamIsContinuous) {
    run(1);
    // Until the write cursor passes what the start counted in advance, the stream waits;
    // then it goes on where the start's blocks end, at the same latency, and that wait is
    // no underrun.
    run(24);
    EXPECT_FALSE(stream.state().starved);
    EXPECT_EQ(stream.state().latency, 2u);
    EXPECT_EQ(stream.state().underruns, 0u);

    // 25 runs of 192 frames are 24 blocks: exactly 24 ticks each time, lap after lap.
    for (int round = 0; round < 30; ++round) {
        const int before = serial;
        run(25);
        EXPECT_EQ(serial - before, 24) << "round " << round;
    }
    EXPECT_EQ(stream.state().latency, 2u);
    EXPECT_EQ(stream.state().underruns, 0u);

    // Every block played is the next one rendered, from the first on.
    const size_t firstBlock = S / 2; // samples in one lap
    std::vector<int> order;
    for (size_t i = firstBlock; i + mBLOCK_SAMPLES <= heard.size(); i += mBLOCK_SAMPLES)
        order.push_back(heard[i]);
    ASSERT_GT(order.size(), 100u);
    for (size_t i = 1; i < order.size(); ++i) ASSERT_EQ(order[i], order[i - 1] + 1) << i;
    for (size_t i = firstBlock; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], heard[i / mBLOCK_SAMPLES * mBLOCK_SAMPLES]); // whole blocks
}

TEST_F(StreamRig, UnderrunStopsRenderingForALapAndRecoversOneBlockLater) {
    run(40);
    const uint32_t latency = stream.state().latency;
    // The device runs past everything written ahead.
    EXPECT_EQ(step((latency + 2) * 200), 0u);
    EXPECT_TRUE(stream.state().starved);
    EXPECT_EQ(stream.state().underruns, 1u);

    const uint32_t mark = stream.state().fillMark;
    const int frozen = serial;
    int runs = 0;
    while (stream.state().starved && runs < 1000) {
        step(ManualDevice::mTIMER_FRAMES);
        ++runs;
    }
    ASSERT_FALSE(stream.state().starved);
    // Nothing rendered until the write cursor came round to within latency of fillMark.
    EXPECT_EQ(serial - frozen, 1);
    const uint32_t back = (writeCursor() + S - mark) % S / B;
    EXPECT_GE(back, 1u);
    EXPECT_LE(back, latency);
    EXPECT_GT(runs, 100); // about one lap of the buffer
    EXPECT_EQ(stream.state().latency, latency + 1);
    // The recovery writes one latency ahead of the write cursor.
    EXPECT_EQ(stream.state().nextLock, ((writeCursor() + B * (latency + 1)) % S / B * B + B) % S);
}

TEST_F(StreamRig, EachRecoveryLengthensTheLatencyUpToSixteenBlocks) {
    run(40);
    std::vector<uint32_t> latencies;
    for (int i = 0; i < 15; ++i) {
        step((stream.state().latency + 2) * 200);
        ASSERT_TRUE(stream.state().starved);
        for (int r = 0; r < 1000 && stream.state().starved; ++r) step(ManualDevice::mTIMER_FRAMES);
        latencies.push_back(stream.state().latency);
    }
    const std::vector<uint32_t> expected = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16};
    EXPECT_EQ(latencies, expected);
}

TEST_F(StreamRig, TenQuietSecondsAfterAnUnderrunBringTheStreamABlockCloser) {
    run(40);
    step((stream.state().latency + 2) * 200);
    for (int r = 0; r < 1000 && stream.state().starved; ++r) step(ManualDevice::mTIMER_FRAMES);
    ASSERT_EQ(stream.state().latency, mMIN_LATENCY + 1);
    run(2400); // 2304 blocks: not yet
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY + 1);
    run(200);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY);
    EXPECT_EQ(stream.state().underruns, 1u);
    // The last lap plays block after block, but for the one block written over.
    const size_t lap = S / 2;
    std::vector<int> order;
    for (size_t i = heard.size() - lap; i + mBLOCK_SAMPLES <= heard.size(); i += mBLOCK_SAMPLES)
        order.push_back(heard[i]);
    int skips = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_TRUE(order[i] == order[i - 1] + 1 || order[i] == order[i - 1] + 2) << i;
        skips += order[i] == order[i - 1] + 2;
    }
    EXPECT_EQ(skips, 1);
}

TEST_F(StreamRig, ACatchUpWithinReachMovesTheWriteAheadAndCountsAnUnderrun) {
    run(40);
    const uint32_t latency = stream.state().latency;
    ASSERT_EQ(stream.state().nextLock, (stream.state().fillMark + latency * B) % S);
    // Jump to half a block past the next write position: within reach of fillMark, but that
    // position now lies behind the write cursor, so the write moves one block further ahead
    // than before and counts as an underrun.
    const uint32_t target = (stream.state().nextLock + B / 2) % S;
    device.advance((target + S - writeCursor()) % S / mFRAME_BYTES);
    const uint32_t write = writeCursor();
    const int next = serial;
    EXPECT_EQ(serve(), latency);
    EXPECT_FALSE(stream.state().starved);
    EXPECT_EQ(stream.state().underruns, 1u);
    EXPECT_EQ(stream.state().latency, latency + 1);
    const uint32_t start = (write + (latency + 1) * B) % S / B * B;
    EXPECT_EQ(stream.state().nextLock, (start + latency * B) % S);
    // From then on the stream keeps to its new latency, with no further underrun.
    run(100);
    EXPECT_EQ(stream.state().nextLock, (stream.state().fillMark + (latency + 1) * B) % S);
    EXPECT_EQ(stream.state().underruns, 1u);
    // The first block of this run went to that start.
    const int16_t* at = reinterpret_cast<const int16_t*>(device.data() + start);
    EXPECT_EQ(at[0], next);
}

TEST_F(StreamRig, NothingIsDueWhileTheWriteCursorStaysInItsBlock) {
    run(40);
    const int before = serial;
    // Stopped: the cursors stand still.
    device.stop();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(step(ManualDevice::mTIMER_FRAMES), 0u);
    EXPECT_EQ(serial, before);
}

TEST_F(StreamRig, TheNextBlockFallsDueWhenTheDeviceHasPlayedWhatTheStreamSays) {
    EXPECT_EQ(stream.bytesUntilDue(), B); // not started yet
    run(40);
    for (uint32_t frames : {48u, 7u, 150u, 1u, 199u, 60u}) {
        step(frames);
        const uint32_t until = stream.bytesUntilDue();
        ASSERT_GT(until, 0u);
        ASSERT_LE(until, B);
        ASSERT_EQ((writeCursor() + until) % B, 0u) << frames;
        // A frame short of it nothing is due; at it, one block.
        const int before = serial;
        if (until > mFRAME_BYTES) {
            ASSERT_EQ(step(until / mFRAME_BYTES - 1), 0u);
            ASSERT_EQ(stream.bytesUntilDue(), mFRAME_BYTES);
        }
        ASSERT_EQ(step(1), 1u) << frames;
        ASSERT_EQ(serial, before + 1);
    }
}

} // namespace

// How far the last block written ends past the write cursor.
uint32_t aheadOf(const Stream& stream, uint32_t write) {
    return (stream.state().nextLock + S - write) % S;
}

TEST_F(StreamRig, ATrimWritesThatMuchCloserToTheWriteCursor) {
    // Served every millisecond of device time, as the real devices' timer does.
    for (const uint32_t trim : {0u, mTRIM_STEP, 2 * mTRIM_STEP, 3 * mTRIM_STEP}) {
        SCOPED_TRACE(trim);
        stream.setTrim(trim);
        stream.reset();
        serial = 1;
        heard.clear();
        serve();
        uint32_t least = S, most = 0;
        for (int ms = 0; ms < 2000; ++ms) {
            step(48);
            if (ms < 40) continue; // the start's blocks
            const uint32_t ahead = aheadOf(stream, writeCursor());
            least = std::min(least, ahead);
            most = std::max(most, ahead);
        }
        // Between one and two blocks ahead, less the trim, at a millisecond's resolution.
        EXPECT_GT(least, B - trim);
        EXPECT_LE(least, B - trim + mTRIM_STEP);
        EXPECT_LE(most, 2 * B - trim);
        EXPECT_GT(most, 2 * B - trim - mTRIM_STEP);
        EXPECT_EQ(stream.state().underruns, 0u);
        EXPECT_EQ(stream.state().latency, mMIN_LATENCY);
        // Still every block played in turn.
        std::vector<int> order;
        for (size_t i = S / 2; i + mBLOCK_SAMPLES <= heard.size(); i += mBLOCK_SAMPLES)
            order.push_back(heard[i]);
        for (size_t i = 1; i < order.size(); ++i) ASSERT_EQ(order[i], order[i - 1] + 1) << i;
    }
}

TEST_F(StreamRig, AnUnderrunTakesTheTrimAwayAndQuietSecondsBringItBackAStepLower) {
    const uint32_t trim = 2 * mTRIM_STEP;
    stream.setTrim(trim);
    stream.reset();
    serve();
    for (int ms = 0; ms < 100; ++ms) step(48);
    ASSERT_EQ(stream.state().trim, trim);

    // The device jumps just past the next write position, within reach of fillMark.
    const uint32_t target = (stream.state().nextLock + B / 4) % S;
    device.advance((target + S - writeCursor()) % S / mFRAME_BYTES);
    const uint32_t write = writeCursor();
    serve();
    EXPECT_FALSE(stream.state().starved);
    EXPECT_EQ(stream.state().underruns, 1u);
    // The trim goes, not a block of latency; the trim may come back a step lower.
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY);
    EXPECT_EQ(stream.state().trim, 0u);
    EXPECT_EQ(stream.state().trimCeiling, trim - mTRIM_STEP);
    EXPECT_EQ(stream.state().writeAt, (write + mMIN_LATENCY * B) % S / B * B);
    // From then on between one and two blocks ahead, as without a trim.
    for (int ms = 0; ms < 100; ++ms) {
        step(48);
        if (ms < 20) continue;
        const uint32_t ahead = aheadOf(stream, writeCursor());
        ASSERT_GT(ahead, B);
        ASSERT_LE(ahead, 2 * B);
    }

    // Ten quiet seconds later the trim comes back, one step, and no further.
    std::vector<uint32_t> trims;
    for (int second = 0; second < 25; ++second) {
        for (int ms = 0; ms < 1000; ++ms) step(48);
        trims.push_back(stream.state().trim);
    }
    EXPECT_EQ(trims.front(), 0u);
    EXPECT_EQ(trims[8], 0u);
    EXPECT_EQ(trims[10], mTRIM_STEP);
    EXPECT_EQ(trims.back(), mTRIM_STEP);
    EXPECT_EQ(stream.state().underruns, 1u);
    EXPECT_FALSE(stream.state().starved);
}

TEST_F(StreamRig, AStallBeyondReachTakesTheTrimAndAddsABlock) {
    stream.setTrim(2 * mTRIM_STEP);
    stream.reset();
    serve();
    for (int ms = 0; ms < 100; ++ms) step(48);
    step((stream.state().latency + 2) * 200);
    ASSERT_TRUE(stream.state().starved);
    EXPECT_EQ(stream.state().trim, 0u);
    for (int r = 0; r < 1000 && stream.state().starved; ++r) step(ManualDevice::mTIMER_FRAMES);
    EXPECT_FALSE(stream.state().starved);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY + 1);
    EXPECT_EQ(stream.state().underruns, 1u);
}

TEST_F(StreamRig, AStepCloserWaitsForRoomToSpareAndLongerAfterEachUnderrun) {
    // A catch-up within reach: one underrun, latency 3.
    auto catchUp = [&] {
        const uint32_t target = (stream.state().nextLock + B / 2) % S;
        device.advance((target + S - writeCursor()) % S / mFRAME_BYTES);
        serve();
    };
    run(40);
    catchUp();
    ASSERT_EQ(stream.state().latency, mMIN_LATENCY + 1);
    ASSERT_EQ(stream.state().underruns, 1u);

    // Ten seconds in which one timer run came so late that a block less would not have been
    // in time: no step closer at their end.
    run(100);
    step(2 * B / mFRAME_BYTES); // two blocks at once: less than a block of room left
    run(2500);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY + 1);
    // Ten seconds of runs on time: a block closer.
    run(2600);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY);
    EXPECT_EQ(stream.state().underruns, 1u);

    // After a second underrun within a minute of the first it takes twenty seconds.
    catchUp();
    ASSERT_EQ(stream.state().underruns, 2u);
    run(2600);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY + 1);
    run(2600);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY);

    // An underrun more than a minute after the last one starts afresh: ten seconds again.
    run(mSTREAK_BLOCKS);
    catchUp();
    ASSERT_EQ(stream.state().underruns, 3u);
    run(2600);
    EXPECT_EQ(stream.state().latency, mMIN_LATENCY);
}

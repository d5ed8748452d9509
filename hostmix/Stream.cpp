#include "hostmix/Stream.h"

#include <algorithm>
#include <cstring>

namespace hostmix {

namespace {
constexpr uint32_t B = mBLOCK_BYTES;
constexpr uint32_t S = mBUFFER_BYTES;

// The block boundary at or below a position.
uint32_t blockFloor(uint32_t at) {
    return at / B * B;
}
} // namespace

void Stream::reset() {
    state_ = StreamState_s{};
    std::memset(ring_, 0, sizeof(ring_));
}

uint32_t Stream::feed(SoundDevice& device) {
    StreamState_s& s = state_;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!device.cursors(play, write)) return 0;
    s.gap = (write + S - play) % S;

    uint32_t due = 0; // blocks the device consumed since the last write
    uint32_t start = 0;
    if (s.resync) {
        s.latency = mMIN_LATENCY;
        due = mRING_BLOCKS;
        start = (blockFloor((write + mMIN_LATENCY * B) % S) + B) % S;
        s.fillMark = blockFloor(write);
        s.ringRead = s.ringWrite = 0;
        s.resync = s.starved = false;
    } else {
        due = (write + S - s.fillMark) % S / B;
        if (due == 0) return 0;
        if (s.starved) {
            // Nothing is written until the write cursor is back within reach of fillMark;
            // each recovery writes one block further ahead.
            if (due > s.latency) return 0;
            if (S - B * s.latency > (s.gap / B + 4) * B && s.latency < mMAX_LATENCY) ++s.latency;
            s.starved = false;
            start = blockFloor((write + B * s.latency) % S);
        } else {
            if (due > s.latency) {
                s.starved = true;
                return 0;
            }
            start = s.nextLock;
        }
    }

    // Never write into what the device is about to play: from just after the play cursor to
    // two blocks past the write cursor.
    const uint32_t end = (write + 2 * B) % S;
    const bool tooClose =
        play <= end ? (play < start && start < end) : (start > play || start < end);
    if (tooClose) start = blockFloor((write + B * s.latency) % S);

    const uint32_t bytes = std::min(due, mRING_BLOCKS) * B;
    s.nextLock = (start + bytes) % S;
    s.fillMark = (s.fillMark + bytes) % S;

    LockedSpan_s span;
    if (!device.lock(start, bytes, span)) return 0;
    fill(span.first, span.firstBytes);
    fill(span.second, span.secondBytes);
    if (!device.unlock()) return 0;

    const uint32_t toRender = (s.ringRead + mRING_BLOCKS - s.ringWrite) % mRING_BLOCKS;
    return toRender == 0 ? mRING_BLOCKS : toRender;
}

void Stream::fill(uint8_t* to, uint32_t bytes) {
    for (uint32_t done = 0; done < bytes; done += B) {
        std::memcpy(to + done, ring_ + state_.ringRead * mBLOCK_SAMPLES, std::min(B, bytes - done));
        state_.ringRead = (state_.ringRead + 1) % mRING_BLOCKS;
    }
}

} // namespace hostmix

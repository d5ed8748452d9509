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

uint32_t Stream::plan(SoundDevice& device) {
    StreamState_s& s = state_;
    s.planned = s.ringWrite = 0;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!device.cursors(play, write)) return 0;
    s.gap = (write + S - play) % S;

    uint32_t due = 0; // blocks the device consumed since the last write
    uint32_t start = 0;
    if (s.resync) {
        // The first run renders a whole ring at once and counts it as consumed in advance,
        // so the following runs wait until the write cursor has passed it.
        s.latency = mMIN_LATENCY;
        due = mRING_BLOCKS;
        start = blockFloor((write + mMIN_LATENCY * B) % S);
        s.fillMark = blockFloor(write);
        s.resync = s.starved = false;
        s.warming = true;
    } else {
        due = (write + S - s.fillMark) % S / B;
        if (due == 0) return 0;
        if (s.starved) {
            // Nothing is written until the write cursor is back within reach of fillMark.
            if (due > s.latency) return 0;
            s.starved = false;
            if (s.warming) {
                // The start's blocks end where the stream goes on.
                start = s.nextLock;
            } else {
                // Each recovery from an underrun writes one block further ahead.
                if (S - B * s.latency > (s.gap / B + 4) * B && s.latency < mMAX_LATENCY)
                    ++s.latency;
                start = blockFloor((write + B * s.latency) % S);
            }
        } else {
            if (due > s.latency) {
                s.starved = true;
                if (!s.warming) {
                    ++s.underruns;
                    s.calm = 0;
                }
                return 0;
            }
            start = s.nextLock;
            // Long free of underruns after the latency grew: come a block closer, writing
            // over the last block written (not yet played: it lies two blocks or more ahead).
            if (s.calm >= mCALM_BLOCKS && s.latency > mMIN_LATENCY &&
                (start + S - write) % S >= 2 * B) {
                --s.latency;
                start = (start + S - B) % S;
                s.calm = 0;
            }
        }
        s.warming = false;
    }

    // Never write into what the device has begun to take: from just after the play cursor
    // up to the write cursor. Getting there means the device caught up with what was
    // written, so the stream goes on one block further ahead.
    const bool tooClose =
        play <= write ? (play < start && start < write) : (start > play || start < write);
    if (tooClose) {
        if (s.latency < mMAX_LATENCY) ++s.latency;
        start = blockFloor((write + B * s.latency) % S);
        ++s.underruns;
        s.calm = 0;
    }

    s.planned = std::min(due, mRING_BLOCKS);
    s.calm += s.planned;
    const uint32_t bytes = s.planned * B;
    s.writeAt = start;
    s.nextLock = (start + bytes) % S;
    s.fillMark = (s.fillMark + bytes) % S;
    return s.planned;
}

bool Stream::deliver(SoundDevice& device) {
    const uint32_t bytes = state_.ringWrite * B;
    if (bytes == 0) return true;
    LockedSpan_s span;
    if (!device.lock(state_.writeAt, bytes, span)) return false;
    const auto* from = reinterpret_cast<const uint8_t*>(ring_);
    std::memcpy(span.first, from, span.firstBytes);
    if (span.second != nullptr) std::memcpy(span.second, from + span.firstBytes, span.secondBytes);
    return device.unlock();
}

} // namespace hostmix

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

// Blocks without an underrun before a step closer: ten seconds after an underrun, doubling
// with each further one of a streak up to eighty, so that a machine that stalls again and
// again is not tried again and again. An underrun long after the last one (a machine that
// stalls once in a while) waits ten seconds again, so the stream spends most of its time
// at its shortest latency.
uint32_t calmNeeded(const StreamState_s& s) {
    return mCALM_BLOCKS << std::min<uint32_t>(s.streak > 0 ? s.streak - 1 : 0, 3);
}
} // namespace

void Stream::reset() {
    state_ = StreamState_s{};
    state_.trim = state_.trimCeiling = startTrim_;
    std::memset(ring_, 0, sizeof(ring_));
}

uint32_t Stream::plan(SoundDevice& device) {
    StreamState_s& s = state_;
    s.planned = s.ringWrite = 0;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!device.cursors(play, write)) return 0;
    s.gap = (write + S - play) % S;
    // Where the stream takes the write cursor to be: `trim` bytes back, so that blocks are
    // written that much later and closer to it.
    uint32_t mark = (write + S - s.trim) % S;

    uint32_t due = 0; // blocks the device consumed since the last write
    uint32_t start = 0;
    if (s.resync) {
        // The first run renders a whole ring at once and counts it as consumed in advance,
        // so the following runs wait until the write cursor has passed it.
        s.latency = mMIN_LATENCY;
        due = mRING_BLOCKS;
        start = blockFloor((mark + mMIN_LATENCY * B) % S);
        s.fillMark = blockFloor(mark);
        s.resync = s.starved = false;
        s.warming = true;
    } else {
        if (!s.starved && !s.warming)
            s.leastAhead = std::min(s.leastAhead, (s.nextLock + S - write) % S);
        // Long free of underruns at the shortest block latency, with room to spare: come a
        // step closer, while the step leaves the mark at or past fillMark (nothing due now).
        if (!s.starved && s.calm >= calmNeeded(s) && s.latency == mMIN_LATENCY &&
            s.trim < s.trimCeiling) {
            const uint32_t step = std::min(mTRIM_STEP, s.trimCeiling - s.trim);
            const uint32_t into = (mark + S - s.fillMark) % S;
            if (s.leastAhead <= step) {
                s.calm = 0; // no room for it: look again over the next stretch
                s.leastAhead = S;
            } else if (into >= step && into < B) {
                s.trim += step;
                mark = (mark + S - step) % S; // still at or past fillMark
                s.calm = 0;
                s.leastAhead = S;
            }
        }
        lastMark_ = mark;
        due = (mark + S - s.fillMark) % S / B;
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
                start = blockFloor((mark + B * s.latency) % S);
            }
        } else {
            if (due > s.latency) {
                s.starved = true;
                if (!s.warming) {
                    countUnderrun();
                    backOff();
                }
                return 0;
            }
            start = s.nextLock;
            // Long free of underruns after the latency grew, with more than a block to spare
            // all along: come a block closer, writing over the last block written (not yet
            // taken: it starts past the write cursor).
            if (s.calm >= calmNeeded(s) && s.latency > mMIN_LATENCY && s.leastAhead <= B) {
                s.calm = 0;
                s.leastAhead = S;
            } else if (s.calm >= calmNeeded(s) && s.latency > mMIN_LATENCY &&
                       (start + S - write) % S > B) {
                --s.latency;
                start = (start + S - B) % S;
                s.calm = 0;
                s.leastAhead = S;
            }
        }
        s.warming = false;
    }

    // Never write into what the device has begun to take: from just after the play cursor
    // up to the write cursor. Getting there means the device caught up with what was
    // written, so the stream goes on further ahead: without its trim, or one block more.
    const bool tooClose =
        play <= write ? (play < start && start < write) : (start > play || start < write);
    if (tooClose) {
        // A trim goes first; without one, the stream writes a block further ahead.
        if (s.trim > 0)
            backOff();
        else if (s.latency < mMAX_LATENCY)
            ++s.latency;
        start = blockFloor((write + B * s.latency) % S);
        countUnderrun();
        s.leastAhead = S;
        // Counted from the write cursor as at a start, so that the stream goes on exactly
        // `latency` blocks ahead, and the wait for the write cursor is no further underrun.
        s.fillMark = blockFloor(write);
        s.warming = true;
    }

    s.planned = std::min(due, mRING_BLOCKS);
    s.calm += s.planned;
    s.sinceUnderrun =
        s.sinceUnderrun > mSTREAK_BLOCKS ? s.sinceUnderrun : s.sinceUnderrun + s.planned;
    const uint32_t bytes = s.planned * B;
    s.writeAt = start;
    s.nextLock = (start + bytes) % S;
    s.fillMark = (s.fillMark + bytes) % S;
    return s.planned;
}

uint32_t Stream::bytesUntilDue() const {
    const StreamState_s& s = state_;
    if (s.resync || s.starved || s.warming) return B;
    // The mark lies within the block that starts at fillMark; the next one falls due where
    // that block ends.
    const uint32_t into = (lastMark_ + S - s.fillMark) % S;
    return into < B ? B - into : B;
}

void Stream::countUnderrun() {
    StreamState_s& s = state_;
    ++s.underruns;
    s.streak = s.streak > 0 && s.sinceUnderrun < mSTREAK_BLOCKS ? s.streak + 1 : 1;
    s.sinceUnderrun = 0;
    s.calm = 0;
}

void Stream::backOff() {
    state_.leastAhead = S;
    state_.trimCeiling = state_.trimCeiling > mTRIM_STEP ? state_.trimCeiling - mTRIM_STEP : 0;
    state_.trim = 0;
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

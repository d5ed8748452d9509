// The stream bookkeeping of the timer callback: each run works out how many blocks the device
// consumed since the last one, renders that many into a small staging ring and copies them
// straight into the device's looping buffer, a couple of blocks ahead of its write cursor.
#pragma once

#include "hostmix/SoundDevice.h"

#include <cstdint>

namespace hostmix {

/// Samples in one block (200 frames, left and right).
constexpr uint32_t mBLOCK_SAMPLES = mBLOCK_BYTES / 2;
/// Blocks in the staging ring: the most one run renders.
constexpr uint32_t mRING_BLOCKS = 4;
/// Fewest and most blocks written ahead of the write cursor.
constexpr uint32_t mMIN_LATENCY = 2;
constexpr uint32_t mMAX_LATENCY = 16;
/// Blocks without an underrun (10 s) after which the stream comes a block closer again.
constexpr uint32_t mCALM_BLOCKS = 2400;
/// An underrun within this many blocks (a minute) of the last one continues a streak, which
/// lengthens the wait for a step closer; a later one starts a new streak.
constexpr uint32_t mSTREAK_BLOCKS = 6 * mCALM_BLOCKS;
/// The step, in bytes (1 ms), by which a stream with a trim comes closer or backs off.
constexpr uint32_t mTRIM_STEP = mFRAME_RATE / 1000 * mFRAME_BYTES;

/// Byte positions are offsets in the device's buffer.
struct StreamState_s {
    uint32_t fillMark = 0;  ///< block boundary that follows the device's write cursor
    uint32_t nextLock = 0;  ///< where the next write goes
    uint32_t writeAt = 0;   ///< where the blocks of the current run go
    uint32_t latency = 0;   ///< blocks written ahead of the write cursor
    uint32_t gap = 0;       ///< last distance from the play cursor to the write cursor
    uint32_t underruns = 0; ///< times the device ran past what was written
    uint32_t calm = 0;      ///< blocks written since the last underrun
    bool resync = true;     ///< the next plan starts the stream afresh
    bool starved = false;   ///< the device ran past what was written; waiting to recover
    bool warming = false;   ///< the wait after a start, which is no underrun
    uint32_t planned = 0;   ///< blocks the current run renders
    uint32_t ringWrite = 0; ///< blocks of the current run rendered so far
    /// Bytes by which writing runs closer to the write cursor than `latency` blocks: the
    /// stream plans as if the write cursor were this much further back.
    uint32_t trim = 0;
    uint32_t trimCeiling = 0; ///< the most trim may grow to again; each underrun lowers it
    /// The least the stream was ahead of the write cursor, before topping up, since the
    /// last underrun or the last step closer: a step closer is taken only when this much
    /// room shows that it would still have been in time.
    uint32_t leastAhead = mBUFFER_BYTES;
    /// Underruns in a row, each within mSTREAK_BLOCKS of the one before, and the blocks
    /// written since the last one. Live devices only: a saved stream leaves them out.
    uint32_t streak = 0;
    uint32_t sinceUnderrun = 0;
};

class Stream {
public:
    /// Zeroes the ring and forgets the bookkeeping; the next plan resynchronises.
    void reset();
    /// The trim a (re)started stream begins with, below a block; 0 (the default) keeps every
    /// write on the block latency, as the manual device needs for its exact schedule. Takes
    /// effect at the next reset.
    void setTrim(uint32_t bytes) { startTrim_ = bytes < mBLOCK_BYTES ? bytes : 0; }

    /// Reads the device's cursors and decides how many blocks to render now (0 to 4) and
    /// where they go; render them with renderBlock/rendered, then deliver.
    uint32_t plan(SoundDevice& device);

    /// The ring block that the next render fills.
    int16_t* renderBlock() { return ring_ + state_.ringWrite * mBLOCK_SAMPLES; }
    /// Marks the render block as filled.
    void rendered() {
        if (state_.ringWrite < mRING_BLOCKS) ++state_.ringWrite;
    }

    /// Bytes of the device's play until the next block falls due, as the last plan saw them
    /// (a block while the stream waits to start or to recover).
    uint32_t bytesUntilDue() const;

    /// Copies the blocks rendered since plan into the device's buffer; false when the device
    /// refuses the write.
    bool deliver(SoundDevice& device);

    int16_t* ring() { return ring_; }
    /// Puts back a saved place in the stream and the ring's blocks.
    void restore(const StreamState_s& state, const int16_t* ring) {
        state_ = state;
        for (uint32_t i = 0; i < mRING_BLOCKS * mBLOCK_SAMPLES; ++i) ring_[i] = ring[i];
    }
    const StreamState_s& state() const { return state_; }

private:
    // An underrun: the trim goes, and the most it may come back to shrinks by a step.
    void backOff();
    // Counts an underrun and the streak it belongs to, and starts a new quiet stretch.
    void countUnderrun();

    StreamState_s state_;
    uint32_t startTrim_ = 0;
    uint32_t lastMark_ = 0; // where the last plan took the write cursor to be
    int16_t ring_[mRING_BLOCKS * mBLOCK_SAMPLES] = {};
};

} // namespace hostmix

// The stream bookkeeping of the timer callback: four rendered blocks wait in a ring and are
// copied into the device's looping buffer a few blocks ahead of its write cursor, as many
// as the device has consumed since the last callback.
#pragma once

#include "hostmix/SoundDevice.h"

#include <cstdint>

namespace hostmix {

/// Samples in one block (200 frames, left and right).
constexpr uint32_t mBLOCK_SAMPLES = mBLOCK_BYTES / 2;
/// Blocks in the ring.
constexpr uint32_t mRING_BLOCKS = 4;
/// Fewest and most blocks written ahead of the write cursor.
constexpr uint32_t mMIN_LATENCY = 4;
constexpr uint32_t mMAX_LATENCY = 16;

/// Byte positions are offsets in the device's buffer.
struct StreamState_s {
    uint32_t fillMark = 0;  ///< block boundary that follows the device's write cursor
    uint32_t nextLock = 0;  ///< where the next write goes
    uint32_t latency = 0;   ///< blocks written ahead of the write cursor
    uint32_t gap = 0;       ///< last distance from the play cursor to the write cursor
    bool resync = true;     ///< the next feed starts the stream afresh
    bool starved = false;   ///< the device ran past what was written; waiting to recover
    uint32_t ringRead = 0;  ///< next ring block to copy to the device
    uint32_t ringWrite = 0; ///< next ring block to render
};

class Stream {
public:
    /// Zeroes the ring and forgets the bookkeeping; the next feed resynchronises.
    void reset();

    /// Reads the device's cursors and copies the ring blocks that are due into its buffer.
    /// Returns how many blocks to render now (0 to 4): as many as were copied out.
    uint32_t feed(SoundDevice& device);

    /// The ring block that the next render fills.
    int16_t* renderBlock() { return ring_ + state_.ringWrite * mBLOCK_SAMPLES; }
    /// Marks the render block as filled.
    void rendered() { state_.ringWrite = (state_.ringWrite + 1) % mRING_BLOCKS; }

    int16_t* ring() { return ring_; }
    /// Puts back a saved place in the stream and the ring's blocks.
    void restore(const StreamState_s& state, const int16_t* ring) {
        state_ = state;
        for (uint32_t i = 0; i < mRING_BLOCKS * mBLOCK_SAMPLES; ++i) ring_[i] = ring[i];
    }
    const StreamState_s& state() const { return state_; }

private:
    /// Copies ring blocks, oldest first, into a piece of the buffer.
    void fill(uint8_t* to, uint32_t bytes);

    StreamState_s state_;
    int16_t ring_[mRING_BLOCKS * mBLOCK_SAMPLES] = {};
};

} // namespace hostmix

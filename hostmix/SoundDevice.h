// The sound-device layer: a looping buffer of 128 blocks with a play cursor and a write
// cursor, like a streaming buffer of a sound card. Subclasses decide what moves the cursors
// and where the audio goes.
#pragma once

#include <cstdint>
#include <mutex>

namespace hostmix {

/// Bytes in one engine tick: 200 frames of two 16-bit samples.
constexpr uint32_t mBLOCK_BYTES = 800;
/// Bytes in the looping buffer: 128 blocks.
constexpr uint32_t mBUFFER_BYTES = 128 * mBLOCK_BYTES;
/// Bytes of one frame (left and right, 16 bits each).
constexpr uint32_t mFRAME_BYTES = 4;
/// Frames per second.
constexpr uint32_t mFRAME_RATE = 48000;

/// The two pieces of the buffer that a lock hands out (the second is empty unless the
/// locked span wraps past the buffer's end).
struct LockedSpan_s {
    uint8_t* first = nullptr;
    uint32_t firstBytes = 0;
    uint8_t* second = nullptr;
    uint32_t secondBytes = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    /// Opens the output; 0 or a negative hm_HRESULT.
    virtual int32_t open() = 0;
    /// Releases the output (after stop). Safe when not open.
    virtual void close() = 0;
    /// Starts the buffer playing in a loop.
    virtual void play() = 0;
    /// Stops playing; the cursors stand still.
    virtual void stop() = 0;
    /// Reads the play and write cursors (byte offsets in the buffer, frame aligned).
    virtual bool cursors(uint32_t& play, uint32_t& write) = 0;
    /// Moves the play cursor (and the write cursor with it) while stopped.
    virtual void setPlayPosition(uint32_t offset) = 0;

    /// Locks bytes at offset for writing; the span wraps at the buffer's end. Fails for an
    /// offset outside the buffer or more bytes than it holds. Unlock before locking again.
    bool lock(uint32_t offset, uint32_t bytes, LockedSpan_s& span);
    /// Ends the write begun by lock.
    bool unlock();

    /// The whole buffer, for tests and the devices' own readers (unlocked).
    const uint8_t* data() const { return buffer_; }

protected:
    /// Copies bytes from the buffer starting at offset (wrapping) into out. The caller holds
    /// bufferMutex_.
    void copyOut(uint32_t offset, uint8_t* out, uint32_t bytes) const;

    /// Guards the buffer and each subclass's cursor state.
    std::mutex bufferMutex_;

private:
    uint8_t buffer_[mBUFFER_BYTES] = {};
    bool locked_ = false;
};

} // namespace hostmix

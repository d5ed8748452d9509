/*
 * Moves a simulated device by hand: advance slides the play cursor under bufferMutex_ and may copy
 * out what it passes; advanceTimed splits a move at each timer period and calls back between the
 * pieces, with the lock released so that the callback can take it.
 */
#include "hostmix/ManualDevice.h"

namespace hostmix {

int32_t ManualDevice::open() {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = false;
    playCursor_ = 0;
    untilDue_ = mTIMER_FRAMES;
    return 0;
}

void ManualDevice::play() {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = true;
}

void ManualDevice::stop() {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = false;
}

bool ManualDevice::cursors(uint32_t& play, uint32_t& write) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    play = playCursor_;
    write = (playCursor_ + mWRITE_MARGIN) % mBUFFER_BYTES;
    return true;
}

void ManualDevice::setPlayPosition(uint32_t offset) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    // Wraps into the buffer and rounds down to a frame start, as setPlace also demands.
    playCursor_ = (offset % mBUFFER_BYTES) / mFRAME_BYTES * mFRAME_BYTES;
}

void ManualDevice::advance(uint32_t frames, uint8_t* heard) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    if (!playing_) return;
    // Whole laps first, so that the byte count never overflows.
    const uint64_t bytes = uint64_t(frames) * mFRAME_BYTES;
    if (heard != nullptr) {
        for (uint64_t done = 0; done < bytes;) {
            const uint32_t run =
                uint32_t(bytes - done < mBUFFER_BYTES ? bytes - done : mBUFFER_BYTES);
            copyOut(uint32_t((playCursor_ + done) % mBUFFER_BYTES), heard + done, run);
            done += run;
        }
    }
    playCursor_ = uint32_t((playCursor_ + bytes) % mBUFFER_BYTES);
}

int ManualDevice::advanceTimed(uint32_t frames, void (*due)()) {
    int calls = 0;
    // The countdown runs even while stopped, since advance only skips the cursor. Example:
    // untilDue_ 192 and 500 frames give two calls, then 116 more frames, leaving untilDue_ at 76.
    while (frames >= untilDue_) {
        frames -= untilDue_;
        advance(untilDue_);
        untilDue_ = mTIMER_FRAMES;
        due();
        ++calls;
    }
    advance(frames);
    untilDue_ -= frames;
    return calls;
}

} // namespace hostmix

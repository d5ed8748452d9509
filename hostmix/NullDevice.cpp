/*
 * Derives the play cursor from a steady clock: base_ holds the cursor when timing last restarted
 * and started_ that moment, so position adds the frames elapsed since then; stop folds the elapsed
 * time into base_.
 */
#include "hostmix/NullDevice.h"

namespace hostmix {

int32_t NullDevice::open() {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = false;
    base_ = 0;
    return 0;
}

uint32_t NullDevice::position(Clock::time_point now) const {
    if (!playing_) return base_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - started_);
    // 10 ms elapsed gives 10000 × 48000 / 1000000 = 480 frames past base_.
    const uint64_t frames = uint64_t(elapsed.count()) * mFRAME_RATE / 1000000u;
    return uint32_t((base_ + frames * mFRAME_BYTES) % mBUFFER_BYTES);
}

void NullDevice::play() {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    // A second play must not reset started_, which would snap the cursor back to base_.
    if (playing_) return;
    started_ = Clock::now();
    playing_ = true;
}

void NullDevice::stop() {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    base_ = position(Clock::now());
    playing_ = false;
}

bool NullDevice::cursors(uint32_t& play, uint32_t& write) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    play = position(Clock::now());
    write = (play + mWRITE_MARGIN) % mBUFFER_BYTES;
    return true;
}

void NullDevice::setPlayPosition(uint32_t offset) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    base_ = (offset % mBUFFER_BYTES) / mFRAME_BYTES * mFRAME_BYTES;
    started_ = Clock::now();
}

} // namespace hostmix

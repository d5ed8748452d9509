/*
 * Owns the looping buffer: lock takes bufferMutex_ and keeps it until unlock, handing back the
 * span split in two where it wraps; copyOut reads with wraparound and takes no lock, as its
 * callers already hold it.
 */
#include "hostmix/SoundDevice.h"

#include <algorithm>
#include <cstring>

namespace hostmix {

bool SoundDevice::lock(uint32_t offset, uint32_t bytes, LockedSpan_s& span) {
    span = LockedSpan_s{};
    if (offset >= mBUFFER_BYTES || bytes > mBUFFER_BYTES) return false;
    bufferMutex_.lock();
    locked_ = true;
    const uint32_t toEnd = mBUFFER_BYTES - offset;
    span.first = buffer_ + offset;
    span.firstBytes = std::min(bytes, toEnd);
    // 300 bytes starting 100 before the end: 100 there, 200 from the start.
    if (bytes > toEnd) {
        span.second = buffer_;
        span.secondBytes = bytes - toEnd;
    }
    return true;
}

bool SoundDevice::unlock() {
    if (!locked_) return false;
    locked_ = false;
    bufferMutex_.unlock();
    return true;
}

void SoundDevice::copyOut(uint32_t offset, uint8_t* out, uint32_t bytes) const {
    while (bytes > 0) {
        const uint32_t run = std::min(bytes, mBUFFER_BYTES - offset);
        std::memcpy(out, buffer_ + offset, run);
        out += run;
        bytes -= run;
        offset = (offset + run) % mBUFFER_BYTES;
    }
}

} // namespace hostmix

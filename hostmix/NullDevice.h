// A device for machines without sound: the cursors advance with the clock at 48000 frames
// per second and the audio goes nowhere.
#pragma once

#include "hostmix/SoundDevice.h"

#include <chrono>

namespace hostmix {

class NullDevice final : public SoundDevice {
public:
    /// The write cursor runs this many bytes ahead of the play cursor.
    static constexpr uint32_t mWRITE_MARGIN = mBLOCK_BYTES;

    int32_t open() override;
    void close() override {}
    void play() override;
    void stop() override;
    bool cursors(uint32_t& play, uint32_t& write) override;
    void setPlayPosition(uint32_t offset) override;

private:
    using Clock = std::chrono::steady_clock;

    /// Play position reached by now; the caller holds bufferMutex_.
    uint32_t position(Clock::time_point now) const;

    bool playing_ = false;
    uint32_t base_ = 0;           // play cursor when playing started or stopped
    Clock::time_point started_{}; // when playing started
};

} // namespace hostmix

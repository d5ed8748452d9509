// The device that is heard: the looping buffer is fed to an SDL2 audio device at 48000
// frames per second, 16-bit stereo. SDL pulls the audio in chunks on its own thread; the
// cursors are placed between pulls by the clock, so that they move smoothly.
#pragma once

#include "hostmix/SoundDevice.h"

#include <chrono>

namespace hostmix {

class SdlDevice final : public SoundDevice {
public:
    /// Frames SDL asks for per pull: about 5.3 ms, so that the play cursor trails the write
    /// cursor by little more than a block.
    static constexpr uint16_t mPULL_FRAMES = 256;

    ~SdlDevice() override { close(); }

    int32_t open() override;
    void close() override;
    void play() override;
    void stop() override;
    bool cursors(uint32_t& play, uint32_t& write) override;
    void setPlayPosition(uint32_t offset) override;

private:
    using Clock = std::chrono::steady_clock;

    static void pull(void* self, uint8_t* stream, int length);

    uint32_t device_ = 0;    // SDL's audio device id, 0 when not open
    bool subsystem_ = false; // SDL's audio subsystem was started by open
    bool playing_ = false;
    uint32_t pulled_ = 0; // buffer offset up to which SDL has taken the audio
    uint32_t chunk_ = 0;  // bytes SDL takes per pull
    Clock::time_point lastPull_{};
};

} // namespace hostmix

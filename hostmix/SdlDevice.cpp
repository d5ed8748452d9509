/*
 * Feeds the looping buffer to SDL: SDL calls pull on its own thread, which copies from pulled_
 * onward under bufferMutex_ and records the chunk size and the time; cursors estimates both
 * cursors from those two. open first closes any earlier device, and close undoes both the device
 * and the audio subsystem.
 */
#include "hostmix/SdlDevice.h"

#include "hostmix/hostmix.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace hostmix {

int32_t SdlDevice::open() {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return HM_E_NODEVICE;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = int(mFRAME_RATE);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = mPULL_FRAMES;
    want.callback = &SdlDevice::pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        close();
        return HM_E_NODEVICE;
    }
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = false;
    pulled_ = 0;
    // SDL's chosen buffer size in bytes, held between one frame and a quarter of the buffer, is
    // the first guess at what each pull takes.
    chunk_ = std::clamp<uint32_t>(have.size, mFRAME_BYTES, mBUFFER_BYTES / 4);
    lastPull_ = Clock::now();
    return 0;
}

void SdlDevice::close() {
    if (device_ != 0) {
        // Waits for a running pull to finish.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
    // Taken only after the device is closed: the close waits for pull, which itself needs this
    // mutex.
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = false;
}

void SdlDevice::play() {
    {
        std::lock_guard<std::mutex> hold(bufferMutex_);
        if (playing_) return;
        playing_ = true;
        // The slide in cursors counts from now, not from before the pause.
        lastPull_ = Clock::now();
    }
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SdlDevice::stop() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    std::lock_guard<std::mutex> hold(bufferMutex_);
    playing_ = false;
}

void SdlDevice::pull(void* self, uint8_t* stream, int length) {
    auto* device = static_cast<SdlDevice*>(self);
    std::lock_guard<std::mutex> hold(device->bufferMutex_);
    const uint32_t bytes = uint32_t(std::max(length, 0));
    // Stopped: silence, and pulled_ stays put.
    if (!device->playing_) {
        std::memset(stream, 0, bytes);
        return;
    }
    // A pull larger than the buffer hears the buffer's laps.
    for (uint32_t done = 0; done < bytes;) {
        const uint32_t run = std::min(bytes - done, mBUFFER_BYTES);
        device->copyOut(device->pulled_, stream + done, run);
        device->pulled_ = (device->pulled_ + run) % mBUFFER_BYTES;
        done += run;
    }
    device->chunk_ = std::clamp<uint32_t>(bytes, mFRAME_BYTES, mBUFFER_BYTES / 4);
    device->lastPull_ = Clock::now();
}

bool SdlDevice::cursors(uint32_t& play, uint32_t& write) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    if (device_ == 0) return false;
    // The chunk SDL took last is playing now; the next pull starts where it ended. Between
    // pulls both cursors slide forward with the clock, at most one chunk.
    uint32_t slide = 0;
    if (playing_) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastPull_);
        const uint64_t bytes =
            uint64_t(std::max<int64_t>(elapsed.count(), 0)) * mFRAME_RATE / 1000000u * mFRAME_BYTES;
        slide = uint32_t(std::min<uint64_t>(bytes, chunk_));
    }
    write = (pulled_ + slide) % mBUFFER_BYTES;
    // Example: pulled_ 2048, chunk_ 1024 and 2 ms since the pull give 96 frames, a 384-byte slide,
    // write 2432 and play 1408; after 10 ms the slide stops at 1024. Adding the buffer size keeps
    // the unsigned subtraction from wrapping.
    play = (write + mBUFFER_BYTES - chunk_) % mBUFFER_BYTES;
    return true;
}

void SdlDevice::setPlayPosition(uint32_t offset) {
    std::lock_guard<std::mutex> hold(bufferMutex_);
    // The next pull starts here, rounded down to a whole frame.
    pulled_ = (offset % mBUFFER_BYTES) / mFRAME_BYTES * mFRAME_BYTES;
}

} // namespace hostmix

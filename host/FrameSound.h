// The sound of one console, a frame at a time, for the front ends that play it themselves
// (the libretro core, the web page): Hostmix on its manual device, advanced by one frame of
// device time after each emulated frame, with every rendered block collected.
#pragma once

#include "common/Types.h"
#include "host/SoundSession.h"

#include <cstddef>
#include <vector>

class Console;

class FrameSound {
public:
    /// Stereo frames per emulated frame at 48000 per second: 800 at 60 Hz, 960 at 50 Hz.
    static constexpr u32 mMAX_FRAMES = 960;
    /// Silence that the sound starts with: one block of the sound output (200 frames), the
    /// most that rendering runs behind the emulated frames.
    static constexpr u32 mLEAD_FRAMES = 200;

    FrameSound();
    ~FrameSound();
    FrameSound(const FrameSound&) = delete;
    FrameSound& operator=(const FrameSound&) = delete;

    /// (Re)starts the output with the console's banks, from the lead of silence, with nothing
    /// playing and no pause left by an earlier game.
    bool start(Console& console);
    void close();
    /// Renders one emulated frame's worth of device time; `count` receives the stereo frames
    /// ready (one frame's worth), which stay valid until `release`.
    const s16* renderFrame(bool pal, u32& count);
    /// Drops the first `count` stereo frames, once they are handed on.
    void release(u32 count);
    /// The stereo frames rendered but not yet handed on, which a front end's state keeps.
    const std::vector<s16>& waiting() const { return samples; }
    /// Puts back frames rendered but not handed on (`frames` stereo frames of 16-bit samples,
    /// as `waiting` gave them), in place of those waiting now.
    void setWaiting(const u8* bytes, std::size_t frames);

private:
    SoundSession session;
    std::vector<s16> samples;
};

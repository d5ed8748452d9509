#include "host/FrameSound.h"

#include "hostmix/hostmix.h"

#include <algorithm>
#include <cstring>

namespace {

// The sound output wants a window handle; the front end plays what it is handed.
int windowToken = 0;

/// What Hostmix rendered since the last frame, collected by its capture call.
std::vector<s16>* rendered = nullptr;

void collect(const short* block, unsigned frameCount) {
    if (rendered != nullptr) rendered->insert(rendered->end(), block, block + 2 * frameCount);
}

} // namespace

FrameSound::FrameSound() {
    // Room for a few frames, so that collecting a frame's blocks never allocates.
    samples.reserve(static_cast<std::size_t>(mMAX_FRAMES) * 2 * 4);
    rendered = &samples;
    hm_setCaptureCall(&collect);
}

FrameSound::~FrameSound() {
    close();
    hm_setCaptureCall(nullptr);
    rendered = nullptr;
}

bool FrameSound::start(Console& console) {
    samples.assign(static_cast<std::size_t>(mLEAD_FRAMES) * 2, 0);
    if (hm_setDevice("manual") != 0 || !session.start(console, &windowToken)) return false;
    // The sound library outlives a game in the same process, and its pause and mood survive a
    // restart of the output: a game that paused its music (and with it the chips' sound) would
    // leave the next one silent. A started output plays from nothing, as a fresh process does.
    hm_stopAll();
    hm_resume();
    return true;
}

void FrameSound::close() {
    session.close();
}

const s16* FrameSound::renderFrame(bool pal, u32& count) {
    // A frame of device time renders a frame of sound give or take a block, as the output's
    // timer and its blocks fall; the block that the sound starts with (see start) evens that
    // out, so each frame hands on exactly one frame's worth of the rendered stream.
    const u32 wanted = pal ? 960 : 800;
    hm_advanceDevice(wanted);
    count = static_cast<u32>(std::min<std::size_t>(wanted, samples.size() / 2));
    return samples.data();
}

void FrameSound::release(u32 count) {
    const std::size_t n =
        std::min<std::size_t>(2 * static_cast<std::size_t>(count), samples.size());
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
}

void FrameSound::setWaiting(const u8* bytes, std::size_t frames) {
    samples.resize(2 * frames);
    std::memcpy(samples.data(), bytes, 4 * frames);
}

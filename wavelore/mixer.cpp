/*
 * Mixes one voice's 8-bit sample data into a stereo block of mFRAMES 16-bit frames. mixVoice turns
 * the voice's volume and pan into a gain for each side. It then picks one of four mixFrames
 * instances by whether the voice replaces or adds to the block and whether it plays once or loops.
 * The position is 16.16 fixed point, advances by step each frame and is written back for the next
 * block.
 */
#include "wavelore/mixer.h"

#include "wavelore/engine.h"

#include <cstring>

namespace wavelore {

namespace {

enum Mode : int32_t { OFF, ONE_SHOT, LOOPING };

// Adding in unsigned 16-bit arithmetic makes loud sums wrap around rather than saturate.
inline void put(int16_t* out, int16_t value, bool first) {
    *out = first ? value : int16_t(uint16_t(uint16_t(*out) + uint16_t(value)));
}

// Brings a frame index that has run past a loop's end (or, backwards, below its start)
// back into the loop by whole loop lengths.
inline uint32_t wrap(uint32_t index, int32_t step, int32_t start, int32_t end) {
    // Example: for a loop from 100 to 200 played forwards, index 205 becomes 205 - 100 = 105.
    // Played backwards, index 95 becomes 95 + 100 = 195.
    const int32_t length = end - start;
    const int32_t at = int32_t(index);
    if (step >= 0) {
        if (at >= end) return uint32_t(at - length * ((at - end) / length + 1));
    } else if (at < start) {
        return uint32_t(at + length * ((start - at - 1) / length + 1));
    }
    return index;
}

template <bool First, int32_t M>
void mixFrames(Voice_s& v, uint32_t readable, int16_t* out, int32_t gainL, int32_t gainR) {
    const int8_t* data = v.data;
    const int32_t step = v.step;
    const int32_t start = v.loopStart;
    const int32_t end = v.loopEnd;
    const uint32_t length = v.length;
    uint32_t position = v.position;
    for (int f = 0; f < mFRAMES; ++f) {
        const uint32_t index = position >> 16;
        const int32_t s = index < readable ? data[index] : 0;
        put(out + 2 * f, int16_t(s * gainL), First);
        put(out + 2 * f + 1, int16_t(s * gainR), First);
        position += uint32_t(step);
        if constexpr (M == ONE_SHOT) {
            if ((position >> 16) >= length) {
                v.mode = OFF;
                v.step = 0;
                if (First)
                    std::memset(out + 2 * (f + 1), 0, sizeof(int16_t) * 2 * (mFRAMES - f - 1));
                break;
            }
        } else {
            const uint32_t wrapped = wrap(position >> 16, step, start, end);
            position = (wrapped << 16) | (position & 0xFFFF);
        }
    }
    v.position = position;
}

// Keeps the high byte of the product as a signed gain. Volume 127 and level 127 give 16129, which
// is 0x3F01, so the gain is 63 and a sample of 127 reaches 8001.
int32_t gain(int8_t volume, int8_t level) {
    return int8_t(uint8_t(uint16_t(int16_t(volume * level)) >> 8));
}

} // namespace

bool mixVoice(int i, int16_t* block, bool first) {
    Voice_s& v = engine.voices[i];
    // A loop with a negative start or an empty span cannot be wrapped, because wrap divides by its
    // length, so the voice is stopped instead.
    if (v.mode == LOOPING && (v.loopStart < 0 || v.loopEnd <= v.loopStart)) v.mode = OFF;
    if (v.mode != ONE_SHOT && v.mode != LOOPING) return false;
    const int32_t gainL = gain(v.volume, v.left);
    const int32_t gainR = gain(v.volume, v.right);
    const uint32_t readable = engine.voiceReadable[i];
    if (v.mode == ONE_SHOT) {
        if (first)
            mixFrames<true, ONE_SHOT>(v, readable, block, gainL, gainR);
        else
            mixFrames<false, ONE_SHOT>(v, readable, block, gainL, gainR);
    } else {
        if (first)
            mixFrames<true, LOOPING>(v, readable, block, gainL, gainR);
        else
            mixFrames<false, LOOPING>(v, readable, block, gainL, gainR);
    }
    return true;
}

} // namespace wavelore

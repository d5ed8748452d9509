// Feeds arbitrary banks, songs and effects through the sized entry points and whole ticks.
//
// Input: three 16-bit little-endian sizes (sample bank, instrument bank, song), a control
// byte, then the blocks' bytes one after the other; what is left is the effect block. Bit 0
// of the control byte leaves the tags as the input has them; otherwise each block gets its
// proper tag so that the fuzzer reaches past the tag checks.
#include "wavelore/wavelore.h"

#include <cstring>
#include <memory>

namespace {

struct Piece {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

Piece take(const uint8_t*& data, size_t& left, size_t want, const char* tag, bool retag) {
    Piece p;
    p.size = want < left ? want : left;
    // An allocation of exactly the block's size, so any read past it is caught.
    p.bytes.reset(new uint8_t[p.size == 0 ? 1 : p.size]);
    if (p.size > 0) std::memcpy(p.bytes.get(), data, p.size);
    if (retag && p.size >= 4) std::memcpy(p.bytes.get(), tag, 4);
    data += p.size;
    left -= p.size;
    return p;
}

int32_t countingCall(void*, uint32_t, uint32_t, int32_t) {
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const size_t sampleSize = data[0] | (data[1] << 8);
    const size_t instrumentSize = data[2] | (data[3] << 8);
    const size_t songSize = data[4] | (data[5] << 8);
    const uint8_t control = data[6];
    const bool retag = (control & 1) == 0;
    data += 7;
    size -= 7;
    Piece samples = take(data, size, sampleSize, "CSMP", retag);
    Piece instruments = take(data, size, instrumentSize, "CINS", retag);
    Piece song = take(data, size, songSize, "CMUS", retag);
    Piece effect = take(data, size, size, "CSFX", retag);

    if (wl_initSized(samples.bytes.get(), samples.size, instruments.bytes.get(),
                     instruments.size) != 0)
        return 0;
    wl_setRenderCall(&countingCall);
    wl_playMusicSized(song.bytes.get(), song.size);
    const int8_t priority = int8_t((control >> 1) | 1);
    wl_playSFXSized(effect.bytes.get(), effect.size, priority, 100, -100);
    wl_addSFXSized(effect.bytes.get(), effect.size, int8_t(priority + 2), -5, 5);
    int16_t block[400];
    for (int tick = 0; tick < 48; ++tick) {
        if (tick == 8) wl_dumpSFX();
        if (tick == 16 && (control & 0x40)) wl_attenMusic(int8_t(control));
        if (tick == 24 && (control & 0x80)) wl_stopSFX(priority);
        if (tick == 32 && (control & 0x20)) wl_pause();
        if (tick == 36) wl_resume();
        wl_update(block);
    }
    wl_stopAll();
    wl_update(block);
    return 0;
}

// Restores damaged engine states: banks and a song from the input start the engine, a few
// ticks run, the state is saved, the rest of the input damages it (pairs of a 16-bit offset
// and a byte to XOR there), and the damaged state is loaded and played.
//
// Input: the sample-bank, instrument-bank and song sizes (16-bit little-endian), the three
// blocks (tagged properly), then the damage.
#include "wavelore/wavelore.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Piece {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

Piece take(const uint8_t*& data, size_t& left, size_t want, const char* tag) {
    Piece p;
    p.size = want < left ? want : left;
    // An allocation of exactly the block's size, so any read past it is caught.
    p.bytes.reset(new uint8_t[p.size == 0 ? 1 : p.size]);
    if (p.size > 0) std::memcpy(p.bytes.get(), data, p.size);
    if (p.size >= 4) std::memcpy(p.bytes.get(), tag, 4);
    data += p.size;
    left -= p.size;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const size_t sampleSize = data[0] | (data[1] << 8);
    const size_t instrumentSize = data[2] | (data[3] << 8);
    const size_t songSize = data[4] | (data[5] << 8);
    data += 6;
    size -= 6;
    Piece samples = take(data, size, sampleSize, "CSMP");
    Piece instruments = take(data, size, instrumentSize, "CINS");
    Piece song = take(data, size, songSize, "CMUS");
    if (wl_initSized(samples.bytes.get(), samples.size, instruments.bytes.get(),
                     instruments.size) != 0)
        return 0;
    wl_playMusicSized(song.bytes.get(), song.size);
    int16_t block[400];
    for (int tick = 0; tick < 12; ++tick) wl_update(block);

    std::vector<uint8_t> state(wl_saveState(nullptr, 0));
    if (state.empty() || wl_saveState(state.data(), state.size()) != state.size()) return 0;
    for (; size >= 3; data += 3, size -= 3) {
        const size_t at = (data[0] | (data[1] << 8)) % state.size();
        state[at] ^= data[2];
    }
    // As a host does: the song asked for again, then the state put onto it.
    wl_stopAll();
    wl_playMusicSized(song.bytes.get(), song.size);
    wl_loadState(state.data(), state.size());
    for (int tick = 0; tick < 48; ++tick) wl_update(block);
    return 0;
}

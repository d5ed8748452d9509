// Engine ticks per second with all sixteen voices sounding. Real time is 240 ticks per
// second; the "realtime" counter says how many times faster than that the engine runs.
#include "wavelore/wavelore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void putTag(std::vector<uint8_t>& b, const char* tag, uint32_t count) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
    put32(b, count);
}

constexpr uint32_t mFRAMES = 4096;

// Sixteen noise samples of 4096 frames, at 22050 Hz with a root of 440 Hz.
std::vector<uint8_t> samples() {
    std::vector<uint8_t> b;
    putTag(b, "CSMP", 16);
    for (uint32_t i = 0; i < 16; ++i) {
        put32(b, 8 + 16 * 16 + i * mFRAMES);
        put32(b, mFRAMES);
        put32(b, 22050u << 16);
        put32(b, 440u << 16);
    }
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 16 * mFRAMES; ++i) {
        seed = seed * 1103515245u + 12345u;
        b.push_back(uint8_t(seed >> 24));
    }
    return b;
}

// Sixteen looping instruments with a volume ramp and a pitch drift.
std::vector<uint8_t> instruments() {
    const uint8_t program[] = {3,    127,  0xF0, 0xFF,                   // volume 127, -16
                               4,    0,    0,    0,    0,    1, 0, 0, 0, // pitch 0, +1
                               2,    0,    0,    0xA0, 0x0F,             // loop 0 4000
                               0xFF, 0xFF, 0x7F};                        // a long wait
    std::vector<uint8_t> b;
    putTag(b, "CINS", 16);
    for (uint32_t i = 0; i < 16; ++i) {
        put32(b, i);
        put32(b, 8 + 12 * 16);
        put32(b, 8 + 12 * 16 + sizeof(program) - 1);
    }
    b.insert(b.end(), program, program + sizeof(program));
    b.push_back(0);
    return b;
}

// Sixteen tracks that play two alternating notes every 4 ticks for ever.
std::vector<uint8_t> song() {
    std::vector<uint8_t> b;
    putTag(b, "CMUS", 16);
    const uint32_t body = 8 + 5 * 16;
    const uint32_t length = 12;
    for (uint32_t i = 0; i < 16; ++i) {
        b.push_back(uint8_t(1 + i));
        put32(b, body + i * length);
    }
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t track[length] = {2, uint8_t(i),      6,    0xFF, 3, uint8_t(48 + i), 0x84,
                                       3, uint8_t(55 + i), 0x84, 7,    0};
        b.insert(b.end(), track, track + length);
    }
    return b;
}

// The costliest content the engine still runs: every track and channel takes close to the
// step limit each tick, and every voice loops over 3 frames with a huge step, so that each
// frame wraps.
std::vector<uint8_t> busyProgram(uint8_t nop, uint8_t repeat, uint8_t next) {
    std::vector<uint8_t> p;
    for (uint8_t byte : {repeat, uint8_t(0xFF), repeat, uint8_t(100)}) p.push_back(byte);
    for (int k = 0; k < 38; ++k) p.push_back(nop);
    for (uint8_t byte : {next, uint8_t(0x81), next}) p.push_back(byte);
    return p;
}

std::vector<uint8_t> busyInstruments() {
    std::vector<uint8_t> b;
    putTag(b, "CINS", 1);
    put32(b, 0);
    put32(b, 20);
    put32(b, 0);
    const uint8_t head[] = {3, 127, 0, 0, 4, 0, 0, 0xFF, 0x7F, 0, 0, 0, 0, 2, 0, 0, 3, 0};
    b.insert(b.end(), head, head + sizeof(head));
    const std::vector<uint8_t> body = busyProgram(7, 5, 6);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

std::vector<uint8_t> busySong() {
    std::vector<uint8_t> b;
    putTag(b, "CMUS", 16);
    std::vector<uint8_t> program;
    for (uint8_t byte : {2, 0, 3, 60}) program.push_back(byte);
    for (uint8_t byte : busyProgram(11, 6, 7)) program.push_back(byte);
    for (uint32_t i = 0; i < 16; ++i) {
        b.push_back(1);
        put32(b, 8 + 5 * 16 + i * uint32_t(program.size()));
    }
    for (uint32_t i = 0; i < 16; ++i) b.insert(b.end(), program.begin(), program.end());
    return b;
}

void run(benchmark::State& state, const std::vector<uint8_t>& s, const std::vector<uint8_t>& i,
         const std::vector<uint8_t>& m) {
    wl_initSized(s.data(), s.size(), i.data(), i.size());
    wl_playMusicSized(m.data(), m.size());
    int16_t block[400];
    wl_update(block);
    Voice_s* voices = nullptr;
    wl_getState(&voices, nullptr, nullptr);
    for (int v = 0; v < 16; ++v)
        if (voices[v].mode == 0) state.SkipWithError("a voice is silent");
    for (auto _ : state) {
        wl_update(block);
        benchmark::DoNotOptimize(block);
    }
    if (wl_checkMusic() == 0) state.SkipWithError("the song stopped");
    state.SetItemsProcessed(state.iterations());
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) / 240.0, benchmark::Counter::kIsRate);
}

void ticks(benchmark::State& state) {
    static const std::vector<uint8_t> s = samples(), i = instruments(), m = song();
    run(state, s, i, m);
}
BENCHMARK(ticks);

void ticksAtTheLimits(benchmark::State& state) {
    static const std::vector<uint8_t> s = samples(), i = busyInstruments(), m = busySong();
    run(state, s, i, m);
}
BENCHMARK(ticksAtTheLimits);

} // namespace

BENCHMARK_MAIN();

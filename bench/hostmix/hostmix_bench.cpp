// The sound output's cost: one second of audio through the timer callback (device feed,
// sixteen engine voices, the render callback and the ring), driven on the manual device;
// and the engine mutex pair that the emulator takes around its sound-chip writes.
#include "hostmix/hostmix.h"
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

// One noise sample of 4096 frames at 22050 Hz.
std::vector<uint8_t> samples() {
    std::vector<uint8_t> b;
    putTag(b, "CSMP", 1);
    put32(b, 8 + 16);
    put32(b, 4096);
    put32(b, 22050u << 16);
    put32(b, 440u << 16);
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        b.push_back(uint8_t(seed >> 24));
    }
    return b;
}

std::vector<uint8_t> noInstruments() {
    std::vector<uint8_t> b;
    putTag(b, "CINS", 0);
    return b;
}

// An effect of one part that loops the sample for ever at a little under unit pitch.
std::vector<uint8_t> effect() {
    const uint8_t program[] = {3,    127,  0,    0,                      // volume 127
                               4,    0,    0xF0, 0,    0,    0, 0, 0, 0, // pitch 0xF000
                               2,    0,    0,    0xA0, 0x0F,             // loop 0 4000
                               0xFF, 0xFF, 0xFF, 0};                     // a long wait
    std::vector<uint8_t> b;
    putTag(b, "CSFX", 1);
    put32(b, 0);
    put32(b, 16);
    b.insert(b.end(), program, program + sizeof(program));
    return b;
}

int addTone(void* block, unsigned, unsigned frames, int) {
    auto* out = static_cast<int16_t*>(block);
    for (unsigned i = 0; i < frames * 2; ++i) out[i] = int16_t(out[i] + int16_t(i * 37));
    return -1;
}

void OneSecondOfAudio(benchmark::State& state) {
    static const std::vector<uint8_t> bank = samples();
    static const std::vector<uint8_t> instruments = noInstruments();
    static const std::vector<uint8_t> fx = effect();
    static int window;
    hm_setDevice("manual");
    if (hm_initSized(&window, bank.data(), bank.size(), instruments.data(), instruments.size()) !=
        HM_S_OK) {
        state.SkipWithError("hm_init failed");
        return;
    }
    hm_setRenderCall(addTone);
    // Sixteen effects at distinct priorities take all sixteen channels.
    for (int p = 1; p <= 16; ++p) hm_playSFXSized(fx.data(), fx.size(), int8_t(p), 100, 100);
    hm_advanceDevice(800);
    void* voices = nullptr;
    hm_getState(&voices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int sounding = 0;
    for (int i = 0; i < 16; ++i) sounding += static_cast<Voice_s*>(voices)[i].mode != 0;
    state.counters["voices"] = sounding;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) benchmark::DoNotOptimize(hm_advanceDevice(800));
    }
    unsigned ticks = 0;
    hm_getState(nullptr, nullptr, nullptr, nullptr, &ticks, nullptr, nullptr);
    state.counters["ticks"] = ticks;
    // Seconds of audio per second of work: how many times faster than real time.
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    hm_close();
    hm_setDevice(nullptr);
}
BENCHMARK(OneSecondOfAudio)->Unit(benchmark::kMillisecond);

void EngineMutexPair(benchmark::State& state) {
    static const std::vector<uint8_t> bank = samples();
    static const std::vector<uint8_t> instruments = noInstruments();
    static int window;
    hm_setDevice("manual");
    hm_initSized(&window, bank.data(), bank.size(), instruments.data(), instruments.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(hm_getMutex());
        benchmark::DoNotOptimize(hm_giveMutex());
    }
    hm_close();
    hm_setDevice(nullptr);
}
BENCHMARK(EngineMutexPair);

} // namespace

BENCHMARK_MAIN();

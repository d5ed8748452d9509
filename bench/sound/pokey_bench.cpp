// POKEY synthesis on the sound thread, and the cost of bringing RANDOM up to date.
#include "common/ClockRates.h"
#include "sound/Pokey.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr u32 mFRAME_CLOCKS = mCLOCKS_NTSC.frameClocks;
constexpr unsigned mFRAME_SAMPLES = 800; // one NTSC frame at 48000 frames per second

/// One frame of emulation in the console's small steps, then that frame's sound.
void emulateAndRender(Pokey& pokey, std::vector<s16>& block) {
    for (u32 done = 0; done < mFRAME_CLOCKS; done += 8) pokey.clock(8);
    pokey.render(block.data(), 48000, mFRAME_SAMPLES, 0);
}

/// Four-voice music: long dividers and a volume change on every voice once per frame, as a
/// music driver writes them at vertical blank.
void pokeyMusic(benchmark::State& state) {
    Pokey pokey;
    const u8 audf[4] = {0xF0, 0xC8, 0x96, 0x80};
    for (u16 ch = 0; ch < 4; ++ch) pokey.writeRegister(static_cast<u16>(2 * ch), audf[ch]);
    pokey.writeRegister(0x08, 0x01);
    std::vector<s16> block(2 * mFRAME_SAMPLES);
    u64 frames = 0;
    for (auto _ : state) {
        for (u16 ch = 0; ch < 4; ++ch)
            pokey.writeRegister(static_cast<u16>(2 * ch + 1),
                                static_cast<u8>(0xA0 | ((frames + ch * 4) & 15)));
        emulateAndRender(pokey, block);
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(pokeyMusic);

/// High tones and noise: short dividers reload every few ticks, so nothing is skipped.
void pokeyShortDividers(benchmark::State& state) {
    Pokey pokey;
    const u8 audc[4] = {0xAF, 0x8F, 0x0F, 0xCF};
    for (u16 ch = 0; ch < 4; ++ch) {
        pokey.writeRegister(static_cast<u16>(2 * ch), static_cast<u8>(ch + 1));
        pokey.writeRegister(static_cast<u16>(2 * ch + 1), audc[ch]);
    }
    std::vector<s16> block(2 * mFRAME_SAMPLES);
    u64 frames = 0;
    for (auto _ : state) {
        emulateAndRender(pokey, block);
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(pokeyShortDividers);

/// RANDOM's long wait: SKCTL runs the generator and the program first reads RANDOM after
/// 35000 frames (about ten minutes), plus `extra` ticks. Only the read is timed. Argument 0
/// chooses the generator (0: 17 bits, 1: 9 bits); argument 1 adds ticks so that the owed
/// count is one short of a whole number of periods, the most a catch-up can cost.
void pokeyRandomAfterTenMinutes(benchmark::State& state) {
    const bool poly9 = state.range(0) != 0;
    const u64 period = poly9 ? 511 : 131071;
    const u64 owed = 35000ull * mFRAME_CLOCKS / 4;
    const u64 extra = state.range(1) ? (period - 1 + period - owed % period) % period : 0;
    for (auto _ : state) {
        state.PauseTiming();
        Pokey pokey;
        pokey.writeRegister(0x0F, 0x03);
        if (poly9) pokey.writeRegister(0x08, 0x80);
        for (int frame = 0; frame < 35000; ++frame) pokey.clock(mFRAME_CLOCKS);
        for (u64 t = 0; t < extra; ++t) pokey.clock(4);
        state.ResumeTiming();
        benchmark::DoNotOptimize(pokey.readRegister(0x0A, 0));
    }
}
BENCHMARK(pokeyRandomAfterTenMinutes)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Whole frames of the console with a display that keeps the graphics chip busy: every line
// walks a display list of direct, extended and character objects that takes most of the line,
// while the processor runs a loop of loads, stores and branches in what time is left.
#include "core/Console.h"
#include "tests/harness/Workloads.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Console> makeConsole(bool dma, bool coarse) {
    return workloads::displayConsole(dma, coarse);
}

void frames(benchmark::State& state, bool dma, bool coarse) {
    auto console = makeConsole(dma, coarse);
    console->runFrame();
    u64 frames = 0;
    for (auto _ : state) {
        console->runFrame();
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void dmaHeavyFine(benchmark::State& state) {
    frames(state, true, false);
}
BENCHMARK(dmaHeavyFine);

void dmaHeavyCoarse(benchmark::State& state) {
    frames(state, true, true);
}
BENCHMARK(dmaHeavyCoarse);

void noDmaFine(benchmark::State& state) {
    frames(state, false, false);
}
BENCHMARK(noDmaFine);

/// One DMA pass of the heavy display, without the processor or the pixel output.
void passOnly(benchmark::State& state) {
    auto console = makeConsole(true, false);
    Maria& maria = console->getMaria();
    u64 lines = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(maria.runDma(32));
        maria.endLine();
        ++lines;
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(passOnly);

/// The pixel output of whole picture rows, in steps as the fine renderer is called.
void renderSteps(benchmark::State& state) {
    auto console = makeConsole(true, false);
    console->runFrame();
    Maria& maria = console->getMaria();
    while (maria.getLine() != 100) {
        maria.runDma(32);
        maria.endLine();
    }
    maria.runDma(32);
    const u32 step = static_cast<u32>(state.range(0));
    for (auto _ : state) {
        for (u32 clock = step; clock < 454 + step; clock += step) maria.renderTo(clock);
        benchmark::ClobberMemory();
        // Start the same row again.
        maria.endLine();
        maria.endLine();
        maria.runDma(0);
    }
}
BENCHMARK(renderSteps)->Arg(8)->Arg(454);

} // namespace

BENCHMARK_MAIN();

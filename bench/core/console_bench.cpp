// Processor speed on the console bus, and whole frames of the console loop.
#include "core/Console.h"
#include "tests/harness/Workloads.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using workloads::mixConsole;

void sallyOnConsoleBus(benchmark::State& state) {
    auto console = mixConsole();
    Sally& sally = console->getSally();
    Bus& bus = console->getBus();
    u64 cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) cycles += sally.step();
        bus.takeSlowClocks(true);
    }
    state.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(sallyOnConsoleBus);

void consoleFrames(benchmark::State& state) {
    auto console = mixConsole();
    u64 frames = 0;
    for (auto _ : state) {
        console->runFrame();
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // Every frame runs the processor for the whole frame: clocks / 4 cycles at 1.79 MHz.
    state.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(frames) * 119402 / 4, benchmark::Counter::kIsRate);
}
BENCHMARK(consoleFrames);

} // namespace

BENCHMARK_MAIN();

// Processor speed on the console bus, and whole frames of the console loop.
#include "core/Console.h"
#include "tests/harness/Workloads.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using workloads::mixConsole;

// A program that ends at once in a halting opcode: the processor stays jammed until reset.
constexpr u8 mJAM_PROGRAM[] = {
    0xA9, 0x40, // 8000 LDA #$40
    0x85, 0x3C, // 8002 STA CTRL: Maria's DMA on
    0x02,       // 8004 JAM
};

std::unique_ptr<Console> jamConsole() {
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<workloads::PagedRamBoard>();
    board->setVector(0xFFFC, 0x8000);
    u16 at = 0x8000;
    for (u8 b : mJAM_PROGRAM) board->poke(at++, {b});
    console->insertBoard(std::move(board), true);
    return console;
}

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

// A jammed processor: the machine only needs its clocks, so this should run at least as fast
// as a running program.
void consoleFramesJammed(benchmark::State& state) {
    auto console = jamConsole();
    u64 frames = 0;
    for (auto _ : state) {
        console->runFrame();
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(consoleFramesJammed);

} // namespace

BENCHMARK_MAIN();

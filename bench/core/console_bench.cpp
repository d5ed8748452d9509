// Processor speed on the console bus, and whole frames of the console loop.
#include "core/Console.h"
#include "tests/core/RamBoard.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A loop mixing loads, stores, arithmetic, indexed and indirect modes and branches, running
// from cartridge space against console RAM.
constexpr u8 mMIX_PROGRAM[] = {
    0xA2, 0x00,       // 8000 LDX #0
    0xBD, 0x00, 0x90, // 8002 LDA $9000,X
    0x69, 0x03,       // 8005 ADC #3
    0x9D, 0x00, 0x22, // 8007 STA $2200,X
    0xB1, 0x80,       // 800A LDA ($80),Y
    0x45, 0x41,       // 800C EOR $41
    0x85, 0x41,       // 800E STA $41
    0xE8,             // 8010 INX
    0xD0, 0xEF,       // 8011 BNE $8002
    0xE6, 0x40,       // 8013 INC $40
    0x4C, 0x00, 0x80, // 8015 JMP $8000
};

// A program that ends at once in a halting opcode: the processor stays jammed until reset.
constexpr u8 mJAM_PROGRAM[] = {
    0xA9, 0x40, // 8000 LDA #$40
    0x85, 0x3C, // 8002 STA CTRL: Maria's DMA on
    0x02,       // 8004 JAM
};

template <std::size_t N> std::unique_ptr<Console> makeConsole(const u8 (&program)[N]) {
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<RamBoard>();
    board->setVector(0xFFFC, 0x8000);
    u16 at = 0x8000;
    for (u8 b : program) board->poke(at++, {b});
    console->insertBoard(std::move(board), true);
    return console;
}

void sallyOnConsoleBus(benchmark::State& state) {
    auto console = makeConsole(mMIX_PROGRAM);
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
    auto console = makeConsole(mMIX_PROGRAM);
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
    auto console = makeConsole(mJAM_PROGRAM);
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

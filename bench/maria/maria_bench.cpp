// Whole frames of the console with a display that keeps the graphics chip busy: every line
// walks a display list of direct, extended and character objects that takes most of the line,
// while the processor runs a loop of loads, stores and branches in what time is left.
#include "core/Console.h"
#include "tests/core/RamBoard.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr u8 mLOOP_PROGRAM[] = {
    0xA2, 0x00,       // 8000 LDX #0
    0xBD, 0x00, 0x90, // 8002 LDA $9000,X
    0x69, 0x03,       // 8005 ADC #3
    0x9D, 0x00, 0x22, // 8007 STA $2200,X
    0x45, 0x41,       // 800A EOR $41
    0x85, 0x41,       // 800C STA $41
    0xE8,             // 800E INX
    0xD0, 0xF1,       // 800F BNE $8002
    0xE6, 0x40,       // 8011 INC $40
    0x4C, 0x00, 0x80, // 8013 JMP $8000
};

constexpr u16 mDLL = 0x5000;
constexpr u16 mLISTS = 0x6000; // display list k at mLISTS + 0x40 k
constexpr u16 mPOINTERS = 0x7000;
constexpr u8 mCHARACTERS = 0xC0; // character page base (0xC000-0xCFFF)

void poke(RamBoard& board, u16& at, std::initializer_list<u8> bytes) {
    board.poke(at, bytes);
    at = static_cast<u16>(at + bytes.size());
}

/// Fifteen 16-line zones, each with eight objects: four 4-byte headers of 6 bytes, two
/// extended two-pixel-per-byte headers of 8 bytes and two 12-character objects. Graphics are
/// a pattern over 0xA000-0xBFFF and 0xC000-0xCFFF. One line's pass runs to about clock 400.
void buildDisplay(RamBoard& board) {
    for (u32 a = 0xA000; a < 0xD000; ++a)
        board.poke(static_cast<u16>(a), {static_cast<u8>(a * 37 >> 3)});
    for (u32 i = 0; i < 64; ++i)
        board.poke(static_cast<u16>(mPOINTERS + i), {static_cast<u8>(i * 11)});
    u16 dll = mDLL;
    for (u32 zone = 0; zone < 16; ++zone) {
        const u16 list = static_cast<u16>(mLISTS + 0x40 * zone);
        poke(board, dll,
             {static_cast<u8>(zone == 7 ? 0x8F : 0x0F), static_cast<u8>(list >> 8),
              static_cast<u8>(list & 0xFF)});
        u16 at = list;
        for (u32 k = 0; k < 4; ++k)
            poke(board, at,
                 {static_cast<u8>(k * 24), static_cast<u8>(k << 5 | (32 - 6)),
                  static_cast<u8>(0xA0 + k * 0x10), static_cast<u8>(zone * 3 + k * 36)});
        for (u32 k = 0; k < 2; ++k)
            poke(board, at,
                 {static_cast<u8>(k * 40), 0xC0, static_cast<u8>(0xB0 + k * 0x10),
                  static_cast<u8>((4 + k) << 5 | (32 - 8)), static_cast<u8>(k * 70 + 9)});
        for (u32 k = 0; k < 2; ++k)
            poke(board, at,
                 {static_cast<u8>(k * 12), 0x60, mPOINTERS >> 8,
                  static_cast<u8>((k + 2) << 5 | (32 - 12)), static_cast<u8>(k * 80)});
        poke(board, at, {0x00, 0x00});
    }
    // Display-list interrupt handler: change the background, RTI.
    u16 at = 0x9800;
    poke(board, at,
         {0x48, 0xA5, 0x40, 0x85, 0x20, 0x68, 0x40}); // PHA; LDA $40; STA BACKGRND; PLA; RTI
    board.setVector(0xFFFA, 0x9800);
}

std::unique_ptr<Console> makeConsole(bool dma, bool coarse) {
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<RamBoard>();
    board->setVector(0xFFFC, 0x8000);
    u16 at = 0x8000;
    for (u8 b : mLOOP_PROGRAM) board->poke(at++, {b});
    buildDisplay(*board);
    console->insertBoard(std::move(board), true);
    if (coarse) console->setControl(console->getControl() | 0x0001);
    Bus& bus = console->getBus();
    for (u16 r = 1; r < 32; ++r)
        if (r % 4 != 0) bus.write(static_cast<u16>(0x20 + r), static_cast<u8>(r * 8 + 3));
    bus.write(0x20, 0x94); // BACKGRND
    bus.write(0x2C, mDLL >> 8);
    bus.write(0x30, mDLL & 0xFF);
    bus.write(0x34, mCHARACTERS);
    bus.write(0x3C, dma ? 0x4B : 0x6B); // DMA on or off, border in the background, 320A/C
    return console;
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

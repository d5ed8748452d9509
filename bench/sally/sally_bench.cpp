// Processor speed on a flat 64 KB memory, in processor cycles per second of host time.
#include "core/FlatMemory.h"
#include "core/Sally.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A loop with a typical game-code mix: immediate, zero-page, indexed and indirect loads and
// stores (some crossing pages), arithmetic, logic, shifts, read-modify-write, a conditional
// skip, the stack, a subroutine call and the loop branch.
constexpr u8 kProgram[] = {
    0xA2, 0x00,       // 0400 ldx #0
    0xBD, 0xC0, 0x20, // 0402 loop: lda $20C0,x   (crosses a page for X >= $40)
    0x18,             // 0405 clc
    0x69, 0x03,       // 0406 adc #3
    0x9D, 0x00, 0x21, // 0408 sta $2100,x
    0xA4, 0x13,       // 040B ldy $13
    0xB1, 0x20,       // 040D lda ($20),y     (crosses a page for Y >= $80)
    0x45, 0x11,       // 040F eor $11
    0x85, 0x12,       // 0411 sta $12
    0xE6, 0x13,       // 0413 inc $13
    0x0A,             // 0415 asl a
    0x66, 0x14,       // 0416 ror $14
    0x29, 0x7F,       // 0418 and #$7F
    0xC9, 0x40,       // 041A cmp #$40
    0x90, 0x02,       // 041C bcc skip
    0xC6, 0x15,       // 041E dec $15
    0xB5, 0x30,       // 0420 skip: lda $30,x
    0x19, 0x00, 0x22, // 0422 ora $2200,y
    0x48,             // 0425 pha
    0x68,             // 0426 pla
    0x20, 0x30, 0x04, // 0427 jsr sub
    0xE8,             // 042A inx
    0xD0, 0xD5,       // 042B bne loop
    0x4C, 0x00, 0x04, // 042D jmp $0400
    0x00, 0x00,       // 0430 (never reached)
};
constexpr u8 kSubroutine[] = {
    0xA5, 0x16, // 0430 sub: lda $16
    0x60,       // 0432 rts
};

void BM_SallyFlatMemory(benchmark::State& state) {
    auto memory = std::make_unique<FlatMemory>();
    memory->load(0x0400, kProgram, sizeof kProgram);
    memory->load(0x0430, kSubroutine, sizeof kSubroutine);
    memory->poke(0x0020, 0x80); // ($20) points at $2380
    memory->poke(0x0021, 0x23);
    memory->poke(0xFFFC, 0x00); // reset vector: $0400
    memory->poke(0xFFFD, 0x04);

    SallyCore<FlatMemory> cpu;
    cpu.attachBus(memory.get());
    cpu.reset();
    u64 cycles = 0;
    u64 steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) cycles += cpu.step();
        steps += 100000;
    }
    benchmark::DoNotOptimize(cycles);
    state.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SallyFlatMemory);

} // namespace

BENCHMARK_MAIN();

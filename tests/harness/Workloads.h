// Programs that keep the console busy, shared by the benchmarks and the differential digests:
// a processor-heavy loop on the console bus and a display that keeps the graphics chip busy.
#pragma once

#include "core/Console.h"
#include "tests/core/RamBoard.h"

#include <initializer_list>
#include <memory>

namespace workloads {

/// The test cartridge, not writable, with its page table declared as a real board's would
/// be, so that the workloads run the way cartridges do.
class PagedRamBoard : public RamBoard {
public:
    PagedRamBoard() {
        deferrableClock = true; // the clock only adds up
        mapReadKind(0, 0x4000, mPAGE_OPEN);
        mapRead(0x4000, sizeof memory, memory);
        mapWriteKind(0, 0x10000, mPAGE_OPEN);
    }
};

/// A loop mixing loads, stores, arithmetic, indexed and indirect modes and branches, running
/// from cartridge space against console RAM.
inline constexpr u8 mMIX_PROGRAM[] = {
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

/// The loop that runs beside the busy display: loads, stores and branches.
inline constexpr u8 mLOOP_PROGRAM[] = {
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

inline constexpr u16 mDLL = 0x5000;
inline constexpr u16 mLISTS = 0x6000; // display list k at mLISTS + 0x40 k
inline constexpr u16 mPOINTERS = 0x7000;
inline constexpr u8 mCHARACTERS = 0xC0; // character page base (0xC000-0xCFFF)

inline void pokeAt(RamBoard& board, u16& at, std::initializer_list<u8> bytes) {
    board.poke(at, bytes);
    at = static_cast<u16>(at + bytes.size());
}

/// Fifteen 16-line zones, each with eight objects: four 4-byte headers of 6 bytes, two
/// extended two-pixel-per-byte headers of 8 bytes and two 12-character objects. Graphics are
/// a pattern over 0xA000-0xBFFF and 0xC000-0xCFFF. One line's pass runs to about clock 400.
inline void buildDisplay(RamBoard& board) {
    for (u32 a = 0xA000; a < 0xD000; ++a)
        board.poke(static_cast<u16>(a), {static_cast<u8>(a * 37 >> 3)});
    for (u32 i = 0; i < 64; ++i)
        board.poke(static_cast<u16>(mPOINTERS + i), {static_cast<u8>(i * 11)});
    u16 dll = mDLL;
    for (u32 zone = 0; zone < 16; ++zone) {
        const u16 list = static_cast<u16>(mLISTS + 0x40 * zone);
        pokeAt(board, dll,
               {static_cast<u8>(zone == 7 ? 0x8F : 0x0F), static_cast<u8>(list >> 8),
                static_cast<u8>(list & 0xFF)});
        u16 at = list;
        for (u32 k = 0; k < 4; ++k)
            pokeAt(board, at,
                   {static_cast<u8>(k * 24), static_cast<u8>(k << 5 | (32 - 6)),
                    static_cast<u8>(0xA0 + k * 0x10), static_cast<u8>(zone * 3 + k * 36)});
        for (u32 k = 0; k < 2; ++k)
            pokeAt(board, at,
                   {static_cast<u8>(k * 40), 0xC0, static_cast<u8>(0xB0 + k * 0x10),
                    static_cast<u8>((4 + k) << 5 | (32 - 8)), static_cast<u8>(k * 70 + 9)});
        for (u32 k = 0; k < 2; ++k)
            pokeAt(board, at,
                   {static_cast<u8>(k * 12), 0x60, mPOINTERS >> 8,
                    static_cast<u8>((k + 2) << 5 | (32 - 12)), static_cast<u8>(k * 80)});
        pokeAt(board, at, {0x00, 0x00});
    }
    // Display-list interrupt handler: change the background, RTI.
    u16 at = 0x9800;
    pokeAt(board, at,
           {0x48, 0xA5, 0x40, 0x85, 0x20, 0x68, 0x40}); // PHA; LDA $40; STA BACKGRND; PLA; RTI
    board.setVector(0xFFFA, 0x9800);
}

/// A console running the processor-heavy loop on a test cartridge.
inline std::unique_ptr<Console> mixConsole() {
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<PagedRamBoard>();
    board->setVector(0xFFFC, 0x8000);
    u16 at = 0x8000;
    for (u8 b : mMIX_PROGRAM) board->poke(at++, {b});
    console->insertBoard(std::move(board), true);
    return console;
}

/// A console showing the busy display (or, with `dma` false, the same registers with DMA
/// off) while the processor runs its loop.
inline std::unique_ptr<Console> displayConsole(bool dma, bool coarse) {
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<PagedRamBoard>();
    board->setVector(0xFFFC, 0x8000);
    u16 at = 0x8000;
    for (u8 b : mLOOP_PROGRAM) board->poke(at++, {b});
    buildDisplay(*board);
    console->insertBoard(std::move(board), true);
    if (coarse) console->setControl(console->getControl() | mCTL_COARSE_RENDER);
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

} // namespace workloads

// Feeds arbitrary bytes to every board's state loader, then runs the short first frame after
// a reset (and a whole one after an accepted state), in which a program reads every window
// of the cartridge space over and over: no state may make a board index outside its arrays. The
// first byte chooses the board; the rest is the chunk.
//
// QUILL_FUZZ_SEEDS=folder writes one real chunk per board there as seeds and exits.
#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
#include "cart/CartBoardBankSet.h"
#include "cart/CartBoardEmpty.h"
#include "cart/CartBoardSuper.h"
#include "core/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads 256 bytes from the start and end of every 8 KB window, round and round:
// loop: LDA $4000,X; LDA $5F00,X; ... LDA $FF00,X; INX; BNE loop; JMP loop.
std::vector<u8> readingProgram() {
    std::vector<u8> code;
    for (u32 window = 0x4000; window < 0x10000; window += 0x2000) {
        for (u32 page : {window, window + 0x1F00}) {
            code.insert(code.end(), {0xBD, 0x00, static_cast<u8>(page >> 8)});
        }
    }
    code.insert(code.end(), {0xE8, 0xD0, static_cast<u8>(-static_cast<int>(code.size() + 3))});
    code.insert(code.end(), {0x4C, 0x00, 0xE0});
    return code;
}

struct BoardSetup {
    CartBoard* (*make)();
    u32 romSize;
    u8 type;
    u32 programOffset; ///< where $E000 lies in the image
    /// Homebrew boards read a whole version-4 header: mapper, options and audio bytes.
    bool v4 = false;
    u8 mapper = 0;
    u8 options = 0;
    u8 audio = 0;
};

template <typename Board> CartBoard* makeBoard() {
    return new Board;
}
template <bool twoSets> CartBoard* makeBankSet() {
    return new CartBoardBankSet(twoSets);
}

const BoardSetup setups[] = {
    {makeBoard<CartBoard32K>, 0x8000, 0x00, 0x6000},
    {makeBoard<CartBoard32K>, 0x8000, 0x04, 0x6000},
    {makeBoard<CartBoard32K>, 0x8000, 0x80, 0x6000},
    {makeBoard<CartBoard32K>, 0x8000, 0x01, 0x6000},
    {makeBoard<CartBoard48K>, 0xC000, 0x00, 0xA000},
    {makeBoard<CartBoardAbsolute>, 0x10000, 0x00, 0xE000},
    {makeBoard<CartBoardActivision>, 0x20000, 0x00, 0x1C000},
    {makeBoard<CartBoardEmpty>, 0, 0x00, 0},
    {makeBoard<CartBoardSuper>, 0x20000, 0x02, 0x1E000},
    {makeBoard<CartBoardSuper>, 0x20000, 0x06, 0x1E000},
    {makeBoard<CartBoardSuper>, 0x24000, 0x0A, 0x22000},
    {makeBoard<CartBoardSuper>, 0x20000, 0x03, 0x1E000},
    {makeBankSet<true>, 0x10000, 0, 0x6000, true, 0, 0x80, 3},
    {makeBankSet<true>, 0x40000, 0, 0x1E000, true, 1, 0x83, 4},
    {makeBankSet<false>, 0x8000, 0, 0x6000, true, 0, 0x01, 2},
    {makeBankSet<false>, 0xD000, 0, 0xB000, true, 0, 0x00, 1},
    {makeBankSet<false>, 0x20000, 0, 0x1E000, true, 1, 0x05, 2},
    {makeBankSet<false>, 0x20000, 0, 0x1E000, true, 1, 0x06, 2},
};
constexpr std::size_t mSETUPS = sizeof setups / sizeof setups[0];

struct Machine {
    std::unique_ptr<Console> console;
    CartBoard* board = nullptr;
};

Machine build(const BoardSetup& setup) {
    Machine m{std::make_unique<Console>(), nullptr};
    std::unique_ptr<CartBoard> board(setup.make());
    if (setup.romSize > 0) {
        std::vector<u8> rom(setup.romSize);
        for (u32 i = 0; i < setup.romSize; ++i) rom[i] = static_cast<u8>(i >> 8);
        const std::vector<u8> code = readingProgram();
        std::memcpy(&rom[setup.programOffset], code.data(), code.size());
        rom[setup.programOffset + 0x1FFC] = 0x00; // reset vector: $E000
        rom[setup.programOffset + 0x1FFD] = 0xE0;
        u8 header[128] = {};
        header[54] = setup.type;
        if (setup.v4) {
            std::memcpy(header + 1, "ATARI7800", 9);
            std::memcpy(header + 100, "ACTUAL CART DATA STARTS HERE", 28);
            header[0] = 4;
            for (u32 i = 0; i < 4; ++i)
                header[49 + i] = static_cast<u8>(setup.romSize >> (24 - 8 * i));
            header[64] = setup.mapper;
            header[65] = setup.options;
            header[67] = setup.audio;
        }
        std::FILE* file = fmemopen(rom.data(), rom.size(), "rb");
        if (file == nullptr || !board->loadA78(file, header, setup.romSize)) __builtin_trap();
        std::fclose(file);
    }
    m.board = board.get();
    m.console->insertBoard(std::move(board), true);
    return m;
}

Machine& machine(std::size_t index) {
    static Machine machines[mSETUPS];
    if (!machines[index].console) machines[index] = build(setups[index]);
    return machines[index];
}

void writeSeeds(const std::string& folder) {
    for (std::size_t i = 0; i < mSETUPS; ++i) {
        Machine& m = machine(i);
        // Away from power-on as a game moves it: a bank with bit 5 set (the other half of
        // RAM banked by it), RAM written on both sides of a halt-banked board, a POKEY.
        Bus& bus = m.console->getBus();
        bus.write(0x8000, 0x23);
        bus.write(0x4010, 0x11);
        bus.write(0xC123, 0x5A);
        bus.write(0x0441, 0xA4);
        bus.write(0x0451, 0xA4);
        for (int f = 0; f < 3; ++f) m.console->runFrame();
        std::FILE* chunk = std::tmpfile();
        if (chunk == nullptr || !m.board->saveState(chunk)) std::abort();
        std::vector<u8> seed(1, static_cast<u8>(i));
        std::fflush(chunk);
        const long size = std::ftell(chunk);
        std::rewind(chunk);
        seed.resize(1 + static_cast<std::size_t>(size));
        if (size > 0 && std::fread(seed.data() + 1, 1, seed.size() - 1, chunk) != seed.size() - 1)
            std::abort();
        std::fclose(chunk);
        const std::string path = folder + "/setup" + std::to_string(i);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(seed.data(), 1, seed.size(), out) != seed.size())
            std::abort();
        std::fclose(out);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("QUILL_FUZZ_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 2) return 0;
    Machine& m = machine(data[0] % mSETUPS);
    m.console->reset();
    std::FILE* file = fmemopen(const_cast<unsigned char*>(data + 1), size - 1, "rb");
    if (file == nullptr) return 0;
    const bool restored = m.board->loadState(file);
    std::fclose(file);
    m.console->runFrame();
    // A state the board accepted also gets a whole frame.
    if (restored) m.console->runFrame();
    return 0;
}

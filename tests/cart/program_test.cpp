// Bank switching and expansion RAM driven by small 6502 programs running on the console, the
// cartridges loaded from images as a user would load them.
#include "core/Console.h"
#include "media/ImageLoader.h"
#include "tests/cart/CartImages.h"

#include <cstdlib>

namespace {

struct Program {
    u32 romOffset; ///< where the code sits in the image
    u16 address;   ///< where the processor sees it
    std::vector<u8> code;
};

/// Builds an image around marked ROM: the program, its reset vector, and a marker byte
/// (`markBase` + bank) at offset 0x100 of every 16 KB bank.
std::vector<u8> cartridge(u32 romSize, u8 typeHigh, u8 typeLow, const Program& program,
                          u32 vectorOffset, u8 markBase) {
    std::vector<u8> rom = markedRom(romSize);
    for (u32 bank = 0; bank < romSize / 0x4000; ++bank)
        rom[bank * 0x4000 + 0x100] = static_cast<u8>(markBase + bank);
    std::copy(program.code.begin(), program.code.end(), rom.begin() + program.romOffset);
    rom[vectorOffset] = static_cast<u8>(program.address);
    rom[vectorOffset + 1] = static_cast<u8>(program.address >> 8);
    return imageFile(imageHeader(romSize, typeHigh, typeLow), rom);
}

/// Loads the image, runs two frames and returns console RAM from $2000.
std::vector<u8> runCartridge(const std::vector<u8>& image, std::size_t resultBytes) {
    Console console;
    auto file = fileHolding(image);
    EXPECT_TRUE(loadA78(console, file->get()));
    console.runFrame();
    console.runFrame();
    std::vector<u8> ram;
    for (u16 a = 0x2000; a < 0x2000 + resultBytes; ++a)
        ram.push_back(console.getBus().read(false, a));
    return ram;
}

TEST(CartProgram, SuperSelectsBanksAndKeepsItsRam) {
    const Program program{0x1C000, // bank 7, shown at $C000
                          0xC000,
                          {
                              0x78, 0xD8,       // SEI; CLD
                              0xA2, 0x00,       // LDX #0
                              0x8A,             // loop: TXA
                              0x8D, 0x00, 0x80, // STA $8000   (bank X)
                              0xAD, 0x00, 0x81, // LDA $8100   (its marker)
                              0x9D, 0x00, 0x20, // STA $2000,X
                              0xE8,             // INX
                              0xE0, 0x0A,       // CPX #10
                              0xD0, 0xF1,       // BNE loop
                              0xA9, 0x5A,       // LDA #$5A
                              0x8D, 0x34, 0x42, // STA $4234
                              0xA9, 0xA5,       // LDA #$A5
                              0x8D, 0xFF, 0x7F, // STA $7FFF
                              0xAD, 0x34, 0x42, // LDA $4234
                              0x8D, 0x10, 0x20, // STA $2010
                              0xAD, 0xFF, 0x7F, // LDA $7FFF
                              0x8D, 0x11, 0x20, // STA $2011
                              0x4C, 0x2D, 0xC0, // JMP * (at $C02D)
                          }};
    const std::vector<u8> ram =
        runCartridge(cartridge(0x20000, 0, 0x06, program, 0x1FFFC, 0xB0), 0x12);
    // Banks 8 and 9 of a 128 KB image are banks 0 and 1 again.
    const std::vector<u8> banks(ram.begin(), ram.begin() + 10);
    EXPECT_EQ(banks, (std::vector<u8>{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB0, 0xB1}));
    EXPECT_EQ(ram[0x10], 0x5A);
    EXPECT_EQ(ram[0x11], 0xA5);
}

TEST(CartProgram, PlainRamWithAndWithoutA8) {
    const Program program{0x0000,
                          0x8000,
                          {
                              0x78, 0xD8,       // SEI; CLD
                              0xA9, 0x01,       // LDA #1
                              0x8D, 0x00, 0x40, // STA $4000
                              0xA9, 0x02,       // LDA #2
                              0x8D, 0x00, 0x41, // STA $4100
                              0xA9, 0x03,       // LDA #3
                              0x8D, 0x00, 0x42, // STA $4200
                              0xAD, 0x00, 0x40, // LDA $4000
                              0x8D, 0x00, 0x20, // STA $2000
                              0xAD, 0x00, 0x42, // LDA $4200
                              0x8D, 0x01, 0x20, // STA $2001
                              0x4C, 0x1D, 0x80, // JMP * (at $801D)
                          }};
    struct Case {
        u8 type;
        std::vector<u8> expected;
    };
    // Without A8, $4100 is $4000 again.
    const Case cases[] = {{0x04, {0x01, 0x03}}, {0x80, {0x02, 0x03}}, {0x14, {0x01, 0x03}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(runCartridge(cartridge(0x8000, 0, c.type, program, 0x7FFC, 0), 2), c.expected);
    }
}

TEST(CartProgram, AbsoluteSelectsItsLowerBankByValue) {
    const Program program{0x8000,
                          0x8000,
                          {
                              0x78, 0xD8,       // SEI; CLD
                              0xA9, 0x01,       // LDA #1
                              0x8D, 0x00, 0x80, // STA $8000   (first bank)
                              0xAD, 0x00, 0x41, // LDA $4100
                              0x8D, 0x00, 0x20, // STA $2000
                              0xA9, 0x02,       // LDA #2
                              0x8D, 0x00, 0xFF, // STA $FF00   (second bank)
                              0xAD, 0x00, 0x41, // LDA $4100
                              0x8D, 0x01, 0x20, // STA $2001
                              0x4C, 0x18, 0x80, // JMP * (at $8018)
                          }};
    EXPECT_EQ(runCartridge(cartridge(0x10000, 2, 0, program, 0xFFFC, 0xA0), 2),
              (std::vector<u8>{0xA0, 0xA1}));
}

TEST(CartProgram, ActivisionSelectsBanksByAddress) {
    const Program program{0x1C000, // the page shown at $E000
                          0xE000,
                          {
                              0x78, 0xD8,       // SEI; CLD
                              0xA2, 0x00,       // LDX #0
                              0x9D, 0x80, 0xFF, // loop: STA $FF80,X (bank X)
                              0xAD, 0x00, 0xA1, // LDA $A100
                              0x9D, 0x00, 0x20, // STA $2000,X
                              0xE8,             // INX
                              0xE0, 0x08,       // CPX #8
                              0xD0, 0xF2,       // BNE loop
                              0x4C, 0x12, 0xE0, // JMP * (at $E012)
                          }};
    EXPECT_EQ(runCartridge(cartridge(0x20000, 1, 0, program, 0x1DFFC, 0xC0), 8),
              (std::vector<u8>{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}));
}

// A board's POKEY is mixed by the console's render callback once the image is loaded.
TEST(CartProgram, CartridgePokeyIsHeardThroughTheConsole) {
    const std::vector<u8> code = {
        0x78, 0xD8,       // SEI; CLD
        0xA9, 0x03,       // LDA #3
        0x8D, 0x0F, 0x40, // STA $400F (SKCTL: run)
        0xA9, 0x1F,       // LDA #$1F
        0x8D, 0x01, 0x40, // STA $4001 (AUDC1: volume only, 15)
        0xD0, 0xFE,       // BNE *
    };
    const auto loudness = [&](u8 type, u32 romOffset, u16 address) {
        Console console;
        auto file = fileHolding(cartridge(0x8000, 0, type, {romOffset, address, code}, 0x7FFC, 0));
        EXPECT_TRUE(loadA78(console, file->get()));
        for (int frame = 0; frame < 4; ++frame) console.runFrame();
        long sum = 0;
        for (int block = 0; block < 20; ++block) {
            s16 samples[400] = {};
            Console::renderAudio(samples, 48000, 200, 0);
            for (s16 v : samples) sum += std::abs(v);
        }
        return sum;
    };
    const long silent = loudness(0x00, 0x0000, 0x8000);
    EXPECT_GT(loudness(0x01, 0x0000, 0x8000), silent) << "32K";
    // A 32 KB SUPER image shows its second half as the fixed bank at $C000.
    EXPECT_GT(loudness(0x03, 0x4000, 0xC000), silent) << "SUPER";
}

} // namespace

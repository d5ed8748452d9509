// Loading ".a78" images and raw ROM images into the console: header checks, the choice of
// board, and the replacement of the previous cartridge.
#include "cart/BoardImage.h"
#include "cart/BoardTable.h"
#include "core/Console.h"
#include "media/ImageLoader.h"
#include "tests/cart/CartImages.h"

#include <functional>
#include <string>

namespace {

// The title the console reports with no cartridge.
const char* mNO_CART = "Quillmark";

/// Reads from a loaded console's bus after optional writes.
u8 peek(Console& console, u16 address) {
    return console.getBus().read(false, address);
}

// An address to read and the marked-ROM offset its byte should come from.
struct Probe {
    u16 address;
    int romOffset; ///< -1: 0xFF filler
};

u8 expected(const Probe& p) {
    return p.romOffset < 0 ? 0xFF : romMark(static_cast<u32>(p.romOffset));
}

TEST(ImageLoader, RefusesDamagedOrUnsupportedImages) {
    // A valid 32 KB image with type bytes 0/0. Most cases below damage a single byte of it.
    const std::vector<u8> good = imageFile(imageHeader(0x8000, 0, 0), markedRom(0x8000));
    // The image is taken by value so good stays intact for the other cases.
    const auto with = [](std::vector<u8> image, std::size_t offset, u8 value) {
        image[offset] = value;
        return image;
    };
    // The header's size and the data length are separate, for the short-ROM cases.
    const auto sized = [](u32 size, u8 high, u8 low, u32 dataSize) {
        return imageFile(imageHeader(size, high, low), markedRom(dataSize));
    };
    struct Case {
        const char* name;
        std::vector<u8> image;
    };
    // Signature bytes sit at 1-9 and the end marker at 100-127. A size field of 0xFFFFFFFF with
    // only 128 KB of data is refused rather than accepted.
    const Case cases[] = {
        {"empty file", {}},
        {"127 bytes", std::vector<u8>(good.begin(), good.begin() + 127)},
        {"lower-case signature", with(good, 1, 'a')},
        {"signature's last letter", with(good, 9, '1')},
        {"end marker", with(good, 127, 'e')},
        {"end marker's first letter", with(good, 100, 'B')},
        {"ROM size 0", sized(0, 0, 0, 0x8000)},
        {"high type byte 3", sized(0x8000, 3, 0, 0x8000)},
        {"high type byte 255", sized(0x8000, 0xFF, 0, 0x8000)},
        {"32769 bytes without bank switching", sized(32769, 0, 0, 32769)},
        {"49151 bytes without bank switching", sized(49151, 0, 0, 49151)},
        {"49153 bytes without bank switching", sized(49153, 0, 0, 49153)},
        {"128 KB without bank switching", sized(0x20000, 0, 0x04, 0x20000)},
        {"POKEY and RAM on the 32K board", sized(0x8000, 0, 0x05, 0x8000)},
        {"RAM with and without A8", sized(0x8000, 0, 0x84, 0x8000)},
        {"EXROM alone", sized(0x4000, 0, 0x0A, 0x4000)},
        {"SUPER with an unknown device", sized(0x20000, 0, 0x0E, 0x20000)},
        {"ROM shorter than its size", sized(0x8000, 0, 0, 0x7FFF)},
        {"48 KB ROM shorter than its size", sized(49152, 0, 0, 1000)},
        {"SUPER ROM shorter than its size", sized(0x20000, 0, 0x02, 0x1FFFF)},
        {"ABSOLUTE ROM shorter than its size", sized(0x10000, 2, 0, 100)},
        {"ACTIVISION ROM shorter than its size", sized(0x20000, 1, 0, 0)},
        {"ROM size of 4 GB", sized(0xFFFFFFFF, 0, 0x02, 0x20000)},
    };
    // One console for all cases: each refusal must leave it with no cartridge and the no-cartridge
    // title.
    Console console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = fileHolding(c.image);
        EXPECT_FALSE(loadA78(console, file->get()));
        EXPECT_FALSE(console.isLoaded());
        EXPECT_STREQ(console.getTitle(), mNO_CART);
    }
    EXPECT_FALSE(loadA78(console, nullptr));
}

TEST(ImageLoader, ChoosesTheBoardTheHeaderNames) {
    struct Case {
        const char* name;
        u32 romSize;
        u8 high;
        u8 low;
        std::vector<std::pair<u16, u8>> writes;
        std::vector<Probe> probes;
    };
    // In the 48 KB SUPER case, banks repeat every 64 KB. Fixed bank 6 (0x18000) maps to 0x8000,
    // and bank 7 (0x1C000) to 0xC000, past the end of the image, so it reads filler. In SUPER
    // EXROM the banks follow the first 16 KB: bank 1 is at 0x8000 and the last at 0x20000.
    const Case cases[] = {
        {"32 KB", 0x8000, 0, 0, {}, {{0x8000, 0}, {0xFFFF, 0x7FFF}}},
        {"8 KB repeated four times", 0x2000, 0, 0, {}, {{0x8000, 0}, {0xA000, 0}, {0xE001, 1}}},
        {"24 KB leaves $E000-$FFFF empty", 0x6000, 0, 0, {}, {{0xDFFF, 0x5FFF}, {0xE000, -1}}},
        {"48 KB", 0xC000, 0, 0, {}, {{0x4000, 0}, {0xFFFF, 0xBFFF}}},
        {"48 KB with the bank-switching bit is SUPER",
         0xC000,
         0,
         0x02,
         {{0x8000, 1}},
         // mirrored with a period of 64 KB: the fixed bank lies beyond the image
         {{0x8000, 0x4000}, {0x4000, 0x8000}, {0xC000, -1}}},
        {"bits 4-6 are cleared: 0x12 is SUPER with EXFIX",
         0x20000,
         0,
         0x12,
         {},
         {{0x4000, 0x18000}, {0xC000, 0x1C000}}},
        {"a small SUPER image", 0x4000, 0, 0x02, {{0x8000, 3}}, {{0x8000, 0}, {0xC123, 0x123}}},
        {"SUPER EXROM",
         0x24000,
         0,
         0x0A,
         {{0x8000, 1}},
         {{0x4000, 0}, {0x8000, 0x8000}, {0xC000, 0x20000}}},
        {"ACTIVISION", 0x20000, 1, 0, {{0xFF82, 0}}, {{0xE000, 0x1C000}, {0xA000, 0x8000}}},
        {"ACTIVISION ignores the low type byte",
         0x20000,
         1,
         0x02,
         {},
         {{0xE000, 0x1C000}, {0xA000, 0}}},
        {"ABSOLUTE", 0x10000, 2, 0, {{0x8000, 0}}, {{0x8000, 0x8000}, {0x4000, 0x4000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console console;
        auto file = fileHolding(
            imageFile(imageHeader(c.romSize, c.high, c.low, "Probe"), markedRom(c.romSize)));
        ASSERT_TRUE(loadA78(console, file->get()));
        EXPECT_TRUE(console.isLoaded());
        EXPECT_STREQ(console.getTitle(), "Probe");
        // Bank-selecting writes come before the probes so they pick what the probes see.
        for (auto [address, value] : c.writes) console.getBus().write(address, value);
        for (const Probe& p : c.probes)
            EXPECT_EQ(peek(console, p.address), expected(p)) << std::hex << "$" << p.address;
    }
}

TEST(ImageLoader, RawImagesAreChosenByLength) {
    struct Case {
        u32 length;
        const char* title; ///< null: refused
        std::vector<Probe> probes;
    };
    // A 1-byte image repeats across the 32 KB, so $FFFF reads offset 0. 32769-49151 bytes is
    // refused. For 49153 bytes, $C000 shows the last, partial bank starting at 0xC000, so $C001 is
    // filler, and $4000 shows the bank before it, 0x8000.
    const Case cases[] = {
        {0, nullptr, {}},
        {1, "32K Cartridge", {{0x8000, 0}, {0xFFFF, 0}}},
        {0x2000, "32K Cartridge", {{0xE001, 1}}},
        {0x8000, "32K Cartridge", {{0xFFFF, 0x7FFF}}},
        {32769, nullptr, {}},
        {40000, nullptr, {}},
        {49151, nullptr, {}},
        {49152, "48K Cartridge", {{0x4000, 0}, {0xFFFF, 0xBFFF}}},
        {49153, "SUPER Cartridge", {{0xC000, 0xC000}, {0xC001, -1}, {0x4000, 0x8000}}},
        {0x20000, "SUPER Cartridge", {{0x4000, 0x18000}, {0xC000, 0x1C000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Console console;
        auto file = fileHolding(markedRom(c.length));
        EXPECT_EQ(loadBin(console, file->get()), c.title != nullptr);
        EXPECT_EQ(console.isLoaded(), c.title != nullptr);
        EXPECT_STREQ(console.getTitle(), c.title ? c.title : mNO_CART);
        for (const Probe& p : c.probes)
            EXPECT_EQ(peek(console, p.address), expected(p)) << std::hex << "$" << p.address;
    }
    Console console;
    EXPECT_FALSE(loadBin(console, nullptr));
}

TEST(ImageLoader, TitleIsCutAfterThirtyTwoCharacters) {
    Console console;
    auto file = fileHolding(imageFile(
        imageHeader(0x8000, 0, 0, "A Title Of Exactly Thirty-Two Ch+more"), markedRom(0x8000)));
    ASSERT_TRUE(loadA78(console, file->get()));
    // The title keeps 32 characters of the 36 given.
    EXPECT_STREQ(console.getTitle(), "A Title Of Exactly Thirty-Two Ch");
}

// Every load first removes the previous cartridge and power-cycles, whatever its outcome.
TEST(ImageLoader, EveryLoadReplacesTheCartridgeAndResets) {
    struct Step {
        const char* name;
        std::function<bool(Console&)> load;
        bool loads;
    };
    const auto a78 = [](std::vector<u8> image) {
        // The temporary holder lives until the end of the full expression, so the file stays open
        // for the whole load.
        return [image](Console& c) { return loadA78(c, fileHolding(image)->get()); };
    };
    const auto bin = [](u32 length) {
        return [length](Console& c) { return loadBin(c, fileHolding(markedRom(length))->get()); };
    };
    const Step steps[] = {
        {"image", a78(imageFile(imageHeader(0x8000, 0, 0), markedRom(0x8000))), true},
        {"damaged image", a78(imageFile(imageHeader(0x8000, 3, 0), markedRom(0x8000))), false},
        {"raw image", bin(0x4000), true},
        {"raw image", bin(49152), true},
        {"odd raw image", bin(40000), false},
        {"SUPER image", a78(imageFile(imageHeader(0x20000, 0, 0x06), markedRom(0x20000))), true},
        {"close", [](Console& c) { return c.closeCart(), false; }, false},
    };
    Console console;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Two frames before each step make the counters nonzero, so the zeros checked below show
        // the power-cycle.
        console.runFrame();
        console.runFrame();
        EXPECT_EQ(step.load(console), step.loads);
        EXPECT_EQ(console.isLoaded(), step.loads);
        EXPECT_EQ(console.getFrameCount(), 0u);
        EXPECT_EQ(console.getTotalClocks(), 0u);
        // No cartridge drives the bus after a refusal: the open-bus value comes back.
        if (!step.loads) {
            EXPECT_STREQ(console.getTitle(), mNO_CART);
            EXPECT_EQ(peek(console, 0x8000), 0xFF);
        }
        // No image or raw board brings sound banks of its own.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.getSampleBank()), 4), "CSMP");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.getInstrumentBank()), 4),
                  "CINS");
    }
}

TEST(ImageLoader, LoadedCartridgesRun) {
    // A program that counts frames in RAM: INC $2000; JMP $8000, from a 4 KB raw image.
    std::vector<u8> rom(0x1000, 0xEA);
    // The 4 KB image repeats across $8000-$FFFF, so offsets 0xFFC/0xFFD appear at $FFFC/$FFFD
    // ($FFFC & 0xFFF = 0xFFC). There they form the vector $8000.
    const u8 code[] = {0xEE, 0x00, 0x20, 0x4C, 0x00, 0x80};
    std::copy(std::begin(code), std::end(code), rom.begin());
    rom[0xFFC] = 0x00;
    rom[0xFFD] = 0x80;
    Console console;
    auto file = fileHolding(rom);
    ASSERT_TRUE(loadBin(console, file->get()));
    const u8 before = peek(console, 0x2000);
    console.runFrame();
    // Only a change is checked, not an exact count.
    EXPECT_NE(peek(console, 0x2000), before);
    EXPECT_EQ(console.getFrameCount(), 1u);
}

/// The whole machine as a state file (title, every chip, the board's chunk); empty when the
/// console has no cartridge.
std::vector<u8> machineBytes(Console& console) {
    char* data = nullptr;
    std::size_t size = 0;
    // The buffer from open_memstream is valid only after fclose and is freed with free. A failed
    // save yields an empty vector.
    std::FILE* out = open_memstream(&data, &size);
    const bool saved = console.saveState(out);
    std::fclose(out);
    std::vector<u8> bytes(data, data + (saved ? size : 0));
    std::free(data);
    return bytes;
}

/// Loads an image the way the older loader did: byte 53 picks the family, byte 54 with bits
/// 4-6 cleared the board's device.
bool loadTheOlderWay(Console& console, std::vector<u8> image) {
    console.closeCart();
    // Bytes 49-52 hold the ROM size, most significant first.
    const u32 romSize =
        static_cast<u32>(image[49]) << 24 | image[50] << 16 | image[51] << 8 | image[52];
    // 0x8F clears bits 4-6 of the low type byte.
    image[54] &= 0x8F;
    std::unique_ptr<CartBoard> board = makeBoard(imageBoardLine(image[53], image[54], romSize));
    auto file = fileHolding(image);
    std::fseek(file->get(), mHEADER_SIZE, SEEK_SET);
    // A board that fails to load its ROM is dropped, so insertBoard receives null and the load is
    // refused.
    if (board && !board->loadA78(file->get(), image.data(), romSize)) board.reset();
    return console.insertBoard(std::move(board), true);
}

TEST(ImageLoader, WhatLoadedBeforeLoadsAsBefore) {
    // Every type byte pair the older loader read, in headers of each version: a version 0-2
    // header loads exactly as before; a version 3 or 4 one too, unless it sets a bit that
    // was thrown away before and means a device now (byte 54 bit 6, the POKEY at $450).
    Console older;
    Console now;
    for (u8 version : {0, 2, 3, 4, 5}) {
        for (u32 size : {0x2000u, 0xC000u, 0x20000u}) {
            const std::vector<u8> rom = markedRom(size);
            for (u32 high = 0; high < 3; ++high) {
                // Every low type byte for high bytes 0-2, across five versions and three sizes.
                for (u32 low = 0; low < 256; ++low) {
                    std::vector<u8> image = imageFile(
                        imageHeader(size, static_cast<u8>(high), static_cast<u8>(low)), rom);
                    image[0] = version;
                    // Version 4 with byte 64 unset ($FF), version 5 with bytes 64-69 never
                    // filled in: the type word counts.
                    image[64] = version == 4 ? 0xFF : 0x00;
                    const bool before = loadTheOlderWay(older, image);
                    // For versions 3 and up, only images the older way accepted, with bit 6 of
                    // byte 54 clear, are compared.
                    if (version >= 3 && (!before || (low & 0x40))) continue;
                    auto file = fileHolding(image);
                    SCOPED_TRACE(testing::Message() << "version " << int(version) << " size "
                                                    << size << " type " << high << "/" << low);
                    ASSERT_EQ(loadA78(now, file->get()), before);
                    if (before) {
                        // The whole saved state must match, not just whether the load succeeded.
                        ASSERT_EQ(machineBytes(now), machineBytes(older));
                    }
                }
            }
        }
    }
}

TEST(ImageLoader, KeepsTheHeaderOfTheLoadedImage) {
    std::vector<u8> image = imageFile(imageHeader(0x8000, 0, 0), markedRom(0x8000));
    image[0] = 4;
    image[55] = 3;  // paddles on the left jack
    image[56] = 10; // a SaveKey on the right one
    Console console;
    EXPECT_EQ(console.getImageHeader(), nullptr);
    auto file = fileHolding(image);
    ASSERT_TRUE(loadA78(console, file->get()));
    ASSERT_NE(console.getImageHeader(), nullptr);
    EXPECT_EQ(console.getImageHeader()->controller[0], 3);
    EXPECT_EQ(console.getImageHeader()->controller[1], 10);
    auto raw = fileHolding(markedRom(0x8000));
    ASSERT_TRUE(loadBin(console, raw->get()));
    // A raw load leaves no header behind.
    EXPECT_EQ(console.getImageHeader(), nullptr);
    A78Refusal_e refusal = A78Refusal_e::None;
    image[0] = 3;
    image[53] = 0x10; // SOUPER
    auto souper = fileHolding(image);
    // Besides returning false, the load reports its reason through the optional out parameter.
    EXPECT_FALSE(loadA78(console, souper->get(), &refusal));
    EXPECT_EQ(refusal, A78Refusal_e::Souper);
}

} // namespace

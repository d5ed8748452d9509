// Cartridge Descriptor Files: the grammar of their lines, the files they name, and what each
// board's lines do to the memory map.
#include "cart/CdfReader.h"
#include "core/Console.h"
#include "media/DescriptorFile.h"
#include "tests/cart/CartImages.h"
#include "tests/media/ScratchFolder.h"

#include <filesystem>
#include <map>

namespace {

// Each test gets a fresh scratch folder and console. Tests load into the same console again and
// again, so every load has to replace whatever cartridge the previous one left.
class DescriptorTest : public ::testing::Test {
protected:
    // Every descriptor can name these two files: a 32 KB marked ROM that the plain descriptors
    // load, and a zero-length file used to check that an empty ROM is refused.
    void SetUp() override {
        files.write("rom.bin", markedRom(0x8000));
        files.write("empty.bin", {});
    }
    /// Writes the descriptor and loads it into the console.
    bool load(const std::string& text, const std::string& name = "game.cdf") {
        // The descriptor is written into the scratch folder itself, so relative names in it
        // resolve beside rom.bin unless name places it in a subfolder.
        files.writeText(name, text);
        return loadDescriptorFile(console, files.path(name));
    }
    // Reads with the flag false. The bank-set test passes true instead to reach its second set, so
    // every other check goes through this view.
    u8 peek(u16 a) { return console.getBus().read(false, a); }
    void poke(u16 a, u8 v) { console.getBus().write(a, v); }
    /// Whether an address only returns what the bus carried last.
    bool followsBus(u16 a) {
        // The loop at the end of the fixture needs a device that reads back what was written, and
        // these checks rely on $1800/$1801 doing so. Each read there puts a known value on the bus
        // just before a is read.
        poke(0x1800, 0x12);
        poke(0x1801, 0x34);
        // A byte that really stores something can't equal both 0x12 and 0x34, so RAM or ROM at a
        // fails one of the two comparisons.
        if (peek(0x1800) != 0x12 || peek(a) != 0x12) return false;
        return peek(0x1801) == 0x34 && peek(a) == 0x34;
    }
    /// Checks RAM at $4000-$7FFF against its wiring: the cell of an address is its low 14
    /// bits (or, without A8, its pages folded in pairs) under the mask.
    void expectRam(u32 mask, bool a8) {
        // With a8 set, bits 9-13 move down onto bits 8-12 and bit 8 is dropped. So $4100 gives
        // (0x4100>>1)&0x1F00 = 0 and shares a cell with $4000, while $4200 gives 0x0100. Without
        // a8, $4100 is cell 0x0100.
        const auto cell = [&](u16 a) {
            const u32 c = a8 ? ((a >> 1) & 0x1F00) | (a & 0xFF) : a & 0x3FFF;
            // The mask folds cells onto the RAM size. With 2047, $4800 (cell 0x0800) lands on cell
            // 0, the same as $4000.
            return c & mask;
        };
        // The probes straddle a page pair and the 2, 4 and 8 KB boundaries, so each mask and
        // wiring merges a different set of them.
        const u16 probes[] = {0x4000, 0x40FF, 0x4100, 0x4200, 0x4800,
                              0x5000, 0x6000, 0x7800, 0x7FFF};
        // A later probe that shares a cell overwrites the expected value of an earlier one. The
        // values run 0x41, 0x42, ... and are distinct per probe, so the map holds the last write
        // to each cell.
        std::map<u32, u8> cells;
        u8 value = 0x40;
        for (u16 a : probes) {
            poke(a, ++value);
            cells[cell(a)] = value;
        }
        // All writes finish before any read, so an alias shows up as the later probe's value at
        // the earlier address.
        for (u16 a : probes) EXPECT_EQ(peek(a), cells[cell(a)]) << std::hex << "$" << a;
    }
    /// The machine's saved state, to see which devices the board saves.
    std::string savedState() {
        // The raw bytes come back as a string so tests can search for a device's name tag, which
        // may contain NULs.
        TempFile f;
        EXPECT_TRUE(console.saveState(f.get()));
        const std::vector<u8> bytes = f.bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    ScratchFolder files;
    Console console;
};

// Magic word, the 32K board line and the title "Game". Appending a ROM line gives the smallest
// descriptor that loads.
const std::string mHEAD = "DarUzuvad\n32K\nGame\n";

TEST_F(DescriptorTest, Grammar) {
    // These subfolder copies serve the separator cases at the end of the table.
    files.write("sub/rom.bin", markedRom(0x8000));
    files.write("sub/deeper/rom.bin", markedRom(0x8000));
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    // Taken together, the cases say a tab may precede the magic word but a space may not, a ';'
    // comment must follow the word directly, and keywords are case-sensitive. Blank lines are
    // allowed before the ROM and device lines but not before the board line.
    const Case cases[] = {
        {"plain", mHEAD + "rom.bin\n", true},
        {"no line end at the end", mHEAD + "rom.bin", true},
        {"CR LF line ends", "DarUzuvad\r\n32K\r\nGame\r\nrom.bin\r\n", true},
        {"16K board line", "DarUzuvad\n16K\nGame\nrom.bin\n", true},
        {"space before the magic word", " " + mHEAD + "rom.bin\n", false},
        {"tab before the magic word", "\t" + mHEAD + "rom.bin\n", true},
        {"comment after the magic word", "DarUzuvad;made by hand\n32K\nGame\nrom.bin\n", true},
        {"space and comment after it", "DarUzuvad ;made by hand\n32K\nGame\nrom.bin\n", false},
        {"lower-case magic word", "darUzuvad\n32K\nGame\nrom.bin\n", false},
        {"blank line before the board line", "DarUzuvad\n\n32K\nGame\nrom.bin\n", false},
        {"lower-case board line", "DarUzuvad\n32k\nGame\nrom.bin\n", false},
        {"unknown board line", "DarUzuvad\n64K\nGame\nrom.bin\n", false},
        {"LATTICE", "DarUzuvad\nLATTICE\nGame\nrom.bin\n", true},
        {"GALLEON", "DarUzuvad\nGALLEON\nGame\nrom.bin\n", true},
        {"GALLEY", "DarUzuvad\nGALLEY\nGame\nrom.bin\nNONE\n", true},
        {"GALLERY", "DarUzuvad\nGALLERY\nGame\nrom.bin\n", true},
        {"GALLEON without its flash", "DarUzuvad\nGALLEON\nGame\nnone.bin\n", false},
        {"LATTICE with a third serial line",
         "DarUzuvad\nLATTICE\nGame\nrom.bin\nSPI DEVICE (EMPTY)\nSPI DEVICE (EMPTY)\n"
         "SPI DEVICE (EMPTY)\n",
         false},
        {"blank title line", "DarUzuvad\n32K\n\nrom.bin\n", false},
        {"no title line", "DarUzuvad\n32K\n", false},
        {"blank lines before the ROM line", mHEAD + "\n\t\n\r\nrom.bin\n", true},
        {"no ROM line", mHEAD, false},
        {"ROM file missing", mHEAD + "none.bin\n", false},
        {"ROM file empty", mHEAD + "empty.bin\n", false},
        {"ROM line with a comment", mHEAD + "rom.bin;the game\n", true},
        {"device line", mHEAD + "rom.bin\nEXRAM (8KB)\n", true},
        {"blank lines before the device line", mHEAD + "rom.bin\n\n\nPOKEY\n", true},
        {"lower-case device line", mHEAD + "rom.bin\nexram\n", false},
        {"unknown device line", mHEAD + "rom.bin\nEXRAM (1KB)\n", false},
        {"device line with a comment", mHEAD + "rom.bin\nEXRAM (8KB);RAM\n", true},
        {"device line, space, comment", mHEAD + "rom.bin\nEXRAM (8KB) ;RAM\n", false},
        {"lines after the device line", mHEAD + "rom.bin\nNONE\nwhatever\n", true},
        {"empty descriptor", "", false},
        {"magic word alone", "DarUzuvad\n", false},
        {"subfolder after a backslash", mHEAD + "sub\\rom.bin\n", true},
        {"subfolder after a slash", mHEAD + "sub/rom.bin\n", true},
        {"two subfolders", mHEAD + "sub\\deeper\\rom.bin\n", true},
    };
    // A refused case runs right after a successful one on the same console. That checks that the
    // earlier cartridge is gone and the no-cartridge title is back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.text), c.loads);
        EXPECT_EQ(console.isLoaded(), c.loads);
        EXPECT_STREQ(console.getTitle(), c.loads ? "Game" : "Quillmark");
    }
}

TEST_F(DescriptorTest, FileNamesAreTakenFromTheDescriptorsFolder) {
    // Byte 0 differs from rom.bin, so reading $8000 tells which of the two files was loaded.
    std::vector<u8> other = markedRom(0x8000);
    other[0] = 0xA5;
    files.write("games/sub/rom.bin", other);
    // A file whose name merely begins with two dots, to tell such a name apart from a
    // parent-folder step.
    files.write("games/..rom.bin", other);
    // The descriptor sits in games/, so the backslash name resolves to games/sub/rom.bin and not
    // to anything at the scratch folder's top.
    ASSERT_TRUE(load(mHEAD + "sub\\rom.bin\n", "games/game.cdf"));
    EXPECT_EQ(peek(0x8000), 0xA5);
    EXPECT_TRUE(load(mHEAD + "..rom.bin\n", "games/game.cdf")); // a name, not a climb
    // Names that climb out of the folder are refused although the file is there.
    for (const char* name : {"..\\rom.bin", "../rom.bin", "sub\\..\\..\\rom.bin",
                             "sub/../../rom.bin", "sub/../rom.bin", "...\\rom.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load(mHEAD + name + "\n", "games/game.cdf"));
    }
    // A descriptor given without a folder reads from the current folder, never the root.
    Console bare;
    ASSERT_TRUE(files.exists("rom.bin"));
    // The ROM line is "/" followed by the real path, so it names the file only when read from the
    // root.
    const std::string text = mHEAD + "/" + files.path("rom.bin") + "\n";
    auto cdf = TempFile::holding(std::vector<u8>(text.begin(), text.end()), text.size());
    // Both an empty and a null folder refuse the line rather than resolving it from the root, and
    // a null descriptor file is refused too.
    EXPECT_FALSE(loadCdf(bare, "", cdf->get()));
    EXPECT_FALSE(loadCdf(bare, nullptr, cdf->get()));
    EXPECT_FALSE(loadCdf(bare, files.folder().c_str(), nullptr));
}

TEST_F(DescriptorTest, LongLines) {
    // 255 characters is the longest title that survives intact.
    const std::string title(255, 'T');
    ASSERT_TRUE(load("DarUzuvad\n32K\n" + title + "\nrom.bin\n"));
    EXPECT_EQ(console.getTitle(), title);
    EXPECT_TRUE(load("DarUzuvad\n32K\nMy Game (1984);by hand\nrom.bin\n"));
    EXPECT_STREQ(console.getTitle(), "My Game (1984)");
    // The rest of a longer line is read as the next line: here, the ROM line.
    EXPECT_FALSE(load("DarUzuvad\n32K\n" + std::string(300, 'T') + "\nrom.bin\n"));
    // With a file named by exactly those 45 leftover characters, the overlong title line alone now
    // also supplies a valid ROM line.
    files.write(std::string(45, 'T'), markedRom(0x8000));
    EXPECT_TRUE(load("DarUzuvad\n32K\n" + std::string(300, 'T') + "\n"));

    // Folder and name together may take 255 characters, not 256.
    const std::size_t folderLength = files.folder().size();
    ASSERT_LT(folderLength, 200u);
    // For example, a 40-character folder leaves 215 characters for the name that fits and 216 for
    // the one refused. The assert keeps both lengths well above zero.
    const std::string fits(255 - folderLength, 'r');
    const std::string tooLong(256 - folderLength, 'r');
    files.write(fits, markedRom(0x8000));
    files.write(tooLong, markedRom(0x8000));
    EXPECT_TRUE(load(mHEAD + fits + "\n"));
    EXPECT_FALSE(load(mHEAD + tooLong + "\n"));
}

TEST_F(DescriptorTest, PlainBoardDeviceLines) {
    struct Case {
        const char* line; ///< null: no device line
        bool exram;
        u32 mask;
        bool a8;
        bool pokey;
    };
    // The mask is the RAM size minus one. A bare EXRAM means 16 KB, and a bare EXRAM/A8 means 8
    // KB.
    const Case cases[] = {
        {nullptr, false, 0, false, false},           {"NONE", false, 0, false, false},
        {"EXRAM", true, 16383, false, false},        {"EXRAM (16KB)", true, 16383, false, false},
        {"EXRAM (8KB)", true, 8191, false, false},   {"EXRAM (4KB)", true, 4095, false, false},
        {"EXRAM (2KB)", true, 2047, false, false},   {"EXRAM/A8", true, 8191, true, false},
        {"EXRAM/A8 (8KB)", true, 8191, true, false}, {"EXRAM/A8 (4KB)", true, 4095, true, false},
        {"EXRAM/A8 (2KB)", true, 2047, true, false}, {"POKEY", false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no device line");
        // The device line has no line end, so the last line of the file is parsed without one. The
        // null case adds nothing after rom.bin.
        ASSERT_TRUE(load(mHEAD + "rom.bin\n" + (c.line ? c.line : "")));
        // The 32 KB ROM fills $8000-$FFFF whatever device sits at $4000.
        EXPECT_EQ(peek(0x8000), romMark(0));
        EXPECT_EQ(peek(0xFFFF), romMark(0x7FFF));
        if (c.exram) {
            expectRam(c.mask, c.a8);
        } else {
            // Without RAM, the write at $4000 must not stick; followsBus then sees only bus values
            // there.
            poke(0x4000, 0xC3);
            EXPECT_TRUE(followsBus(0x4000));
        }
        const bool pokeySaved =
            savedState().find(std::string("32K\0POKEY\0", 10)) != std::string::npos;
        EXPECT_EQ(pokeySaved, c.pokey);
    }
}

TEST_F(DescriptorTest, SuperDeviceLines) {
    // 128 KB: eight 16 KB banks.
    files.write("super.bin", markedRom(0x20000));
    std::vector<u8> exrom(0x4000);
    // The bytes follow (i*7+1) mod 256, a pattern unlike the ROM marks, so an EXROM read can't be
    // mistaken for a bank read.
    for (std::size_t i = 0; i < exrom.size(); ++i) exrom[i] = static_cast<u8>(i * 7 + 1);
    files.write("exrom.bin", exrom);
    files.write("short.bin", std::vector<u8>(exrom.begin(), exrom.begin() + 0x1000));
    const std::string head = "DarUzuvad\nSUPER\nGame\nsuper.bin\n";
    // $4000-$7FFF shows offset 0x18000 plus the low 14 bits, which is bank 6 (6 * 0x4000).
    const auto showsBank6 = [&] {
        for (u16 a : {0x4000, 0x5234, 0x7FFF})
            if (peek(a) != romMark(0x18000 + (a & 0x3FFF))) return false;
        return true;
    };
    // The expected byte at each address repeats with the given period, for an EXROM image shorter
    // than the 16 KB window.
    const auto showsExrom = [&](u32 period) {
        for (u16 a : {0x4000, 0x4FFF, 0x5001, 0x7FFF})
            if (peek(a) != exrom[(a & 0x3FFF) % period]) return false;
        return true;
    };

    // Both without a device line and with EXFIX, $4000 shows fixed bank 6 and $C000 bank 7
    // (0x1C000), the last.
    for (const char* line : {"", "EXFIX\n"}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(load(head + line));
        EXPECT_EQ(peek(0x8000), romMark(0));
        EXPECT_EQ(peek(0xC000), romMark(0x1C000)); // the last bank of the image
        EXPECT_TRUE(showsBank6());
        // Writing the complement of the current byte would change the read if anything writable
        // sat there.
        poke(0x4000, ~peek(0x4000));
        EXPECT_TRUE(showsBank6());
    }
    ASSERT_TRUE(load(head + "NONE\n"));
    EXPECT_TRUE(followsBus(0x4000));
    for (auto [line, mask] : {std::pair{"EXRAM", 16383u},
                              {"EXRAM (16KB)", 16383u},
                              {"EXRAM (8KB)", 8191u},
                              {"EXRAM (4KB)", 4095u},
                              {"EXRAM (2KB)", 2047u}}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(load(head + line));
        expectRam(mask, false);
    }
    // EXROM takes the next non-blank line as its image file. The short image is read repeating
    // every 4 KB.
    ASSERT_TRUE(load(head + "EXROM\nexrom.bin\n"));
    EXPECT_TRUE(showsExrom(0x4000));
    poke(0x4000, ~peek(0x4000));
    EXPECT_TRUE(showsExrom(0x4000));
    ASSERT_TRUE(load(head + "EXROM\n\nshort.bin\n"));
    EXPECT_TRUE(showsExrom(0x1000));
    // EXROM with no file line, a missing file or an empty one is refused.
    EXPECT_FALSE(load(head + "EXROM\n"));
    EXPECT_FALSE(load(head + "EXROM\nnone.bin\n"));
    EXPECT_FALSE(load(head + "EXROM\nempty.bin\n"));
    ASSERT_TRUE(load(head + "POKEY\n"));
    // Here the tag is searched without a board-name prefix.
    EXPECT_NE(savedState().find(std::string("POKEY\0", 6)), std::string::npos);
    // EXRAM/A8, which the 32K board accepts, is refused on SUPER.
    EXPECT_FALSE(load(head + "EXRAM/A8\n"));
    EXPECT_FALSE(load("DarUzuvad\nSUPER\nGame\nempty.bin\n"));
}

TEST_F(DescriptorTest, OtherBoards) {
    files.write("48k.bin", markedRom(0xC000));
    files.write("short48k.bin", markedRom(0xBFFF));
    files.write("long48k.bin", markedRom(0xD000));
    files.write("64k.bin", markedRom(0x10000));
    files.write("128k.bin", markedRom(0x20000));
    files.write("8k.bin", markedRom(0x2000));
    files.write("24k.bin", markedRom(0x6000));
    files.write("40k.bin", markedRom(0xA000));
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::vector<std::pair<u16, int>> reads; ///< address, ROM offset (-1: 0xFF)
    };
    // 48K needs at least 0xC000 bytes and uses the first 48 KB of a longer file. 32K from 40 KB
    // uses the first 32 KB, since $FFFF reads offset 0x7FFF rather than 0x9FFF. An 8 KB image
    // repeats: $E123 reads 0x123. A 24 KB one ends at $DFFF, leaving $E000 as 0xFF filler.
    const Case cases[] = {
        {"48K", "DarUzuvad\n48K\nGame\n48k.bin\n", true, {{0x4000, 0}, {0xFFFF, 0xBFFF}}},
        {"48K, one byte short", "DarUzuvad\n48K\nGame\nshort48k.bin\n", false, {}},
        {"48K, longer file", "DarUzuvad\n48K\nGame\nlong48k.bin\n", true, {{0xFFFF, 0xBFFF}}},
        {"ABSOLUTE", "DarUzuvad\nABSOLUTE\nGame\n64k.bin\n", true, {{0x4000, 0}, {0x8000, 0x8000}}},
        {"ABSOLUTE, mirrored", "DarUzuvad\nABSOLUTE\nGame\nrom.bin\n", true, {{0x8000, 0}}},
        {"ACTIVISION",
         "DarUzuvad\nACTIVISION\nGame\n128k.bin\n",
         true,
         {{0xA000, 0}, {0x8000, 0x1E000}, {0xE000, 0x1C000}, {0x4000, 0x1A000}}},
        {"32K from 8 KB", mHEAD + "8k.bin\n", true, {{0x8000, 0}, {0xE123, 0x123}}},
        {"32K from 24 KB", mHEAD + "24k.bin\n", true, {{0xDFFF, 0x5FFF}, {0xE000, -1}}},
        {"32K from 40 KB", mHEAD + "40k.bin\n", true, {{0xFFFF, 0x7FFF}}},
        {"ABSOLUTE, no ROM", "DarUzuvad\nABSOLUTE\nGame\n", false, {}},
        {"ACTIVISION, empty ROM", "DarUzuvad\nACTIVISION\nGame\nempty.bin\n", false, {}},
        {"EMPTY", "DarUzuvad\nEMPTY\nGame\n", true, {}},
        {"EMPTY, no title", "DarUzuvad\nEMPTY\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT, not EXPECT, so the probes don't run against a console whose load went the other
        // way.
        ASSERT_EQ(load(c.text), c.loads);
        for (auto [address, offset] : c.reads)
            EXPECT_EQ(peek(address), offset < 0 ? 0xFF : romMark(static_cast<u32>(offset)))
                << std::hex << "$" << address;
    }
    // The EMPTY board drives neither window, so both follow the bus.
    ASSERT_TRUE(load("DarUzuvad\nEMPTY\nGame\n"));
    EXPECT_TRUE(followsBus(0x8000));
    EXPECT_TRUE(followsBus(0x4000));
}

TEST_F(DescriptorTest, AFailedLoadLeavesNoCartridge) {
    // The frame runs first so the refused load has a running cartridge to remove.
    ASSERT_TRUE(load(mHEAD + "rom.bin\n"));
    console.runFrame();
    EXPECT_FALSE(load(mHEAD + "none.bin\n"));
    EXPECT_FALSE(console.isLoaded());
    EXPECT_STREQ(console.getTitle(), "Quillmark");
    EXPECT_FALSE(loadDescriptorFile(console, files.path("no-such.cdf")));
}

// The folder keeps its trailing separator. A bare name gives "./" rather than an empty string,
// which loadCdf would refuse.
TEST(DescriptorFolder, IsThePathUpToItsLastSeparator) {
    EXPECT_EQ(descriptorFolder("/games/x/game.cdf"), "/games/x/");
    EXPECT_EQ(descriptorFolder("games/game.cdf"), "games/");
    EXPECT_EQ(descriptorFolder("game.cdf"), "./");
    EXPECT_EQ(descriptorFolder("/game.cdf"), "/");
}

// The reader functions as the boards to come use them.
TEST(CdfReader, Functions) {
    const auto text = [](const std::string& s) {
        return TempFile::holding(std::vector<u8>(s.begin(), s.end()), s.size());
    };
    char buffer[mCDF_LINE_SIZE];
    auto lines = text("\n  two words ;x\n");
    // A blank line returns null but is consumed, so the next call reads the second line. Null also
    // means end of file, so callers can't tell the two apart from the result.
    EXPECT_EQ(cdfNextToken(lines->get(), buffer), nullptr); // blank, not skipped
    // Leading spaces and the space before ';' are kept; only the comment is dropped.
    EXPECT_STREQ(cdfNextToken(lines->get(), buffer), "  two words ");
    EXPECT_EQ(cdfNextToken(lines->get(), buffer), nullptr); // end of file

    const char* const table[] = {"A", "B", "A"};
    u32 index = 99;
    auto keywords = text("\n\nB\nA\nC\n\n");
    // Blank lines are skipped here. A match returns 0 and stores the table index; "B" is index 1.
    EXPECT_EQ(cdfMatchKeyword(keywords->get(), table, 3, &index), 0);
    EXPECT_EQ(index, 1u);
    // A null index pointer is allowed for a match.
    EXPECT_EQ(cdfMatchKeyword(keywords->get(), table, 3, nullptr), 0);
    // The return values are 0 for a match, 1 for an unknown keyword ("C") and -1 when only blank
    // lines or the end of file remain.
    EXPECT_EQ(cdfMatchKeyword(keywords->get(), table, 3, &index), 1);
    EXPECT_EQ(cdfMatchKeyword(keywords->get(), table, 3, &index), -1);
    auto any = text("A\n");
    // With an empty table, any keyword counts as unknown.
    EXPECT_EQ(cdfMatchKeyword(any->get(), table, 0, &index), 1);

    ScratchFolder files;
    files.write("data.bin", markedRom(300));
    const std::string folder = files.folder();
    // "rb+" creates a storage image that is not there yet; "rb" does not.
    auto names = text("new.bin\nother.bin\n");
    std::FILE* file = nullptr;
    // Each call consumes one line: new.bin with "rb+", then other.bin with "rb".
    ASSERT_TRUE(cdfOpenReference(folder.c_str(), names->get(), &file, "rb+"));
    std::fclose(file);
    EXPECT_TRUE(files.exists("new.bin"));
    EXPECT_FALSE(cdfOpenReference(folder.c_str(), names->get(), &file, "rb"));
    EXPECT_FALSE(files.exists("other.bin"));

    // An image that cannot be written beside the descriptor (here a folder is in its way)
    // lives in the storage folder, under its name marked with the hash of its path; without
    // a storage folder it cannot be opened.
    files.write("box/unused", {});
    std::filesystem::create_directories(files.path("blocked.eep"));
    // The line appears three times because each open consumes one line.
    auto blocked = text("blocked.eep\nblocked.eep\nblocked.eep\n");
    char path[mCDF_LINE_SIZE];
    EXPECT_FALSE(cdfOpenReference(folder.c_str(), blocked->get(), &file, "rb+", path));
    const std::string storage = files.path("box/store") + "/";
    cdfSetStorageFolder(storage.c_str());
    ASSERT_TRUE(cdfOpenReference(folder.c_str(), blocked->get(), &file, "rb+", path));
    std::fputs("kept", file);
    std::fclose(file);
    const std::string standIn = path;
    EXPECT_EQ(standIn.rfind(storage, 0), 0u) << standIn;
    EXPECT_EQ(standIn.substr(standIn.size() - 12), "-blocked.eep");
    ASSERT_TRUE(cdfOpenReference(folder.c_str(), blocked->get(), &file, "rb+", path));
    char kept[5] = {};
    EXPECT_EQ(std::fread(kept, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(kept, "kept");
    EXPECT_EQ(std::string(path), standIn);

    // Asked to keep every image there, even one the descriptor's folder could hold: it
    // starts as a copy of the image beside the descriptor, which is left as it was.
    files.write("seed.eep", {'s', 'e', 'e', 'd'});
    // The true argument makes every image go to the storage folder.
    cdfSetStorageFolder(storage.c_str(), true);
    auto seeded = text("seed.eep\n");
    ASSERT_TRUE(cdfOpenReference(folder.c_str(), seeded->get(), &file, "rb+", path));
    std::fputs("SEED", file);
    std::fclose(file);
    EXPECT_EQ(std::string(path).rfind(storage, 0), 0u) << path;
    std::FILE* beside = std::fopen(files.path("seed.eep").c_str(), "rb");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(std::fread(kept, 1, 4, beside), 4u);
    std::fclose(beside);
    EXPECT_STREQ(kept, "seed");
    // The storage folder is shared state, so it is cleared here to keep later tests from
    // inheriting it.
    cdfSetStorageFolder(nullptr);

    // A null buffer pointer gets a buffer of the file's length, cut to the limit.
    auto loads = text("data.bin\ndata.bin\nnew.bin\n");
    u8* data = nullptr;
    u32 size = 0;
    // A limit of 0 takes the whole 300 bytes. The buffer comes from new[], hence delete[] below.
    ASSERT_TRUE(cdfLoadReference(folder.c_str(), loads->get(), &data, &size, 0));
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(data[299], romMark(299));
    delete[] data;
    data = nullptr;
    ASSERT_TRUE(cdfLoadReference(folder.c_str(), loads->get(), &data, &size, 100));
    EXPECT_EQ(size, 100u);
    delete[] data;
    data = nullptr;
    // new.bin was created empty by the "rb+" open above, so this load fails and data stays null.
    EXPECT_FALSE(cdfLoadReference(folder.c_str(), loads->get(), &data, &size, 0)); // empty
    EXPECT_EQ(data, nullptr);
}

TEST_F(DescriptorTest, BankSetAndSuperGameLinesNameTheirLayoutAndChips) {
    // Two 128 KB SuperGame sets, the second inverted.
    std::vector<u8> sets = markedRom(0x20000);
    // The second set is the first inverted, so a read with the flag true shows which set answers.
    for (u32 i = 0; i < 0x20000; ++i) sets.push_back(static_cast<u8>(~sets[i]));
    files.write("sets.bin", sets);
    ASSERT_TRUE(load("DarUzuvad\nBANKSET\nSets\nsets.bin\nSUPERGAME\nHALT RAM\n"
                     "POKEY ($800)\nPOKEY ($440)\n"));
    // Bank value 2 maps offset 2 * 0x4000 = 0x8000 into $8000.
    poke(0x8000, 2);
    EXPECT_EQ(peek(0x8000), romMark(0x8000));
    EXPECT_EQ(console.getBus().read(true, 0x8000), static_cast<u8>(~romMark(0x8000)));
    // The POKEYs answer at $0800 and $0440 (RANDOM reads $FF while SKCTL holds them in
    // reset), nothing at $0450.
    for (u16 base : {u16{0x0800}, u16{0x0440}, u16{0x0450}}) {
        // base+0xF is SKCTL; the bus write and read that follow leave 0x12 on the bus, so an
        // address no POKEY answers at reads 0x12, not 0xFF.
        poke(static_cast<u16>(base + 0xF), 0);
        poke(0x1800, 0x12);
        EXPECT_EQ(peek(0x1800), 0x12);
        EXPECT_EQ(peek(static_cast<u16>(base + 0xA)) == 0xFF, base != 0x0450) << base;
    }
    // A linear 52 KB image with a POKEY at $0450.
    files.write("big.bin", markedRom(0xD000));
    ASSERT_TRUE(load("DarUzuvad\nSUPERGAME\nBig\nbig.bin\nPOKEY ($450)\n"));
    // 52 KB = 0xD000 bytes, placed linearly so it ends at $FFFF and starts at 0x10000 - 0xD000 =
    // $3000.
    EXPECT_EQ(peek(0x3000), romMark(0));
    // Bank-switched RAM: bit 5 of the bank write picks its half.
    files.write("banked.bin", markedRom(0x20000));
    ASSERT_TRUE(load("DarUzuvad\nSUPERGAME\nBanked\nbanked.bin\nSUPERGAME\nBANK RAM\n"));
    // The first RAM write goes into the half selected at load. Value 0x21 then picks ROM bank 1
    // (so $8000 shows 0x4000) and sets bit 5.
    poke(0x4000, 0x11);
    poke(0x8000, 0x21);
    EXPECT_EQ(peek(0x8000), romMark(0x4000));
    poke(0x4000, 0x22);
    poke(0x8000, 0x01);
    // Bank value 0x01 clears bit 5, and the first half still holds 0x11, unaffected by the 0x22
    // written to the other half.
    EXPECT_EQ(peek(0x4000), 0x11);
    EXPECT_FALSE(load("DarUzuvad\nSUPERGAME\nBig\nbig.bin\nBANK RAM\n")); // linear
    // Halt-banked RAM needs two sets; a keyword of another board is refused.
    EXPECT_FALSE(load("DarUzuvad\nSUPERGAME\nBig\nbig.bin\nHALT RAM\n"));
    EXPECT_FALSE(load("DarUzuvad\nSUPERGAME\nBig\nbig.bin\nEXRAM\n"));
    EXPECT_FALSE(load("DarUzuvad\nSUPERGAME\nBig\nbig.bin\nPOKEY\n"));
    EXPECT_FALSE(load("DarUzuvad\nBANKSET\nSets\nsets.bin\nEXROM\n"));
    // BANKSET with the 52 KB linear image and three POKEY lines is refused.
    EXPECT_FALSE(load("DarUzuvad\nBANKSET\nOdd\nbig.bin\nSUPERGAME\nPOKEY\nPOKEY ($440)\n"
                      "POKEY ($800)\n"));
}

} // namespace

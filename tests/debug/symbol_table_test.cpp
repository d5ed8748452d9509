// The label files of the tool chains, written at build time by ca65/ld65 and dasm, and label
// files that are damaged.
#include "debug/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A macro naming the directory of the label files these tests read.
const std::string mDIR = QUILL_LABELS_DIR;

struct Expected {
    const char* name;
    int value; ///< -1: not in the file
};

struct FormatCase {
    const char* file;
    std::vector<Expected> names;
    u16 sourceAddress; ///< an address whose source line the file gives (0: none)
    u32 sourceLine;
};

// The formats expose different things: the ca65 label file names the local label plainly as local,
// the debug file names it only as sub::local and adds equates such as SCREEN, the dasm symbol list
// prefixes it as 0.loop, and the dasm listing gives only source lines.
const FormatCase formatCases[] = {
    {"ca65.lbl",
     {{"reset", 0x8000},
      {"loop", 0x8004},
      {"sub", 0x800C},
      {"local", 0x800D},
      {"counter", 0x40},
      {"SCREEN", -1}},
     0,
     0},
    // The debug information also names the proc's label by its scope and gives equates.
    {"ca65.dbg",
     {{"reset", 0x8000},
      {"loop", 0x8004},
      {"sub", 0x800C},
      {"sub::local", 0x800D},
      {"local", -1},
      {"counter", 0x40},
      {"SCREEN", 0x2000}},
     0x8004,
     12},
    {"dasm.sym",
     {{"reset", 0xF000},
      {"0.loop", 0xF004},
      {"sub", 0xF00C},
      {"counter", 0x40},
      {"SCREEN", 0x2000}},
     0,
     0},
    {"dasm.lst", {{"reset", -1}}, 0xF004, 13},
};

TEST(SymbolTable, ReadsEveryToolChainsFormat) {
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.file);
        SymbolTable table;
        std::string error;
        ASSERT_TRUE(table.load(mDIR + "/" + c.file, error)) << error;
        for (const Expected& e : c.names) {
            SCOPED_TRACE(e.name);
            const auto value = table.find(e.name);
            // A negative expected value means the name must be absent.
            if (e.value < 0) {
                EXPECT_FALSE(value.has_value());
                continue;
            }
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, e.value);
        }
        const SourceLine_s* source = table.sourceAt(c.sourceAddress);
        // Files without source information must report zero source lines; the address 0 passed to
        // sourceAt is then not checked.
        if (c.sourceLine == 0) {
            EXPECT_EQ(table.sourceLines(), 0u);
            continue;
        }
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->line, c.sourceLine);
        // The source file name is only checked for containing "labels.".
        EXPECT_NE(source->file.find("labels."), std::string::npos);
    }
}

TEST(SymbolTable, NamesAddressesAndCompletes) {
    SymbolTable table;
    std::string error;
    ASSERT_TRUE(table.load(mDIR + "/ca65.dbg", error)) << error;
    // A label wins over an equate at the same address, then the shorter name.
    std::string more = "al 008000 .start_of_everything\nal 002000 .screen_base\n";
    // loadText adds to the table that is already loaded rather than replacing it, so the ca65
    // names stay.
    ASSERT_TRUE(table.loadText(more, "more", error)) << error;
    ASSERT_NE(table.nameAt(0x8000), nullptr);
    // reset and start_of_everything share $8000; reset is the one expected to name it.
    EXPECT_EQ(*table.nameAt(0x8000), "reset");
    ASSERT_NE(table.nameAt(0x2000), nullptr);
    // SCREEN is an equate at $2000, so the label screen_base names the address instead.
    EXPECT_EQ(*table.nameAt(0x2000), "screen_base");
    EXPECT_EQ(table.nameAt(0x1234), nullptr);
    // Matches come back in sorted order and include scoped names such as sub::local.
    EXPECT_EQ(table.complete("s"), (std::vector<std::string>{"screen_base", "start_of_everything",
                                                             "sub", "sub::local"}));
    EXPECT_EQ(table.complete("sub::"), (std::vector<std::string>{"sub::local"}));
    EXPECT_TRUE(table.complete("x").empty());
}

struct BadCase {
    const char* name;
    std::string_view text;
    const char* message; ///< part of the error
};

const BadCase badCases[] = {
    {"Unknown format", "hello world\n", "not a label file"},
    {"Empty file", "", "not a label file"},
    {"Binary", std::string_view("al 00\0", 6), "not a text file"},
    {"LabelWithoutDot", "al 008000 .ok\nal 008001 bad\n", ":2:"},
    {"LabelBadAddress", "al 00zz00 .x\n", ":1:"},
    {"LabelExtraWord", "al 008000 .x y\n", ":1:"},
    {"DasmBadValue", "--- Symbol List (sorted by symbol)\nx  zz12\n--- End of Symbol List.\n",
     ":2:"},
    {"DasmNoEnd", "--- Symbol List (sorted by symbol)\nx  1234\n", "no end line"},
    {"DasmAfterEnd", "--- Symbol List\n--- End of Symbol List.\nx 1234\n", ":3:"},
    {"DbgNoTab", "version\tmajor=2,minor=0\nsym id=0\n", ":2:"},
    {"DbgBadVersion", "version\tmajor=9,minor=0\n", "version"},
    {"DbgSymBadValue", "version\tmajor=2,minor=0\nsym\tid=0,name=\"a\",val=0xZZ\n", ":2:"},
    {"DbgUnclosedQuote", "version\tmajor=2,minor=0\nfile\tid=0,name=\"a.s\n", ":2:"},
    {"DbgLineOfUnknownFile", "version\tmajor=2,minor=0\nline\tid=0,file=3,line=1,span=0\n", ":2:"},
    {"ListingWithoutFile", "      1  f000\t\ta9 00\t\tlda #0\n", "not a label file"},
};

TEST(SymbolTable, DamagedFilesAreRefusedAndAddNothing) {
    for (const BadCase& c : badCases) {
        SCOPED_TRACE(c.name);
        SymbolTable table;
        std::string error;
        // Each bad text is loaded over a table holding one good label, to show that a refused load
        // keeps the earlier contents and adds no source lines.
        ASSERT_TRUE(table.loadText("al 00C000 .kept\n", "first", error));
        EXPECT_FALSE(table.loadText(c.text, "bad.lbl", error));
        // Errors name the file by the name given to loadText, and errors within a line give it as
        // :N:.
        EXPECT_NE(error.find("bad.lbl"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(table.size(), 1u);
        EXPECT_EQ(table.find("kept"), std::optional<u16>(0xC000));
        EXPECT_EQ(table.sourceLines(), 0u);
    }
    SymbolTable table;
    std::string error;
    EXPECT_FALSE(table.load(mDIR + "/no-such-file.lbl", error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

TEST(SymbolTable, PicksUpTheFilesBesideACartridge) {
    // A fresh directory under the system temp path, emptied first so that files from an earlier
    // run cannot be picked up.
    const auto dir = std::filesystem::temp_directory_path() / "quill_labels_beside";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // What 7800basic leaves beside game.bas.a78, and an ld65 label file beside game.a78.
    std::filesystem::copy_file(mDIR + "/dasm.sym", dir / "game.bas.symbol.txt");
    std::filesystem::copy_file(mDIR + "/dasm.lst", dir / "game.bas.list.txt");
    std::filesystem::copy_file(mDIR + "/ca65.lbl", dir / "game.lbl");
    // game.sym holds garbage, so loading beside game.a78 reports an error for it while game.lbl
    // still loads.
    std::ofstream(dir / "game.sym") << "garbage\n";
    SymbolTable table;
    std::string errors;
    // Beside game.bas.a78 both the symbol file and the listing are found, so two paths are
    // returned: one gives names, the other source lines.
    const auto basic = loadLabelsBeside(table, (dir / "game.bas.a78").string(), errors);
    EXPECT_EQ(basic.size(), 2u);
    EXPECT_TRUE(errors.empty()) << errors;
    EXPECT_EQ(table.find("0.loop"), std::optional<u16>(0xF004));
    ASSERT_NE(table.sourceAt(0xF004), nullptr);
    // The same table and error string are used again, so ld65's labels are added to dasm's and the
    // error about game.sym lands in errors.
    const auto ld65 = loadLabelsBeside(table, (dir / "game.a78").string(), errors);
    EXPECT_EQ(ld65, std::vector<std::string>{(dir / "game.lbl").string()});
    EXPECT_NE(errors.find("game.sym"), std::string::npos);
    EXPECT_EQ(table.find("loop"), std::optional<u16>(0x8004));
    std::filesystem::remove_all(dir);
}

} // namespace

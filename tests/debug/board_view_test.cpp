// The chip view and the bank map over the boards that switch banks or carry registers: a bank
// write shows in both, and looking changes nothing in the machine.
#include "debug/BoardView.h"
#include "debug/Prompt.h"
#include "media/DescriptorFile.h"
#include "media/ImageLoader.h"
#include "tests/cart/CartImages.h"
#include "tests/debug/DebugFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Wraps the image in a temporary file and loads it as an A78 image; yields null when the loader
// refuses it, so the caller's ASSERT reports it.
std::unique_ptr<Console> fromImage(const std::vector<u8>& image) {
    auto console = std::make_unique<Console>();
    auto file = fileHolding(image);
    return loadA78(*console, file->get()) ? std::move(console) : nullptr;
}

// Yields null when the descriptor file is absent or fails to load, so a missing demo fails its
// case instead of crashing.
std::unique_ptr<Console> fromDemo(const char* name) {
    const std::filesystem::path path = std::filesystem::path(QUILL_BOARD_DEMOS) / name;
    auto console = std::make_unique<Console>();
    return std::filesystem::exists(path) && loadDescriptorFile(*console, path.string())
               ? std::move(console)
               : nullptr;
}

// Takes the first field in describeChips order that matches both group and name; "(none)" gives a
// readable mismatch when nothing matches.
std::string field(Console& console, const std::string& group, const std::string& name) {
    for (const ChipField_s& f : describeChips(console))
        if (f.group == group && f.name == name) return f.value;
    return "(none)";
}

// One address the bank map must name, seen by the processor and by DMA.
struct Where {
    u16 address;
    const char* processor;
    // Checked at the DMA view: a null here means the DMA view must read the same text as the
    // processor view.
    const char* dma; ///< null: the same as the processor's
};

// One board: how to build it, the bank write that switches it, a register that must show the
// result, and map entries that must follow.
struct Case {
    const char* name;
    std::function<std::unique_ptr<Console>()> make;
    u16 bankAddress; ///< the bank write
    u8 bank;
    const char* group; ///< a register that shows it
    const char* field;
    const char* value;
    std::vector<Where> map;
};

} // namespace

TEST(BoardView, BankWritesShowInTheRegistersAndTheMap) {
    // The expected text need not echo the written number: in the ABSOLUTE case writing 2 shows
    // BANK $01, with bank 1 at $4000 and bank 2 at $8000.
    const std::vector<Case> cases = {
        {"SuperGame 128K",
         [] { return fromImage(imageFile(imageHeader(0x20000, 0, 0x02), markedRom(0x20000))); },
         0x8000,
         3,
         "Board",
         "BANK",
         "$03",
         {{0x8000, "ROM bank 3 +$0000", nullptr},
          {0xBFFF, "ROM bank 3 +$3FFF", nullptr},
          {0xC010, "ROM bank 7 +$0010", nullptr},
          {0x1800, "console RAM +$0000", nullptr},
          {0x0000, "TIA", nullptr},
          {0x0020, "Maria", nullptr},
          {0x0280, "RIOT", nullptr}}},
        {"SuperGame with a POKEY at $4000",
         [] { return fromImage(v4Image(markedRom(0x20000), 1, 0x00, 5)); },
         0x8000,
         5,
         "Board",
         "BANK",
         "$05",
         {{0x8000, "ROM bank 5 +$0000", nullptr}, {0x4000, "cart registers", nullptr}}},
        {"BankSet SuperGame: Maria reads the second set",
         [] { return fromImage(v4Image(markedRom(0x40000), 1, 0x80, 0)); },
         0x8000,
         2,
         "Board",
         "BANK",
         "$02",
         {{0x8000, "ROM bank 2 +$0000", "Maria ROM bank 2 +$0000"},
          {0xC000, "ROM bank 7 +$0000", "Maria ROM bank 7 +$0000"}}},
        {"ACTIVISION",
         [] { return fromImage(imageFile(imageHeader(0x20000, 1, 0), markedRom(0x20000))); },
         0xFF83,
         3,
         "Board",
         "BANK",
         "$03",
         {{0xA000, "ROM bank 3 +$0000", nullptr}, {0x4000, "ROM bank 6 +$2000", nullptr}}},
        {"ABSOLUTE",
         [] { return fromImage(imageFile(imageHeader(0x10000, 2, 0), markedRom(0x10000))); },
         0x8000,
         2,
         "Board",
         "BANK",
         "$01",
         {{0x4000, "ROM bank 1 +$0000", nullptr}, {0x8000, "ROM bank 2 +$0000", nullptr}}},
        {"GALLEON: the flash window",
         [] { return fromDemo("galleon.cdf"); },
         0x8000,
         5,
         "Board",
         "R0",
         "$05",
         {{0x8000, "flash bank 5 +$0000", nullptr}, {0x4000, "cart RAM +$0000", nullptr}}},
        {"LATTICE: the flash window",
         [] { return fromDemo("lattice.cdf"); },
         0x8000,
         5,
         "Board",
         "R0",
         "$05",
         {{0xC000, "flash +$14000", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Console> console = c.make();
        ASSERT_TRUE(console != nullptr);
        // The write goes through the bus as a processor store would, which is what switches the
        // bank.
        console->getBus().poke(c.bankAddress, c.bank);
        EXPECT_EQ(field(*console, c.group, c.field), c.value);
        // The map's ranges cover the address space in order.
        const std::vector<BankRange_s> ranges = describeBanks(*console);
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front().first, 0u);
        EXPECT_EQ(ranges.back().last, 0xFFFFu);
        for (std::size_t i = 1; i < ranges.size(); ++i)
            EXPECT_EQ(ranges[i].first, ranges[i - 1].last + 1u);
        for (const Where& w : c.map) {
            SCOPED_TRACE(w.address);
            EXPECT_EQ(bankAt(*console, w.address), w.processor);
            // The third argument asks for the DMA view; only the BankSet case names a different
            // one.
            EXPECT_EQ(bankAt(*console, w.address, true), w.dma != nullptr ? w.dma : w.processor);
        }
        // Looking, twice over, changes nothing.
        const std::vector<u8> before = machineBytes(*console);
        for (int i = 0; i < 2; ++i) {
            chipsText(*console);
            banksText(*console);
        }
        EXPECT_TRUE(machineBytes(*console) == before);
    }
}

// The board's POKEYs have their own groups, and the prompt's commands show both views.
TEST(BoardView, PokeysAndPromptCommands) {
    // A 32 KB image, which the banks command shows as one range from $8000.
    std::unique_ptr<Console> console = fromImage(v4Image(markedRom(0x8000), 0, 0x00, 3));
    ASSERT_TRUE(console != nullptr);
    console->getBus().poke(0x0448, 0x40); // AUDCTL of the POKEY at $0440
    // Only the first POKEY's group shows the write, so each POKEY keeps its own registers in the
    // view.
    EXPECT_EQ(field(*console, "Cart POKEY 1", "AUDCTL"), "$40");
    EXPECT_EQ(field(*console, "Cart POKEY 2", "AUDCTL"), "$00");
    Debugger debugger(*console);
    Prompt prompt(debugger);
    EXPECT_NE(prompt.execute("chips").find("Cart POKEY 2:"), std::string::npos);
    EXPECT_NE(prompt.execute("banks").find("$8000-$FFFF  ROM +$0000"), std::string::npos);
    // An extra argument is refused: the output starts with "error: " (rfind at position 0 tests
    // the prefix) and the prompt records the failure.
    EXPECT_EQ(prompt.execute("banks 3").rfind("error: ", 0), 0u);
    EXPECT_TRUE(prompt.failed());
}

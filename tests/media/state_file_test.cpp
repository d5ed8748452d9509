// Save-state files: the layout, the refusals (which now keep the running machine), exact
// round trips for every board with and without the expansion module, and saving by path.
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "media/DescriptorFile.h"
#include "media/StateBuffer.h"
#include "media/StateFile.h"
#include "tests/cart/CartImages.h"
#include "tests/media/ScratchFolder.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

/// The demo cartridge's 32 KB of ROM, for $8000-$FFFF.
std::vector<u8> demoRom() {
    const DemoImage_s demo = demoCartridge();
    return std::vector<u8>(demo.data + 128, demo.data + 128 + 0x8000);
}

std::vector<u8> concat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> all;
    for (const std::vector<u8>& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<u8> repeat(const std::vector<u8>& part, int times) {
    std::vector<u8> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<u8> slice(const std::vector<u8>& v, std::size_t from, std::size_t to) {
    return std::vector<u8>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

/// A cartridge described by a descriptor, and what moves its board away from power-on.
struct Cart {
    const char* name;
    std::string descriptor; ///< after the board line's title
    std::vector<std::pair<u16, u8>> writes;
};

/// ROM files that put the demo's program where each board shows it, in every bank that the
/// test selects, so that the program runs on every board.
void writeRoms(const ScratchFolder& files) {
    const std::vector<u8> demo = demoRom();
    const std::vector<u8> low = slice(demo, 0, 0x4000);
    const std::vector<u8> high = slice(demo, 0x4000, 0x8000);
    files.write("demo.bin", demo);
    files.write("demo48.bin", concat({markedRom(0x4000), demo}));
    files.write("absolute.bin", concat({markedRom(0x8000), demo}));
    // ACTIVISION: $A000-$DFFF from banks 0-6, $E000 from 0x1C000, $8000 from 0x1E000.
    const std::vector<u8> middle = slice(demo, 0x2000, 0x6000);
    files.write("activision.bin",
                concat({repeat(middle, 7), slice(demo, 0x6000, 0x8000), slice(demo, 0, 0x2000)}));
    // SUPER: banks 0-6 hold the lower half, bank 7 (the last) the upper one.
    files.write("super.bin", concat({repeat(low, 7), high}));
    files.write("exrom.bin", markedRom(0x4000));
    // GALLEON: $8000 shows flash bank 0, $C000 the boot bank at 0x7C000.
    files.write("galleon.bin", concat({low, std::vector<u8>(0x78000, 0xFF), high}));
    // LATTICE: $C000 shows flash bank 0; its $8000-$BFFF are registers, so the demo's code
    // there is not seen and the processor runs whatever the bus carries: still the same
    // machine after a restore.
    files.write("lattice.bin", high);
    files.write("spi.bin", markedRom(0x1000));
    files.write("samples.csmp", {'C', 'S', 'M', 'P', 0, 0, 0, 0});
    files.write("instruments.cins", {'C', 'I', 'N', 'S', 0, 0, 0, 0});
    files.write("song.cmus", {'C', 'M', 'U', 'S', 0, 0, 0, 0});
}

const Cart mCARTS[] = {
    {"32K", "32K\nDemo\ndemo.bin\n", {}},
    {"32K EXRAM", "32K\nDemo\ndemo.bin\nEXRAM\n", {{0x7123, 0x45}}},
    {"32K EXRAM/A8", "32K\nDemo\ndemo.bin\nEXRAM/A8 (4KB)\n", {{0x7123, 0x45}}},
    {"32K POKEY", "32K\nDemo\ndemo.bin\nPOKEY\n", {}},
    {"48K", "48K\nDemo\ndemo48.bin\n", {}},
    {"ABSOLUTE", "ABSOLUTE\nDemo\nabsolute.bin\n", {{0x8000, 0x00}}},
    {"ACTIVISION", "ACTIVISION\nDemo\nactivision.bin\n", {{0xFF83, 0x00}}},
    {"EMPTY", "EMPTY\nDemo\n", {}},
    {"SUPER NONE", "SUPER\nDemo\nsuper.bin\nNONE\n", {{0x8000, 0x03}}},
    {"SUPER EXFIX", "SUPER\nDemo\nsuper.bin\n", {{0x8000, 0x05}}},
    {"SUPER EXRAM", "SUPER\nDemo\nsuper.bin\nEXRAM (8KB)\n", {{0x8000, 0x02}, {0x5000, 0x77}}},
    {"SUPER EXROM", "SUPER\nDemo\nsuper.bin\nEXROM\nexrom.bin\n", {{0x8000, 0x01}}},
    {"SUPER POKEY", "SUPER\nDemo\nsuper.bin\nPOKEY\n", {{0x8000, 0x04}}},
    {"GALLEON", "GALLEON\nDemo\ngalleon.bin\n", {{0x5000, 0x12}}},
    {"GALLEY",
     "GALLEY\nDemo\ngalleon.bin\nWAVELORE\nsamples.csmp\ninstruments.cins\nsong.cmus\n",
     {{0x8007, 0x80}, {0x8007, 0x80}, {0x8007, 0xC3}}},
    {"GALLERY", "GALLERY\nDemo\ngalleon.bin\nNONE\n", {{0x8080, 'Q'}, {0x8080, 'M'}}},
    {"LATTICE",
     "LATTICE\nDemo\nlattice.bin\nSPI DEVICE (M95512)\nsave.eep\nSPI DEVICE (S25FL128P)\nspi.bin\n"
     "WAVELORE\nsamples.csmp\ninstruments.cins\nsong.cmus\n",
     {{0x800F, 0x80},
      {0x800C, 3},
      {0x800D, 20},
      {0x800E, 5},
      {0x8080, 'Q'},
      {0x8080, 'M'},
      {0x8082, 0x40},
      {0x8002, 0x81},
      {0x800A, 0x07},
      {0x5010, 0x66}}},
};

// The expansion module: RAM bank 2 written through its window, then the window closed and
// its POKEY playing.
const std::vector<std::pair<u16, u8>> mXBOARD_WRITES = {
    {0x0470, 0x0A}, {0x4000, 0x11}, {0x7FFF, 0x22}, {0x0470, 0x12}, {0x0450, 0x30}, {0x0451, 0xA6},
};

std::vector<u8> saved(Console& console) {
    TempFile f;
    if (!console.saveState(f.get())) return {};
    return f.bytes();
}

std::vector<u8> frameBuffer(const Console& console) {
    return std::vector<u8>(console.getFrameBuffer(), console.getFrameBuffer() + mFRAME_BUFFER_SIZE);
}

// Maria draws every row's picture, from this column on, in every frame. A row's border
// columns before it are drawn partly on the next scan line, up to where that line's DMA pass
// starts; when that pass starts a few clocks earlier, the columns in between keep a pixel of
// an earlier frame. A restored machine has no earlier frames, so only the picture is compared
// after a restore; the whole buffer is compared where the machine was kept.
constexpr u32 mPICTURE_FIRST_COLUMN = 134;

std::vector<u8> picture(const Console& console) {
    std::vector<u8> shown;
    for (u32 row = 0; row < mFRAME_ROWS; ++row) {
        const u8* p = console.getFrameBuffer() + row * mLINE_CLOCKS;
        shown.insert(shown.end(), p + mPICTURE_FIRST_COLUMN, p + mLINE_CLOCKS);
    }
    return shown;
}

bool restore(Console& console, const std::vector<u8>& bytes, std::size_t n) {
    auto file = TempFile::holding(bytes, n);
    return console.loadState(file->get());
}

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override { writeRoms(files); }

    /// A console with the cartridge loaded from its descriptor.
    std::unique_ptr<Console> machine(const Cart& cart, bool xboard, const char* title = nullptr) {
        auto console = std::make_unique<Console>();
        if (xboard) console->setControl(console->getControl() | mCTL_XBOARD);
        std::string text = "DarUzuvad\n" + cart.descriptor;
        if (title != nullptr) text.replace(text.find("Demo"), 4, title);
        files.writeText("cart.cdf", text);
        EXPECT_TRUE(loadDescriptorFile(*console, files.path("cart.cdf"))) << cart.name;
        return console;
    }
    /// A machine that has run a while, its board and module moved from power-on.
    std::unique_ptr<Console> running(const Cart& cart, bool xboard, u32 frames) {
        auto console = machine(cart, xboard);
        for (auto [address, value] : cart.writes) console->getBus().write(address, value);
        if (xboard)
            for (auto [address, value] : mXBOARD_WRITES) console->getBus().write(address, value);
        for (u32 i = 0; i < frames; ++i) console->runFrame();
        return console;
    }
    /// The machine after a failed restore must be the machine before it: the same state and
    /// picture now, and the same as an untouched twin after running on.
    static void expectKept(Console& console, Console& twin) {
        EXPECT_EQ(saved(console), saved(twin));
        EXPECT_EQ(frameBuffer(console), frameBuffer(twin));
        for (int i = 0; i < 3; ++i) {
            console.runFrame();
            twin.runFrame();
        }
        EXPECT_EQ(saved(console), saved(twin));
        EXPECT_EQ(frameBuffer(console), frameBuffer(twin));
    }

    ScratchFolder files;
};

TEST_F(StateFileTest, RoundTripOnEveryBoard) {
    constexpr u32 before = 25;
    constexpr u32 after = 15;
    for (bool xboard : {false, true}) {
        for (const Cart& cart : mCARTS) {
            SCOPED_TRACE(std::string(cart.name) + (xboard ? " with the module" : ""));
            auto straight = running(cart, xboard, before);
            const std::vector<u8> state = saved(*straight);
            ASSERT_FALSE(state.empty());
            EXPECT_NE(state, saved(*machine(cart, xboard))); // the run moved the machine
            for (u32 i = 0; i < after; ++i) straight->runFrame();

            auto resumed = machine(cart, xboard);
            ASSERT_TRUE(restore(*resumed, state, state.size()));
            EXPECT_EQ(saved(*resumed), state);
            for (u32 i = 0; i < after; ++i) resumed->runFrame();
            EXPECT_EQ(saved(*resumed), saved(*straight));
            const std::vector<u8> shown = picture(*resumed);
            EXPECT_EQ(shown, picture(*straight));
            if (std::strcmp(cart.name, "EMPTY") != 0 && std::strcmp(cart.name, "LATTICE") != 0) {
                EXPECT_NE(std::adjacent_find(shown.begin(), shown.end(), std::not_equal_to<>()),
                          shown.end()); // a picture, not one colour
            }
        }
    }
}

TEST_F(StateFileTest, FileLayout) {
    for (bool xboard : {false, true}) {
        SCOPED_TRACE(xboard ? "with the module" : "without the module");
        auto console = running(mCARTS[3], xboard, 3);
        console->runLine();
        const std::vector<u8> state = saved(*console);
        std::vector<u8> expected(std::begin("Quillmark [Save State] Core <0.9.6.3>"),
                                 std::end("Quillmark [Save State] Core <0.9.6.3>"));
        ASSERT_EQ(expected.size(), 38u);
        for (u32 v : {console->getFrameCount(), console->getLineCount(), console->getTotalClocks(),
                      console->getLineClock(), console->getTotalTicks()})
            for (int i = 0; i < 4; ++i) expected.push_back(static_cast<u8>(v >> (8 * i)));
        ASSERT_GE(state.size(), 62u);
        expected.insert(expected.end(), state.begin() + 58, state.begin() + 62); // tick remainder
        EXPECT_LT(state[58], 4);
        expected.insert(expected.end(), {'D', 'e', 'm', 'o', 0});
        for (const std::vector<u8>& chunk :
             {savedBytes(console->getBus()), savedBytes(console->getSally()),
              savedBytes(console->getMaria()), savedBytes(console->getRiot()),
              savedBytes(console->getTia()), savedBytes(console->getXBoard())})
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        const std::vector<u8> board = {'3', '2', 'K', 0, 'P', 'O', 'K', 'E', 'Y', 0};
        expected.insert(expected.end(), board.begin(), board.end());
        // The POKEY's record, then the sound chips' synthesis: its tag, its length, which
        // POKEYs it holds (bit 0 the module's, bit 1 the board's), then their records.
        const std::size_t synthesis = expected.size() + 32;
        ASSERT_GE(state.size(), synthesis + 11);
        EXPECT_EQ(slice(state, synthesis, synthesis + 6),
                  std::vector<u8>({'S', 'Y', 'N', 'T', 'H', 0}));
        const u32 length = state[synthesis + 6] | state[synthesis + 7] << 8 |
                           state[synthesis + 8] << 16 |
                           static_cast<u32>(state[synthesis + 9]) << 24;
        EXPECT_EQ(state.size(), synthesis + 10 + length);
        EXPECT_EQ(state[synthesis + 10], xboard ? 3 : 2);
        EXPECT_EQ(slice(state, 0, expected.size()), expected);
        const bool hasModuleChunk = std::search(state.begin(), state.end(), std::begin("XBOARD"),
                                                std::end("XBOARD")) != state.end();
        EXPECT_EQ(hasModuleChunk, xboard);
    }
}

TEST_F(StateFileTest, RefusedFilesKeepTheRunningMachine) {
    const Cart& cart = mCARTS[3]; // 32K with a POKEY
    const std::vector<u8> good = saved(*running(cart, false, 20));
    const auto at = [&](const char* tag) {
        const std::size_t n = std::strlen(tag) + 1;
        return static_cast<std::size_t>(std::search(good.begin(), good.end(), tag, tag + n) -
                                        good.begin());
    };
    const auto changed = [&](std::size_t offset, u8 value) {
        std::vector<u8> bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    std::vector<u8> riotPlusOne = good;
    riotPlusOne.insert(riotPlusOne.begin() + static_cast<long>(at("RIOT") + 4), 'S');
    std::vector<u8> longerTitle;
    {
        auto other = machine(cart, false, "Demo!");
        for (int i = 0; i < 20; ++i) other->runFrame();
        longerTitle = saved(*other);
    }
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {"title one character longer", longerTitle, longerTitle.size()},
        {"other version text", changed(35, '4'), good.size()},
        {"header cut short", good, 30},
        {"timing block cut short", good, 50},
        {"line clock out of range", changed(38 + 12 + 1, 0x02), good.size()},
        {"tick remainder out of range", changed(38 + 20, 4), good.size()},
        {"truncated inside the Maria chunk", good, at("MARIA") + 30},
        {"truncated inside the board's POKEY", good, at("SYNTH") - 1},
        {"truncated inside the sound's synthesis", good, good.size() - 1},
        {"a tag one character longer at the Riot", riotPlusOne, riotPlusOne.size()},
        {"damaged board tag", changed(at("32K"), '4'), good.size()},
    };
    auto console = running(cart, false, 7);
    auto twin = running(cart, false, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(restore(*console, c.bytes, c.length));
        expectKept(*console, *twin);
    }
    // Every length short of the whole file.
    for (std::size_t n = 0; n < good.size(); n += 37) {
        if (n == at("SYNTH")) continue; // an older state, without the synthesis
        ASSERT_FALSE(restore(*console, good, n)) << n;
        ASSERT_EQ(saved(*console), saved(*twin)) << n;
    }
    expectKept(*console, *twin);
    EXPECT_TRUE(restore(*console, good, good.size()));
    EXPECT_EQ(saved(*console), good);
}

TEST_F(StateFileTest, TheSoundGoesOnExactlyAfterARestore) {
    const Cart& cart = mCARTS[3]; // 32K with a POKEY, and the module's POKEY playing
    // Mixes each frame's sound a little behind the frames, as a sound output does.
    const auto play = [](Console& console, int frames) {
        std::vector<s16> sound;
        std::vector<s16> block(2 * 700);
        for (int i = 0; i < frames; ++i) {
            console.runFrame();
            std::fill(block.begin(), block.end(), 0);
            Console::renderAudio(block.data(), 48000, 700, 0);
            sound.insert(sound.end(), block.begin(), block.end());
        }
        return sound;
    };
    auto straight = running(cart, true, 5);
    straight->getBus().write(0x4000, 0x40); // the board's POKEY plays as well
    straight->getBus().write(0x4001, 0xA4);
    play(*straight, 10);
    const std::vector<u8> state = saved(*straight);
    const std::vector<s16> expected = play(*straight, 20);
    ASSERT_NE(std::count(expected.begin(), expected.end(), 0), std::ptrdiff_t(expected.size()));
    straight.reset(); // the machine made next is the one whose sound is mixed

    auto resumed = machine(cart, true);
    ASSERT_TRUE(restore(*resumed, state, state.size()));
    EXPECT_TRUE(play(*resumed, 20) == expected);

    // A state from before the synthesis was saved loads, and the sound restarts from the
    // registers; a synthesis record out of range is refused.
    const std::size_t synthesis = static_cast<std::size_t>(
        std::search(state.begin(), state.end(), std::begin("SYNTH"), std::end("SYNTH")) -
        state.begin());
    ASSERT_LT(synthesis, state.size());
    auto older = machine(cart, true);
    ASSERT_TRUE(restore(*older, state, synthesis));
    EXPECT_FALSE(play(*older, 20) == expected);
    std::vector<u8> outOfRange = state;
    outOfRange[synthesis + 6 + 4 + 1 + 9] = 2; // the TIA's first channel's divide-by-two
    auto refusing = running(cart, true, 3);
    auto twin = running(cart, true, 3);
    EXPECT_FALSE(restore(*refusing, outOfRange, outOfRange.size()));
    expectKept(*refusing, *twin);
}

TEST_F(StateFileTest, ExpansionModuleAndRegionMustMatch) {
    const Cart& cart = mCARTS[0];
    for (bool xboard : {false, true}) {
        SCOPED_TRACE(xboard ? "saved with the module" : "saved without it");
        const std::vector<u8> state = saved(*running(cart, xboard, 10));
        auto console = running(cart, !xboard, 4);
        auto twin = running(cart, !xboard, 4);
        EXPECT_FALSE(restore(*console, state, state.size()));
        expectKept(*console, *twin);
    }
    auto pal = machine(cart, false);
    pal->setRegion(1);
    for (int i = 0; i < 5; ++i) pal->runFrame();
    const std::vector<u8> palState = saved(*pal);
    auto console = running(cart, false, 4);
    auto twin = running(cart, false, 4);
    EXPECT_FALSE(restore(*console, palState, palState.size()));
    expectKept(*console, *twin);
}

TEST_F(StateFileTest, WithoutACartridgeNothingIsWrittenOrRead) {
    Console console;
    TempFile f;
    EXPECT_FALSE(console.saveState(f.get()));
    EXPECT_TRUE(f.bytes().empty());
    const std::vector<u8> state = saved(*running(mCARTS[0], false, 2));
    auto file = TempFile::holding(state, state.size());
    EXPECT_FALSE(console.loadState(file->get()));
    EXPECT_EQ(std::ftell(file->get()), 0);
    auto loaded = machine(mCARTS[0], false);
    EXPECT_FALSE(loaded->saveState(nullptr));
    EXPECT_FALSE(loaded->loadState(nullptr));
}

/// A board whose state cannot be written whole, like a disk that fills up mid-save.
class FailingBoard : public RamBoard {
public:
    bool saveState(std::FILE* file) override {
        RamBoard::saveState(file);
        return false;
    }
};

TEST_F(StateFileTest, SavingByPathNeverLeavesAHalfWrittenFile) {
    auto console = running(mCARTS[3], false, 5);
    const std::string path = files.path("game.sav");
    ASSERT_TRUE(saveStateFile(*console, path));
    const std::vector<u8> first = files.read("game.sav");
    EXPECT_EQ(first, saved(*console));
    console->runFrame();
    ASSERT_TRUE(saveStateFile(*console, path)); // replaces the previous file
    EXPECT_EQ(files.read("game.sav"), saved(*console));
    EXPECT_FALSE(files.exists("game.sav.part"));

    // Failures leave the previous file as it was, and no temporary file behind.
    const std::vector<u8> previous = files.read("game.sav");
    Console failing;
    failing.insertBoard(std::make_unique<FailingBoard>(), true);
    failing.runFrame();
    EXPECT_FALSE(saveStateFile(failing, path));
    Console empty;
    EXPECT_FALSE(saveStateFile(empty, path));
    EXPECT_EQ(files.read("game.sav"), previous);
    EXPECT_FALSE(files.exists("game.sav.part"));
    EXPECT_FALSE(saveStateFile(*console, files.path("no-such-folder/game.sav")));
    EXPECT_FALSE(saveStateFile(empty, files.path("new.sav")));
    EXPECT_FALSE(files.exists("new.sav"));

    auto other = machine(mCARTS[3], false);
    EXPECT_TRUE(loadStateFile(*other, path));
    EXPECT_EQ(saved(*other), previous);
    EXPECT_FALSE(loadStateFile(*other, files.path("missing.sav")));
}

} // namespace

TEST_F(StateFileTest, StatesInMemoryAreTheFileBytes) {
    const Cart& cart = mCARTS[3];
    auto console = running(cart, true, 12);
    std::vector<u8> inMemory;
    ASSERT_TRUE(saveStateToBuffer(*console, inMemory));
    const std::vector<u8> onDisk = saved(*console);
    EXPECT_EQ(inMemory, onDisk);

    auto twin = running(cart, true, 12);
    for (int i = 0; i < 4; ++i) console->runFrame();
    EXPECT_FALSE(loadStateFromBuffer(*console, inMemory.data(), inMemory.size() - 5));
    EXPECT_FALSE(loadStateFromBuffer(*console, nullptr, 0));
    ASSERT_TRUE(loadStateFromBuffer(*console, inMemory.data(), inMemory.size()));
    EXPECT_EQ(saved(*console), saved(*twin));
}

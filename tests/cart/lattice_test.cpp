// The LATTICE board: every window for the processor and for Maria, the flash unlock and the
// flash's commands through the windows, the burst-counted scanline interrupt, the serial port
// with one chip or two, the EEPROM write-back, the sound commands and banks, its descriptor
// lines and its states.
#include "cart/CartBoardLattice.h"
#include "cart/SpiM95512.h"
#include "common/FileReplacement.h"
#include "core/Console.h"
#include "tests/cart/BoardFiles.h"
#include "tests/core/ConsoleFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr u8 mBUS = 0x5A;

u8 ramMark(u32 offset) {
    return static_cast<u8>(offset * 13 + (offset >> 8) * 7 + (offset >> 16) + 1);
}
u8 flashMark(u32 offset) {
    return static_cast<u8>(~(offset * 5 + (offset >> 9) * 3 + (offset >> 17)));
}

class LatticeTest : public ::testing::Test {
protected:
    /// A board with a marked flash image and the given device and sound lines.
    std::unique_ptr<CartBoardLattice> load(const std::string& lines = "") {
        std::vector<u8> image(FlashAS29CF160::mSIZE);
        for (u32 i = 0; i < image.size(); ++i) image[i] = flashMark(i);
        files.write("flash.bin", image);
        return boardFromLines(files, std::make_unique<CartBoardLattice>(),
                              "Lattice Test\nflash.bin\n" + lines);
    }
    /// Fills the whole RAM with ramMark through the $5000 window, which then shows page 0.
    static void markRam(CartBoardLattice& b) {
        for (u32 offset = 0; offset < CartBoardLattice::mRAM_SIZE; ++offset) {
            if ((offset & 0xFFF) == 0) b.write(0x800A, static_cast<u8>(offset >> 12));
            b.write(static_cast<u16>(0x5000 | (offset & 0xFFF)), ramMark(offset));
        }
        b.write(0x800A, 0);
    }
    /// One byte through the serial port: written, shifted for eight ticks, read back.
    static u8 transfer(CartBoardLattice& b, u8 out) {
        b.write(0x6000, out);
        b.clock(32, 8);
        return b.read(false, 0x6000, mBUS);
    }
    /// One command to the chips that `select` (register 2's slot bits) picks; the replies.
    static std::vector<u8> command(CartBoardLattice& b, u8 select, std::vector<u8> bytes) {
        b.write(0x8002, static_cast<u8>(0x80 | select));
        for (u8& v : bytes) v = transfer(b, v);
        b.write(0x8002, 0x80);
        return bytes;
    }
    /// Writes one EEPROM byte through the chip in the selected slot.
    static void writeEeprom(CartBoardLattice& b, u8 select, u16 address, u8 value) {
        command(b, select, {0x06});
        command(b, select, {0x02, static_cast<u8>(address >> 8), static_cast<u8>(address), value});
    }
    MusicRecorder music;
    ScratchFolder files;
};

struct WindowCase {
    const char* name;
    std::vector<std::pair<u16, u8>> writes;
    bool isDma;
    u16 address;
    char memory; ///< 'r' RAM, 'f' flash, 'b' the bus value
    u32 offset;
};

TEST_F(LatticeTest, WindowsForTheProcessorAndForMaria) {
    const WindowCase cases[] = {
        {"$4000", {{0x8008, 0x45}}, false, 0x4123, 'r', 0x5123},
        {"$4000 for Maria", {{0x8003, 0x01}, {0x8008, 0x05}}, true, 0x4FFF, 'r', 0x5FFF},
        {"split $4000", {{0x8003, 0x02}, {0x8004, 0x13}}, false, 0x4005, 'r', 0x0385},
        {"split $4080", {{0x8003, 0x02}, {0x8005, 0xA1}}, false, 0x4085, 'r', 0x5105},
        {"split $4100", {{0x8003, 0x02}, {0x8006, 0x0B}}, false, 0x4234, 'r', 0x52B4},
        {"split $4180", {{0x8003, 0x03}, {0x8007, 0x04}}, true, 0x4FB0, 'r', 0x2F30},
        {"$5000", {{0x800A, 0x3F}}, false, 0x5ABC, 'r', 0x3FABC},
        {"$6000", {{0x800B, 0x1F}}, false, 0x7FFF, 'r', 0x3FFFF},
        {"$8000", {}, false, 0x8000, 'b', 0},
        {"$C000", {{0x8000, 0x85}}, false, 0xC001, 'f', 0x14001},
        {"$C000 for Maria", {{0x8000, 0x85}}, true, 0xFFFF, 'f', 0x17FFF},
        {"$3FFF", {{0x8003, 0x01}}, true, 0x3FFF, 'b', 0},
        {"Maria $5000", {{0x8003, 0x01}, {0x8024, 0x05}}, true, 0x5123, 'r', 0x1163},
        {"Maria $50C0", {{0x8003, 0x01}, {0x8027, 0xFF}}, true, 0x5FFF, 'r', 0x3FFFF},
        {"Maria $6000", {{0x8003, 0x01}, {0x8020, 0x03}}, true, 0x6010, 'r', 0x1090},
        {"Maria $6080", {{0x8003, 0x01}, {0x8021, 0x7F}}, true, 0x6FFF, 'r', 0x3FFFF},
        {"Maria $7000", {{0x8003, 0x01}, {0x8028, 0x21}}, true, 0x7456, 'r', 0x21456},
        {"Maria $8000", {{0x8003, 0x01}, {0x8014, 0x7F}}, true, 0x9ABC, 'f', 0x7FABC},
        {"Maria $A000", {{0x8003, 0x01}, {0x801C, 0x02}}, true, 0xA005, 'r', 0x0085},
        {"Maria $A080", {{0x8003, 0x01}, {0x801E, 0x40}}, true, 0xB095, 'r', 0x10015},
        {"Maria $C000", {{0x8003, 0x01}, {0x8018, 0x41}}, true, 0xC100, 'r', 0x20180},
        {"Maria $E000", {{0x8003, 0x01}, {0x8010, 0x03}}, true, 0xE020, 'f', 0x10A0},
        {"Maria $E080", {{0x8003, 0x01}, {0x8012, 0xFF}}, true, 0xFFFF, 'f', 0x7FFFF},
        {"Sally with the Maria map", {{0x8003, 0x01}, {0x8014, 0x7F}}, false, 0x9ABC, 'b', 0},
        {"registers repeat", {{0xBF08, 0x01}}, false, 0x4000, 'r', 0x1000},
    };
    auto board = load();
    ASSERT_NE(board, nullptr);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        board->reset();
        markRam(*board);
        for (auto [address, value] : c.writes) board->write(address, value);
        const u8 expected = c.memory == 'r'   ? ramMark(c.offset)
                            : c.memory == 'f' ? flashMark(c.offset)
                                              : mBUS;
        EXPECT_EQ(board->read(c.isDma, c.address, mBUS), expected);
    }
}

TEST_F(LatticeTest, SplitWindowsWriteWhereTheyRead) {
    auto board = load();
    ASSERT_NE(board, nullptr);
    board->write(0x8003, 0x02);
    board->write(0x8004, 0x01);
    board->write(0x8005, 0x02);
    board->write(0x4000, 0x11);
    board->write(0x4080, 0x22);
    EXPECT_EQ(board->read(false, 0x4000, mBUS), 0x11);
    EXPECT_EQ(board->read(false, 0x4080, mBUS), 0x22);
    board->write(0x8003, 0x00); // unsplit, $4000 shows RAM from 0
    board->write(0x800A, 0x00);
    EXPECT_EQ(board->read(false, 0x5100, mBUS), 0x11);
    EXPECT_EQ(board->read(false, 0x5200, mBUS), 0x22);
}

TEST_F(LatticeTest, TheUnlockCodeOpensTheFlashWriteWindow) {
    const struct {
        std::vector<u8> code;
        bool unlocked;
    } cases[] = {
        {{'Q', 'M'}, true},       {{'Q', 'X', 'M'}, false}, {{'M', 'Q'}, false},
        {{'Q', 'Q', 'M'}, false}, {{'X', 'Q', 'M'}, true},  {{'q', 'm'}, false},
    };
    for (const auto& c : cases) {
        auto board = load();
        ASSERT_NE(board, nullptr);
        for (u8 v : c.code) board->write(0x8080, v);
        board->write(0x8082, 0x00); // window at flash 0
        // A program sequence through the write window: $E000-$FFFF reaches R130 + (a & 0x3FFF).
        board->write(0xEAAA, 0xAA);
        board->write(0xE555, 0x55);
        board->write(0xEAAA, 0xA0);
        board->write(0xE123, 0x00);
        EXPECT_EQ(board->getFlash().read(0x2123) == 0x00, c.unlocked) << c.code.size();
    }

    // After a lock the window cannot move until the next unlock: it stays at 0x1FE000, where
    // $E123 reaches flash 0x000123 (the offset wraps at 2 MB).
    auto board = load();
    board->write(0x8080, 'Q');
    board->write(0x8080, 'M');
    board->write(0x8081, 0);
    board->write(0x8082, 0x00);
    board->write(0x8080, 'Q');
    board->write(0x8080, 'M');
    board->write(0xEAAA, 0xAA);
    board->write(0xE555, 0x55);
    board->write(0xEAAA, 0xA0);
    board->write(0xE123, 0x00);
    EXPECT_EQ(board->getFlash().read(0x000123), 0x00);
    EXPECT_EQ(board->getFlash().read(0x002123), flashMark(0x2123));
}

/// One fetch burst: a processor read, then Maria fetches, with `ticks` ticks before it.
void burst(CartBoardLattice& b, u32 ticks) {
    b.clock(ticks * 4, ticks);
    b.read(false, 0xC000, mBUS);
    for (int i = 0; i < 3; ++i) b.read(true, static_cast<u16>(0x1800 + i), mBUS);
}

TEST_F(LatticeTest, TheBurstInterruptOfTheTimingExample) {
    auto board = load();
    ASSERT_NE(board, nullptr);
    board->write(0x800C, 10);
    board->write(0x800D, 200);
    board->write(0x800E, 50);
    board->write(0x8003, 0x80);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        board->clock(1024, 256); // the pause that restarts the count
        for (int n = 1; n <= 61; ++n) burst(*board, 100);
        EXPECT_FALSE(board->isIrqRequested());
        burst(*board, 100);
        EXPECT_TRUE(board->isIrqRequested());
        // Requested on every clock until register 14 is written.
        for (int n = 0; n < 300; ++n) burst(*board, 100);
        EXPECT_TRUE(board->isIrqRequested());
        board->write(0x800E, 50);
        EXPECT_FALSE(board->isIrqRequested());
    }
    // The count starts again only once 256 ticks have passed since the last fetch, on the tick
    // after them: 256 ticks between two fetches keep the closed window, so nothing toggles.
    board->clock(0, 156);
    for (int n = 0; n < 70; ++n) burst(*board, 100);
    EXPECT_FALSE(board->isIrqRequested());
    board->clock(0, 157);
    for (int n = 0; n < 62; ++n) burst(*board, 100);
    EXPECT_TRUE(board->isIrqRequested());
}

TEST_F(LatticeTest, PeeksReadTheWindowsWithoutCountingBursts) {
    auto board = load();
    ASSERT_NE(board, nullptr);
    for (u8 map : {0x00, 0x01}) {
        board->write(0x8003, map); // Maria's own windows off and on
        for (u16 a : {0x4000, 0x5123, 0x60C0, 0x7FFF, 0x8100, 0xA0C0, 0xC0FF, 0xE080, 0xF123})
            for (bool dma : {false, true})
                EXPECT_EQ(board->peek(dma, a, mBUS), board->read(dma, a, mBUS)) << a << dma;
    }
    // The timing example again, with a debugger peeking between the bursts.
    board->write(0x800C, 10);
    board->write(0x800D, 200);
    board->write(0x800E, 50);
    board->write(0x8003, 0x80);
    board->clock(1024, 256);
    for (int n = 1; n <= 61; ++n) {
        burst(*board, 100);
        board->peek(false, 0xC000, mBUS);
        board->peek(true, 0xE000, mBUS);
    }
    EXPECT_FALSE(board->isIrqRequested());
    burst(*board, 100);
    EXPECT_TRUE(board->isIrqRequested());
}

TEST_F(LatticeTest, SerialPortShiftsOneBitPerTick) {
    files.write("save.eep", {});
    auto board = load("SPI DEVICE (M95512)\nsave.eep\n");
    ASSERT_NE(board, nullptr);
    const auto transfer = [&](u8 out) {
        board->write(0x6000, out);
        for (int bit = 0; bit < 8; ++bit) board->clock(4, 1);
        return board->read(false, 0x6000, mBUS);
    };
    board->write(0x8002, 0x80); // serial mode, nothing selected: the line stays high
    EXPECT_EQ(transfer(0x06), 0xFF);
    board->write(0x8002, 0x81);
    transfer(0x06); // WREN
    board->write(0x8002, 0x80);
    board->write(0x8002, 0x81);
    EXPECT_EQ(transfer(0x05), 0xFF);
    EXPECT_EQ(transfer(0x00), 0xFF);
    EXPECT_EQ(transfer(0x00), 0x02); // the status, during the second byte after RDSR
    // A write during a transfer is ignored (nothing selected, the line reads high).
    board->write(0x8002, 0x80);
    board->write(0x6000, 0x00);
    board->clock(12, 3);
    board->write(0x6000, 0x55);
    board->clock(20, 5);
    EXPECT_EQ(board->read(false, 0x6000, mBUS), 0xFF);
    board->write(0x8002, 0x00);
    EXPECT_EQ(static_cast<SpiM95512*>(board->getSerialDevice(0))->getStatus(), 0x02);
}

TEST_F(LatticeTest, SoundCommands) {
    const struct {
        int songs;
        u8 command;
        std::vector<std::string> calls;
    } cases[] = {
        {6, 0x85, {"play 5"}},
        {5, 0x85, {"stop"}},
        {1, 0x80, {"play 0"}},
        {1, 0x7F, {"atten 127"}},
        {1, 0x40, {"atten 0"}},
        {1, 0x55, {"atten 43"}},
        {1, 0x00, {"stopall", "resume", "atten 127"}},
        {1, 0x02, {"resume"}},
        {1, 0x03, {"pause"}},
        {1, 0x04, {"stop"}},
        {1, 0x01, {}},
        {1, 0x3F, {}},
    };
    for (const auto& c : cases) {
        auto board = load(writeSoundFiles(files, c.songs));
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->getSongCount(), static_cast<u32>(c.songs));
        music.take();
        board->write(0x800F, c.command);
        EXPECT_EQ(music.take(), c.calls) << int(c.command);
    }
    // Without the sound device the register does nothing.
    auto silent = load();
    silent->write(0x800F, 0x80);
    EXPECT_TRUE(music.take().empty());
}

TEST_F(LatticeTest, DescriptorLines) {
    files.write("big.bin", std::vector<u8>(4096, 0x33));
    const struct {
        const char* lines;
        bool loads;
    } cases[] = {
        {"", true},
        {"NONE\n", true},
        {"SPI DEVICE (EMPTY)\nSPI DEVICE (S25FL128P)\nbig.bin\n", true},
        {"SPI DEVICE (EMPTY)\nSPI DEVICE (EMPTY)\nSPI DEVICE (EMPTY)\n", false},
        {"SPI DEVICE (S25FL128P)\nmissing.bin\n", false},
        {"SPI DEVICE (M95512)\nnew.eep\n", true}, // created when missing
        {"spi device (empty)\n", false},
        {"WAVELORE\nsamples.csmp\nmissing.cins\n", false},
        {"SPI DEVICE (EMPTY)\n\nWAVELORE\nsamples.csmp\ninstruments.cins\n", true},
    };
    writeSoundFiles(files, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.lines) != nullptr, c.loads) << c.lines;
    }
    EXPECT_EQ(files.read("new.eep").size(), SpiM95512::mIMAGE_SIZE); // written back at unload
    files.write("flash.bin", {});
    EXPECT_EQ(boardFromLines(files, std::make_unique<CartBoardLattice>(), "T\nflash.bin\n"),
              nullptr);
}

TEST_F(LatticeTest, EepromImagePersistsAndAFailedWriteBackIsReported) {
    {
        auto board = load("SPI DEVICE (M95512)\nsave.eep\n");
        ASSERT_NE(board, nullptr);
        board->write(0x8002, 0x81);
        const auto send = [&](std::initializer_list<u8> bytes) {
            for (u8 b : bytes) {
                board->write(0x6000, b);
                board->clock(32, 8);
            }
        };
        send({0x06});
        board->write(0x8002, 0x80);
        board->write(0x8002, 0x81);
        send({0x02, 0x00, 0x10, 0x42});
        board->write(0x8002, 0x80);
        board->unload();
        EXPECT_EQ(board->getWriteBackFailure(), nullptr);
    }
    std::vector<u8> image = files.read("save.eep");
    ASSERT_EQ(image.size(), SpiM95512::mIMAGE_SIZE);
    EXPECT_EQ(image[0x10], 0x42);
    EXPECT_FALSE(files.exists("save.eep.part"));

    // The next run reads it back; a write-back that cannot happen keeps it and is reported.
    auto board = load("SPI DEVICE (M95512)\nsave.eep\n");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(static_cast<SpiM95512*>(board->getSerialDevice(0))->getMemory()[0x10], 0x42);
    std::filesystem::create_directories(files.path("save.eep.part"));
    board->unload();
    ASSERT_NE(board->getWriteBackFailure(), nullptr);
    EXPECT_EQ(std::string(board->getWriteBackFailure()), files.path("save.eep"));
    EXPECT_EQ(files.read("save.eep"), image);
}

// An image longer than the chip keeps its length and whatever lies past the chip's bytes,
// whether it is replaced through a temporary file or, when nothing can be made beside it (here
// a folder stands at the temporary name from the start), rewritten in place.
TEST_F(LatticeTest, EepromWriteBackKeepsTheWholeImage) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "in place" : "replaced");
        std::vector<u8> image(SpiM95512::mIMAGE_SIZE + 300);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 7 + 3);
        image[SpiM95512::mSIZE] = 0; // the status register
        files.write("save.eep", image);
        if (blocked) std::filesystem::create_directories(files.path("save.eep.part"));
        auto board = load("SPI DEVICE (M95512)\nsave.eep\n");
        ASSERT_NE(board, nullptr);
        writeEeprom(*board, 0x01, 0x0010, 0x42);
        board->unload();
        EXPECT_EQ(board->getWriteBackFailure(), nullptr);
        image[0x10] = 0x42;
        EXPECT_EQ(files.read("save.eep"), image);
        EXPECT_EQ(files.exists("save.eep.part"), blocked); // a folder not its own stays
        std::filesystem::remove(files.path("save.eep.part"));
    }
}

// The player owns the image but not its folder, so no file can be made beside it: the changes
// are written in place. As root, who may write any folder, the board runs in a child process
// that has become an ordinary user owning only the image.
TEST_F(LatticeTest, EepromInAFolderOnlyItsImageMayBeWritten) {
    constexpr uid_t mUSER = 65534;
    std::vector<u8> image(SpiM95512::mIMAGE_SIZE, 0xFF);
    image[SpiM95512::mSIZE] = 0;
    files.write("save.eep", image);
    files.write("flash.bin", std::vector<u8>(0x4000, 0xEA));
    files.writeText("board.cdf", "Lattice Test\nflash.bin\nSPI DEVICE (M95512)\nsave.eep\n");
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(files.path("save.eep").c_str(), mUSER, mUSER), 0);
    else
        std::filesystem::permissions(files.folder(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgid(mUSER) != 0 || ::setuid(mUSER) != 0)) ::_exit(77);
        if (FileReplacement::canReplace(files.path("save.eep"))) ::_exit(78); // not the case
        CartBoardLattice board;
        std::FILE* cdf = std::fopen(files.path("board.cdf").c_str(), "r");
        if (cdf == nullptr || !board.loadCdf(files.folder().c_str(), cdf)) ::_exit(2);
        std::fclose(cdf);
        board.reset();
        writeEeprom(board, 0x01, 0x0123, 0x5A);
        board.unload();
        ::_exit(board.getWriteBackFailure() == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::permissions(files.folder(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become another user";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    image[0x0123] = 0x5A;
    EXPECT_EQ(files.read("save.eep"), image);
}

// Two chips on the one line: the line is low when either pulls it low, and the chip in slot 1
// is clocked only while the one in slot 0 leaves the line high. Each keeps its own image.
TEST_F(LatticeTest, TwoSerialChipsShareTheLine) {
    std::vector<u8> first(SpiM95512::mIMAGE_SIZE, 0x00), second(SpiM95512::mIMAGE_SIZE, 0x00);
    first[1] = 0xFF;
    second[0] = 0x11;
    second[1] = 0x22;
    files.write("first.eep", first);
    files.write("second.eep", second);
    auto board = load("SPI DEVICE (M95512)\nfirst.eep\nSPI DEVICE (M95512)\nsecond.eep\n");
    ASSERT_NE(board, nullptr);
    const std::vector<u8> read = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The data comes one byte after the last address byte.
    EXPECT_EQ(command(*board, 0x02, read), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x22}));
    EXPECT_EQ(command(*board, 0x01, read), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF}));
    // Both: slot 0's 0x00 keeps slot 1 from being clocked for a whole byte, so slot 1 answers
    // the byte after it with the reply it still holds (0x11, where lockstep would give 0x22).
    EXPECT_EQ(command(*board, 0x03, read), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x11}));

    writeEeprom(*board, 0x02, 0x0020, 0x77);
    board->unload();
    EXPECT_EQ(board->getWriteBackFailure(), nullptr);
    second[0x20] = 0x77;
    EXPECT_EQ(files.read("first.eep"), first);
    EXPECT_EQ(files.read("second.eep"), second);

    // An empty slot 0 leaves the line to the chip in slot 1.
    files.write("second.eep", second);
    board = load("SPI DEVICE (EMPTY)\nSPI DEVICE (M95512)\nsecond.eep\n");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getSerialDevice(0), nullptr);
    EXPECT_EQ(command(*board, 0x03, {0x03, 0x00, 0x20, 0x00, 0x00}).back(), 0x77);
}

// The flash's own command sequences written through the write window and read back through
// the processor's and Maria's windows.
TEST_F(LatticeTest, FlashCommandsThroughTheWindows) {
    auto board = load();
    ASSERT_NE(board, nullptr);
    const auto cycles = [&](std::initializer_list<std::pair<u16, u8>> writes) {
        for (auto [address, value] : writes) board->write(address, value);
    };
    const auto unlocked = {std::pair<u16, u8>{0xEAAA, 0xAA}, {0xE555, 0x55}};
    // Locked, the sequence never reaches the flash.
    cycles(unlocked);
    cycles({{0xEAAA, 0x90}});
    EXPECT_EQ(board->read(false, 0xC002, mBUS), flashMark(2));
    cycles({{0x8080, 'Q'}, {0x8080, 'M'}, {0x8082, 0x00}}); // write window at flash 0

    cycles(unlocked);
    cycles({{0xEAAA, 0x90}}); // autoselect
    EXPECT_EQ(board->read(false, 0xC000, mBUS), 0x01);
    EXPECT_EQ(board->read(false, 0xC002, mBUS), 0xD2); // top boot
    EXPECT_EQ(board->read(false, 0xC004, mBUS), 0x00);
    EXPECT_EQ(board->read(false, 0xC006, mBUS), 0x7F);
    board->write(0x8003, 0x01);
    EXPECT_EQ(board->read(true, 0xE002, mBUS), 0xD2); // Maria's window, flash 0x000002
    board->write(0x8003, 0x00);
    cycles({{0xE000, 0xF0}});
    EXPECT_EQ(board->read(false, 0xC002, mBUS), flashMark(2));

    cycles({{0xE0AA, 0x98}}); // query
    EXPECT_EQ(board->read(false, 0xC020, mBUS), 0x51);
    EXPECT_EQ(board->read(false, 0xC021, mBUS), 0x51);
    EXPECT_EQ(board->read(false, 0xC024, mBUS), 0x59);
    EXPECT_EQ(board->read(false, 0xC09E, mBUS), 0x03);
    EXPECT_EQ(board->read(false, 0xC0A0, mBUS), 0x00);
    cycles({{0xE000, 0xF0}});
    EXPECT_EQ(board->read(false, 0xC020, mBUS), flashMark(0x20));

    // A sector erase through the window at 0x1F8000 clears that 8 KB sector alone.
    board->write(0x8082, 0xFB); // $E000-$FFFF reach 0x1F8000-0x1F9FFF
    cycles(unlocked);
    cycles({{0xEAAA, 0x80}});
    cycles(unlocked);
    cycles({{0xF000, 0x30}});   // flash 0x1F9000
    board->write(0x8000, 0x7E); // $C000-$FFFF shows 0x1F8000-0x1FBFFF
    EXPECT_EQ(board->read(false, 0xC000, mBUS), 0xFF);
    EXPECT_EQ(board->read(false, 0xDFFF, mBUS), 0xFF);
    EXPECT_EQ(board->read(false, 0xE000, mBUS), flashMark(0x1FA000));
    board->write(0x8000, 0x7D);
    EXPECT_EQ(board->read(false, 0xFFFF, mBUS), flashMark(0x1F7FFF));

    cycles(unlocked);
    cycles({{0xEAAA, 0x80}});
    cycles(unlocked);
    cycles({{0xEAAA, 0x10}}); // chip erase
    board->write(0x8000, 0x00);
    EXPECT_EQ(board->read(false, 0xC123, mBUS), 0xFF);
}

// The sound device's banks go to the console with the board and leave with it.
TEST_F(LatticeTest, TheConsolePlaysFromTheBoardsBanks) {
    Console console;
    const u8* builtIn = console.getSampleBank();
    auto board = load(writeSoundFiles(files, 1));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(console.insertBoard(std::move(board), true));
    ASSERT_NE(console.getSampleBank(), builtIn);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.getSampleBank()), 4), "CSMP");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(console.getInstrumentBank()), 4), "CINS");
    EXPECT_EQ(console.getSampleBankSize(), 8u);
    EXPECT_EQ(console.getInstrumentBankSize(), 8u);
    console.closeCart();
    EXPECT_EQ(console.getSampleBank(), builtIn);

    // Without the device the console keeps its own banks.
    ASSERT_TRUE(console.insertBoard(load(), true));
    EXPECT_EQ(console.getSampleBank(), builtIn);
}

// A state whose record has no sound device silences a board that has one; a board without
// one ignores the sound fields of a record that has.
TEST_F(LatticeTest, StatesWithAndWithoutTheSoundDevice) {
    const std::string sound = writeSoundFiles(files, 2);
    auto silent = load();
    auto playing = load(sound);
    ASSERT_NE(silent, nullptr);
    ASSERT_NE(playing, nullptr);
    playing->write(0x800F, 0x81);
    const std::vector<u8> withoutMusic = savedBytes(*silent);
    const std::vector<u8> withMusic = savedBytes(*playing);
    music.take();

    auto in = TempFile::holding(withoutMusic, withoutMusic.size());
    ASSERT_TRUE(playing->loadState(in->get()));
    EXPECT_FALSE(playing->isMusicPlaying());
    EXPECT_EQ(music.take(), (std::vector<std::string>{"stopall", "resume", "atten 127"}));

    in = TempFile::holding(withMusic, withMusic.size());
    ASSERT_TRUE(silent->loadState(in->get()));
    EXPECT_FALSE(silent->isMusicPlaying());
    EXPECT_TRUE(music.take().empty());
}

TEST_F(LatticeTest, StateRoundTripAndRefusals) {
    files.write("big.bin", std::vector<u8>(4096, 0x33));
    const std::string lines = "SPI DEVICE (M95512)\nsave.eep\nSPI DEVICE (S25FL128P)\nbig.bin\n" +
                              writeSoundFiles(files, 3);
    auto first = load(lines);
    ASSERT_NE(first, nullptr);
    for (auto [a, v] : std::vector<std::pair<u16, u8>>{{0x8003, 0x83},
                                                       {0x8004, 0x77},
                                                       {0x800C, 2},
                                                       {0x8080, 'Q'},
                                                       {0x8080, 'M'},
                                                       {0x8082, 9},
                                                       {0x8002, 0x83}})
        first->write(a, v);
    burst(*first, 300);
    first->write(0x6000, 0x9F);
    first->clock(12, 3);
    first->write(0x800F, 0x82);
    first->write(0x800F, 0x03);
    const std::vector<u8> saved = savedBytes(*first);
    const std::size_t boardSize = 8 + CartBoardLattice::mRAM_SIZE + CartBoardLattice::mSTATE_SIZE;
    ASSERT_EQ(saved.size(), boardSize + (7 + 65536 + 128 + 12) + (10 + 16777216 + 256 + 16) +
                                (10 + 2097152 + 48));
    const u8* record = &saved[8 + CartBoardLattice::mRAM_SIZE];
    EXPECT_EQ(record[3], 0x83);
    EXPECT_EQ(record[15], 0x03); // the last sound command
    EXPECT_EQ(record[43], 9);
    EXPECT_EQ(record[44], 1); // a transfer under way
    EXPECT_EQ(record[72], 0x81);
    EXPECT_EQ(record[76] | record[77] << 8 | record[78] << 16, 9u << 13);
    EXPECT_EQ(record[192], 0x07);
    EXPECT_EQ(record[194], 2);

    music.take();
    auto second = load(lines);
    ASSERT_NE(second, nullptr);
    music.take();
    auto in = TempFile::holding(saved, saved.size());
    ASSERT_TRUE(second->loadState(in->get()));
    EXPECT_EQ(savedBytes(*second), saved);
    // The song restarts from its beginning, paused as it was.
    EXPECT_EQ(music.take(),
              (std::vector<std::string>{"resume", "stopall", "atten 127", "pause", "play 2"}));

    // Damage that would put a window or an index outside its array is refused unchanged.
    const std::vector<u8> before = savedBytes(*second);
    for (std::size_t offset : {std::size_t{73}, std::size_t{47}, std::size_t{80}, std::size_t{0}}) {
        std::vector<u8> damaged = saved;
        damaged[8 + CartBoardLattice::mRAM_SIZE + offset] ^= 0x80;
        auto bad = TempFile::holding(damaged, damaged.size());
        EXPECT_FALSE(second->loadState(bad->get())) << offset;
    }
    auto cut = TempFile::holding(saved, saved.size() - 1);
    EXPECT_FALSE(second->loadState(cut->get()));
    auto shortBoard = TempFile::holding(saved, boardSize - 1);
    EXPECT_FALSE(second->loadState(shortBoard->get()));
    EXPECT_EQ(savedBytes(*second), before);
}

} // namespace

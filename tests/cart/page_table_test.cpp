// The page tables of the LATTICE, GALLEON and BankSet boards agree with their read and write under
// a range of register settings: a memory page reads what `read` returns, for the processor and for
// Maria's fetches each through its own view, and a write into it lands where `write` stores; an
// open page reads the bus value and a write there changes nothing.
#include "cart/CartBoardBankSet.h"
#include "cart/CartBoardGalleon.h"
#include "cart/CartBoardLattice.h"
#include "tests/cart/BoardFiles.h"
#include "tests/cart/CartImages.h"
#include "tests/core/ConsoleFixture.h"

#include <utility>

namespace {

using Writes = std::vector<std::pair<u16, u8>>;

void expectPagesAgree(CartBoard& board) {
    for (u32 page = 0; page < 256; ++page) {
        const CartPage_s& p = board.getPage(page);
        for (u32 n = 0; n < 256; ++n) {
            const u16 a = static_cast<u16>(page << 8 | n);
            for (bool isDma : {false, true}) {
                const u8 kind = isDma ? p.dmaReadKind : p.readKind;
                const u8* memory = isDma ? p.dmaRead : p.read;
                for (u8 bus : {u8{0x00}, u8{0xA5}}) {
                    if (kind == mPAGE_MEMORY) {
                        ASSERT_EQ(board.read(isDma, a, bus), memory[n]) << a << " dma " << isDma;
                    } else if (kind == mPAGE_OPEN) {
                        ASSERT_EQ(board.read(isDma, a, bus), bus) << a << " dma " << isDma;
                    }
                }
            }
            if (p.writeKind == mPAGE_MEMORY) {
                const u8 old = p.write[n];
                board.write(a, static_cast<u8>(~old));
                ASSERT_EQ(p.write[n], static_cast<u8>(~old)) << a;
                board.write(a, old);
            }
        }
        if (p.writeKind == mPAGE_OPEN && page % 8 == 0) {
            const std::vector<u8> before = savedBytes(board);
            board.write(static_cast<u16>(page << 8 | 0x55), 0xAA);
            ASSERT_EQ(savedBytes(board), before) << "open page " << page;
        }
    }
}

class PageTableTest : public ::testing::Test {
protected:
    template <typename Board>
    std::unique_ptr<Board> load(std::unique_ptr<Board> board, u32 flashSize) {
        std::vector<u8> image(flashSize);
        for (u32 i = 0; i < flashSize; ++i) image[i] = static_cast<u8>(i * 7 + (i >> 8) * 3);
        files.write("flash.bin", image);
        return boardFromLines(files, std::move(board), "Pages\nflash.bin\n");
    }
    /// Runs every case on a fresh board, then again after a reset, and on a board that
    /// restored the state saved under the case's settings.
    template <typename Make> void runCases(Make make, const std::vector<Writes>& cases) {
        for (const Writes& writes : cases) {
            SCOPED_TRACE(testing::Message() << "case " << (&writes - cases.data()));
            auto board = make();
            ASSERT_NE(board, nullptr);
            for (auto [a, v] : writes) board->write(a, v);
            expectPagesAgree(*board);
            const std::vector<u8> saved = savedBytes(*board);
            auto restored = make();
            auto in = TempFile::holding(saved, saved.size());
            ASSERT_TRUE(restored->loadState(in->get()));
            expectPagesAgree(*restored);
            board->reset();
            expectPagesAgree(*board);
        }
    }
    MusicRecorder music;
    ScratchFolder files;
};

TEST_F(PageTableTest, Galleon) {
    // GALLERY: unlock, then the identification sequence through the write window, moving the
    // window between the writes so that they reach 0x5555 and 0x2AAA.
    const Writes unlock = {{0x8080, 'Q'}, {0x8080, 'M'}};
    Writes identify = unlock;
    for (auto w : Writes{
             {0x8082, 1}, {0xD555, 0xAA}, {0x8082, 0}, {0xEAAA, 0x55}, {0x8082, 1}, {0xD555, 0x90}})
        identify.push_back(w);
    Writes identifyThenLeave = identify;
    identifyThenLeave.push_back({0xC000, 0xF0});
    Writes locked = identify;
    locked.push_back({0x8081, 0});
    const std::vector<Writes> cases = {
        {},
        {{0x8000, 0x15}},
        {{0x8003, 0x01}},
        {{0x8003, 0x03}, {0x8001, 0x81}, {0x8002, 0x02}},
        {{0x8003, 0x02}, {0x8000, 3}},
        {{0x8003, 0x04}, {0x8004, 3}, {0x8005, 6}},
        {{0x8003, 0x05}, {0x8004, 7}},
        {{0xFFF8, 0x09}, {0xFFFB, 0x04}, {0xFFFC, 0x02}},
        unlock,
        {{0x8080, 'Q'}, {0x8080, 'M'}, {0x8082, 0x0B}},
        identify,
        identifyThenLeave,
        locked,
    };
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "GALLERY" : "GALLEON");
        runCases(
            [&] {
                return load(std::make_unique<CartBoardGalleon>(second), FlashSST39SF040::mSIZE);
            },
            cases);
    }
}

TEST_F(PageTableTest, Lattice) {
    const std::vector<Writes> cases = {
        {},
        {{0x8008, 0x21}, {0x800A, 0x3F}, {0x800B, 0x1F}},
        {{0x8003, 0x02}, {0x8004, 0xF3}, {0x8005, 0x1E}, {0x8006, 0x0B}, {0x8007, 0x04}},
        {{0x8002, 0x80}, {0x800B, 4}},
        {{0x8003, 0x01}, {0x8014, 0x33}, {0x8018, 0x15}, {0x801C, 0x0E}, {0x8028, 0x2A}},
        // Maria's quartered and halved windows placed in a row: whole pages of memory.
        {{0x8003, 0x01},
         {0x8024, 0x20},
         {0x8025, 0x21},
         {0x8026, 0x22},
         {0x8027, 0x23},
         {0x8020, 0x10},
         {0x8021, 0x11},
         {0x801C, 0x44},
         {0x801D, 0x45},
         {0x801E, 0x46},
         {0x801F, 0x47},
         {0x8018, 0x08},
         {0x8019, 0x09},
         {0x8010, 0x06},
         {0x8012, 0x07}},
        {{0x8003, 0x83}, {0x8002, 0x83}},
        {{0x8080, 'Q'}, {0x8080, 'M'}, {0x8082, 0x21}},
        {{0x8002, 0x80}, {0x8002, 0x00}, {0x8003, 0x02}, {0x8003, 0x00}, {0x800B, 9}},
    };
    runCases([&] { return load(std::make_unique<CartBoardLattice>(), FlashAS29CF160::mSIZE); },
             cases);
}

TEST_F(PageTableTest, BankSet) {
    // Each layout with its bank register moved; the BankSet sets differ in every byte.
    struct Layout {
        bool twoSets;
        u32 setSize;
        u8 mapper, options, audio;
    };
    const Layout layouts[] = {
        {true, 0x8000, 0, 0x80, 3},   {true, 0x20000, 1, 0x83, 4}, {true, 0x20000, 1, 0x85, 0},
        {false, 0xD000, 0, 0x00, 2},  {false, 0x4000, 0, 0x02, 1}, {false, 0x24000, 1, 0x04, 2},
        {false, 0x20000, 1, 0x00, 5},
    };
    const std::vector<Writes> cases = {{}, {{0x8000, 3}}, {{0x9000, 0xFF}, {0x4000, 0x12}}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << "layout " << (&l - layouts));
        std::vector<u8> rom = markedRom(l.setSize);
        if (l.twoSets)
            for (u32 i = 0; i < l.setSize; ++i) rom.push_back(static_cast<u8>(~rom[i]));
        std::vector<u8> header = imageHeader(static_cast<u32>(rom.size()), 0, 0);
        header[0] = 4;
        header[64] = l.mapper;
        header[65] = l.options;
        header[67] = l.audio;
        runCases(
            [&] {
                auto board = std::make_unique<CartBoardBankSet>(l.twoSets);
                auto file = TempFile::holding(rom, rom.size());
                if (!board->loadA78(file->get(), header.data(), static_cast<u32>(rom.size())))
                    board.reset();
                return board;
            },
            cases);
    }
}

} // namespace

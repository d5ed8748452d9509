// The two serial memory chips, driven bit by bit as the LATTICE board drives them: byte
// exchanges, their replies one byte late, write protection, commits at deselection, images and
// state chunks.
#include "cart/SpiM95512.h"
#include "cart/SpiS25FL128P.h"
#include "tests/core/ConsoleFixture.h"

namespace {

/// Shifts one byte through the chip, most significant bit first; returns the byte shifted out.
u8 exchangeByte(SerialDevice& chip, u8 out) {
    // Each of the eight calls hands the chip one bit of out, from bit 7 down, and shifts the
    // returned bit into in from the right, so the first bit the chip sends ends up as bit 7; a
    // chip that returns true on every call yields 0xFF.
    u8 in = 0;
    for (int bit = 7; bit >= 0; --bit)
        in = static_cast<u8>((in << 1) | chip.exchange((out >> bit) & 1));
    return in;
}

/// One command: select, exchange every byte, deselect unless told not to. Returns the bytes
/// shifted out.
std::vector<u8> command(SerialDevice& chip, std::vector<u8> bytes, bool deselect = true) {
    // Selecting first starts a fresh command. replies[i] is the byte shifted out while bytes[i]
    // goes in. Passing deselect = false leaves the command open, so a test can stop in the middle
    // of a byte or look at the chip before a commit.
    chip.select(true);
    std::vector<u8> replies;
    for (u8 b : bytes) replies.push_back(exchangeByte(chip, b));
    if (deselect) chip.select(false);
    return replies;
}

std::vector<u8> filled(std::size_t n, u8 v) {
    return std::vector<u8>(n, v);
}

std::vector<u8> concat(std::vector<u8> a, const std::vector<u8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SpiM95512, TheLineIdlesHighAndRepliesComeOneByteLate) {
    SpiM95512 chip;
    EXPECT_TRUE(chip.exchange(false)); // not selected
    // The status appears only in the third reply, so a status read needs the instruction and two
    // more bytes. The status is 0x00 on a fresh chip and 0x02 once 0x06 has set the latch.
    EXPECT_EQ(command(chip, {0x05, 0x00, 0x00}), (std::vector<u8>{0xFF, 0xFF, 0x00}));
    command(chip, {0x06});
    EXPECT_EQ(command(chip, {0x05, 0x00, 0x00}), (std::vector<u8>{0xFF, 0xFF, 0x02}));
    command(chip, {0x04});
    // With only one byte after the instruction, the status has not been shifted out yet, so the
    // reply is still 0xFF and the cleared latch is checked through getStatus instead.
    EXPECT_EQ(command(chip, {0x05, 0x00})[1], 0xFF);
    EXPECT_EQ(chip.getStatus(), 0x00);
}

TEST(SpiM95512, PageWriteWrapsInsideItsPageAndCommitsAtDeselection) {
    SpiM95512 chip;
    command(chip, {0x06});
    std::vector<u8> write = {0x02, 0x01, 0x00};
    // This writes 130 data bytes into a 128-byte page from 0x0100. Bytes 0-127 land at
    // 0x0100-0x017F, then 128 and 129 wrap to 0x0100 and 0x0101 over 0 and 1. 0x0180 and 0x00FF,
    // outside the page, keep their erased 0xFF.
    for (int i = 0; i < 130; ++i) write.push_back(static_cast<u8>(i));
    command(chip, write, false);
    EXPECT_EQ(chip.getMemory()[0x100], 0xFF); // nothing before deselection
    EXPECT_EQ(chip.getStatus() & 0x02, 0);    // the latch is spent
    chip.select(false);
    EXPECT_EQ(chip.getMemory()[0x100], 128);
    EXPECT_EQ(chip.getMemory()[0x101], 129);
    EXPECT_EQ(chip.getMemory()[0x102], 2);
    EXPECT_EQ(chip.getMemory()[0x17F], 127);
    EXPECT_EQ(chip.getMemory()[0x180], 0xFF);
    EXPECT_EQ(chip.getMemory()[0x0FF], 0xFF);

    // Reading from 0x017F does not wrap the way writing does: the byte after 127 comes from
    // 0x0180, which is still 0xFF.
    const std::vector<u8> read = command(chip, {0x03, 0x01, 0x7F, 0, 0, 0});
    EXPECT_EQ(read[4], 127); // the reply to the fourth byte, shifted out during the fifth
    EXPECT_EQ(read[5], 0xFF);
}

TEST(SpiM95512, VoidCommandsWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::vector<u8>> commands;
    };
    const Case cases[] = {
        {"without WREN", {{0x02, 0x00, 0x10, 0x00}}},
        {"after WRDI", {{0x06}, {0x04}, {0x02, 0x00, 0x10, 0x00}}},
        {"unknown instruction", {{0x06}, {0x07, 0x00, 0x10, 0x00}}},
    };
    for (const Case& c : cases) {
        SpiM95512 chip;
        // Each case uses a fresh chip, so it starts from all-0xFF memory with the latch clear, and
        // only address 0x0010 is checked.
        for (const auto& bytes : c.commands) command(chip, bytes);
        EXPECT_EQ(chip.getMemory()[0x10], 0xFF) << c.name;
    }
    // A byte after a complete status write voids it; so does a deselection inside a byte.
    SpiM95512 chip;
    command(chip, {0x06});
    // The third byte voids the status write, and the status then reads 0x00 with the latch
    // included, so the following page write needs its own 0x06.
    command(chip, {0x01, 0x0C, 0x00});
    EXPECT_EQ(chip.getStatus(), 0x00);
    command(chip, {0x06});
    command(chip, {0x02, 0x00, 0x10, 0x00}, false);
    // All four bytes of the write are complete. The five extra bits start a byte that deselection
    // cuts off, and that alone drops the pending data byte.
    for (int bit = 0; bit < 5; ++bit) chip.exchange(false);
    chip.select(false);
    EXPECT_EQ(chip.getMemory()[0x10], 0xFF);
}

TEST(SpiM95512, BlockProtection) {
    struct Case {
        u8 protect;
        u16 page;
        bool written;
    };
    const Case cases[] = {{0x00, 0xFF80, true},  {0x04, 0xC000, false}, {0x04, 0xBF80, true},
                          {0x08, 0x8000, false}, {0x08, 0x7F80, true},  {0x0C, 0x0000, false}};
    // Each case writes 0x00 to the first byte of one page, and written means that byte changed
    // from the fresh 0xFF. 0x04 guards from 0xC000 up, 0x08 from 0x8000 up and 0x0C everything,
    // while the page just below each edge stays writable.
    for (const Case& c : cases) {
        SpiM95512 chip;
        command(chip, {0x06});
        // None of the 0x73 bits stick, so the status reads back as exactly the protect bits.
        command(chip, {0x01, static_cast<u8>(c.protect | 0x73)}); // only 0x8C can be written
        EXPECT_EQ(chip.getStatus(), c.protect);
        // The status write spends the latch, so the page write needs a second 0x06.
        command(chip, {0x06});
        command(chip, {0x02, static_cast<u8>(c.page >> 8), static_cast<u8>(c.page), 0x00});
        EXPECT_EQ(chip.getMemory()[c.page] == 0x00, c.written) << std::hex << c.page;
    }
}

TEST(SpiM95512, ImageHoldsMemoryAndLastingStatus) {
    // The image's last byte is the status. Its 0xFF loads as 0x8C because only those bits are
    // kept, while the byte just before the status, at address 0xFFFF, is ordinary memory.
    std::vector<u8> image(SpiM95512::mIMAGE_SIZE, 0x11);
    image.back() = 0xFF;
    SpiM95512 chip;
    auto file = TempFile::holding(image, image.size());
    ASSERT_TRUE(chip.loadImage(file->get()));
    EXPECT_EQ(chip.getStatus(), 0x8C);
    EXPECT_EQ(chip.getMemory()[0xFFFF], 0x11);

    command(chip, {0x06});
    // Clearing the status through a write makes the saved last byte 0x00.
    command(chip, {0x01, 0x00});
    TempFile out;
    ASSERT_TRUE(chip.saveImage(out.get()));
    std::vector<u8> saved = out.bytes();
    ASSERT_EQ(saved.size(), SpiM95512::mIMAGE_SIZE);
    EXPECT_EQ(saved.back(), 0x00);

    // A new or short file fails but keeps what it held.
    SpiM95512 fresh;
    // With a 100-byte file, those 100 bytes reach memory, everything after them stays erased, and
    // the status stays at its power-on 0x00.
    auto shortFile = TempFile::holding(image, 100);
    EXPECT_FALSE(fresh.loadImage(shortFile->get()));
    EXPECT_EQ(fresh.getMemory()[99], 0x11);
    EXPECT_EQ(fresh.getMemory()[100], 0xFF);
    EXPECT_EQ(fresh.getStatus(), 0x00);
}

/// Saves a chip three bits into a byte, restores it into a fresh one, finishes the byte and the
/// command on both and compares what they answer and hold.
template <typename Chip> void expectResumes(Chip& chip, const std::vector<u8>& rest) {
    // saveState failing would give an empty vector, and later comparisons of empty vectors would
    // pass without testing anything.
    const std::vector<u8> saved = savedBytes(chip);
    ASSERT_FALSE(saved.empty());
    Chip restored;
    auto in = TempFile::holding(saved, saved.size());
    ASSERT_TRUE(restored.loadState(in->get()));
    EXPECT_EQ(savedBytes(restored), saved);
    // The chip was left three bits into a byte, so five more bits finish it. Both copies must send
    // back the same bit at every step, then the same reply for each remaining byte.
    for (int bit = 0; bit < 5; ++bit) EXPECT_EQ(restored.exchange(true), chip.exchange(true));
    for (u8 b : rest) EXPECT_EQ(exchangeByte(restored, b), exchangeByte(chip, b));
    // Deselecting both performs any pending commit, so the final comparison covers memory after
    // the commit as well.
    chip.select(false);
    restored.select(false);
    EXPECT_EQ(savedBytes(restored), savedBytes(chip));

    Chip untouched;
    const std::vector<u8> before = savedBytes(untouched);
    // A chunk one byte short must be refused, and the fresh chip's state must stay byte for byte
    // as it was.
    auto cut = TempFile::holding(saved, saved.size() - 1);
    EXPECT_FALSE(untouched.loadState(cut->get()));
    EXPECT_EQ(savedBytes(untouched), before);
}

TEST(SpiM95512, StateResumesMidByte) {
    SpiM95512 chip;
    command(chip, {0x06});
    command(chip, {0x02, 0x12, 0x34, 0x55, 0x66}, false);
    // These are three zero bits of the next byte. With the five one bits that expectResumes adds,
    // that byte becomes 0x1F, followed by the data bytes 0x77 and 0x03.
    for (int bit = 0; bit < 3; ++bit) chip.exchange(false);
    const std::vector<u8> saved = savedBytes(chip);
    ASSERT_EQ(saved.size(), 7 + 65536 + 128 + 12);
    // The 12-byte record follows 7 bytes, the 65536 bytes of memory and 128 more bytes. Its bytes
    // 0 and 1 hold the address low byte first: 0x1234 plus the two data bytes 0x55 and 0x66 gives
    // 0x1236. Byte 5 holds the instruction 0x02.
    const u8* record = &saved[7 + 65536 + 128];
    EXPECT_EQ(record[0], 0x36); // the address moved on by two bytes
    EXPECT_EQ(record[1], 0x12);
    EXPECT_EQ(record[5], 0x02);
    EXPECT_EQ(record[7], 3);
    EXPECT_EQ(record[9], 3);
    EXPECT_EQ(record[11], 0x88); // selected, commit pending
    expectResumes(chip, {0x77, 0x03});
}

TEST(SpiS25FL128P, IdentificationReads) {
    SpiS25FL128P chip;
    // The first reply byte comes two bytes after the last byte the command needs. 0x9F needs only
    // itself, so its answer starts at reply 2. 0x90 takes three address bytes, so its two answer
    // bytes arrive at replies 5 and 6.
    EXPECT_EQ(command(chip, {0x9F, 0, 0, 0, 0, 0, 0, 0}),
              (std::vector<u8>{0xFF, 0xFF, 0x01, 0x20, 0x18, 0x03, 0x01, 0x01}));
    EXPECT_EQ(command(chip, {0x90, 0, 0, 0, 0, 0, 0}),
              (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x17}));
}

TEST(SpiS25FL128P, ReadAndFastRead) {
    std::vector<u8> image(0x100);
    // A 256-byte image fills the whole chip by repetition, so 0xFFFF10 holds image[0x10], which is
    // 0x10 + 0x40 = 0x50.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i + 0x40);
    SpiS25FL128P chip;
    auto file = TempFile::holding(image, image.size());
    ASSERT_TRUE(chip.loadImage(file->get()));
    EXPECT_EQ(chip.getMemory()[0xFFFF10], 0x50); // the image repeats over the chip
    const std::vector<u8> read = command(chip, {0x03, 0x00, 0x00, 0x10, 0, 0, 0});
    // The last address byte is index 3, so read data starts at index 5 and index 4 is still 0xFF.
    // Fast read takes one dummy byte more, so its data starts at index 6.
    EXPECT_EQ(read[4], 0xFF);
    EXPECT_EQ(read[5], 0x50);
    EXPECT_EQ(read[6], 0x51);
    const std::vector<u8> fast = command(chip, {0x0B, 0x00, 0x00, 0x10, 0, 0, 0});
    EXPECT_EQ(fast[5], 0xFF);
    EXPECT_EQ(fast[6], 0x50);
}

TEST(SpiS25FL128P, PageProgramRunsAcrossPagesAndKeepsTheLast256Bytes) {
    SpiS25FL128P chip;
    command(chip, {0x06});
    EXPECT_EQ(chip.getStatus(), 0x02); // the latch is set at deselection
    // 32 bytes from 0x0000F0 run on into the next page, covering 0xF0-0x10F, and the latch is
    // clear afterwards.
    command(chip, concat({0x02, 0x00, 0x00, 0xF0}, filled(32, 0x12)));
    EXPECT_EQ(chip.getMemory()[0xEF], 0xFF);
    EXPECT_EQ(chip.getMemory()[0xF0], 0x12);
    EXPECT_EQ(chip.getMemory()[0x10F], 0x12);
    EXPECT_EQ(chip.getMemory()[0x110], 0xFF);
    EXPECT_EQ(chip.getStatus(), 0x00);

    std::vector<u8> data;
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<u8>(i));
    command(chip, {0x06});
    // With 300 bytes at 0x010000, only the last 256 (bytes 44-299) are programmed, in order from
    // the page's first byte. So 0x100FF gets 299 truncated to 43, and 0x10100 stays 0xFF.
    command(chip, concat({0x02, 0x01, 0x00, 0x00}, data));
    EXPECT_EQ(chip.getMemory()[0x10000], 44); // bytes 44-299 are the ones programmed
    EXPECT_EQ(chip.getMemory()[0x100FF], static_cast<u8>(299));
    EXPECT_EQ(chip.getMemory()[0x10100], 0xFF);

    // Without the latch, or cut short inside a byte, a program does nothing.
    command(chip, concat({0x02, 0x02, 0x00, 0x00}, filled(4, 0)));
    EXPECT_EQ(chip.getMemory()[0x20000], 0xFF);
    command(chip, {0x06});
    // The data byte is complete, but five bits of a further byte before deselection void the whole
    // program.
    command(chip, {0x02, 0x02, 0x00, 0x00, 0x00}, false);
    for (int bit = 0; bit < 5; ++bit) chip.exchange(false);
    chip.select(false);
    EXPECT_EQ(chip.getMemory()[0x20000], 0xFF);
}

TEST(SpiS25FL128P, ErasesFollowBlockProtection) {
    std::vector<u8> zeros(16, 0x00);
    struct Case {
        u8 protect;
        std::vector<u8> erase;
        u32 probe;
        bool erased;
    };
    const Case cases[] = {
        {0x00, {0x20, 0xFF, 0x12, 0x34}, 0xFF0000, true},
        {0x04, {0x20, 0xFE, 0x00, 0x00}, 0xFEFFFF, false},
        {0x04, {0x20, 0xFD, 0x80, 0x00}, 0xFD0000, true},
        {0x1C, {0x20, 0x7F, 0x00, 0x00}, 0x7F0000, true},
        {0x1C, {0x20, 0x80, 0x00, 0x00}, 0x800000, false},
        {0x20, {0x20, 0x00, 0x00, 0x00}, 0x000000, false},
        {0x00, {0x60}, 0x123456, true},
        {0x04, {0x60}, 0x123456, false},
        {0x20, {0x60}, 0x123456, false},
    };
    // The 16-byte zero image repeats over the chip, so every byte starts at 0 and an erased byte
    // reads 0xFF.
    for (const Case& c : cases) {
        SpiS25FL128P chip;
        auto file = TempFile::holding(zeros, zeros.size());
        ASSERT_TRUE(chip.loadImage(file->get()));
        command(chip, {0x06});
        // None of the 0x43 bits remain after the write, so the status must read back as exactly
        // the protect bits.
        command(chip, {0x01, static_cast<u8>(c.protect | 0x43)});
        EXPECT_EQ(chip.getStatus(), c.protect);
        command(chip, {0x06});
        // A sector erase clears the whole 64 KiB sector holding its address; for example, 0xFF1234
        // clears 0xFF0000-0xFFFFFF. In these cases, 0x60 erases the chip only when no protect bits
        // are set.
        command(chip, c.erase);
        EXPECT_EQ(chip.getMemory()[c.probe] == 0xFF, c.erased) << std::hex << c.probe;
        if (c.erase.size() > 1) { // the sector below keeps its bytes
            // The byte just below the sector must stay 0. For sector 0 the subtraction wraps, and
            // the mask turns it into 0xFFFFFF, the chip's last byte.
            EXPECT_EQ(chip.getMemory()[((c.probe & 0xFF0000) - 1) & 0xFFFFFF], 0);
        }
    }
}

TEST(SpiS25FL128P, DeepPowerDownIgnoresAllButTheWakeUp) {
    SpiS25FL128P chip;
    command(chip, {0xB9});
    EXPECT_TRUE(chip.isPoweredDown());
    // While powered down, every reply is 0xFF, and 0x06 does not even set the latch.
    EXPECT_EQ(command(chip, {0x9F, 0, 0}), filled(3, 0xFF));
    command(chip, {0x06});
    EXPECT_EQ(chip.getStatus(), 0x00);
    // 0xAB is followed by three more bytes before the signature comes out, the same two-byte lag
    // as other commands.
    const std::vector<u8> wake = command(chip, {0xAB, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(chip.isPoweredDown());
    // The reply to the fourth byte after the wake-up is the signature, shifted out next.
    EXPECT_EQ(wake, (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x20}));
    EXPECT_EQ(command(chip, {0xAB, 0}), filled(2, 0xFF)); // awake, 0xAB is unknown
}

TEST(SpiS25FL128P, StateResumesMidCommand) {
    SpiS25FL128P chip;
    command(chip, {0x06});
    // This is a page program at 0x000100 with one data byte 0x0F, then three zero bits.
    // expectResumes adds five one bits, making the next byte 0x1F, then sends 0xF0. So 0x100-0x102
    // end up holding 0x0F, 0x1F and 0xF0.
    command(chip, {0x02, 0x00, 0x01, 0x00, 0x0F}, false);
    for (int bit = 0; bit < 3; ++bit) chip.exchange(false);
    const std::vector<u8> saved = savedBytes(chip);
    // The 16-byte record follows 10 bytes, the 16 MiB memory and 256 bytes more. Its bytes 0 and 1
    // hold 0x0100 low byte first, which is the program's start address, and byte 9 holds the
    // instruction 0x02.
    ASSERT_EQ(saved.size(), 10 + 16777216 + 256 + 16);
    const u8* record = &saved[10 + 16777216 + 256];
    EXPECT_EQ(record[0] | record[1] << 8, 0x0100);
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(record[9], 0x02);
    EXPECT_EQ(record[11], 4);
    EXPECT_EQ(record[15], 0x88);
    expectResumes(chip, {0xF0});
    EXPECT_EQ(chip.getMemory()[0x100], 0x0F);
    EXPECT_EQ(chip.getMemory()[0x101], 0x1F);
    EXPECT_EQ(chip.getMemory()[0x102], 0xF0);
}

} // namespace

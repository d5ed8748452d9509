// Save-state chunks of every chip: a round trip restores the same bytes, and a damaged or
// truncated chunk is refused without changing the chip.
#include "tests/core/ConsoleFixture.h"

#include <functional>

namespace {

struct Chunk {
    const char* name;
    std::function<bool(Console&, std::FILE*)> save;
    std::function<bool(Console&, std::FILE*)> load;
};

const Chunk chunks[] = {
    {"BUS", [](Console& c, std::FILE* f) { return c.getBus().saveState(f); },
     [](Console& c, std::FILE* f) { return c.getBus().loadState(f); }},
    {"SALLY", [](Console& c, std::FILE* f) { return c.getSally().saveState(f); },
     [](Console& c, std::FILE* f) { return c.getSally().loadState(f); }},
    {"MARIA", [](Console& c, std::FILE* f) { return c.getMaria().saveState(f); },
     [](Console& c, std::FILE* f) { return c.getMaria().loadState(f); }},
    {"RIOT", [](Console& c, std::FILE* f) { return c.getRiot().saveState(f); },
     [](Console& c, std::FILE* f) { return c.getRiot().loadState(f); }},
    {"TIA", [](Console& c, std::FILE* f) { return c.getTia().saveState(f); },
     [](Console& c, std::FILE* f) { return c.getTia().loadState(f); }},
};

class StateTest : public ConsoleFixture {
protected:
    /// Runs a program that touches every chip so that their states differ from power-on.
    void runSomething() {
        // LDA #$5A; STA $2200; STA $0480 (RIOT RAM); LDA #$03; STA $0296 (timer);
        // STA $15 (AUDC0); STA $24 (WSYNC); JMP $8000
        program({0xA9, 0x5A, 0x8D, 0x00, 0x22, 0x8D, 0x80, 0x04, 0xA9, 0x03,
                 0x8D, 0x96, 0x02, 0x85, 0x15, 0x85, 0x24, 0x4C, 0x00, 0x80});
        console->setInputs(0x80, 0x21, 0x02);
        for (int i = 0; i < 3; ++i) console->runFrame();
        console->runLine();
    }

    std::vector<u8> save(const Chunk& chunk) {
        TempFile f;
        EXPECT_TRUE(chunk.save(*console, f.get()));
        return f.bytes();
    }
};

TEST_F(StateTest, RoundTripRestoresTheSameBytes) {
    runSomething();
    for (const Chunk& chunk : chunks) {
        SCOPED_TRACE(chunk.name);
        const std::vector<u8> saved = save(chunk);
        ASSERT_GT(saved.size(), std::strlen(chunk.name) + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data())), chunk.name);
        console->reset();
        console->runLine();
        auto file = TempFile::holding(saved, saved.size());
        EXPECT_TRUE(chunk.load(*console, file->get()));
        EXPECT_EQ(save(chunk), saved);
    }
}

TEST_F(StateTest, DamagedChunksAreRefusedAndChangeNothing) {
    runSomething();
    std::vector<std::vector<u8>> originals;
    for (const Chunk& chunk : chunks) originals.push_back(save(chunk));
    console->reset();
    console->runLine();
    for (std::size_t i = 0; i < std::size(chunks); ++i) {
        const Chunk& chunk = chunks[i];
        SCOPED_TRACE(chunk.name);
        const std::vector<u8> before = save(chunk);
        const std::vector<u8>& other = originals[i];
        // Every truncation of the tag and record; large records in strides.
        const std::size_t stride = other.size() > 512 ? 61 : 1;
        for (std::size_t n = 0; n < other.size(); n += stride) {
            auto file = TempFile::holding(other, n);
            EXPECT_FALSE(chunk.load(*console, file->get())) << n;
        }
        std::vector<u8> wrongTag = other;
        wrongTag[0] ^= 0x20;
        auto file = TempFile::holding(wrongTag, wrongTag.size());
        EXPECT_FALSE(chunk.load(*console, file->get()));
        EXPECT_EQ(save(chunk), before);
    }
}

TEST_F(StateTest, MariaRefusesOutOfRangeIndexesAndTheOtherRegion) {
    const std::vector<u8> saved = save(chunks[2]);
    const std::size_t record = 6; // "MARIA" and its NUL
    const struct {
        std::size_t offset;
        u8 value;
    } damages[] = {
        {record + 37, 0x40}, // saved under PAL
        {record + 48, 2},    // DMA line buffer 2
        {record + 55, 1},    // display buffer index above 2^24
        {record + 56, 0xFF}, // line 255 of a 263-line frame is fine ...
        {record + 58, 1},    // ... a line past 65535 is not
        {record + 65, 0xFF}, // column past 65280
    };
    for (const auto& d : damages) {
        std::vector<u8> bytes = saved;
        bytes[d.offset] = d.value;
        auto file = TempFile::holding(bytes, bytes.size());
        const bool accepted = chunks[2].load(*console, file->get());
        EXPECT_EQ(accepted, d.offset == record + 56) << d.offset;
    }
}

TEST_F(StateTest, SallyResumesBetweenFetchAndBody) {
    program({0xA9, 0x42, 0x02}); // LDA #$42, then jam
    Sally& sally = console->getSally();
    sally.step(); // reset sequence
    sally.step(); // fetch of LDA
    ASSERT_TRUE(sally.getRegisters().midInstruction);
    const std::vector<u8> saved = save(chunks[1]);
    console->reset();
    auto file = TempFile::holding(saved, saved.size());
    ASSERT_TRUE(sally.loadState(file->get()));
    EXPECT_EQ(sally.step(), 1u);
    EXPECT_EQ(sally.getRegisters().a, 0x42);
}

} // namespace

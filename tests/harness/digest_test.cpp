// Differential digests of whole runs: for each program and console setting, 1200 frames with
// scripted input, a digest of every frame buffer, of console RAM and the processor and clock
// counters after every frame, and of the sound the console mixes (the board demos' music
// plays in the sound library, outside the console's mix). The expected values were
// recorded from a machine checked picture by picture; any change to the emulation's speed
// must leave every one of them as it is.
//
// QUILL_DIGEST_PRINT=1 prints the table of the current values instead of checking them.
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "host/FrameInput.h"
#include "host/Rewinder.h"
#include "host/RunAhead.h"
#include "media/DescriptorFile.h"
#include "media/ImageLoader.h"
#include "tests/cart/CartImages.h"
#include "tests/harness/Workloads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr u32 mFRAMES = 1200;

// Console settings of a run.
constexpr u32 mPAL = 0x001;
constexpr u32 mCOARSE = 0x002;
constexpr u32 mMHZ_358 = 0x004;
constexpr u32 mMHZ_716 = 0x008;
constexpr u32 mXBOARD = 0x010;
constexpr u32 mPENS = 0x020;
constexpr u32 mHALT = 0x040;    ///< Select held from frame 600 (the exerciser then halts)
constexpr u32 mFAST_IO = 0x080; ///< slow cycles off
constexpr u32 mTRIPLE = 0x100;

enum class Program { Demo, Kernel, Mix, Display, Exerciser, Sally, BoardDemo };

struct Run_s {
    const char* name;
    Program program;
    const char* detail; ///< the exerciser's board, or the processor test program
    u32 settings;
    u64 picture; ///< frames, RAM, registers and counters
    u64 sound;
};

/// Test output names a run by its name.
void PrintTo(const Run_s& run, std::ostream* out) {
    *out << run.name;
}

/// A 64-bit digest, eight bytes at a time.
class Digest {
public:
    void add(const void* data, std::size_t n) {
        const u8* p = static_cast<const u8*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            u64 w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        u64 tail = n;
        for (std::size_t i = 0; i < n; ++i) tail = tail << 8 | p[i];
        mix(tail);
    }
    void add(u64 v) { mix(v); }
    u64 value() const { return h; }

private:
    void mix(u64 w) {
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    u64 h = 0xCBF29CE484222325ull;
};

/// A cartridge that drives the whole address space with 64 KB of RAM, for the processor test
/// programs (assembled for a flat memory from $0400). The chips still see every access.
class FlatBoard : public RamBoard {
public:
    u8 read(bool, u16 address, u8) override { return flat[address]; }
    void write(u16 address, u8 value) override { flat[address] = value; }
    u8 flat[65536] = {};
};

std::vector<u8> readFile(const std::string& path) {
    std::vector<u8> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    u8 chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

bool loadImage(Console& console, const std::vector<u8>& image) {
    auto file = fileHolding(image);
    return loadA78(console, file->get());
}

/// The exerciser on the board that `kind` names: "ram" (the test cartridge), or an image
/// header's device byte for the 32 KB board ("32k-...") or the bank-switched board
/// ("super-...", whose 128 KB of banks each show the graphics differently).
bool loadExerciser(Console& console, const std::string& kind) {
    const std::vector<u8> program =
        readFile(std::string(QUILL_HARNESS_PROGRAMS) + "/exerciser.bin");
    if (program.size() != 0x8000) return false;
    if (kind == "ram") {
        auto board = std::make_unique<RamBoard>();
        for (u32 i = 0; i < 0x8000; ++i) board->memory[0x4000 + i] = program[i];
        board->writable = true;
        return console.insertBoard(std::move(board), true);
    }
    static const struct {
        const char* kind;
        u8 type;
    } kinds[] = {{"32k", 0x00},          {"32k-pokey", 0x01},   {"32k-exram", 0x04},
                 {"32k-exram-a8", 0x80}, {"super-exfix", 0x02}, {"super-pokey", 0x03},
                 {"super-exram", 0x06}};
    for (const auto& k : kinds) {
        if (kind != k.kind) continue;
        if (!(k.type & 0x02))
            return loadImage(console, imageFile(imageHeader(0x8000, 0, k.type), program));
        std::vector<u8> rom(0x20000);
        for (u32 bank = 0; bank < 8; ++bank)
            for (u32 i = 0; i < 0x4000; ++i)
                rom[bank * 0x4000 + i] =
                    bank == 7 ? program[0x4000 + i] : static_cast<u8>(program[i] ^ (bank * 0x11));
        return loadImage(console, imageFile(imageHeader(0x20000, 0, k.type), rom));
    }
    return false;
}

bool loadSallyProgram(Console& console, const std::string& name) {
    const std::vector<u8> image = readFile(std::string(QUILL_SALLY_PROGRAMS) + "/" + name + ".bin");
    if (image.size() != 0x10000 - 0x400) return false;
    auto board = std::make_unique<FlatBoard>();
    std::memcpy(board->flat + 0x400, image.data(), image.size());
    return console.insertBoard(std::move(board), true);
}

/// A board demo from the build tree's demos folder, copied with the files it names into a
/// scratch folder first, so that the LATTICE demo always starts from a new EEPROM image.
std::filesystem::path boardDemoFolder(const std::string& run) {
    return std::filesystem::temp_directory_path() /
           ("quill-digest-" + run + "-" + std::to_string(::getpid()));
}

bool loadBoardDemo(Console& console, const std::string& descriptor, const std::string& run) {
    namespace fs = std::filesystem;
    const fs::path from = QUILL_BOARD_DEMOS;
    const fs::path to = boardDemoFolder(run);
    std::error_code error;
    fs::remove_all(to, error);
    fs::create_directories(to);
    for (const char* name : {"lattice.bin", "galleon.bin", "music.csmp", "music.cins", "tune.cmus",
                             "jingle.cmus", descriptor.c_str()})
        fs::copy_file(from / name, to / name);
    return loadDescriptorFile(console, (to / descriptor).string());
}

bool loadProgram(Console& console, const Run_s& run) {
    switch (run.program) {
    case Program::Demo: {
        const DemoImage_s demo = demoCartridge();
        return loadImage(console, std::vector<u8>(demo.data, demo.data + demo.size));
    }
    case Program::Kernel: {
        const std::vector<u8> image = readFile(std::string(QUILL_MARIA_PROGRAMS) + "/kernel.bin");
        if (image.size() != 0x8000) return false;
        auto board = std::make_unique<RamBoard>();
        for (u32 i = 0; i < 0x8000; ++i) board->memory[0x4000 + i] = image[i];
        return console.insertBoard(std::move(board), true);
    }
    case Program::Exerciser: return loadExerciser(console, run.detail);
    case Program::Sally: return loadSallyProgram(console, run.detail);
    case Program::BoardDemo: return loadBoardDemo(console, run.detail, run.name);
    default: return false;
    }
}

u32 controlWord(u32 base, u32 settings) {
    u32 v = (base & ~(mCTL_SPEED | mCTL_TRIPLE_BANDWIDTH)) | mCTL_SPEED_SET | mCTL_BANDWIDTH_SET;
    if (settings & mMHZ_358) v |= 0x10;
    if (settings & mMHZ_716) v |= 0x20;
    if (settings & mTRIPLE) v |= mCTL_TRIPLE_BANDWIDTH;
    if (settings & mCOARSE) v |= mCTL_COARSE_RENDER;
    if (settings & mXBOARD) v |= mCTL_XBOARD;
    if (settings & mPENS) v |= mCTL_PEN1 | mCTL_PEN2;
    if (settings & mFAST_IO) v &= ~mCTL_SLOW_CYCLES;
    return v;
}

/// The scripted input of frame f (from 1): joysticks, buttons, the light guns' triggers and
/// aim, difficulty switches, Pause and Reset now and then, Select only for a halting run.
FrameInput_s scriptFrameInput(u32 f, u32 settings) {
    const auto bit = [f](u32 period, u32 n) { return ((f / period) & 1) << n; };
    FrameInput_s input;
    input.player1 = ((f / 7) & 0x0F) | bit(13, 4) | bit(17, 5) | bit(19, 7) | bit(23, 11);
    input.player2 = ((f / 11) & 0x0F) | bit(29, 4) | bit(31, 5) | bit(37, 7) | bit(41, 11);
    input.switches = bit(200, 0) | bit(300, 1);
    if (f % 500 >= 480) input.switches |= 0x10;
    if (f >= 700 && f < 704) input.switches |= 0x80;
    if ((settings & mHALT) && f >= 600) input.switches |= 0x40;
    const u32 x = (f * 37) % 454;
    const u32 y = 16 + (f * 53) % 250;
    input.pens[0] = static_cast<u16>(x);
    input.pens[1] = static_cast<u16>(y);
    input.pens[2] = static_cast<u16>((x + 100) % 454);
    input.pens[3] = static_cast<u16>(y + 20);
    return input;
}

void scriptInput(Console& console, u32 f, u32 settings) {
    const FrameInput_s input = scriptFrameInput(f, settings);
    console.setInputs(input.switches, input.player1, input.player2);
    console.setPenTargets(input.pens[0], input.pens[1], input.pens[2], input.pens[3]);
}

struct Result_s {
    u64 picture;
    u64 sound;
};

/// A console with the run's settings and program.
std::unique_ptr<Console> startRun(const Run_s& run) {
    std::unique_ptr<Console> console;
    if (run.program == Program::Mix) {
        console = workloads::mixConsole();
    } else if (run.program == Program::Display) {
        console = workloads::displayConsole(true, false);
    } else {
        console = std::make_unique<Console>();
        console->setRegion((run.settings & mPAL) ? 1 : 0);
    }
    console->setControl(controlWord(console->getControl(), run.settings));
    if (run.program != Program::Mix && run.program != Program::Display) {
        EXPECT_TRUE(loadProgram(*console, run)) << run.name;
    }
    return console;
}

/// Removes a board demo's scratch folder after the run.
void endRun(Console& console, const Run_s& run) {
    if (run.program == Program::BoardDemo) {
        console.closeCart(); // writes the EEPROM image back into the scratch folder
        std::error_code error;
        std::filesystem::remove_all(boardDemoFolder(run.name), error);
    }
}

Result_s runDigest(const Run_s& run) {
    std::unique_ptr<Console> console = startRun(run);
    const bool pal = console->getRegion() != 0;
    const unsigned samples = pal ? 960 : 800;
    std::vector<s16> block(2 * samples);
    Digest picture;
    Digest sound;
    for (u32 f = 1; f <= mFRAMES; ++f) {
        scriptInput(*console, f, run.settings);
        console->runFrame();
        picture.add(console->getFrameBuffer(), mFRAME_BUFFER_SIZE);
        picture.add(console->getBus().getRam(), 4096);
        const SallyRegisters_s r = console->getSally().getRegisters();
        picture.add(u64{r.pc} | u64{r.a} << 16 | u64{r.x} << 24 | u64{r.y} << 32 | u64{r.sp} << 40 |
                    u64{r.status} << 48 | u64{r.jammed} << 56);
        picture.add(u64{console->getTotalClocks()} << 32 | console->getTotalTicks());
        picture.add(u64{console->getLineClock()} << 32 | console->getLineCount());
        picture.add(console->getTia().getInputs());
        std::fill(block.begin(), block.end(), 0);
        Console::renderAudio(block.data(), 48000, samples, 0);
        sound.add(block.data(), block.size() * sizeof(s16));
    }
    endRun(*console, run);
    return {picture.value(), sound.value()};
}

// clang-format off
// name, program, board or program file, settings, picture digest, sound digest
const Run_s mRUNS[] = {
    {"demo", Program::Demo, "", 0, 0x2B58934C1D2AB12B, 0xEB484073F3F6C099},
    {"demo_pal", Program::Demo, "", mPAL, 0x8B6FD8D01CB1A4CA, 0xED9E4BCBDF4E839E},
    {"demo_coarse", Program::Demo, "", mCOARSE, 0x7469BCDA7789EA6A, 0xEB484073F3F6C099},
    {"demo_358", Program::Demo, "", mMHZ_358, 0x3DB191280D0BA4B9, 0xC1AECD916F4E1CFE},
    {"demo_716", Program::Demo, "", mMHZ_716, 0x093CF8181AD0A2F8, 0x5292C77834915DAC},
    {"demo_xboard_pens", Program::Demo, "", mXBOARD | mPENS, 0xE310131985BBD54F, 0xC6939864E381F672},
    {"demo_fast_io_triple", Program::Demo, "", mFAST_IO | mTRIPLE, 0x4261BA97D58EC05D, 0x2B1DB8ACAB502285},
    {"kernel", Program::Kernel, "", 0, 0xF7DCFA9391A2206B, 0xA145F4F3C775E6B1},
    {"kernel_pal_coarse", Program::Kernel, "", mPAL | mCOARSE, 0xAA4212E24CA86D66, 0x9883B531E7D4E9C7},
    {"kernel_716", Program::Kernel, "", mMHZ_716, 0x7A0FD339DA0212D3, 0xA145F4F3C775E6B1},
    {"mix", Program::Mix, "", 0, 0x9BD5815959C7F301, 0xA145F4F3C775E6B1},
    {"mix_358", Program::Mix, "", mMHZ_358, 0x4B4FAAA663A561E8, 0xA145F4F3C775E6B1},
    {"display", Program::Display, "", 0, 0x99B11DD7EE4144BF, 0xA145F4F3C775E6B1},
    {"display_coarse_triple", Program::Display, "", mCOARSE | mTRIPLE, 0x34039917CC049E0F, 0xA145F4F3C775E6B1},
    {"exerciser", Program::Exerciser, "ram", 0, 0x2EB99EEF92D91C3E, 0x7B03F3E146A14D6A},
    {"exerciser_pal", Program::Exerciser, "ram", mPAL, 0xB6723AA86E000306, 0x22950040855FC5B0},
    {"exerciser_coarse", Program::Exerciser, "ram", mCOARSE, 0x9058F33A77035048, 0x7B03F3E146A14D6A},
    {"exerciser_358", Program::Exerciser, "ram", mMHZ_358, 0x9B4513728D77906C, 0x0B887B16E1DCC776},
    {"exerciser_716", Program::Exerciser, "ram", mMHZ_716, 0xCAB57303A3EE06E0, 0x7B95ED66485DE229},
    {"exerciser_xboard", Program::Exerciser, "ram", mXBOARD, 0xA66AE1CB3B9A87D4, 0x16840CD90CAAC5CA},
    {"exerciser_pens", Program::Exerciser, "ram", mPENS, 0x382D8ED652526A53, 0x7B03F3E146A14D6A},
    {"exerciser_halt", Program::Exerciser, "ram", mHALT | mXBOARD, 0xA5BBA76252BA2826, 0xD6CB72B4C28FE39C},
    {"exerciser_fast_io_triple", Program::Exerciser, "ram", mFAST_IO | mTRIPLE, 0xDAB18788C70F3837, 0x1FC95511A6CCB7C4},
    {"exerciser_32k", Program::Exerciser, "32k", mPENS, 0xA9889D4978238438, 0x7B03F3E146A14D6A},
    {"exerciser_32k_pokey", Program::Exerciser, "32k-pokey", mXBOARD, 0x236B1643C56FCBD9, 0x35E7A47630420200},
    {"exerciser_32k_pokey_pal", Program::Exerciser, "32k-pokey", mPAL | mMHZ_716, 0xE9234822E91CC1F1, 0x68E2F12B23FF9357},
    {"exerciser_32k_exram", Program::Exerciser, "32k-exram", 0, 0x4920B4C2AA57FE31, 0x7B03F3E146A14D6A},
    {"exerciser_32k_exram_a8", Program::Exerciser, "32k-exram-a8", mXBOARD, 0xB55895FA1DDB0190, 0x16840CD90CAAC5CA},
    {"exerciser_super_exfix", Program::Exerciser, "super-exfix", mMHZ_716 | mCOARSE, 0x16C23F771039AD1C, 0x7B95ED66485DE229},
    {"exerciser_super_pokey", Program::Exerciser, "super-pokey", mXBOARD | mPENS, 0x18D6ABB0D43281C5, 0x35E7A47630420200},
    {"exerciser_super_exram", Program::Exerciser, "super-exram", mHALT, 0xC68BD92D180D0713, 0x43B28293E9F50303},
    {"exerciser_super_exram_pal", Program::Exerciser, "super-exram", mPAL | mMHZ_358, 0xDB906A4548055760, 0x3803F79B65D367B1},
    {"sally_modes", Program::Sally, "modes", 0, 0x031D1FD39FCCACFC, 0xA145F4F3C775E6B1},
    {"sally_ops", Program::Sally, "ops", mMHZ_716, 0x07BC3E01A9773213, 0x64ED3E953CB1F0C1},
    {"sally_decimal", Program::Sally, "decimal", 0, 0x1DE2D68D670D8FCD, 0xA145F4F3C775E6B1},
    {"sally_binary", Program::Sally, "binary", mMHZ_358, 0x8FEB6C1BEFF7AD2B, 0xA145F4F3C775E6B1},
    {"sally_stack", Program::Sally, "stack", mPAL, 0x932AA24D019123C2, 0x60519739CFAACFD6},
    {"sally_branches", Program::Sally, "branches", 0, 0x261B543D7ED80918, 0xA145F4F3C775E6B1},
    {"sally_interrupts", Program::Sally, "interrupts", 0, 0xA521CD7E4BAAD47A, 0xA145F4F3C775E6B1},
    {"sally_undocumented", Program::Sally, "undocumented", mFAST_IO, 0xF1BA9EDC6F49595A, 0xA145F4F3C775E6B1},
    {"lattice_demo", Program::BoardDemo, "lattice.cdf", 0, 0xDFE6670A6025CCCC, 0xA145F4F3C775E6B1},
    {"lattice_demo_716_coarse", Program::BoardDemo, "lattice.cdf", mMHZ_716 | mCOARSE, 0x7E7D9776CF0D28B2, 0xA145F4F3C775E6B1},
    {"galleon_demo", Program::BoardDemo, "galleon.cdf", mPENS, 0x944A07A97E4E8EB7, 0xA145F4F3C775E6B1},
    {"gallery_demo_358", Program::BoardDemo, "galleon-gallery.cdf", mMHZ_358 | mXBOARD, 0x044DCCEA2A1446F8, 0xA145F4F3C775E6B1},
};
// clang-format on

class Digests : public testing::TestWithParam<Run_s> {};

TEST_P(Digests, MatchTheRecordedRun) {
    const Run_s& run = GetParam();
    const Result_s result = runDigest(run);
    if (std::getenv("QUILL_DIGEST_PRINT") != nullptr) {
        std::printf("DIGEST %s 0x%016llX 0x%016llX\n", run.name,
                    static_cast<unsigned long long>(result.picture),
                    static_cast<unsigned long long>(result.sound));
        return;
    }
    EXPECT_EQ(result.picture, run.picture) << "picture, RAM or timing of " << run.name;
    EXPECT_EQ(result.sound, run.sound) << "sound of " << run.name;
}

/// What a frame leaves: the picture, RAM, registers and counters, and its sound.
struct Frame_s {
    std::vector<u8> picture;
    std::vector<u8> ram;
    SallyRegisters_s registers;
    u32 clocks, ticks, lineClock, lines;
    std::vector<s16> sound;
};

/// Runs a frame with the scripted input, or with `input` when given.
Frame_s runScriptedFrame(Console& console, u32 f, u32 settings,
                         const FrameInput_s* input = nullptr) {
    if (input != nullptr)
        applyFrameInput(console, *input);
    else
        scriptInput(console, f, settings);
    console.runFrame();
    Frame_s frame;
    frame.picture.assign(console.getFrameBuffer(), console.getFrameBuffer() + mFRAME_BUFFER_SIZE);
    frame.ram.assign(console.getBus().getRam(), console.getBus().getRam() + 4096);
    frame.registers = console.getSally().getRegisters();
    frame.clocks = console.getTotalClocks();
    frame.ticks = console.getTotalTicks();
    frame.lineClock = console.getLineClock();
    frame.lines = console.getLineCount();
    frame.sound.assign(console.getRegion() != 0 ? 2 * 960 : 2 * 800, 0);
    Console::renderAudio(frame.sound.data(), 48000, static_cast<unsigned>(frame.sound.size() / 2),
                         0);
    return frame;
}

/// Compares the machine after two runs of a frame; `sound` also compares their sound.
void expectSameFrame(const Frame_s& a, const Frame_s& b, u32 f, bool sound) {
    EXPECT_EQ(a.picture, b.picture) << "picture of frame " << f;
    EXPECT_EQ(a.ram, b.ram) << "RAM after frame " << f;
    const auto registers = [](const SallyRegisters_s& r) {
        return std::vector<u32>{
            r.pc,          r.a, r.x, r.y, r.sp, r.status, r.opcode, r.jammed, r.midInstruction,
            r.resetPending};
    };
    EXPECT_EQ(registers(a.registers), registers(b.registers)) << "registers after frame " << f;
    EXPECT_EQ(a.clocks, b.clocks) << "clocks after frame " << f;
    EXPECT_EQ(a.ticks, b.ticks) << "ticks after frame " << f;
    EXPECT_EQ(a.lineClock, b.lineClock) << "line clock after frame " << f;
    EXPECT_EQ(a.lines, b.lines) << "lines after frame " << f;
    if (sound) {
        EXPECT_EQ(a.sound, b.sound) << "sound of frame " << f;
    }
}

// Rewinding and running the same input again gives the same frames, on every board, setting
// and program: the history restores the whole machine and the picture. The sound chips'
// synthesis starts afresh from their registers at a restored frame, as after a loaded state,
// so the sound that follows depends on that frame alone: a second rewind to it gives the same
// samples again. (The processor test programs run on a stand-in board whose memory is not
// part of a state, so they are left out.)
TEST_P(Digests, RewindAndReplayRepeatTheRun) {
    const Run_s& run = GetParam();
    if (run.program == Program::Sally) GTEST_SKIP() << "the stand-in board keeps no state";
    constexpr u32 mFIRST = 240; // the frame the rewind goes back to
    constexpr u32 mBACK = 90;
    std::unique_ptr<Console> console = startRun(run);
    Rewinder rewinder;
    std::vector<Frame_s> live;
    for (u32 f = 1; f <= mFIRST + mBACK; ++f) {
        Frame_s frame = runScriptedFrame(*console, f, run.settings);
        ASSERT_TRUE(rewinder.push(*console)) << run.name;
        if (f >= mFIRST) live.push_back(std::move(frame));
    }
    std::vector<Frame_s> replays[2];
    for (std::vector<Frame_s>& replay : replays) {
        for (u32 n = 0; n < mBACK; ++n) ASSERT_TRUE(rewinder.stepBack(*console)) << n;
        EXPECT_EQ(rewinder.depth(), mFIRST - 1);
        EXPECT_EQ(
            std::memcmp(console->getFrameBuffer(), live[0].picture.data(), mFRAME_BUFFER_SIZE), 0)
            << "the picture shown after rewinding";
        for (u32 f = mFIRST + 1; f <= mFIRST + mBACK; ++f) {
            replay.push_back(runScriptedFrame(*console, f, run.settings));
            ASSERT_TRUE(rewinder.push(*console));
            expectSameFrame(live[f - mFIRST], replay.back(), f, false);
            if (HasFailure()) return endRun(*console, run);
        }
    }
    for (u32 f = mFIRST + 1; f <= mFIRST + mBACK && !HasFailure(); ++f)
        expectSameFrame(replays[0][f - mFIRST - 1], replays[1][f - mFIRST - 1], f, true);
    endRun(*console, run);
}

// Run-ahead leaves the machine running as without it, and shows the picture of the frame one
// or two frames later wherever the input holds over those frames (the script's input, each
// step held for five frames).
TEST_P(Digests, RunAheadShowsTheFramesAhead) {
    const Run_s& run = GetParam();
    if (run.program == Program::Sally) GTEST_SKIP() << "the stand-in board keeps no state";
    constexpr u32 mRUN = 150;
    const auto input = [&run](u32 f) { return scriptFrameInput(f / 5 * 5 + 1, run.settings); };
    std::vector<Frame_s> plain;
    {
        std::unique_ptr<Console> console = startRun(run);
        for (u32 f = 1; f <= mRUN + RunAhead::mMAX_FRAMES; ++f) {
            const FrameInput_s given = input(f);
            plain.push_back(runScriptedFrame(*console, f, run.settings, &given));
        }
        endRun(*console, run);
    }
    std::unique_ptr<Console> console = startRun(run);
    RunAhead runAhead;
    u32 comparedAhead = 0;
    for (u32 f = 1; f <= mRUN; ++f) {
        runAhead.setFrames(f <= mRUN / 2 ? 1 : 2);
        const u32 ahead = runAhead.getFrames();
        ASSERT_TRUE(runAhead.runFrame(*console, input(f)));
        const Frame_s& expected = plain[f - 1];
        EXPECT_EQ(
            std::memcmp(console->getFrameBuffer(), expected.picture.data(), mFRAME_BUFFER_SIZE), 0)
            << "the machine's picture of frame " << f;
        EXPECT_EQ(std::memcmp(console->getBus().getRam(), expected.ram.data(), 4096), 0)
            << "RAM after frame " << f;
        EXPECT_EQ(console->getTotalClocks(), expected.clocks) << "clocks after frame " << f;
        bool held = true;
        for (u32 k = 1; k <= ahead; ++k) held = held && sameFrameInput(input(f), input(f + k));
        if (held) {
            ++comparedAhead;
            EXPECT_EQ(std::memcmp(runAhead.getShownFrame(*console),
                                  plain[f - 1 + ahead].picture.data(), mFRAME_BUFFER_SIZE),
                      0)
                << "the picture shown at frame " << f << ", " << ahead << " ahead";
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(comparedAhead, 0u);
    endRun(*console, run);
}

INSTANTIATE_TEST_SUITE_P(Runs, Digests, testing::ValuesIn(mRUNS),
                         [](const testing::TestParamInfo<Run_s>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

// The controller jacks against tests/core/ports/ports.s, which reads each device the way the
// game library does and at its timing: paddles timed with the 64-tick timer from the dump's
// release, mice, driving controllers and trak-balls polled through the top of the screen, the
// keypad, SNES2Atari and Mega7800 after it, and the SaveKey bit by bit over I2C.
#include "common/InputWords.h"
#include "core/ControllerPorts.h"
#include "tests/core/ConsoleFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

enum Mode : u8 { Paddles, StMouse, Amiga, Driving, Trakball, Keypad, Snes, Mega, SaveKey };

// Zero-page results of the program.
constexpr u16 mFRAMES = 0x40, mPADDLE_A = 0x41, mPADDLE_B = 0x42, mBUTTONS = 0x43, mPOS_X = 0x44,
              mPOS_Y = 0x45, mKEY_ROWS = 0x47, mSNES = 0x4C, mMEGA_JOY = 0x4F, mMEGA_BITS = 0x50,
              mDETECT_ACK = 0x52, mPOLLS = 0x53, mSAVEKEY_DONE = 0x54;
constexpr u16 mREAD_BACK = 0x2200;

std::vector<u8> programImage() {
    std::vector<u8> bytes(0x8000);
    std::FILE* file = std::fopen(QUILL_PORTS_PROGRAM, "rb");
    if (file == nullptr) return {};
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return n == bytes.size() ? bytes : std::vector<u8>{};
}

/// A console running the test program in the given mode.
struct Rig {
    std::unique_ptr<Console> console = std::make_unique<Console>();
    RamBoard* board = nullptr;

    explicit Rig(Mode mode, PortDevice_e left, PortDevice_e right = PortDevice_e::Joystick,
                 const std::string& saveKeyFile = {}) {
        auto owned = std::make_unique<RamBoard>();
        board = owned.get();
        const std::vector<u8> image = programImage();
        if (image.empty()) return;
        std::memcpy(board->memory + 0x4000, image.data(), image.size());
        board->memory[0xFFF0 - 0x4000] = mode;
        if (!saveKeyFile.empty()) console->getControllerPorts().getSaveKey().open(saveKeyFile);
        console->setPortDevice(0, left);
        console->setPortDevice(1, right);
        console->insertBoard(std::move(owned), true);
    }
    void frames(u32 n, u32 p1 = 0, u32 p2 = 0) {
        for (u32 i = 0; i < n; ++i) {
            console->setInputs(0, p1, p2);
            console->runFrame();
        }
    }
    u8 ram(u16 address) const {
        return console->getBus().getRam()[address < 0x100 ? 0x800 + address : address - 0x1800];
    }
    std::vector<u8> state() const {
        TempFile f;
        if (!console->saveState(f.get())) return {};
        return f.bytes();
    }
};

std::string scratchFile(const char* name) {
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("quill_ports_") + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    return path.string();
}

} // namespace

TEST(PortDevices, TableNamesHeaderCodesAndLiveness) {
    for (const PortDeviceInfo_s& info : mPORT_DEVICES) {
        EXPECT_EQ(findPortDevice(info.name), info.device) << info.name;
        EXPECT_EQ(&portDeviceInfo(info.device), &info);
    }
    EXPECT_FALSE(findPortDevice("mouse"));
    const struct {
        u8 code;
        std::optional<PortDevice_e> device;
    } header[] = {
        {0, PortDevice_e::None},       {1, PortDevice_e::Joystick},  {2, PortDevice_e::LightGun},
        {3, PortDevice_e::Paddles},    {4, PortDevice_e::Trakball},  {5, PortDevice_e::Joystick1},
        {6, PortDevice_e::Driving},    {7, PortDevice_e::Keypad},    {8, PortDevice_e::StMouse},
        {9, PortDevice_e::AmigaMouse}, {10, PortDevice_e::AtariVox}, {11, PortDevice_e::Snes},
        {12, PortDevice_e::Mega7800},  {13, std::nullopt},           {255, std::nullopt}};
    for (const auto& h : header) EXPECT_EQ(portDeviceForHeader(h.code), h.device) << +h.code;
    for (PortDevice_e d : {PortDevice_e::Joystick, PortDevice_e::Joystick1, PortDevice_e::LightGun,
                           PortDevice_e::None})
        EXPECT_FALSE(portDeviceInfo(d).live);
}

TEST(Ports, PaddlesChargeFromTheDumpsRelease) {
    // Position as 7800basic works it out: 160 for a knob at its low-resistance end, 0 for one
    // that does not charge within the window.
    const struct {
        u16 a, b;
        int valueA, valueB;
    } cases[] = {{mPADDLE_MAX, 0, 160, 0}, {mPADDLE_MAX / 2, mPADDLE_MAX / 4, 80, 40}};
    for (const auto& c : cases) {
        Rig rig(Paddles, PortDevice_e::Paddles);
        PortInput_s in;
        in.paddle[0] = c.a;
        in.paddle[1] = c.b;
        in.paddleButtons = 0x02; // paddle B's button: pin 3, SWCHA bit 6
        rig.console->setPortInput(0, in);
        rig.frames(4); // the first read finds the capacitors charged since power-on
        ASSERT_GE(rig.ram(mFRAMES), 2);
        EXPECT_NEAR(rig.ram(mPADDLE_A), c.valueA, 1) << c.a;
        EXPECT_NEAR(rig.ram(mPADDLE_B), c.valueB, 1) << c.b;
        EXPECT_EQ(rig.ram(mBUTTONS) & 0xC0, 0x80);
    }
}

TEST(Ports, QuadratureStepsAreCountedAsTheLibraryCounts) {
    const struct {
        Mode mode;
        PortDevice_e device;
        s32 dx, dy;
    } cases[] = {
        {StMouse, PortDevice_e::StMouse, 3, -2},   {Amiga, PortDevice_e::AmigaMouse, -4, 5},
        {Driving, PortDevice_e::Driving, 2, 0},    {Driving, PortDevice_e::Driving, -1, 0},
        {Trakball, PortDevice_e::Trakball, 2, -1}, {Trakball, PortDevice_e::Trakball, -3, 2}};
    for (const auto& c : cases) {
        Rig rig(c.mode, c.device);
        PortInput_s in;
        if (c.device == PortDevice_e::Driving)
            in.wheel = c.dx;
        else
            in.mouseX = c.dx, in.mouseY = c.dy;
        in.mouseButtons = 1;
        rig.console->setPortInput(0, in);
        rig.frames(10);
        rig.console->setPortInput(0, PortInput_s{});
        rig.frames(2);
        const s32 factor = 10;
        EXPECT_EQ(static_cast<std::int8_t>(rig.ram(mPOS_X)), c.dx * factor)
            << portDeviceInfo(c.device).name;
        EXPECT_EQ(static_cast<std::int8_t>(rig.ram(mPOS_Y)), c.dy * factor)
            << portDeviceInfo(c.device).name;
    }
    // The button is pin 6 for each of them.
    Rig rig(StMouse, PortDevice_e::StMouse);
    PortInput_s in;
    in.mouseButtons = 1;
    rig.console->setPortInput(0, in);
    rig.frames(2);
    EXPECT_EQ(rig.ram(mBUTTONS) & 0x80, 0);
}

TEST(Ports, KeypadColumnsFollowTheDrivenRow) {
    const struct {
        u8 key;
        u8 rows[4];
    } cases[] = {{4, {7, 5, 7, 7}},  // '5': row 2, middle column
                 {11, {7, 7, 7, 3}}, // '#': bottom row, right column
                 {0, {6, 7, 7, 7}},  // '1'
                 {mKEYPAD_NONE, {7, 7, 7, 7}}};
    for (const auto& c : cases) {
        Rig rig(Keypad, PortDevice_e::Keypad);
        PortInput_s in;
        in.keypadKey = c.key;
        rig.console->setPortInput(0, in);
        rig.frames(8);
        for (u16 row = 0; row < 4; ++row)
            EXPECT_EQ(rig.ram(mKEY_ROWS + row), c.rows[row]) << +c.key << " row " << row;
    }
}

TEST(Ports, SnesPadShiftsOutSixteenBitsThenLow) {
    Rig rig(Snes, PortDevice_e::Snes);
    PortInput_s in;
    in.padButtons = mPAD_B | mPAD_START | mPAD_R;
    rig.console->setPortInput(0, in);
    rig.frames(3);
    // Low = pressed: B is the first bit, Start the fourth, R the twelfth; four high bits, then
    // the line reads low.
    EXPECT_EQ(rig.ram(mSNES), 0xF6);
    EXPECT_EQ(rig.ram(mSNES + 1), 0xF7);
    EXPECT_EQ(rig.ram(mSNES + 2), 0x00);
}

TEST(Ports, Mega7800AnswersItsExtendedRead) {
    Rig rig(Mega, PortDevice_e::Mega7800);
    PortInput_s in;
    in.padButtons = mPAD_UP | mPAD_C | mPAD_START;
    rig.console->setPortInput(0, in);
    rig.frames(3);
    EXPECT_EQ(rig.ram(mMEGA_JOY), 0xEF); // up pressed; the right jack's joystick idle
    // Six-button pad, present, then (C, B), (Start, A), (Y, Z), (Mode, X) with 0 = pressed.
    EXPECT_EQ(rig.ram(mMEGA_BITS) << 8 | rig.ram(mMEGA_BITS + 1), 0x05F);
}

TEST(Ports, SaveKeyPageWriteWrapsAckPollingAndReadBack) {
    const std::string file = scratchFile("savekey");
    for (PortDevice_e device : {PortDevice_e::SaveKey, PortDevice_e::AtariVox}) {
        std::filesystem::remove(file);
        Rig rig(SaveKey, PortDevice_e::Joystick, device, file);
        rig.frames(4);
        ASSERT_EQ(rig.ram(mSAVEKEY_DONE), 1);
        EXPECT_EQ(rig.ram(mDETECT_ACK), 0);
        // The write cycle refuses the control byte for a while.
        EXPECT_GT(rig.ram(mPOLLS), 5);
        std::vector<u8> expected(64, 0xFF);
        for (u8 i = 0; i < 20; ++i) expected[(0x30 + i) & 63] = static_cast<u8>(0x40 + i);
        for (u16 i = 0; i < 64; ++i) EXPECT_EQ(rig.ram(mREAD_BACK + i), expected[i]) << i;
        // The file follows the memory once written out, and the next console reads it.
        SaveKeyMemory& memory = rig.console->getControllerPorts().getSaveKey();
        EXPECT_TRUE(memory.isDirty());
        ASSERT_TRUE(memory.flush());
        EXPECT_FALSE(std::filesystem::exists(file + ".part"));
        EXPECT_EQ(std::filesystem::file_size(file), SaveKeyMemory::mSIZE);
        SaveKeyMemory again;
        ASSERT_TRUE(again.open(file));
        EXPECT_EQ(std::memcmp(again.data(), memory.data(), SaveKeyMemory::mSIZE), 0);
        EXPECT_EQ(again.read(0x3000), 0x50);
    }
    std::filesystem::remove(file);
}

TEST(Ports, NoAckWithoutASaveKey) {
    for (PortDevice_e device :
         {PortDevice_e::None, PortDevice_e::Joystick, PortDevice_e::Paddles}) {
        Rig rig(SaveKey, PortDevice_e::Joystick, device);
        rig.frames(2);
        ASSERT_EQ(rig.ram(mSAVEKEY_DONE), 1) << portDeviceInfo(device).name;
        EXPECT_NE(rig.ram(mDETECT_ACK), 0) << portDeviceInfo(device).name;
        EXPECT_EQ(rig.ram(mPOLLS), 0);
    }
}

TEST(Ports, LatchedDevicesOneButtonJoystickNothingAndTheLightGun) {
    Rig rig(Trakball, PortDevice_e::Joystick1, PortDevice_e::None);
    Bus& bus = rig.console->getBus();
    rig.console->setInputs(0, mPLAYER_A | mPLAYER_LEFT, mPLAYER_A | mPLAYER_UP);
    EXPECT_EQ(bus.read(false, 0x0C) & 0x80, 0);    // any button pulls pin 6 low
    EXPECT_EQ(bus.read(false, 0x08) & 0x80, 0);    // pins 5 and 9 lead nowhere
    EXPECT_EQ(bus.read(false, 0x0D) & 0x80, 0x80); // an empty jack's pin 6 stays high
    EXPECT_EQ(bus.read(false, 0x0A) & 0x80, 0);
    EXPECT_EQ(bus.read(false, 0x0280), 0xBF); // left held on the left; nothing on the right
    rig.console->setPortDevice(1, PortDevice_e::LightGun);
    EXPECT_TRUE(rig.console->getControl() & mCTL_PEN2);
    rig.console->setPortDevice(1, PortDevice_e::Joystick);
    EXPECT_FALSE(rig.console->getControl() & mCTL_PEN2);
}

// Split runs equal straight runs: a state saved mid-run and loaded into a fresh console gives
// the same machine, device state included, as running on.
TEST(Ports, StatesRoundTripAndSplitRunsEqualStraightRuns) {
    const std::string file = scratchFile("split");
    const struct {
        Mode mode;
        PortDevice_e left, right;
    } cases[] = {{Paddles, PortDevice_e::Paddles, PortDevice_e::Joystick},
                 {StMouse, PortDevice_e::StMouse, PortDevice_e::Driving},
                 {Trakball, PortDevice_e::Trakball, PortDevice_e::AmigaMouse},
                 {Keypad, PortDevice_e::Keypad, PortDevice_e::Keypad},
                 {Snes, PortDevice_e::Snes, PortDevice_e::Mega7800},
                 {Mega, PortDevice_e::Mega7800, PortDevice_e::SaveKey},
                 {SaveKey, PortDevice_e::Joystick, PortDevice_e::SaveKey}};
    for (const auto& c : cases) {
        const auto input = [](u32 frame) {
            PortInput_s in;
            in.paddle[0] = static_cast<u16>(frame * 4000);
            in.mouseX = static_cast<s32>(frame % 5) - 2;
            in.mouseY = static_cast<s32>(frame % 3) - 1;
            in.wheel = 1;
            in.keypadKey = static_cast<u8>(frame % 12);
            in.padButtons = frame * 0x123 & mPAD_ALL;
            in.mouseButtons = frame & 1;
            return in;
        };
        const auto run = [&](Rig& rig, u32 from, u32 to) {
            for (u32 f = from; f < to; ++f) {
                rig.console->setPortInput(0, input(f));
                rig.console->setPortInput(1, input(f + 7));
                rig.frames(1);
            }
        };
        const auto lines = [](Rig& rig) {
            for (int i = 0; i < 40; ++i) rig.console->runLine();
        };
        const auto finish = [&](Rig& rig) {
            rig.console->runFrame();
            run(rig, 6, 12);
        };
        std::filesystem::remove(file);
        Rig straight(c.mode, c.left, c.right, file);
        Rig first(c.mode, c.left, c.right, file);
        for (Rig* rig : {&straight, &first}) {
            run(*rig, 0, 5);
            lines(*rig); // in the middle of a read
        }
        const std::vector<u8> saved = first.state();
        ASSERT_FALSE(saved.empty());
        ASSERT_TRUE(first.console->getControllerPorts().getSaveKey().flush());
        Rig second(c.mode, c.left, c.right, file);
        auto in = TempFile::holding(saved, saved.size());
        ASSERT_TRUE(second.console->loadState(in->get())) << portDeviceInfo(c.left).name;
        EXPECT_EQ(second.state(), saved) << portDeviceInfo(c.left).name;
        finish(straight);
        finish(second);
        EXPECT_EQ(std::memcmp(second.console->getBus().getRam(),
                              straight.console->getBus().getRam(), 4096),
                  0)
            << portDeviceInfo(c.left).name;
        EXPECT_EQ(second.state(), straight.state()) << portDeviceInfo(c.left).name;
    }
    std::filesystem::remove(file);
}

TEST(Ports, DamagedPortsChunkIsRefusedAndChangesNothing) {
    Rig rig(Paddles, PortDevice_e::Paddles, PortDevice_e::SaveKey);
    rig.frames(2);
    const std::vector<u8> saved = rig.state();
    ASSERT_FALSE(saved.empty());
    const char tag[] = "PORTS";
    const auto at = std::search(saved.begin(), saved.end(), tag, tag + sizeof tag);
    ASSERT_NE(at, saved.end());
    const std::size_t chunk = static_cast<std::size_t>(at - saved.begin()) + sizeof tag;
    rig.frames(1);
    const std::vector<u8> before = rig.state();
    for (std::size_t offset :
         {std::size_t{0}, std::size_t{5}, std::size_t{5 + 23}, std::size_t{5 + 128 + 44}}) {
        std::vector<u8> bad = saved;
        bad[chunk + offset] = 0xEE;
        auto f = TempFile::holding(bad, bad.size());
        EXPECT_FALSE(rig.console->loadState(f->get())) << offset;
        EXPECT_EQ(rig.state(), before) << offset;
    }
    // Cut short inside the chunk.
    auto f = TempFile::holding(saved, saved.size() - 10);
    EXPECT_FALSE(rig.console->loadState(f->get()));
    // A state from a run with joysticks has no chunk: the devices start afresh.
    Rig joysticks(Paddles, PortDevice_e::Joystick);
    joysticks.frames(2);
    const std::vector<u8> plain = joysticks.state();
    auto p = TempFile::holding(plain, plain.size());
    EXPECT_TRUE(rig.console->loadState(p->get()));
}

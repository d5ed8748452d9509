#pragma once
// Controllers for the tests: SDL's virtual joysticks, attached, moved and pulled out by the
// test, read by Padloom through the real SDL path.
#include "padloom/Padloom.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace pltest {

class VirtualDevice {
public:
    VirtualDevice(const SDL_VirtualJoystickDesc& desc) {
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        id = SDL_JoystickGetDeviceInstanceID(index);
        joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
    }
    ~VirtualDevice() { detach(); }
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    void axis(int i, int16_t value) { SDL_JoystickSetVirtualAxis(joystick, i, value); }
    void button(int i, bool down) { SDL_JoystickSetVirtualButton(joystick, i, down ? 1 : 0); }
    void hat(int i, uint8_t value) { SDL_JoystickSetVirtualHat(joystick, i, value); }

    void detach() {
        if (!joystick) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }

private:
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
};

inline SDL_VirtualJoystickDesc describe(SDL_JoystickType type, const char* name, uint16_t vid,
                                        uint16_t pid, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.vendor_id = vid;
    desc.product_id = pid;
    desc.name = name;
    return desc;
}

// A joystick that SDL does not map: read in its own layout (8 axes, 32 buttons, 4 hats).
inline std::unique_ptr<VirtualDevice> plainStick(const char* name = "Test Stick",
                                                 uint16_t vid = 0x1209, uint16_t pid = 0x0001) {
    return std::make_unique<VirtualDevice>(
        describe(SDL_JOYSTICK_TYPE_ARCADE_STICK, name, vid, pid, 8, 32, 4));
}

// An Xbox 360 pad: it takes a pad slot. Raw layout as SDL's database maps it: axes LX, LY,
// LT, RX, RY, RT (triggers -32768 at rest), buttons A B X Y LB RB back start guide LS RS,
// the d-pad on hat 0.
struct XboxPad {
    enum { mA = 0, mB = 1, mX = 2, mY = 3, mLB = 4, mRB = 5, mBACK = 6, mSTART = 7 };
    enum { mLX = 0, mLY = 1, mLT = 2, mRX = 3, mRY = 4, mRT = 5 };
    std::unique_ptr<VirtualDevice> device;
    XboxPad()
        : device(std::make_unique<VirtualDevice>(
              describe(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Xbox pad", 0x045E, 0x028E, 6, 11, 1))) {
        // SDL's virtual devices start with axes 4 and 5 (its own trigger axes) at -32768.
        device->axis(mLT, -32768);
        device->axis(mRY, 0);
        device->axis(mRT, -32768);
    }
    VirtualDevice* operator->() { return device.get(); }
};

// A game controller that SDL maps but that is no Xbox-style pad: a plain entry in the pad
// layout. SDL's virtual mapping: buttons A B X Y back guide start LS RS LB RB, d-pad up, down,
// left, right on buttons 11-14; axes LX LY RX RY LT RT.
struct MappedPad {
    enum { mA = 0, mB = 1, mX = 2, mGUIDE = 5, mDPAD_UP = 11, mDPAD_RIGHT = 14 };
    enum { mLX = 0, mLY = 1, mLT = 4, mRT = 5 };
    std::unique_ptr<VirtualDevice> device;
    explicit MappedPad(const char* name = "Pro pad", uint16_t vid = 0x057E, uint16_t pid = 0x2009)
        : device(std::make_unique<VirtualDevice>(
              describe(SDL_JOYSTICK_TYPE_GAMECONTROLLER, name, vid, pid, 6, 15, 0))) {}
    VirtualDevice* operator->() { return device.get(); }
};

// SDL's joystick layer for the test's own virtual devices; Padloom starts its own on top.
class PadloomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER); }

    static std::vector<Joystick_s> list(Padloom& pad) {
        Joystick_s* joysticks = nullptr;
        unsigned count = 0;
        if (!pad.peekJoys(&joysticks, &count)) return {};
        return std::vector<Joystick_s>(joysticks, joysticks + count);
    }

    static const GUID mZERO;
};

inline const GUID PadloomTest::mZERO = {};

inline std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/padloom_" + std::to_string(getpid()) + "_" +
           name;
}

} // namespace pltest

// Starting, the controller list with its pad slots and models, lost and returning devices,
// and the device history.
#include "fixture.h"

#include "padloom/Internal.h"
#include "padloom/PadDevices.h"

#include <csignal>
#include <cstring>

using namespace pltest;

namespace {

// Covers the joystick list Padloom builds from SDL: pad-slot entries before plain entries, the
// model ids, and GUIDs that stay the same across objects and when twin devices come and go. It
// also covers how a pulled-out device reads released until the list is rebuilt on the 121st
// refresh, and seekJoys lookups from the list and the history. Each test attaches its virtual
// devices before start, and changes them before setupJoys or refresh is called.
TEST_F(PadloomTest, NoControllersLeavesTheListNotReady) {
    Padloom pad(17);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    EXPECT_EQ(pad.peekJoys(nullptr, nullptr), 0);
    EXPECT_EQ(pad.getCount(), 17u);
    pad.close();
    // close returns the object to a state where start succeeds again.
    EXPECT_EQ(pad.start(nullptr, 0), 1) << "a closed object starts again";
}

TEST(PadloomStart, LeavesTheHostsSignalsAlone) {
    struct sigaction before {
    }, after{};
    // A null new action makes sigaction only read the current SIGINT handler, so comparing it
    // before and after start shows whether start replaced it.
    sigaction(SIGINT, nullptr, &before);
    Padloom pad(1);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "Ctrl+C still ends the program";
}

TEST_F(PadloomTest, PadSlotsComeFirstAndKeepTheirNumbers) {
    auto first = std::make_unique<XboxPad>();
    auto second = std::make_unique<XboxPad>();
    XboxPad third;
    auto stick = plainStick("Arcade Stick");
    Padloom pad(4);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    auto joys = list(pad);
    ASSERT_EQ(joys.size(), 4u)
        << "three pads in slots and the stick; the pads' own entries skipped";
    EXPECT_EQ(pad.isSnowflake(0x028E045Eul), 1);

    // With the first two pulled out, the third keeps slot 3.
    first.reset();
    second.reset();
    // The list is only rebuilt here; pulling devices out does not change it by itself.
    pad.setupJoys();
    joys = list(pad);
    ASSERT_EQ(joys.size(), 2u);
    EXPECT_EQ(joys[0].isXInput, 1);
    EXPECT_EQ(joys[0].type, 0x8002u);
    EXPECT_STREQ(joys[0].name, "XInput (P3)");
    // Slot entries carry the all-zero GUID, which is why bindings to a slot are made with mZERO.
    EXPECT_TRUE(padloom::isZero(joys[0].guid));
    EXPECT_EQ(joys[0].state.povs[0], 36000u);
    EXPECT_EQ(joys[1].isXInput, 0);
    EXPECT_STREQ(joys[1].name, "Arcade Stick");
    EXPECT_EQ(joys[1].vid, 0x1209);
    EXPECT_FALSE(padloom::isZero(joys[1].guid));

    // A pad plugged in now takes the lowest free slot.
    XboxPad fourth;
    // The new pad takes P1, the lowest free slot, and is listed before P3.
    pad.setupJoys();
    joys = list(pad);
    ASSERT_EQ(joys.size(), 3u);
    EXPECT_STREQ(joys[0].name, "XInput (P1)");
    EXPECT_STREQ(joys[1].name, "XInput (P3)");
}

TEST_F(PadloomTest, WithoutPadSlotsEveryControllerIsAPlainEntry) {
    XboxPad xbox;
    Padloom pad(4);
    // The second argument 1 turns pad slots off, so the Xbox pad is listed as an ordinary SDL
    // device.
    ASSERT_EQ(pad.start(nullptr, 1), 1);
    const auto joys = list(pad);
    ASSERT_EQ(joys.size(), 1u);
    EXPECT_EQ(joys[0].isXInput, 0);
    EXPECT_EQ(joys[0].type, 0x1Bu) << "identified by its vendor and product";
    EXPECT_EQ(pad.isSnowflake(0x028E045Eul), 0);
    // The zero GUID only names slots, so it is refused when there are none.
    EXPECT_EQ(pad.setJoy(0, mZERO, 0x20), 0) << "no slot bindings without pad slots";
}

TEST(PadloomModels, IdentifiedByNumberThenByName) {
    EXPECT_EQ(padloom::identifyModel(0x05C4054C, "whatever"), 0x19u);
    EXPECT_EQ(padloom::identifyModel(0, "controller (xbox 360 for windows)"), 0x1Bu);
    // Name matching ignores case, since upper- and lower-case spellings both match.
    EXPECT_EQ(padloom::identifyModel(0, "CONTROLLER (XBOX ONE FOR WINDOWS)"), 0x1Cu);
    EXPECT_EQ(padloom::identifyModel(0, "SNES30 Joy    "), 0x20u) << "spaces count";
    // The name must match in full, trailing spaces included, so dropping them gives 0, no model.
    EXPECT_EQ(padloom::identifyModel(0, "SNES30 Joy"), 0u);
    EXPECT_EQ(padloom::identifyModel(0x12345678, "Nobody's Pad"), 0u);
    EXPECT_EQ(Padloom::joyType(0x19)->name, std::string("Sony DualShock 4"));
    // An id with no row gives the "Unknown" row rather than nothing.
    EXPECT_EQ(Padloom::joyType(0x7777)->name, std::string("Unknown"));
}

TEST_F(PadloomTest, GuidsStayTheSameForTheSameDevice) {
    GUID firstGuid, secondGuid;
    {
        auto a = plainStick("Twin");
        auto b = plainStick("Twin");
        Padloom pad(1);
        ASSERT_EQ(pad.start(nullptr, 0), 1);
        const auto joys = list(pad);
        ASSERT_EQ(joys.size(), 2u);
        // Two devices with the same name and ids still get different GUIDs.
        EXPECT_FALSE(padloom::sameGuid(joys[0].guid, joys[1].guid)) << "twins differ";
        firstGuid = joys[0].guid;
        secondGuid = joys[1].guid;
    }
    auto again = plainStick("Twin");
    auto twin = plainStick("Twin");
    Padloom pad(1);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    const auto joys = list(pad);
    ASSERT_EQ(joys.size(), 2u);
    // A new object with the same pair attached gives back both GUIDs, in the same order.
    EXPECT_TRUE(padloom::sameGuid(joys[0].guid, firstGuid));
    EXPECT_TRUE(padloom::sameGuid(joys[1].guid, secondGuid));
}

TEST_F(PadloomTest, TwinsKeepTheirGuidsWhileAttachedAndNewcomersTakeTheFreeOne) {
    // Three identical sticks, each driving its own action with button 0.
    std::unique_ptr<VirtualDevice> twins[3] = {plainStick("Twin"), plainStick("Twin"),
                                               plainStick("Twin")};
    Padloom pad(3);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    const auto joys = list(pad);
    ASSERT_EQ(joys.size(), 3u);
    // Code 32 is button 0, so each stick's button 0 drives the action with its own index.
    for (unsigned i = 0; i < 3; ++i) ASSERT_EQ(pad.setJoy(i, joys[i].guid, 32), 1);
    // The actions that pressing button 0 of one stick presses, one bit each.
    auto actionsOf = [&pad](VirtualDevice& stick) {
        stick.button(0, true);
        pad.refresh(1);
        int pressed = 0;
        // Bit i is set when action i reads pressed. The release two lines below only shows at the
        // next refresh, which the next call does before reading.
        for (unsigned i = 0; i < 3; ++i) pressed |= pad.isPressed(i) << i;
        stick.button(0, false);
        return pressed;
    };

    // The first one out and back in: the others keep theirs, it takes the first again.
    twins[0].reset();
    twins[0] = plainStick("Twin");
    pad.setupJoys();
    // The sticks still attached keep their GUIDs, so their bits are unchanged.
    EXPECT_EQ(actionsOf(*twins[1]), 0b010);
    EXPECT_EQ(actionsOf(*twins[2]), 0b100);
    EXPECT_EQ(actionsOf(*twins[0]), 0b001);

    // The middle one swapped for another twin: the newcomer takes the free second GUID.
    twins[1].reset();
    twins[1] = plainStick("Twin");
    pad.setupJoys();
    EXPECT_EQ(actionsOf(*twins[2]), 0b100);
    // The newcomer takes the second GUID, the one the removed stick left free.
    EXPECT_EQ(actionsOf(*twins[1]), 0b010);
    EXPECT_EQ(actionsOf(*twins[0]), 0b001);
}

TEST_F(PadloomTest, HeldInputsStayPressedAcrossTheRebuildsOfAnAbsentBinding) {
    // A binding whose controller is absent (the user chose Ignore in the disconnected
    // dialog) rebuilds the list every 121 refreshes; the controllers that are there read on.
    auto stick = plainStick("Held Stick");
    Padloom pad(3);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    Joystick_s* joys = nullptr;
    ASSERT_EQ(pad.peekJoys(&joys, nullptr), 1);
    GUID absent{};
    // A nonzero GUID that matches no attached device, making binding 2 absent.
    absent.Data1 = 0xDEADBEEF;
    ASSERT_EQ(pad.setJoy(0, joys[0].guid, 32), 1); // button 0
    ASSERT_EQ(pad.setJoy(1, joys[0].guid, 16), 1); // hat 0 up
    ASSERT_EQ(pad.setJoy(2, absent, 32), 1);
    stick->button(0, true);
    stick->hat(0, SDL_HAT_UP);
    // 3 × 121 refreshes cross three rebuilds. In every frame the two held inputs must still read
    // pressed, and isMissing must stay 1.
    for (int frame = 0; frame < 3 * 121; ++frame) {
        pad.refresh(1);
        const int held = pad.isPressed(0) + pad.isPressed(1);
        EXPECT_EQ(pad.isPressed(2), 0);
        ASSERT_EQ(held, 2) << "frame " << frame;
        ASSERT_EQ(pad.isMissing(), 1);
    }
}

TEST_F(PadloomTest, LostDeviceReadsReleasedAndTheListIsRebuiltAfter120Refreshes) {
    auto stick = plainStick("Gone Stick");
    Padloom pad(1);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    Joystick_s* joys = nullptr;
    ASSERT_EQ(pad.peekJoys(&joys, nullptr), 1);
    const GUID guid = joys[0].guid;
    ASSERT_EQ(pad.setJoy(0, guid, 32), 1);
    (*stick).button(0, true);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(0), 1);

    // Detaching leaves the entry in the list; only reads change.
    stick->detach();
    for (int i = 0; i < 120; ++i) {
        pad.refresh(1);
        EXPECT_EQ(pad.isPressed(0), 0);
        // isMissing stays 0 here because the lost entry is still listed.
        EXPECT_EQ(pad.isMissing(), 0) << "the lost entry is still in the list";
    }
    EXPECT_EQ(list(pad).size(), 1u);
    // The list is rebuilt without the stick, so peekJoys finds nothing and action 0 reports
    // missing.
    pad.refresh(1); // the 121st: the list is rebuilt without it
    EXPECT_EQ(pad.peekJoys(nullptr, nullptr), 0);
    EXPECT_EQ(pad.isPressed(0), 0);
    EXPECT_EQ(pad.isMissing(0), 1);
    EXPECT_EQ(pad.isMissing(), 1);
    char name[64];
    // With the stick gone from the list, the name comes from the device history.
    EXPECT_EQ(pad.seekJoys(guid, name, sizeof name), 1) << "from the history";
    EXPECT_STREQ(name, "Gone Stick");

    // Back again: the binding's misses keep counting as losses, so it is found again.
    stick = plainStick("Gone Stick");
    (*stick).button(0, true);
    // Refreshes that find the binding absent count toward the next rebuild, which finds the stick
    // again within these 121.
    for (int i = 0; i < 121; ++i) {
        pad.refresh(1);
        pad.isPressed(0);
    }
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(0), 1);
    EXPECT_EQ(pad.isMissing(), 0);
    pad.refresh(1);
    // isMissing(0) clears one refresh after isMissing() does.
    EXPECT_EQ(pad.isMissing(0), 0);
}

TEST_F(PadloomTest, PadReturningToItsSlotAnswersWithoutARebuild) {
    auto xbox = std::make_unique<XboxPad>();
    Padloom pad(1);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    // Binding to mZERO with code 32 means button 0 of the slot entry, which the Xbox pad's A
    // feeds.
    ASSERT_EQ(pad.setJoy(0, mZERO, 32), 1);
    Joystick_s* before = nullptr;
    ASSERT_EQ(pad.peekJoys(&before, nullptr), 1);
    xbox.reset();
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(0), 0);
    xbox = std::make_unique<XboxPad>();
    (*xbox)->button(XboxPad::mA, true);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(0), 1);
    Joystick_s* after = nullptr;
    ASSERT_EQ(pad.peekJoys(&after, nullptr), 1);
    // A pad back in its slot is read through the same list, with no rebuild.
    EXPECT_EQ(before, after) << "the same list";
}

TEST_F(PadloomTest, SeekJoysFindsAttachedNamesOnly) {
    auto stick = plainStick("Named Stick");
    Padloom pad(1);
    GUID some{};
    some.Data1 = 7;
    char name[8];
    // Before start, every lookup returns 0.
    EXPECT_EQ(pad.seekJoys(some, name, sizeof name), 0) << "not started";
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    EXPECT_EQ(pad.seekJoys(some, name, sizeof name), 0);
    // The zero GUID is never found, even though pad slots carry it.
    EXPECT_EQ(pad.seekJoys(mZERO, name, sizeof name), 0);
    Joystick_s* joys = nullptr;
    ASSERT_EQ(pad.peekJoys(&joys, nullptr), 1);
    EXPECT_EQ(pad.seekJoys(joys[0].guid, name, sizeof name), 1);
    // The 8-byte buffer holds 7 characters and the terminating NUL.
    EXPECT_STREQ(name, "Named S") << "cut to the buffer";
    // A null buffer with size 0 still reports whether the device is found.
    EXPECT_EQ(pad.seekJoys(joys[0].guid, nullptr, 0), 1);
}

} // namespace

// The auto-map file: what loads, every refusal, and how autoSet hands out the groups.
#include "fixture.h"

#include "padloom/AutoMap.h"

#include <fstream>

using namespace pltest;

namespace {

// Tests the auto-map parser and Padloom's autoLoad, autoReady and autoSet, first on a small
// five-action map and then on the shipped map. parse hands text to parseAutoMap with mNAMES as the
// action names, so an action's number is its position in mNAMES: p1up is 1 and p2a is 4. replaced
// builds each faulty variant from the good text by one substitution. The AutoSet fixture names the
// five actions, then writes the text to a temporary file for autoLoad, which succeeds only on a
// started object.
const char* const mNAMES[] = {"reset", "p1up", "p1a", "p2up", "p2a"};

// Two actions per group; keys for the five actions.
const std::string mGOOD = ".NAME\t\"Test map\"\n"
                          ".KSIZE\t5\n"
                          ".KEYS\n{\n\tW\n\tDIR,UP\n\tC\t; comment\n\n\tI\n\tG\n}\n"
                          ".GSIZE\t2\n"
                          ".GROUP\t\"One\"\n{\n\tp1up\n\tp1a\n}\n"
                          ".GROUP\t\"Two\"\n{\n\tp2up\n\tp2a\n}\n"
                          ".JOY\t\"XInput (P2)\"\n{\n\tPOV0,UP\n\tBUTTON 0\n}\n"
                          ".JOY\t\"Nintendo Switch Pro\"\n{\n\tY AXIS,-\n\tBUTTON 1\n}\n";

bool parse(const std::string& text, Padloom::AutoMap_s& map) {
    return padloom::parseAutoMap(text, mNAMES, 5, map);
}

// Only the first occurrence is replaced. If the pattern is missing, the EXPECT fails the test and
// the text comes back unchanged, so a stale pattern cannot quietly test the good file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(AutoMapFile, LoadsAWellFormedFile) {
    Padloom::AutoMap_s map;
    ASSERT_TRUE(parse(mGOOD, map));
    EXPECT_EQ(map.ready, 1);
    EXPECT_STREQ(map.name, "Test map");
    // One scan code per .KEYS line, in file order: W, DIR,UP, C, I, G. The blank line and the ";
    // comment" tail add no entry.
    EXPECT_EQ(map.keys, (std::vector<uint8_t>{0x11, 0xC8, 0x2E, 0x17, 0x22}));
    ASSERT_EQ(map.groups.size(), 2u);
    // Group "Two" lists p2up and p2a, which are positions 3 and 4 in mNAMES.
    EXPECT_EQ(map.groups[1].actions, (std::vector<uint32_t>{3, 4}));
    ASSERT_EQ(map.joyMaps.size(), 2u);
    // The first .JOY block, "XInput (P2)". Its type sits one below the 0x8002 that devices_test
    // reads for XInput (P3).
    EXPECT_EQ(map.joyMaps[0].type, 0x8001u);
    // "Y AXIS,-" reads as 2, and "BUTTON 1" reads as 33, one above button 0's code 32.
    EXPECT_EQ(map.joyMaps[1].inputs, (std::vector<uint32_t>{2, 33}));
    // Sizes may come after the blocks they size; a model this library does not know is
    // checked and passed over; a repeated group name is passed over.
    const std::string later = replaced(replaced(mGOOD, ".KSIZE\t5\n", ""), ".GSIZE\t2\n", "") +
                              ".KSIZE\t5\n.GSIZE\t2\n" +
                              ".JOY\t\"Future Pad\"\n{\n\tBUTTON 9\n\tBUTTON 8\n}\n" +
                              ".GROUP\t\"One\"\n{\n\treset\n\treset\n}\n";
    // The same map object is parsed into again. The unknown "Future Pad" block adds no joy map,
    // and the repeated group "One" adds no group.
    ASSERT_TRUE(parse(later, map));
    EXPECT_EQ(map.joyMaps.size(), 2u);
    ASSERT_EQ(map.groups.size(), 2u);
    // The first "One" is kept with p1up (1) and p1a (2), not the later reset, reset.
    EXPECT_EQ(map.groups[0].actions, (std::vector<uint32_t>{1, 2}));
}

TEST(AutoMapFile, RefusesEveryError) {
    // Each case is the good text changed in the way its label names, so that change alone is what
    // gets refused.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"keyword and value separated by a space", replaced(mGOOD, ".NAME\t", ".NAME ")},
        {"the ';' key is a comment", replaced(mGOOD, "\tI\n", "\t;\n")},
        {"a block one line short", replaced(mGOOD, "\tp2a\n", "")},
        {"a block one line long", replaced(mGOOD, "\tp2a\n", "\tp2a\n\tp1a\n")},
        {"a block that never ends", replaced(mGOOD, "\tBUTTON 1\n}\n", "\tBUTTON 1\n")},
        {"a block that never starts", mGOOD + ".JOY\t\"Sony DualShock 4\"\n"},
        {"an unknown keyword", mGOOD + ".SIZE\t3\n"},
        {"a stray line", mGOOD + "BUTTON 3\n"},
        {"keywords are case-sensitive", replaced(mGOOD, ".NAME", ".name")},
        {"a second .NAME", mGOOD + ".NAME\tagain\n"},
        {"a second .KSIZE", mGOOD + ".KSIZE\t5\n"},
        {"an empty .NAME", replaced(mGOOD, "\"Test map\"", "")},
        {"no .KEYS", replaced(mGOOD, ".KEYS\n", ".XKEYS\n")},
        {"a .KSIZE of 0", replaced(mGOOD, ".KSIZE\t5", ".KSIZE\t0")},
        {"a .KSIZE above 128", replaced(mGOOD, ".KSIZE\t5", ".KSIZE\t129")},
        {"a .KSIZE that is no number", replaced(mGOOD, ".KSIZE\t5", ".KSIZE\tfive")},
        {"a .GSIZE above 128", replaced(mGOOD, ".GSIZE\t2", ".GSIZE\t200")},
        {"groups without .GSIZE", replaced(mGOOD, ".GSIZE\t2\n", "")},
        {"an unknown key", replaced(mGOOD, "\tW\n", "\tw\n")},
        {"an unknown action", replaced(mGOOD, "\tp2a\n", "\tP2A\n")},
        {"an action beyond .KSIZE",
         replaced(replaced(mGOOD, ".KSIZE\t5", ".KSIZE\t4"), "\tG\n", "")},
        {"an unknown input", replaced(mGOOD, "BUTTON 0", "BUTTON 32")},
        {"a map for \"Unknown\"", replaced(mGOOD, "Nintendo Switch Pro", "Unknown")},
        {"two maps for one model", mGOOD + ".JOY\t\"XInput (P2)\"\n{\n\tPOV0,UP\n\tBUTTON 0\n}\n"},
    };
    // Each case gets a fresh map. A refused parse must leave ready at 0 and all three vectors
    // empty, not half filled.
    for (const auto& c : cases) {
        Padloom::AutoMap_s map;
        EXPECT_FALSE(parse(c.text, map)) << c.what;
        EXPECT_EQ(map.ready, 0) << c.what;
        EXPECT_TRUE(map.keys.empty() && map.groups.empty() && map.joyMaps.empty()) << c.what;
    }
}

TEST(AutoMapFile, LongLinesGoOnAsTheNextLine) {
    // 511 characters make one line; the rest of a longer one is read as another.
    Padloom::AutoMap_s map;
    // "; " plus 509 x's is 511 characters before the newline: a single comment line, accepted.
    EXPECT_TRUE(parse(mGOOD + "; " + std::string(509, 'x') + "\n", map));
    // With 510 x's the line is 512 characters. Only 511 are read as the comment, and the last "x"
    // becomes a line of its own, which is refused as a stray line.
    EXPECT_FALSE(parse(mGOOD + "; " + std::string(510, 'x') + "\n", map));
}

class AutoSet : public PadloomTest {
protected:
    // The setName calls come first because the groups in the file refer to actions by these names.
    void load(Padloom& pad, const std::string& text) {
        for (unsigned i = 0; i < 5; ++i) ASSERT_EQ(pad.setName(i, mNAMES[i]), 1);
        const std::string path = tempPath("automap.joy");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before autoLoad reads it.
        std::ofstream(path) << text;
        ASSERT_EQ(pad.autoLoad(path.c_str()), 1);
        std::remove(path.c_str());
    }
};

TEST_F(AutoSet, EachRecognisedControllerDrivesTheNextGroup) {
    XboxPad first, second; // slots P1 and P2: only P2 has a map
    MappedPad pro1("Pro 1"), pro2("Pro 2");
    Padloom pad(5);
    EXPECT_EQ(pad.autoReady(), 0);
    // The second argument 0 keeps pad slots, which the two XboxPads fill as P1 and P2.
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    load(pad, mGOOD);
    EXPECT_EQ(pad.autoReady(), 1);
    // Returns 1 because both groups found a controller: group one the P2 slot, group two the first
    // Pro pad.
    ASSERT_EQ(pad.autoSet(), 1);
    unsigned char scan = 0;
    // Keys are given to every action from .KEYS, so action 0 (reset) gets W's code 0x11.
    EXPECT_EQ(pad.getKey(0, &scan), 1);
    EXPECT_EQ(scan, 0x11);
    GUID device{};
    unsigned code = 0;
    // Action 2 is p1a, bound to the P2 slot's BUTTON 0: BUTTON 0's code 0x20 in the slot form, as
    // 0x1023 is button 3 of slot 2 in files_test.
    ASSERT_EQ(pad.getJoy(2, &device, &code), 1);
    EXPECT_EQ(code, 0x1020u) << "slot P2's A";
    ASSERT_EQ(pad.getJoy(4, &device, &code), 1);
    EXPECT_EQ(code, 33u) << "the first Switch Pro drives group two";
    // Slot entries come first, so entries 0 and 1 are slots P1 and P2, and entry 2 is the first
    // Pro pad.
    const auto joys = list(pad);
    ASSERT_EQ(joys.size(), 4u);
    EXPECT_TRUE(padloom::sameGuid(device, joys[2].guid));
    EXPECT_EQ(pad.isPressed(4), 0);
    // The MappedPad B button feeds BUTTON 1, which group two bound to p2a, action 4.
    pro1->button(MappedPad::mB, true);
    pad.refresh(1);
    EXPECT_EQ(pad.isPressed(4), 1);
}

TEST_F(AutoSet, OneGroupGoesToTheFirstOfTwoControllers) {
    MappedPad pro1("Pro 1"), pro2("Pro 2");
    Padloom pad(5);
    // Started without pad slots, so the Pro pads are the only controllers for the single group.
    ASSERT_EQ(pad.start(nullptr, 1), 1);
    load(pad, replaced(mGOOD, ".GROUP\t\"Two\"\n{\n\tp2up\n\tp2a\n}\n", ""));
    EXPECT_EQ(pad.autoSet(), 1);
    EXPECT_EQ(pad.getJoy(1, nullptr, nullptr), 1);
    // With one group, only the first Pro pad is used.
    EXPECT_EQ(pad.getJoy(3, nullptr, nullptr), 0) << "the second controller stays unbound";
    // The key from .KEYS is still set for an action that got no controller.
    EXPECT_EQ(pad.getKey(3, nullptr), 1);
}

TEST_F(AutoSet, TooFewControllersOrAFailedLoad) {
    MappedPad pro;
    Padloom pad(5);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    load(pad, mGOOD);
    // autoSet reports 0 when any group goes without a controller, yet group one's binding stays
    // (next line).
    EXPECT_EQ(pad.autoSet(), 0) << "group two found no controller";
    EXPECT_EQ(pad.getJoy(1, nullptr, nullptr), 1);

    const std::string path = tempPath("broken.joy");
    std::ofstream(path) << replaced(mGOOD, ".NAME\t", ".NAME ");
    // A failed load drops the map loaded before it, so autoSet has nothing to apply.
    EXPECT_EQ(pad.autoLoad(path.c_str()), 0);
    std::remove(path.c_str());
    EXPECT_EQ(pad.autoReady(), 0) << "the previous map is gone";
    EXPECT_EQ(pad.autoSet(), 0);
    EXPECT_EQ(pad.autoLoad("/nonexistent/Quillmark.joy"), 0);
    Padloom idle(5);
    // The shipped file itself is fine; the object was never started.
    EXPECT_EQ(idle.autoLoad(QUILLMARK_JOY), 0) << "not started";
}

TEST_F(PadloomTest, ShippedMapPlaysXboxAndPlayStationPadsAtOnce) {
    const char* const names[] = {"reset",   "select",  "pause", "p1up",  "p1down", "p1left",
                                 "p1right", "p1a",     "p1b",   "p1vcs", "p2up",   "p2down",
                                 "p2left",  "p2right", "p2a",   "p2b",   "p2vcs"};
    XboxPad xbox;
    MappedPad ds4("PS4 Controller", 0x054C, 0x05C4);
    Padloom pad(17);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    for (unsigned i = 0; i < 17; ++i) ASSERT_EQ(pad.setName(i, names[i]), 1);
    ASSERT_EQ(pad.autoLoad(QUILLMARK_JOY), 1);
    ASSERT_EQ(pad.autoSet(), 1);
    unsigned char scan = 0;
    ASSERT_EQ(pad.getKey(2, &scan), 1);
    EXPECT_EQ(scan, 0x10) << "pause on Q";
    xbox->hat(0, SDL_HAT_UP);
    xbox->button(XboxPad::mA, true);
    ds4->button(MappedPad::mDPAD_RIGHT, true);
    ds4->button(MappedPad::mX, true);
    pad.refresh(1);
    for (unsigned i = 3; i < 17; ++i) {
        // Expected presses: p1up (3) from the Xbox hat up, p1a (7) from its A, p2right (13) from
        // the DS4 d-pad right, and p2vcs (16) from the DS4 X. Every other action from 3 to 16 must
        // read released.
        const bool pressed = i == 3 || i == 7 || i == 13 || i == 16;
        EXPECT_EQ(pad.isPressed(i), pressed ? 1 : 0) << names[i];
    }
}

} // namespace

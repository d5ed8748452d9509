// The contents of the three information lists.
#include "fixture.h"

#include "padloom/Internal.h"

using namespace pltest;

namespace {

TEST_F(PadloomTest, InformationLists) {
    Padloom pad(4);
    PadTable_s table;
    // Before start() the mapping table call returns 0 and leaves message null. After start, the
    // empty joystick and history lists also return 0, but each sets a message meant to be shown in
    // place of rows.
    EXPECT_EQ(pad.tableMapping(&table), 0) << "not started";
    EXPECT_EQ(table.message, nullptr);
    ASSERT_EQ(pad.start(nullptr, 0), 1);
    EXPECT_EQ(pad.tableJoys(&table), 0);
    EXPECT_STREQ(table.message, "No Joysticks Detected.");
    EXPECT_EQ(pad.tableHistory(&table), 0);
    EXPECT_STREQ(table.message, "Device History is Empty.");

    XboxPad xbox;
    auto ds4 = plainStick("Wireless Controller", 0x054C, 0x05C4);
    // The rescan picks up both fixture devices created just above. The XInput pad becomes row 0
    // and the SDL stick row 1, and that order fixes the indexes used by setJoy below.
    pad.setupJoys();
    ASSERT_EQ(pad.tableJoys(&table), 1);
    EXPECT_STREQ(table.caption, "Detected Joysticks");
    ASSERT_EQ(table.columnCount, 5u);
    EXPECT_STREQ(table.columns[4].title, "Device Name");
    EXPECT_EQ(table.columns[1].width, 0);
    ASSERT_EQ(table.rowCount, 2u);
    const std::vector<std::string> row0 = {"0", "XInput", "XInput", "N/A", "XInput (P1)"};
    const std::vector<std::string> row1 = {"1", "SDL", "DualShock 4", "054C:05C4",
                                           "Wireless Controller"};
    for (unsigned c = 0; c < 5; ++c) {
        EXPECT_EQ(table.cell(0, c), row0[c]);
        EXPECT_EQ(table.cell(1, c), row1[c]);
    }

    Joystick_s* joys = nullptr;
    ASSERT_EQ(pad.peekJoys(&joys, nullptr), 1);
    // The stick's GUID is taken from peekJoys so the later mapping and history rows can be
    // compared with its formatted form.
    const GUID ds4Guid = joys[1].guid;
    ASSERT_EQ(pad.setName(0, "p1up"), 1);
    ASSERT_EQ(pad.setKey(0, 0xC8), 1);
    ASSERT_EQ(pad.setJoy(1, mZERO, 0x1020), 1);
    ASSERT_EQ(pad.setJoy(2, ds4Guid, 35), 1);
    ASSERT_EQ(pad.tableMapping(&table), 1);
    EXPECT_STREQ(table.caption, "Button Assignments");
    // There is one row per entry of the Padloom(4) instance, mapped or not. Entry 3 is never set,
    // so it reads Unmapped with empty device columns.
    ASSERT_EQ(table.rowCount, 4u);
    const std::vector<std::vector<std::string>> rows = {
        {"0", "p1up", "Ready", "Keyboard", "c_dfDIKeyboard", "DIR,UP"},
        {"1", "", "Missing", "XInput (P2)", "N/A", "BUTTON 0"},
        {"2", "", "Ready", "Wireless Controller", padloom::formatGuid(ds4Guid, true), "BUTTON 3"},
        {"3", "", "Unmapped", "", "", ""},
    };
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 6; ++c) EXPECT_EQ(table.cell(r, c), rows[r][c]) << r << c;

    // Unplugged: still named from the history, now missing.
    ds4->detach();
    // After detach and a rescan, entry 2 stays bound by GUID. Its name now comes from the device
    // history, and its status changes to Missing.
    pad.setupJoys();
    ASSERT_EQ(pad.tableMapping(&table), 1);
    EXPECT_EQ(table.cell(2, 2), "Missing");
    EXPECT_EQ(table.cell(2, 3), "Wireless Controller");

    // The history lists only the SDL stick, not the XInput pad, and its status column follows the
    // detach.
    ASSERT_EQ(pad.tableHistory(&table), 1);
    EXPECT_STREQ(table.caption, "SDL Devices");
    ASSERT_EQ(table.rowCount, 1u);
    const std::vector<std::string> entry = {"0",
                                            "Wireless Controller",
                                            "DualShock 4",
                                            "Missing",
                                            padloom::formatGuid(ds4Guid, true),
                                            "054C:05C4"};
    for (unsigned c = 0; c < 6; ++c) EXPECT_EQ(table.cell(0, c), entry[c]);
}

} // namespace

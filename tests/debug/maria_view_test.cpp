// The display lists as the view decodes them, read without side effects (see
// BudgetFixture.h for the frame).
#include "debug/DmaBudget.h"
#include "debug/MariaView.h"
#include "tests/debug/BudgetFixture.h"

namespace maria_test {
namespace {

// Shares BudgetFixture's hand-built frame; each test reads it through MariaView or
// describeDisplayLists.
class MariaViewTest : public BudgetFixture {};

TEST_F(MariaViewTest, ZonesAndObjectsAreDecoded) {
    // Turning on wide characters changes how zone 2's indirect object decodes: charWidth becomes 2
    // and its clocks become 10 + 2 * 3 * 3. The text test does not make this write and reports
    // 1-byte characters and 22 clocks.
    reg(mCTRL, mDMA_ON | mWIDE_CHARS);
    MariaView view;
    view.read(*console);
    const auto& zones = view.getZones();
    // Five zones, then 16-line zones up to line 257, the last line with display-list DMA.
    ASSERT_EQ(zones.size(), 5u + 15u);
    EXPECT_EQ(zones.back().firstLine + zones.back().lines, 262u);

    EXPECT_EQ(zones[0].entry, mDLL);
    EXPECT_EQ(zones[0].list, mEMPTY_DL);
    EXPECT_EQ(zones[0].firstLine, 16u);
    EXPECT_TRUE(zones[0].objects.empty());
    EXPECT_EQ(zones[0].clocks, 4u);

    const MariaZone_s& direct = zones[1];
    EXPECT_TRUE(direct.dli);
    EXPECT_EQ(direct.lines, 2u);
    EXPECT_EQ(direct.firstLine, 17u);
    ASSERT_EQ(direct.objects.size(), 1u);
    const MariaObject_s& o = direct.objects[0];
    EXPECT_EQ(o.header, mDL);
    EXPECT_FALSE(o.extended);
    EXPECT_FALSE(o.indirect);
    EXPECT_EQ(o.palette, 2);
    EXPECT_EQ(o.width, 8);
    EXPECT_EQ(o.horizontal, 16);
    EXPECT_EQ(o.address, 0xA000);
    EXPECT_EQ(direct.clocks, 36u); // what the pass used on lines 17 and 18

    const MariaObject_s& chars = zones[2].objects.at(0);
    EXPECT_TRUE(chars.extended);
    EXPECT_TRUE(chars.indirect);
    EXPECT_EQ(chars.palette, 3);
    EXPECT_EQ(chars.width, 2);
    EXPECT_EQ(chars.horizontal, 40);
    EXPECT_EQ(chars.address, 0x7000);
    EXPECT_EQ(chars.charWidth, 2);
    EXPECT_EQ(chars.clocks, 10u + 2 * 3 * 3);

    // holeMask 0x9000 has bits 15 and 12 set, which the text reports as holes (A15, A12).
    EXPECT_EQ(zones[3].holeMask, 0x9000);
    EXPECT_FALSE(zones[3].dli);
    ASSERT_EQ(zones[4].objects.size(), 5u);
    EXPECT_EQ(zones[4].objects[4].width, 32);
    // Five objects at 106 clocks each plus the 4-clock end give 534, more than the 417 available,
    // which the text marks as runs out.
    EXPECT_EQ(zones[4].clocks, 5u * 106 + 4);
}

TEST_F(MariaViewTest, TextNamesEveryZoneAndTheOneThatRunsOut) {
    const std::string text = describeDisplayLists(*console);
    EXPECT_NE(text.find("display-list list at $5000, CTRL $40 (DMA on, characters 1 byte)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("zone 1 at $5003: lines 17-18 (2), DLI, list $6000, 36 clocks of 417\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  $6000 4-byte direct   x=16  width 8  palette 2 write mode 0 graphics "
                        "$A000, 32 clocks\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("indirect x=40  width 2  palette 3 write mode 0 chars $7000 (1-byte "
                        "characters), 22 clocks"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("holes 16 lines (A15, A12), list $6200"), std::string::npos) << text;
    EXPECT_NE(text.find("534 clocks of 417 (runs out)"), std::string::npos) << text;
}

// Describing the lists must not go through the bus: the open-bus value, the board's last read
// address and the current line must all stay as they were.
TEST_F(MariaViewTest, LookingChangesNothing) {
    frames(1);
    bus().setOpenBus(0x5A);
    const u16 lastRead = board->lastRead;
    const u32 line = maria().getLine();
    describeDisplayLists(*console);
    EXPECT_EQ(bus().getOpenBus(), 0x5A);
    EXPECT_EQ(board->lastRead, lastRead);
    EXPECT_EQ(maria().getLine(), line);
}

TEST_F(MariaViewTest, AListWithoutAnEndIsCutShort) {
    // A list of 4-byte headers that never ends: every header reads as an object.
    for (u16 a = mDL + 0x300; a < mDL + 0x400; a += 4) poke(a, header4(0xA000, 0, 1, 0));
    // The 256 bytes from mDL + 0x300 hold 64 four-byte headers, which is the object count the view
    // must report for this zone while leaving ended false.
    zones({{0x0F, static_cast<u16>(mDL + 0x300)}});
    MariaView view;
    view.read(*console);
    ASSERT_FALSE(view.getZones().empty());
    EXPECT_FALSE(view.getZones()[0].ended);
    EXPECT_EQ(view.getZones()[0].objects.size(), 64u);
    EXPECT_NE(view.toText().find("no end marker"), std::string::npos);
}

} // namespace
} // namespace maria_test

// The per-line DMA budget against a frame counted by hand (see BudgetFixture.h).
#include "debug/DmaBudget.h"
#include "tests/debug/BudgetFixture.h"

namespace maria_test {
namespace {

class DmaBudgetTest : public BudgetFixture {};

TEST_F(DmaBudgetTest, ClocksUsedAndHadMatchTheHandCount) {
    dmaLines();
    DmaBudget budget;
    budget.capture(maria());
    ASSERT_EQ(budget.getLines().size(), 263u);
    struct Row {
        u32 line, start, used;
        bool ranOut, dli, holes;
    };
    const Row rows[] = {
        {16, 43, 4, false, true, false}, // fetches zone 1, whose entry asks for the interrupt
        {17, 33, 36, false, false, false},
        {18, 33, 36, false, false, false},
        {19, 33, 26, false, false, false},
        {20, 33, 15, false, false, true},
        // Three objects end at 351; the fourth's header at 361, then 30 bytes begin before
        // 450 and the last ends at 451.
        {21, 33, 418, true, false, false},
        {22, 33, 4, false, false, false},
        {257, 33, 4, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const DmaBudgetLine_s& l = budget.getLines()[r.line];
        EXPECT_TRUE(l.walked());
        EXPECT_EQ(l.walkStart, r.start);
        EXPECT_EQ(l.used, r.used);
        EXPECT_EQ(l.available, 450 - r.start);
        EXPECT_EQ(l.ranOut(), r.ranOut);
        EXPECT_EQ(l.dli(), r.dli);
        EXPECT_EQ(l.holes(), r.holes);
    }
    // The processor's halt: the walk, 4 more, the zone fetch on a zone's last line, rounded
    // up to a whole cycle and 2 more (line 17: 33 + 36 + 4 = 73, to 76, 78: 46 clocks).
    EXPECT_EQ(budget.getLines()[17].halted, 46u);
    EXPECT_EQ(budget.getLines()[18].halted, 50u); // the zone fetch: 73 + 6 = 79, to 80, 82
    // Lines without display-list DMA walk nothing.
    for (u32 line : {0u, 15u, 258u, 262u}) EXPECT_FALSE(budget.getLines()[line].walked()) << line;
    EXPECT_EQ(budget.linesThatRanOut(), std::vector<u32>{21});
}

TEST_F(DmaBudgetTest, WithTheProcessorRunningTheListsCostTheSame) {
    // Whole frames: the processor's steps decide where each pass begins, the lists' clocks
    // stay the same, and the full line still runs out.
    frames(2);
    DmaBudget budget;
    budget.capture(maria());
    const std::pair<u32, u32> used[] = {{16, 4}, {17, 36}, {18, 36}, {19, 26}, {20, 15}};
    for (const auto& [line, clocks] : used) {
        EXPECT_EQ(budget.getLines()[line].used, clocks) << line;
        EXPECT_GE(budget.getLines()[line].walkStart, line == 16 ? 43u : 33u) << line;
        EXPECT_LE(budget.getLines()[line].walkStart, line == 16 ? 46u : 36u) << line;
    }
    EXPECT_EQ(budget.linesThatRanOut(), std::vector<u32>{21});
}

TEST_F(DmaBudgetTest, CsvAndTextMarkTheLineThatRanOut) {
    dmaLines();
    DmaBudget budget;
    budget.capture(maria());
    const std::string csv = budget.toCsv();
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "line,walk_start,used,available,spare,halted,ran_out,dli,holes,zone_fetched");
    EXPECT_NE(csv.find("\n21,33,418,417,-1,"), std::string::npos);
    EXPECT_NE(csv.find("\n20,33,15,417,402,"), std::string::npos);
    const std::string text = budget.toText(10);
    EXPECT_NE(text.find("1 ran out"), std::string::npos) << text;
    EXPECT_NE(text.find("ran out: 21\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n21       418/417  |##########| !\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n16         4/407  |..........| D\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n17-18     36/417  |#.........|\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n20        15/417  |..........| H\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n22-257     4/417  |..........|\n"), std::string::npos) << text;
}

TEST_F(DmaBudgetTest, TheLineThatJustEndedIsAskedCheaply) {
    toLine(20);
    pass();
    EXPECT_FALSE(DmaBudget::lastLineRanOut(maria()));
    pass();
    EXPECT_EQ(maria().getLastDmaLine(), 21u);
    EXPECT_TRUE(DmaBudget::lastLineRanOut(maria()));
    pass();
    EXPECT_FALSE(DmaBudget::lastLineRanOut(maria()));
}

TEST_F(DmaBudgetTest, TripleBandwidthAndDmaOff) {
    // Graphic bytes at one clock: line 21's five objects take 5 x (10 + 32) + 4 = 214.
    console->setControl(console->getControl() | 0x0500);
    dmaLines();
    DmaBudget budget;
    budget.capture(maria());
    EXPECT_EQ(budget.getLines()[21].used, 214u);
    EXPECT_FALSE(budget.getLines()[21].ranOut());
    EXPECT_EQ(budget.getLines()[17].used, 8u + 8 + 4);
    reg(mCTRL, mDMA_OFF);
    dmaLines();
    budget.capture(maria());
    EXPECT_TRUE(budget.linesThatRanOut().empty());
    for (const DmaBudgetLine_s& l : budget.getLines()) EXPECT_FALSE(l.walked()) << l.line;
}

} // namespace
} // namespace maria_test

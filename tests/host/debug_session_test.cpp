// The debugger window's logic on the debugger's test program (tests/debug/target.s): the
// prompt typed into it, running under it frame by frame, the panes and what changed in them.
#include "host/DebugSession.h"
#include "media/ImageLoader.h"
#include "media/StateBuffer.h"
#include "tests/cart/CartImages.h"
#include "tests/debug/DebugFixture.h"

#include <algorithm>

namespace {

// Each test gets its own console running the debugger's test program and a session over it with
// the program's labels loaded; an assertion failing in SetUp ends the test before its body runs.
class DebugSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        console = debugConsole();
        ASSERT_NE(console, nullptr) << QUILL_DEBUG_PROGRAM;
        session = std::make_unique<DebugSession>(*console);
        std::string error;
        ASSERT_TRUE(session->getDebugger().getSymbols().load(QUILL_DEBUG_LABELS, error)) << error;
    }
    // A missing field is reported as a failure and a shared default is returned, so the test goes
    // on without reading past the end.
    const DebugField_s& field(const std::vector<DebugField_s>& fields, const char* group,
                              const char* name) {
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const DebugField_s& f) {
            return f.group == group && f.name == name;
        });
        EXPECT_NE(found, fields.end()) << group << " " << name;
        static const DebugField_s none;
        return found == fields.end() ? none : *found;
    }
    const DebugField_s& reg(const char* name) {
        return field(session->getRegisters(), "CPU", name);
    }
    // Dereferences the lookup directly: the name must be one of the loaded labels.
    u16 label(const char* name) { return *session->getDebugger().getSymbols().find(name); }
    /// Runs frames as the main loop does until the session stops (at most `frames`).
    int runUntilStop(int frames) {
        // Returns the 1-based number of the frame in which runFrame reported a stop, or 0 if none
        // did, so a result above zero means the session stopped.
        for (int i = 1; i <= frames; ++i)
            if (session->runFrame()) return i;
        return 0;
    }

    std::unique_ptr<Console> console;
    std::unique_ptr<DebugSession> session;
};

TEST_F(DebugSessionTest, TypedBreakpointStopsTheRunningGameAndAStepMarksWhatChanged) {
    std::vector<bool> heard;
    session->onRunning = [&](bool running) { heard.push_back(running); };
    // The reply's prefix gives the breakpoint's number and the label resolved to its address.
    EXPECT_EQ(session->command("break after_work").rfind("set 1: pc $8033 (after_work)", 0), 0u);
    session->setRunning(true);
    ASSERT_GT(runUntilStop(20), 0);
    EXPECT_FALSE(session->isRunning());
    EXPECT_NE(session->stopText().find("breakpoint 1"), std::string::npos) << session->stopText();
    EXPECT_EQ(heard, (std::vector<bool>{true, false})); // the host resumes, then pauses its sound
    EXPECT_EQ(reg("PC").value, "$8033");
    EXPECT_EQ(label("after_work"), 0x8033);
    // Read before the step so the increment can be checked against it.
    const u8 counter = session->memoryByte(0x40);

    session->command("step"); // inc counter
    EXPECT_TRUE(reg("PC").changed);
    EXPECT_FALSE(reg("SP").changed);
    EXPECT_FALSE(reg("X").changed);
    session->command("regs"); // looking changes nothing: the marks stay
    EXPECT_TRUE(reg("PC").changed);
    EXPECT_TRUE(session->memoryChanged(0x40));
    EXPECT_EQ(session->memoryByte(0x40), static_cast<u8>(counter + 1));
    // Asked again after memoryByte: reading the byte does not clear its mark.
    EXPECT_TRUE(session->memoryChanged(0x40));
    EXPECT_FALSE(session->memoryChanged(0x41));
    session->command("step"); // lda counter
    // The next step clears the mark on $40, which it only reads, and marks A instead.
    EXPECT_FALSE(session->memoryChanged(0x40));
    EXPECT_TRUE(reg("A").changed);
}

TEST_F(DebugSessionTest, ACommandTypedWhileRunningStopsTheGame) {
    session->setRunning(true);
    // With no breakpoint set, the frame runs through and no stop is reported.
    EXPECT_FALSE(session->runFrame());
    session->command("step");
    EXPECT_FALSE(session->isRunning());
    // A view command leaves a stopped game stopped and a running one running.
    session->setRunning(true);
    session->command("regs");
    EXPECT_TRUE(session->isRunning());
}

TEST_F(DebugSessionTest, BadCommandsSayWhyAndChangeNothing) {
    // The snapshot is taken after one frame; every bad command must leave the machine's bytes as
    // they are then.
    session->command("frame");
    const std::vector<u8> before = machineBytes(*console);
    for (const char* line :
         {"frobnicate", "break nowhere + 1", "poke $40", "labels /nonexistent"}) {
        const std::string reply = session->command(line);
        // Each reply must begin with the error prefix: an unknown command, an unknown label in an
        // expression, a poke without its value and an unreadable label file.
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << line << ": " << reply;
    }
    EXPECT_EQ(machineBytes(*console), before);
    EXPECT_TRUE(session->breakpoints().empty());
}

TEST_F(DebugSessionTest, MemoryEditsGoThroughThePoke) {
    // The edit is checked three ways: the session's reply, its memory pane with the change mark,
    // and a direct peek on the bus.
    const std::string reply = session->editMemory(0x40, 0x5A);
    EXPECT_NE(reply.find("$5A"), std::string::npos) << reply;
    EXPECT_EQ(session->memoryByte(0x40), 0x5A);
    EXPECT_TRUE(session->memoryChanged(0x40));
    EXPECT_EQ(console->getBus().peek(0x40, false), 0x5A);
}

TEST_F(DebugSessionTest, TabCompletesCommandsAndLabels) {
    std::vector<std::string> candidates;
    struct Case {
        const char* line;
        const char* completed;
    };
    const Case cases[] = {
        {"bre", "break "},                // one command: completed with its space
        {"break wor", "break work"},      // work and work_loop agree on "work"
        {"break after_", "break after_"}, // after_inner and after_work: nothing to add
        {"print [coun", "print [counter"},
        {"zz", "zz"},
    };
    // Completion extends the line to the longest prefix all matches share; a line with no match
    // comes back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(session->complete(c.line, candidates), c.completed) << c.line;
    // Even when nothing is added, candidates is filled with both matching labels.
    session->complete("break after_", candidates);
    EXPECT_EQ(candidates, (std::vector<std::string>{"after_inner", "after_work"}));
}

TEST_F(DebugSessionTest, DisassemblyShowsTheCodeAroundThePcWithLabelsAndBreakpoints) {
    session->command("break after_work");
    session->setRunning(true);
    ASSERT_GT(runUntilStop(20), 0);
    // The current line must have exactly three lines after it in the result.
    const std::vector<DebugCodeLine_s> lines = session->disassembly(3, 4);
    const auto current = std::find_if(lines.begin(), lines.end(),
                                      [](const DebugCodeLine_s& l) { return l.current; });
    ASSERT_NE(current, lines.end());
    EXPECT_EQ(current->address, label("after_work"));
    EXPECT_EQ(current->label, "after_work");
    EXPECT_TRUE(current->breakpoint);
    EXPECT_EQ(current->bytes, "E6 40");
    // The JSR before it decodes onto the PC, with its target named.
    ASSERT_NE(current, lines.begin());
    EXPECT_EQ((current - 1)->text, "JSR work");
    EXPECT_EQ(lines.end() - current, 4);
}

TEST_F(DebugSessionTest, ChipPanesShowTheModulePokeyAndMaria) {
    session->command("line 200");
    EXPECT_EQ(field(session->getChips(), "POKEY", "SKCTL").value, "$03");
    EXPECT_EQ(field(session->getChips(), "Maria", "CTRL").value, "$48");
    EXPECT_EQ(field(session->getChips(), "Maria", "DPPH").value, "$80");
    EXPECT_NE(session->getDisplayLists().find("zone"), std::string::npos)
        << session->getDisplayLists();
    // The budget covers 263 lines; at least one reports walked() and linesThatRanOut is empty.
    ASSERT_EQ(session->getBudget().getLines().size(), 263u);
    const auto& lines = session->getBudget().getLines();
    EXPECT_GT(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.walked(); }),
              0);
    EXPECT_TRUE(session->getBudget().linesThatRanOut().empty());
}

TEST_F(DebugSessionTest, ALoadedStateRefillsThePanesAndTheBeamFollows) {
    session->command("frame");
    std::vector<u8> state;
    ASSERT_TRUE(saveStateToBuffer(*console, state));
    const std::string pc = reg("PC").value;
    session->command("line 100");
    EXPECT_EQ(session->beamLine(), 100u);
    // The session moved the beam itself, so it has nothing new to refresh.
    EXPECT_FALSE(session->refreshIfMoved());
    const u32 fills = session->fillCount();
    // A state loaded behind the session's back moves the machine: the next refreshIfMoved refills
    // the panes, bringing back the saved PC and a beam line other than 100.
    ASSERT_TRUE(loadStateFromBuffer(*console, state.data(), state.size()));
    EXPECT_TRUE(session->refreshIfMoved());
    EXPECT_GT(session->fillCount(), fills);
    EXPECT_EQ(reg("PC").value, pc);
    EXPECT_NE(session->beamLine(), 100u);
}

TEST_F(DebugSessionTest, ClosingDetachesAndTheMachineRunsAsWithoutIt) {
    // A second console with no session attached, as the reference.
    auto plain = debugConsole();
    ASSERT_NE(plain, nullptr);
    session->command("break nmi");
    session->setRunning(true);
    while (session->isRunning()) session->runFrame(); // stops in the first frame's interrupt
    // Destroying the session must remove its hook from the console.
    session.reset();
    EXPECT_EQ(console->getDebugHook(), nullptr);
    // From the same state, the two machines run alike.
    std::vector<u8> state;
    // Both consoles start from the same saved state, so equal bytes after three frames show the
    // detached console running as a plain one.
    ASSERT_TRUE(saveStateToBuffer(*console, state));
    ASSERT_TRUE(loadStateFromBuffer(*plain, state.data(), state.size()));
    for (int i = 0; i < 3; ++i) {
        console->runFrame();
        plain->runFrame();
    }
    EXPECT_EQ(machineBytes(*console), machineBytes(*plain));
}

} // namespace

// A SuperGame cartridge: a bank write made at the prompt shows in the board's group of the chip
// pane, marked, and in the bank line of the memory pane.
TEST(DebugSessionBoard, BankWriteShowsInTheChipPaneAndTheMemoryBank) {
    Console console;
    // A 0x20000-byte image whose banks are marked, loaded as an A78 file before the session is
    // built over the console.
    auto file = fileHolding(imageFile(imageHeader(0x20000, 0, 0x02), markedRom(0x20000)));
    ASSERT_TRUE(loadA78(console, file->get()));
    DebugSession session(console);
    // Rereads the chip pane on every call, so each check sees the current fields; a missing field
    // yields an empty one.
    const auto bank = [&] {
        for (const DebugField_s& f : session.getChips())
            if (f.group == "Board" && f.name == "BANK") return f;
        return DebugField_s{};
    };
    EXPECT_EQ(bank().value, "$00");
    EXPECT_EQ(session.bankAt(0x8000), "ROM bank 0 +$0000");
    // A poke into the window at $8000 is the bank write: the window now maps bank 6, while $C000
    // stays on bank 7.
    session.command("poke $8000 6");
    EXPECT_EQ(bank().value, "$06");
    EXPECT_TRUE(bank().changed);
    EXPECT_EQ(session.bankAt(0x8123), "ROM bank 6 +$0123");
    EXPECT_EQ(session.bankAt(0xC000), "ROM bank 7 +$0000");
}

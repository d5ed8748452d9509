#include "debug/DmaBudget.h"
#include "host/CartLoader.h"
#include "media/DescriptorFile.h"
#include "tests/debug/DebugFixture.h"

#include <filesystem>
#include <fstream>

namespace {

Breakpoint_s at(u16 first, u16 last = 0) {
    Breakpoint_s b;
    b.first = first;
    b.last = last < first ? first : last;
    return b;
}

Breakpoint_s of(BreakKind_e kind, u16 first = 0, u16 last = 0) {
    Breakpoint_s b = at(first, last);
    b.kind = kind;
    return b;
}

Expression parsed(const char* text, const SymbolTable* symbols = nullptr) {
    Expression e;
    std::string error;
    EXPECT_TRUE(e.parse(text, symbols, error)) << text << ": " << error;
    return e;
}

} // namespace

// With a debugger attached, and breakpoints and watches of every kind that never stop, the
// machine runs exactly as without one: the same state and the same picture.
TEST(DebuggerHook, MachineRunsAsWithoutIt) {
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo" : "test program");
        auto open = [demo] {
            if (!demo) return debugConsole();
            auto c = std::make_unique<Console>();
            return loadDemoCartridge(*c) ? std::move(c) : nullptr;
        };
        auto plain = open();
        auto watched = open();
        ASSERT_TRUE(plain && watched);
        for (int f = 0; f < 40; ++f) plain->runFrame();
        {
            Debugger debugger(*watched);
            for (BreakKind_e kind : {BreakKind_e::Pc, BreakKind_e::Read, BreakKind_e::Write,
                                     BreakKind_e::Dma, BreakKind_e::Nmi, BreakKind_e::Jam}) {
                Breakpoint_s b = of(kind, 0x0000, 0xFFFF);
                b.condition = parsed("0");
                debugger.addBreakpoint(std::move(b));
            }
            EXPECT_EQ(debugger.run(40).reason, StopReason_e::None);
        }
        EXPECT_EQ(plain->getFrameCount(), watched->getFrameCount());
        EXPECT_TRUE(machineBytes(*plain) == machineBytes(*watched));
    }
}

// Reading the machine through the debugger changes nothing: the POKEY's RANDOM, the RIOT's
// timer and its flags, Maria's status and the whole address space, read at every step, leave
// the run exactly as one where nothing was read.
TEST(DebuggerPeek, ReadingChangesNothing) {
    auto looked = debugConsole();
    auto untouched = debugConsole();
    ASSERT_TRUE(looked && untouched);
    Debugger a(*looked);
    Debugger b(*untouched);
    u32 sum = 0;
    for (int n = 0; n < 3000; ++n) {
        ASSERT_EQ(a.step().reason, StopReason_e::Step);
        ASSERT_EQ(b.step().reason, StopReason_e::Step);
        const u8 random = a.peekByte(0x045A);
        EXPECT_EQ(random, a.peekByte(0x045A));
        sum += random + a.peekByte(0x0284) + a.peekByte(0x0285) + a.peekByte(0x0028);
        if (n % 500 == 0)
            for (u32 address = 0; address < 0x10000; ++address)
                sum += a.peekByte(static_cast<u16>(address));
    }
    EXPECT_NE(sum, 0u);
    EXPECT_TRUE(machineBytes(*looked) == machineBytes(*untouched));
}

// The same for a GALLEON cartridge, whose flash answers status and identification reads.
TEST(DebuggerPeek, FlashReadsChangeNothing) {
    namespace fs = std::filesystem;
    const fs::path demos = QUILL_BOARD_DEMOS;
    if (!fs::exists(demos / "galleon.cdf")) GTEST_SKIP() << "no GALLEON demo built";
    auto open = [&] {
        auto c = std::make_unique<Console>();
        return loadDescriptorFile(*c, (demos / "galleon.cdf").string()) ? std::move(c) : nullptr;
    };
    auto looked = open();
    auto untouched = open();
    ASSERT_TRUE(looked && untouched);
    Debugger a(*looked);
    Debugger b(*untouched);
    for (int f = 0; f < 30; ++f) {
        a.runFrames(1);
        b.runFrames(1);
        for (u32 address = 0x4000; address < 0x10000; ++address)
            a.peekByte(static_cast<u16>(address));
    }
    EXPECT_TRUE(machineBytes(*looked) == machineBytes(*untouched));
}

TEST_F(DebugFixture, StepRunsInstructions) {
    EXPECT_EQ(debugger->step().reason, StopReason_e::Step);
    EXPECT_EQ(regs().pc, label("reset") + 1); // sei
    debugger->step(4);                        // cld, ldx, txs, lda
    EXPECT_EQ(regs().pc, label("reset") + 7);
    EXPECT_EQ(regs().sp, 0xFF);
    // The history ends with the instruction about to run.
    const std::vector<HistoryEntry_s> h = debugger->history(3);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[2].pc, regs().pc);
    EXPECT_EQ(h[1].pc, label("reset") + 5); // lda
}

// Over a JSR the routine runs to its return, NMIs taken inside it included; out of a routine
// (or of the interrupt handler) the run stops just after the RTS or RTI that leaves it.
TEST_F(DebugFixture, OverAndOutAcrossInterrupts) {
    runTo("main");
    int crossed = 0;
    for (int n = 0; n < 40; ++n) {
        const u8 sp = regs().sp;
        const u8 nmis = debugger->peekByte(label("nmis"));
        ASSERT_EQ(debugger->stepOver().reason, StopReason_e::Step);
        ASSERT_EQ(regs().pc, label("after_work"));
        ASSERT_EQ(regs().sp, sp);
        crossed += debugger->peekByte(label("nmis")) != nmis;
        runTo("main");
    }
    EXPECT_GT(crossed, 0);

    // Out of a routine that an interrupt enters before its RTS.
    for (const bool interrupted : {false, true}) {
        runTo("inner");
        const u8 sp = regs().sp;
        const u8 nmis = debugger->peekByte(label("nmis"));
        if (interrupted) console->getSally().setNmi();
        ASSERT_EQ(debugger->stepOut().reason, StopReason_e::Step);
        EXPECT_EQ(regs().pc, label("after_inner"));
        EXPECT_EQ(regs().sp, static_cast<u8>(sp + 2));
        EXPECT_EQ(debugger->peekByte(label("nmis")), static_cast<u8>(nmis + interrupted));
    }

    // Out of the handler: back where the interrupt came, the three bytes pulled.
    debugger->addBreakpoint(of(BreakKind_e::Nmi));
    ASSERT_EQ(debugger->run(2).reason, StopReason_e::Breakpoint);
    EXPECT_EQ(regs().pc, label("nmi"));
    const u8 sp = regs().sp;
    const u16 returnPc =
        static_cast<u16>(debugger->peekByte(static_cast<u16>(0x100 + sp + 2)) |
                         debugger->peekByte(static_cast<u16>(0x100 + sp + 3)) << 8);
    debugger->removeAllBreakpoints();
    EXPECT_EQ(debugger->stepOut().reason, StopReason_e::Step);
    EXPECT_EQ(regs().sp, static_cast<u8>(sp + 3));
    EXPECT_EQ(regs().pc, returnPc);
    // Over anything but a JSR is a step.
    const u16 pc = regs().pc;
    debugger->stepOver();
    EXPECT_NE(regs().pc, pc);
}

// Each kind of breakpoint stops where it should, and says why.
TEST_F(DebugFixture, EachKindOfBreakStops) {
    const u16 afterWork = label("after_work");
    const u16 ldaInput = static_cast<u16>(afterWork + 7);
    const u16 afterInput = static_cast<u16>(ldaInput + 3);
    struct Case {
        const char* name;
        Breakpoint_s breakpoint;
        const char* condition;
        u32 hits;
        int value;
        u16 stopPc; // 0: any
        const char* message;
    };
    const Case cases[] = {
        {"pc with a condition", at(afterWork), "[counter] == 3", 1, -1, afterWork, "breakpoint"},
        {"pc range from a hit", at(label("work"), label("inner")), "", 150, -1, 0, "breakpoint"},
        {"write of a value", of(BreakKind_e::Write, 0x2300), "", 1, 5, ldaInput, "write of $05"},
        {"read", of(BreakKind_e::Read, 0x2300, 0x23FF), "", 1, -1, afterInput, "read of"},
        {"access", of(BreakKind_e::Access, 0x2301), "", 1, -1, afterInput, "read of"},
        {"dma fetch", of(BreakKind_e::Dma, label("empty_dl"), label("empty_dl") + 1), "", 1, -1, 0,
         "DMA fetch"},
        {"nmi", of(BreakKind_e::Nmi), "", 1, -1, label("nmi"), "nmi entered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Breakpoint_s b = c.breakpoint;
        if (*c.condition) b.condition = parsed(c.condition, &debugger->getSymbols());
        b.hitsNeeded = c.hits;
        b.value = c.value;
        const int id = debugger->addBreakpoint(std::move(b));
        const StopInfo_s s = debugger->run(5);
        EXPECT_EQ(s.reason, StopReason_e::Breakpoint);
        EXPECT_EQ(s.breakpoint, id);
        EXPECT_NE(s.message.find(c.message), std::string::npos) << s.message;
        if (c.stopPc != 0) {
            EXPECT_EQ(regs().pc, c.stopPc);
        }
        EXPECT_EQ(debugger->findBreakpoint(id)->hits, c.hits);
    }
    // The counter condition held at the stop.
    SetUp();
    Breakpoint_s b = at(afterWork);
    b.condition = parsed("[counter] == 3", &debugger->getSymbols());
    debugger->addBreakpoint(std::move(b));
    debugger->run(5);
    EXPECT_EQ(debugger->peekByte(label("counter")), 3);
    // An IRQ (the program masks it; here one is let through).
    SetUp();
    debugger->addBreakpoint(of(BreakKind_e::Irq));
    runTo("main");
    SallyRegisters_s r = regs();
    r.status &= static_cast<u8>(~0x04);
    console->getSally().setRegisters(r);
    console->getSally().setIrq();
    EXPECT_EQ(debugger->run(1).reason, StopReason_e::Breakpoint);
    EXPECT_EQ(regs().pc, label("irq"));
    // A jam stops the run at once.
    SetUp();
    debugger->addBreakpoint(of(BreakKind_e::Jam));
    runTo("main");
    debugger->poke(label("mode"), 1);
    const StopInfo_s s = debugger->run(5);
    EXPECT_EQ(s.reason, StopReason_e::Breakpoint);
    EXPECT_TRUE(regs().jammed);
    EXPECT_NE(s.message.find("jammed"), std::string::npos);
}

// Back-steps put the whole machine back, so running forward again repeats the run exactly.
TEST_F(DebugFixture, BackStepsRestoreTheMachine) {
    runTo("work_loop");
    const std::vector<u8> before = machineBytes(*console);
    debugger->step(7);
    const std::vector<u8> after = machineBytes(*console);
    ASSERT_TRUE(debugger->backStep());
    EXPECT_TRUE(machineBytes(*console) == before);
    debugger->step(7);
    EXPECT_TRUE(machineBytes(*console) == after);

    const u32 frame = console->getFrameCount();
    debugger->runFrames();
    debugger->step(3);
    debugger->runFrames();
    EXPECT_EQ(console->getFrameCount(), frame + 2);
    ASSERT_TRUE(debugger->backFrame());
    EXPECT_EQ(console->getFrameCount(), frame + 1);
    while (debugger->backStep()) {
    }
    EXPECT_FALSE(debugger->backFrame());
}

TEST_F(DebugFixture, LineAndFrame) {
    EXPECT_EQ(debugger->runToLine(100).reason, StopReason_e::Step);
    EXPECT_EQ(console->getMaria().getLine(), 100u);
    EXPECT_TRUE(console->isMidFrame());
    const u32 frame = console->getFrameCount();
    EXPECT_EQ(debugger->runFrames().reason, StopReason_e::Frame);
    EXPECT_EQ(console->getFrameCount(), frame + 1);
    EXPECT_FALSE(console->isMidFrame());
    EXPECT_EQ(debugger->runToLine(400).reason, StopReason_e::None); // no such line
}

TEST_F(DebugFixture, TraceBetweenTwoConditions) {
    const std::string path = ::testing::TempDir() + "debug_trace.txt";
    std::string error;
    ASSERT_TRUE(debugger->startTrace(path, parsed("pc == inner", &debugger->getSymbols()),
                                     parsed("pc == after_inner", &debugger->getSymbols()), error));
    debugger->run(1);
    EXPECT_FALSE(debugger->isTracing());
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u); // the heading, nop, rts, dex
    EXPECT_NE(lines[1].find("$804B"), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("$8047"), std::string::npos) << lines[3];
    EXPECT_FALSE(debugger->startTrace("/nonexistent/trace.txt", {}, {}, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST_F(DebugFixture, PokeSaysWhatChanged) {
    runTo("main");
    const std::string ram = debugger->poke(0x2300, 0x5A);
    EXPECT_EQ(ram.substr(0, 8), "$2300: $") << ram;
    EXPECT_EQ(ram.substr(10), " -> $5A (console RAM)") << ram;
    EXPECT_EQ(debugger->peekByte(0x2300), 0x5A);
    EXPECT_NE(debugger->poke(0x0480, 0x11).find("RIOT RAM"), std::string::npos);
    const u8 rom = debugger->peekByte(0x8000);
    const std::string text = debugger->poke(0x8000, static_cast<u8>(rom + 1));
    EXPECT_NE(text.find("as the processor would"), std::string::npos) << text;
    EXPECT_EQ(debugger->peekByte(0x8000), rom);
}

// The "ran out" break against the machine's own line budget: the cartridge of
// tests/debug/dma/overrun.s, whose second zone (lines 24-31) holds more than a line's time.
TEST(DebuggerDmaOut, StopsAfterTheFirstLineThatRanOutAndNotBefore) {
    auto console = std::make_unique<Console>();
    auto board = std::make_unique<RamBoard>();
    std::FILE* file = std::fopen(QUILL_OVERRUN_IMAGE, "rb");
    ASSERT_NE(file, nullptr) << QUILL_OVERRUN_IMAGE;
    const std::size_t n = std::fread(board->memory + 0x4000, 1, 0x8000, file);
    std::fclose(file);
    ASSERT_EQ(n, 0x8000u);
    ASSERT_TRUE(console->insertBoard(std::move(board), true));
    Debugger debugger(*console);
    Breakpoint_s out;
    out.kind = BreakKind_e::DmaOut;
    const int id = debugger.addBreakpoint(std::move(out));
    // Every frame after the first runs out on lines 24-31; each stop is the next of them.
    std::vector<u32> lines;
    for (int i = 0; i < 9; ++i) {
        const StopInfo_s stop = debugger.run(3);
        ASSERT_EQ(stop.reason, StopReason_e::Breakpoint) << i;
        EXPECT_EQ(stop.breakpoint, id);
        EXPECT_TRUE(DmaBudget::lastLineRanOut(console->getMaria()));
        lines.push_back(console->getMaria().getLastDmaLine());
    }
    EXPECT_EQ(lines, (std::vector<u32>{24, 25, 26, 27, 28, 29, 30, 31, 24}));
    // Disabled, it lets the frames run.
    debugger.setEnabled(id, false);
    EXPECT_EQ(debugger.run(3).reason, StopReason_e::None);
}

// The debugger: execution control, breakpoints and watches, side-effect-free reads, the
// history of the last instructions, the trace and the back-steps. It installs itself as the
// console's hook while it lives and knows nothing of windows; the prompt, the desktop window
// and quillrun drive it.
#pragma once

#include "common/Types.h"
#include "core/Bus.h"
#include "core/DebugHook.h"
#include "core/Sally.h"
#include "debug/Expression.h"
#include "debug/SymbolTable.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

class Console;

enum class BreakKind_e : u8 {
    Pc,     ///< the program counter reaches an address (or a range)
    Read,   ///< the processor reads an address in the range
    Write,  ///< the processor writes an address in the range
    Access, ///< either of the two
    Dma,    ///< one of Maria's fetches reads an address in the range
    Nmi,    ///< the processor enters the NMI (Maria's display-list interrupt)
    Irq,    ///< the processor enters the IRQ
    Jam,    ///< a halting opcode runs
    DmaOut, ///< a line's display lists did not finish before the cut-off
};

struct Breakpoint_s {
    int id = 0;
    BreakKind_e kind = BreakKind_e::Pc;
    u16 first = 0;
    u16 last = 0;
    int value = -1;       ///< for watches: only this value read or written (-1: any)
    Expression condition; ///< empty: always
    u32 hitsNeeded = 1;   ///< stops from this hit on
    u32 hits = 0;
    bool enabled = true;
};

/// One instruction as it was about to run (its operand bytes as memory holds them when the
/// history is read).
struct HistoryEntry_s {
    u32 frame;
    u32 line;
    u32 clock;
    u16 pc;
    u8 a, x, y, sp, p;
    u8 bytes[3];
};

enum class StopReason_e : u8 {
    None,  ///< the run ended after its frames
    Step,  ///< a step, over, out or line command ended where asked
    Frame, ///< a frame ended
    Breakpoint,
    Request, ///< requestBreak
    NoCartridge,
};

struct StopInfo_s {
    StopReason_e reason = StopReason_e::None;
    int breakpoint = 0;  ///< the breakpoint or watch that stopped the run
    std::string message; ///< what happened, for the user
    int value = -1;      ///< the value that a watch saw read or written
};

class Debugger final : public DebugHook, public ExpressionScope {
public:
    explicit Debugger(Console& console, std::size_t historySize = 256);
    ~Debugger() override;
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    Console& getConsole() { return console; }
    SymbolTable& getSymbols() { return symbols; }
    const SymbolTable& getSymbols() const { return symbols; }

    // ---- execution (each returns why it stopped) ----
    /// Runs until a breakpoint or `frames` frames.
    StopInfo_s run(u32 frames);
    /// Runs `count` instructions (an interrupt's entry is not one).
    StopInfo_s step(u32 count = 1);
    /// Steps, but a JSR runs until it has returned.
    StopInfo_s stepOver();
    /// Runs until an RTS or RTI leaves the current routine.
    StopInfo_s stepOut();
    /// Runs until Maria's line counter reaches `line` at the end of a line.
    StopInfo_s runToLine(u32 line);
    /// Runs to the end of the current frame (the end of the next when at a frame's start).
    StopInfo_s runFrames(u32 frames = 1);
    /// Asks a run in progress to stop at the next instruction boundary (any thread).
    void requestBreak() { breakRequested.store(true, std::memory_order_relaxed); }
    /// Puts the machine back as it was before the last execution command; false when there is
    /// no snapshot left.
    bool backStep();
    /// Puts the machine back as it was one frame earlier (or as far as snapshots reach).
    bool backFrame();
    std::size_t snapshotCount() const { return snapshots.size(); }
    /// Whether execution commands keep snapshots (on by default). A runner that runs frame
    /// after frame under the debugger and never steps back turns them off: a snapshot costs
    /// about as much as a frame.
    void setSnapshotting(bool on) { snapshotting = on; }

    // ---- breakpoints ----
    /// Adds a breakpoint and returns its number.
    int addBreakpoint(Breakpoint_s breakpoint);
    bool removeBreakpoint(int id);
    void removeAllBreakpoints();
    Breakpoint_s* findBreakpoint(int id);
    void setEnabled(int id, bool enabled);
    const std::vector<Breakpoint_s>& getBreakpoints() const { return breakpoints; }
    /// Text of a breakpoint for listings.
    std::string describe(const Breakpoint_s& breakpoint) const;

    // ---- memory and registers ----
    u8 peekByte(u16 address) const override { return bus.peek(address, false); }
    s64 variable(ExprVariable_e name) const override;
    /// Writes a byte for the user and says what changed.
    std::string poke(u16 address, u8 value);
    /// Registers and flags as one line.
    std::string registersText() const;
    /// `length` bytes from `address`, 16 per line with their characters.
    std::string memoryText(u16 address, u32 length) const;
    /// `count` instructions from `address`, the current one marked.
    std::string disassemblyText(u16 address, u32 count) const;

    // ---- history and trace ----
    /// The last `count` instructions, oldest first.
    std::vector<HistoryEntry_s> history(std::size_t count) const;
    std::string historyText(std::size_t count) const;
    std::string entryText(const HistoryEntry_s& entry) const;
    /// Writes one line per instruction to `path`, from when `from` holds (empty: at once) to
    /// when `to` holds (empty: until stopTrace). False with a message when the file cannot be
    /// created.
    bool startTrace(const std::string& path, Expression from, Expression to, std::string& error);
    void stopTrace();
    bool isTracing() const { return traceFile != nullptr; }

    // DebugHook
    bool atBoundary() override;
    bool onEvent(DebugEvent_e event) override;
    void onAccess(u16 address, u8 value, DebugAccess_e kind) override;

private:
    enum class Mode : u8 { Run, Step, Over, Out, Line };
    struct Snapshot {
        std::vector<u8> state;
        std::vector<u8> picture;
        std::vector<u8> lineBuffers;
        u32 frame = 0;
        bool atBoundary = false;
    };

    StopInfo_s execute(Mode mode, u32 frames);
    void takeSnapshot();
    bool restore(Snapshot& snapshot);
    void requestStop(StopReason_e reason, int id, std::string message);
    bool condition(const Breakpoint_s& b) const;
    bool hit(Breakpoint_s& b);
    void rebuildWatches();
    void record(const SallyRegisters_s& registers);
    void writeTrace(const HistoryEntry_s& entry);

    Console& console;
    Bus& bus;
    SymbolTable symbols;
    std::vector<Breakpoint_s> breakpoints;
    int nextId = 1;
    std::vector<u8> pcMap; ///< per address: some enabled PC breakpoint covers it
    bool watchesOn = false;
    u8 eventKinds = 0; ///< bits of BreakKind_e for the interrupt, jam and DMA breaks

    // The run in progress.
    Mode mode = Mode::Run;
    u32 stepsLeft = 0;
    u16 targetPc = 0;
    u8 startSp = 0;
    u32 targetLine = 0;
    bool firstBoundary = false;  ///< the next boundary is the first of the run
    bool firstCounts = false;    ///< an instruction runs before it (the run resumes at a stop)
    bool previousLeaves = false; ///< the instruction recorded last is an RTS or RTI
    bool leftRoutine = false;    ///< the instruction that has just run was one
    bool stopPending = false;
    StopInfo_s stop;
    std::atomic<bool> breakRequested{false};

    std::vector<HistoryEntry_s> ring;
    std::size_t ringNext = 0;
    std::size_t ringCount = 0;

    std::FILE* traceFile = nullptr;
    Expression traceFrom;
    Expression traceTo;
    bool traceActive = false;

    std::deque<Snapshot> snapshots;
    bool snapshotting = true;
    static constexpr std::size_t mSNAPSHOTS = 64;
};

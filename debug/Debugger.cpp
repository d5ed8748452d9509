/*
 * Drives the console frame by frame and, as its debug hook, is called at each instruction boundary
 * (atBoundary), on interrupt, jam and line-end events (onEvent) and on watched bus accesses
 * (onAccess). Each of these may set one pending stop, which the console acts on and execute then
 * returns. rebuildWatches turns the breakpoint list into pcMap, the bus's watch ranges and the
 * eventKinds bits, so the hooks skip breakpoint work when nothing applies. Each execution command
 * first takes a snapshot for backStep and backFrame, and every boundary is recorded into the
 * history ring and, when open, the trace file.
 */
#include "debug/Debugger.h"

#include "core/Console.h"
#include "debug/Disassembler.h"
#include "debug/DmaBudget.h"
#include "media/StateBuffer.h"

#include <cstdarg>

namespace {

// Opcodes tested by stepOver and record; a JSR is three bytes long, so its return lands at pc + 3.
constexpr u8 mOPCODE_JSR = 0x20;
constexpr u8 mOPCODE_RTS = 0x60;
constexpr u8 mOPCODE_RTI = 0x40;
// How far a step, over or out may run before the debugger gives up on it.
constexpr u32 mSTEP_FRAMES = 600;

// Formats into a 256-character buffer; vsnprintf truncates longer output rather than overrunning
// it.
std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Counts bits from Nmi: Nmi gives 1, Irq 2, Jam 4 and DmaOut 8, which all fit in the u8
// eventKinds.
u8 bitOf(BreakKind_e kind) {
    return static_cast<u8>(1u << (static_cast<u32>(kind) - static_cast<u32>(BreakKind_e::Nmi)));
}

// The "?" fallback covers values outside the enum.
const char* kindName(BreakKind_e kind) {
    switch (kind) {
    case BreakKind_e::Pc: return "pc";
    case BreakKind_e::Read: return "read";
    case BreakKind_e::Write: return "write";
    case BreakKind_e::Access: return "access";
    case BreakKind_e::Dma: return "dma";
    case BreakKind_e::Nmi: return "nmi";
    case BreakKind_e::Irq: return "irq";
    case BreakKind_e::Jam: return "jam";
    case BreakKind_e::DmaOut: return "dmaout";
    }
    return "?";
}

// The kinds served by the bus's watch ranges, as opposed to pcMap or eventKinds.
bool isWatch(BreakKind_e kind) {
    return kind == BreakKind_e::Read || kind == BreakKind_e::Write || kind == BreakKind_e::Access ||
           kind == BreakKind_e::Dma;
}

} // namespace

// pcMap holds one byte per address of the 64K space; the ring gets at least one entry so its
// modulo arithmetic never divides by zero.
Debugger::Debugger(Console& c, std::size_t historySize)
    : console(c), bus(c.getBus()), pcMap(65536, 0), ring(historySize == 0 ? 1 : historySize) {
    console.setDebugHook(this);
}

// Unhooks itself so the console no longer calls into a destroyed debugger.
Debugger::~Debugger() {
    stopTrace();
    console.setDebugHook(nullptr);
}

// ---- execution ----

StopInfo_s Debugger::execute(Mode m, u32 frames) {
    if (!console.isLoaded()) return {StopReason_e::NoCartridge, 0, "no cartridge"};
    // Taken before the run, so backStep returns to this point.
    if (snapshotting) takeSnapshot();
    mode = m;
    stopPending = false;
    stop = StopInfo_s{};
    firstBoundary = true;
    firstCounts = console.resumesAtBoundary();
    // Runs whole frames; the loop only learns of a stop by asking the console after runFrame
    // returns.
    for (u32 done = 0; done < frames; ++done) {
        console.runFrame();
        if (console.wasStopped()) {
            breakRequested.store(false, std::memory_order_relaxed);
            return stop;
        }
    }
    // A Run that uses all its frames reports Frame (kept by runFrames, turned into None by run);
    // the other modes report that their target was not reached.
    if (m == Mode::Run) return {StopReason_e::Frame, 0, ""};
    return {StopReason_e::None, 0, format("not reached within %u frames", frames)};
}

StopInfo_s Debugger::run(u32 frames) {
    StopInfo_s s = execute(Mode::Run, frames);
    if (s.reason == StopReason_e::Frame) s.reason = StopReason_e::None;
    return s;
}

StopInfo_s Debugger::step(u32 count) {
    // A count of zero steps once.
    stepsLeft = count == 0 ? 1 : count;
    return execute(Mode::Step, mSTEP_FRAMES);
}

StopInfo_s Debugger::stepOver() {
    const SallyRegisters_s r = console.getSally().getRegisters();
    // Anything but a JSR is a plain single step.
    if (peekByte(r.pc) != mOPCODE_JSR) return step(1);
    targetPc = static_cast<u16>(r.pc + 3);
    // The stop needs pc back at pc + 3 with sp at or above its starting value, so a recursive call
    // returning to the same address deeper in the stack does not stop it.
    startSp = r.sp;
    return execute(Mode::Over, mSTEP_FRAMES);
}

StopInfo_s Debugger::stepOut() {
    // Stops at the first boundary after an RTS or RTI has run and sp is above startSp: with sp
    // $FD, a nested JSR/RTS pair brings it back to $FD and goes on, while the routine's own RTS
    // raises it to $FF and stops. Both flags are cleared so an RTS before the command does not
    // count.
    startSp = console.getSally().getRegisters().sp;
    previousLeaves = leftRoutine = false;
    return execute(Mode::Out, mSTEP_FRAMES);
}

StopInfo_s Debugger::runToLine(u32 line) {
    targetLine = line;
    // Gives up after two frames; the line is checked at each LineEnd event.
    return execute(Mode::Line, 2);
}

StopInfo_s Debugger::runFrames(u32 frames) {
    // Zero frames runs one.
    return execute(Mode::Run, frames == 0 ? 1 : frames);
}

void Debugger::requestStop(StopReason_e reason, int id, std::string message) {
    // The first stop wins; later requests until the next command are ignored.
    if (stopPending) return;
    stopPending = true;
    stop = {reason, id, std::move(message)};
}

// Returns true to stop before the instruction at pc runs; called at every instruction boundary.
bool Debugger::atBoundary() {
    Sally& cpu = console.getSally();
    // The next step enters an interrupt: the instruction at pc does not run yet.
    if (cpu.hasNmiRequest() || cpu.hasIrqRequest()) [[unlikely]] {
        if (breakRequested.load(std::memory_order_relaxed))
            requestStop(StopReason_e::Request, 0, "break");
        // Returns before record, so an interrupt's entry is neither recorded nor counted as a
        // step.
        return stopPending;
    }
    const SallyRegisters_s r = cpu.getRegisters();
    // Every boundary is recorded, even in a plain run with no breakpoints.
    record(r);
    // Running with no breakpoint here: the common case, kept short.
    if (mode == Mode::Run && pcMap[r.pc] == 0 && !stopPending &&
        !breakRequested.load(std::memory_order_relaxed)) [[likely]] {
        firstBoundary = false;
        return false;
    }
    if (breakRequested.load(std::memory_order_relaxed))
        requestStop(StopReason_e::Request, 0, "break");
    // The instruction at a run's first boundary has not run yet, unless the run goes on from
    // a stop there (then the console does not ask again, and this is the next one).
    const bool atStart = firstBoundary && !firstCounts;
    firstBoundary = false;
    // Checked outside the first-boundary guard; leftRoutine is false at a run's start anyway,
    // since stepOut clears it.
    if (leftRoutine && mode == Mode::Out && r.sp > startSp) requestStop(StopReason_e::Step, 0, "");
    if (!atStart && !stopPending) {
        // The skipped first boundary makes step(3) stop at the third boundary after it, when three
        // instructions have run.
        if (mode == Mode::Step && --stepsLeft == 0) requestStop(StopReason_e::Step, 0, "");
        if (mode == Mode::Over && r.pc == targetPc && r.sp >= startSp)
            requestStop(StopReason_e::Step, 0, "");
    }
    // pcMap only says that some breakpoint covers pc; the scan finds the first one whose condition
    // and hit count let it stop, counting a hit on each covering breakpoint it tries.
    if (pcMap[r.pc] != 0 && !stopPending) {
        for (Breakpoint_s& b : breakpoints) {
            if (b.kind != BreakKind_e::Pc || !b.enabled || r.pc < b.first || r.pc > b.last)
                continue;
            if (hit(b)) {
                requestStop(StopReason_e::Breakpoint, b.id,
                            format("breakpoint %d at $%04X", b.id, r.pc));
                break;
            }
        }
    }
    return stopPending;
}

bool Debugger::onEvent(DebugEvent_e event) {
    switch (event) {
    case DebugEvent_e::Nmi:
    case DebugEvent_e::Irq: {
        const BreakKind_e kind = event == DebugEvent_e::Nmi ? BreakKind_e::Nmi : BreakKind_e::Irq;
        // The eventKinds bit spares the scan when no enabled breakpoint of this kind exists.
        if (eventKinds & bitOf(kind)) {
            for (Breakpoint_s& b : breakpoints)
                if (b.kind == kind && b.enabled && hit(b))
                    requestStop(StopReason_e::Breakpoint, b.id,
                                format("breakpoint %d: %s entered at line %u", b.id, kindName(kind),
                                       console.getMaria().getLine()));
        }
        return false; // the stop comes at the handler's first instruction
    }
    case DebugEvent_e::Jam:
        if (eventKinds & bitOf(BreakKind_e::Jam)) {
            for (Breakpoint_s& b : breakpoints)
                if (b.kind == BreakKind_e::Jam && b.enabled && hit(b))
                    requestStop(StopReason_e::Breakpoint, b.id,
                                format("breakpoint %d: processor jammed", b.id));
        }
        // Any command but a plain run ends on a jam, since a jammed processor reaches no further
        // boundary where a step, over or out could end.
        if (mode != Mode::Run) requestStop(StopReason_e::Step, 0, "processor jammed");
        return stopPending;
    case DebugEvent_e::LineEnd:
        // The message names getLine() - 1, the line that has just ended.
        if ((eventKinds & bitOf(BreakKind_e::DmaOut)) &&
            DmaBudget::lastLineRanOut(console.getMaria())) {
            for (Breakpoint_s& b : breakpoints)
                if (b.kind == BreakKind_e::DmaOut && b.enabled && hit(b))
                    requestStop(StopReason_e::Breakpoint, b.id,
                                format("breakpoint %d: DMA ran out of line %u", b.id,
                                       console.getMaria().getLine() - 1));
        }
        if (mode == Mode::Line && console.getMaria().getLine() == targetLine)
            requestStop(StopReason_e::Step, 0, "");
        // A jammed processor reaches no boundary, so a watch's stop is taken here.
        return stopPending;
    }
    return false;
}

// Matches only enabled watches covering the address; Access takes processor reads and writes but
// not DMA fetches, and a value of -1 accepts any byte.
void Debugger::onAccess(u16 address, u8 value, DebugAccess_e kind) {
    if (!watchesOn || stopPending) return;
    for (Breakpoint_s& b : breakpoints) {
        if (!b.enabled || address < b.first || address > b.last) continue;
        const bool matches = (b.kind == BreakKind_e::Read && kind == DebugAccess_e::Read) ||
                             (b.kind == BreakKind_e::Write && kind == DebugAccess_e::Write) ||
                             (b.kind == BreakKind_e::Access && kind != DebugAccess_e::Dma) ||
                             (b.kind == BreakKind_e::Dma && kind == DebugAccess_e::Dma);
        // Hits are counted only for watches whose kind and value match.
        if (!matches || (b.value >= 0 && b.value != value) || !hit(b)) continue;
        const char* verb = kind == DebugAccess_e::Write ? "write of"
                           : kind == DebugAccess_e::Dma ? "DMA fetch of"
                                                        : "read of";
        const HistoryEntry_s* last =
            ringCount > 0 ? &ring[(ringNext + ring.size() - 1) % ring.size()] : nullptr;
        requestStop(StopReason_e::Breakpoint, b.id,
                    format("watch %d: %s $%02X at $%04X (pc $%04X, line %u)", b.id, verb, value,
                           address, last != nullptr ? last->pc : 0, console.getMaria().getLine()));
        // Set after requestStop, which has just filled `stop`, since stopPending was false on
        // entry.
        stop.value = value;
        return;
    }
}

bool Debugger::condition(const Breakpoint_s& b) const {
    // An empty condition always holds.
    return b.condition.empty() || b.condition.evaluate(*this) != 0;
}

bool Debugger::hit(Breakpoint_s& b) {
    if (!condition(b)) return false;
    // Hits stop counting at the u32 maximum; with hitsNeeded 3, the first two hits return false
    // and the third and later return true. A failed condition counts no hit.
    if (b.hits < 0xFFFFFFFFu) ++b.hits;
    return b.hits >= b.hitsNeeded;
}

// ---- snapshots ----

void Debugger::takeSnapshot() {
    // If the state cannot be saved, nothing is stored; the picture and Maria's line buffers are
    // kept with the state and put back by restore.
    Snapshot s;
    if (!saveStateToBuffer(console, s.state)) return;
    const u8* picture = console.getFrameBuffer();
    s.picture.assign(picture, picture + mFRAME_BUFFER_SIZE);
    s.lineBuffers.resize(Maria::mLINE_BUFFERS_SIZE);
    console.getMaria().getLineBuffers(s.lineBuffers.data());
    s.frame = console.getFrameCount();
    s.atBoundary = console.resumesAtBoundary();
    // At most mSNAPSHOTS are kept, the oldest dropped first.
    if (snapshots.size() == mSNAPSHOTS) snapshots.pop_front();
    snapshots.push_back(std::move(s));
}

bool Debugger::restore(Snapshot& s) {
    if (!loadStateFromBuffer(console, s.state.data(), s.state.size())) return false;
    console.restoreFrameBuffer(s.picture.data());
    console.getMaria().setLineBuffers(s.lineBuffers.data());
    // Marks the restored machine to resume at a boundary the same way it would have when the
    // snapshot was taken.
    if (s.atBoundary) console.skipNextBoundary();
    return true;
}

bool Debugger::backStep() {
    // The newest snapshot is dropped even when restoring it fails.
    if (snapshots.empty()) return false;
    const bool ok = restore(snapshots.back());
    snapshots.pop_back();
    return ok;
}

bool Debugger::backFrame() {
    if (snapshots.empty()) return false;
    // Drops snapshots from the current frame or later, keeping at least one: at frame 10 with
    // snapshots from frames 8, 9, 10 and 10, the two from frame 10 go and frame 9's is restored.
    const u32 now = console.getFrameCount();
    while (snapshots.size() > 1 && snapshots.back().frame >= now) snapshots.pop_back();
    const bool ok = restore(snapshots.back());
    snapshots.pop_back();
    return ok;
}

// ---- breakpoints ----

int Debugger::addBreakpoint(Breakpoint_s b) {
    // Ids count up from 1 and are never reused; a reversed range becomes the single address
    // `first`, and hitsNeeded 0 is treated as 1.
    b.id = nextId++;
    if (b.last < b.first) b.last = b.first;
    b.hits = 0;
    if (b.hitsNeeded == 0) b.hitsNeeded = 1;
    breakpoints.push_back(std::move(b));
    rebuildWatches();
    return breakpoints.back().id;
}

bool Debugger::removeBreakpoint(int id) {
    for (auto it = breakpoints.begin(); it != breakpoints.end(); ++it) {
        if (it->id == id) {
            breakpoints.erase(it);
            rebuildWatches();
            return true;
        }
    }
    return false;
}

void Debugger::removeAllBreakpoints() {
    breakpoints.clear();
    rebuildWatches();
}

// Changing kind, range or enabled state through this pointer takes effect only after
// rebuildWatches runs, as setEnabled does.
Breakpoint_s* Debugger::findBreakpoint(int id) {
    for (Breakpoint_s& b : breakpoints)
        if (b.id == id) return &b;
    return nullptr;
}

void Debugger::setEnabled(int id, bool enabled) {
    if (Breakpoint_s* b = findBreakpoint(id)) {
        b->enabled = enabled;
        rebuildWatches();
    }
}

// Rebuilds pcMap, the bus watches and eventKinds from scratch; every change to the breakpoint list
// must end with it.
void Debugger::rebuildWatches() {
    std::fill(pcMap.begin(), pcMap.end(), 0);
    eventKinds = 0;
    watchesOn = false;
    bus.clearWatches();
    for (const Breakpoint_s& b : breakpoints) {
        if (!b.enabled) continue;
        if (b.kind == BreakKind_e::Pc) {
            // A u32 counter lets a range ending at $FFFF end the loop, where a u16 would wrap to 0
            // and run forever.
            for (u32 a = b.first; a <= b.last; ++a) pcMap[a] = 1;
        } else if (isWatch(b.kind)) {
            const u8 kinds = b.kind == BreakKind_e::Read    ? Bus::mWATCH_READ
                             : b.kind == BreakKind_e::Write ? Bus::mWATCH_WRITE
                             : b.kind == BreakKind_e::Dma   ? Bus::mWATCH_DMA
                                                            : Bus::mWATCH_READ | Bus::mWATCH_WRITE;
            bus.watchRange(b.first, b.last, kinds);
            watchesOn = true;
        } else {
            eventKinds |= bitOf(b.kind);
        }
    }
}

// Produces text such as "1: read $0080-$008F value $05, 3 hits"; the hit threshold is shown only
// when above 1.
std::string Debugger::describe(const Breakpoint_s& b) const {
    std::string text = format("%d: %s", b.id, kindName(b.kind));
    if (b.kind == BreakKind_e::Pc || isWatch(b.kind)) {
        text += format(" $%04X", b.first);
        if (b.last != b.first) text += format("-$%04X", b.last);
        if (const std::string* name = symbols.nameAt(b.first)) text += " (" + *name + ")";
    }
    if (b.value >= 0) text += format(" value $%02X", b.value);
    if (!b.condition.empty()) text += " if " + b.condition.text();
    if (b.hitsNeeded > 1) text += format(" from hit %u", b.hitsNeeded);
    text += format(", %u hits", b.hits);
    if (!b.enabled) text += ", off";
    return text;
}

// ---- memory and registers ----

s64 Debugger::variable(ExprVariable_e name) const {
    // Flags are status bits NV-BDIZC from bit 7 down; bit 5 has no variable.
    const SallyRegisters_s r = console.getSally().getRegisters();
    switch (name) {
    case ExprVariable_e::A: return r.a;
    case ExprVariable_e::X: return r.x;
    case ExprVariable_e::Y: return r.y;
    case ExprVariable_e::Sp: return r.sp;
    case ExprVariable_e::P: return r.status;
    case ExprVariable_e::Pc: return r.pc;
    case ExprVariable_e::FlagN: return (r.status >> 7) & 1;
    case ExprVariable_e::FlagV: return (r.status >> 6) & 1;
    case ExprVariable_e::FlagB: return (r.status >> 4) & 1;
    case ExprVariable_e::FlagD: return (r.status >> 3) & 1;
    case ExprVariable_e::FlagI: return (r.status >> 2) & 1;
    case ExprVariable_e::FlagZ: return (r.status >> 1) & 1;
    case ExprVariable_e::FlagC: return r.status & 1;
    case ExprVariable_e::Line: return console.getMaria().getLine();
    case ExprVariable_e::Frame: return console.getFrameCount();
    case ExprVariable_e::Clock: return console.getLineClock();
    case ExprVariable_e::Clocks: return console.getTotalClocks();
    }
    return 0;
}

// Reads the byte before and after the write so the text shows its effect, e.g. "$0040: $00 -> $12
// (console RAM)".
std::string Debugger::poke(u16 address, u8 value) {
    const u8 before = peekByte(address);
    const Bus::PokeTarget_e target = console.getBus().poke(address, value);
    const u8 after = peekByte(address);
    const char* where = "";
    switch (target) {
    case Bus::PokeTarget_e::ConsoleRam: where = "console RAM"; break;
    case Bus::PokeTarget_e::RiotRam: where = "RIOT RAM"; break;
    case Bus::PokeTarget_e::BoardMemory: where = "cartridge RAM"; break;
    case Bus::PokeTarget_e::Device:
        where = "register or ROM: written as the processor would";
        break;
    case Bus::PokeTarget_e::Nothing: where = "nothing there"; break;
    }
    std::string text = format("$%04X: $%02X -> $%02X (%s)", address, before, after, where);
    // A device may read back something other than what was written, and only then is that said.
    if (after != value && target == Bus::PokeTarget_e::Device)
        text += format(", reads back $%02X", after);
    return text;
}

std::string Debugger::registersText() const {
    const SallyRegisters_s r = console.getSally().getRegisters();
    char flags[9];
    const char* names = "NV-BDIZC";
    for (int i = 0; i < 8; ++i)
        flags[i] = (r.status & (0x80 >> i)) ? names[i] : static_cast<char>(names[i] | 0x20);
    flags[8] = '\0';
    std::string text = format("PC=$%04X A=$%02X X=$%02X Y=$%02X SP=$%02X P=$%02X %s", r.pc, r.a,
                              r.x, r.y, r.sp, r.status, flags);
    text += format("  frame %u line %u clock %u", console.getFrameCount(),
                   console.getMaria().getLine(), console.getLineClock());
    if (r.jammed) text += "  JAMMED";
    if (const std::string* name = symbols.nameAt(r.pc)) text += "  " + *name;
    return text;
}

// Addresses wrap at $FFFF through the u16 casts; the last row may be shorter, and bytes outside
// printable ASCII show as '.'.
std::string Debugger::memoryText(u16 address, u32 length) const {
    std::string text;
    for (u32 row = 0; row < length; row += 16) {
        const u16 base = static_cast<u16>(address + row);
        text += format("$%04X:", base);
        std::string chars;
        for (u32 k = 0; k < 16 && row + k < length; ++k) {
            const u8 v = peekByte(static_cast<u16>(base + k));
            text += format(" %02X", v);
            chars += (v >= 0x20 && v < 0x7F) ? static_cast<char>(v) : '.';
        }
        text += "  " + chars + "\n";
    }
    return text;
}

// A symbol's name is printed as a label line before its address, and "> " marks the current pc.
std::string Debugger::disassemblyText(u16 address, u32 count) const {
    const u16 pc = console.getSally().getRegisters().pc;
    const auto peek = [this](u16 a) { return peekByte(a); };
    std::string text;
    for (u32 n = 0; n < count; ++n) {
        if (const std::string* name = symbols.nameAt(address)) text += *name + ":\n";
        const DisassembledLine line = disassemble(peek, address, &symbols);
        text += format("%s$%04X  ", address == pc ? "> " : "  ", address);
        for (u32 k = 0; k < 3; ++k)
            text += k < line.length ? format("%02X ", peekByte(static_cast<u16>(address + k)))
                                    : std::string("   ");
        text += " " + line.text + "\n";
        // Advances at least one byte so a zero-length result cannot repeat the same address
        // forever.
        address = static_cast<u16>(address + (line.length == 0 ? 1 : line.length));
    }
    return text;
}

// ---- history and trace ----

void Debugger::record(const SallyRegisters_s& r) {
    const u16 pc = r.pc;
    HistoryEntry_s& e = ring[ringNext];
    e.frame = console.getFrameCount();
    e.line = console.getMaria().getLine();
    e.clock = console.getLineClock();
    e.pc = pc;
    e.a = r.a;
    e.x = r.x;
    e.y = r.y;
    e.sp = r.sp;
    e.p = r.status;
    // The operands are read when the history is shown (or traced): only the opcode is
    // needed here, and a read per instruction less keeps the debugger fast.
    e.bytes[0] = bus.peek(pc, false);
    // Whether the instruction that just ran (the one recorded before) was an RTS or RTI.
    leftRoutine = previousLeaves;
    previousLeaves = e.bytes[0] == mOPCODE_RTS || e.bytes[0] == mOPCODE_RTI;
    // ringNext wraps to 0 and ringCount stops at the ring's size, so the oldest entries are
    // overwritten.
    if (++ringNext == ring.size()) ringNext = 0;
    if (ringCount < ring.size()) ++ringCount;
    // The trace line is written now, so it needs the operand bytes at once.
    if (traceFile != nullptr) {
        for (u32 k = 1; k < 3; ++k) e.bytes[k] = bus.peek(static_cast<u16>(pc + k), false);
        writeTrace(e);
    }
}

// Clamps count to what has been recorded; with 256 entries, ringNext 5 and count 3, it reads
// indexes 2, 3 and 4.
std::vector<HistoryEntry_s> Debugger::history(std::size_t count) const {
    if (count > ringCount) count = ringCount;
    std::vector<HistoryEntry_s> entries;
    for (std::size_t k = count; k > 0; --k) {
        HistoryEntry_s e = ring[(ringNext + ring.size() - k) % ring.size()];
        for (u32 n = 1; n < 3; ++n) e.bytes[n] = bus.peek(static_cast<u16>(e.pc + n), false);
        entries.push_back(e);
    }
    return entries;
}

std::string Debugger::entryText(const HistoryEntry_s& e) const {
    // The disassembler sees only the three stored bytes: an address maps to its offset from pc,
    // taken modulo 3.
    const auto peek = [&e](u16 a) { return e.bytes[static_cast<u16>(a - e.pc) % 3]; };
    const DisassembledLine line = disassemble(peek, e.pc, &symbols);
    std::string bytes;
    for (u32 k = 0; k < 3; ++k)
        bytes += k < line.length ? format("%02X ", e.bytes[k]) : std::string("   ");
    return format("%5u %3u %3u  $%04X  %s %-16s A=%02X X=%02X Y=%02X SP=%02X P=%02X", e.frame,
                  e.line, e.clock, e.pc, bytes.c_str(), line.text.c_str(), e.a, e.x, e.y, e.sp,
                  e.p);
}

std::string Debugger::historyText(std::size_t count) const {
    std::string text;
    for (const HistoryEntry_s& e : history(count)) text += entryText(e) + "\n";
    return text;
}

// The new file is opened before the old trace is stopped, so a failure leaves a running trace as
// it was.
bool Debugger::startTrace(const std::string& path, Expression from, Expression to,
                          std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    stopTrace();
    traceFile = file;
    traceFrom = std::move(from);
    traceTo = std::move(to);
    traceActive = traceFrom.empty();
    std::fputs("frame line clock  pc     bytes     instruction      registers\n", traceFile);
    return true;
}

// Can be called with no trace open; it then only clears traceActive.
void Debugger::stopTrace() {
    if (traceFile != nullptr) std::fclose(traceFile);
    traceFile = nullptr;
    traceActive = false;
}

// `from` is tested at each instruction until it holds once, and the trace then stays on; `to` is
// tested after the line is written, so the instruction where it holds is in the file.
void Debugger::writeTrace(const HistoryEntry_s& e) {
    if (!traceActive) {
        if (traceFrom.evaluate(*this) == 0) return;
        traceActive = true;
    }
    std::fprintf(traceFile, "%s\n", entryText(e).c_str());
    if (!traceTo.empty() && traceTo.evaluate(*this) != 0) stopTrace();
}

/*
 * Wraps a console-attached debugger and its prompt for a window. Each refresh snapshots registers,
 * chip fields, all 64 KB of memory, display lists and the DMA budget, marking what differs from
 * the previous fill. A fingerprint of frame, clocks and PC tells later calls whether the machine
 * moved. While running, the main loop calls runFrame once per frame until a breakpoint or request
 * stops it, and stopping refills the panes.
 */
#include "host/DebugSession.h"

#include "core/Console.h"
#include "debug/BoardView.h"
#include "debug/Disassembler.h"
#include "debug/MariaView.h"

#include <algorithm>
#include <cstdio>

namespace {

// A "$" prefix and uppercase hex zero-padded to `digits`, so 0x3F with 2 gives "$3F".
std::string hex(u32 value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

} // namespace

DebugSession::DebugSession(Console& c)
    : console(c), debugger(std::make_unique<Debugger>(c)),
      prompt(std::make_unique<Prompt>(*debugger)), memory(65536), changedMemory(65536) {
    refresh();
    // The first fill has nothing to compare with, so the panes open with no change marks.
    std::fill(changedMemory.begin(), changedMemory.end(), 0);
    for (DebugField_s& f : registers) f.changed = false;
    for (DebugField_s& f : chips) f.changed = false;
}

DebugSession::~DebugSession() {
    // The host hears that running ended before the debugger goes away.
    if (running && onRunning) onRunning(false);
    // The prompt is built on the debugger, so it is released first.
    prompt.reset();
    debugger.reset(); // detaches from the console
}

std::string DebugSession::loadLabelsBeside(const std::string& cartridgePath) {
    std::string errors;
    const std::vector<std::string> loaded =
        ::loadLabelsBeside(debugger->getSymbols(), cartridgePath, errors);
    std::string reply;
    for (const std::string& path : loaded) reply += "labels: " + path + "\n";
    return reply + errors;
}

void DebugSession::setRunning(bool run) {
    // Only a real change is reported; runStarted flags the first frame of a new run.
    if (run == running) return;
    running = run;
    runStarted = run;
    if (run) lastStop.clear();
    if (onRunning) onRunning(run);
    // Stopping refills the panes so they show the machine where it stopped.
    if (!run) refresh();
}

bool DebugSession::runFrame() {
    if (!running) return false;
    // Only the first frame of a run is kept for the back-steps: a snapshot costs about as much
    // as a frame.
    debugger->setSnapshotting(runStarted);
    runStarted = false;
    const StopInfo_s stop = debugger->run(1);
    // Snapshotting is switched back on for anything else that runs the debugger.
    debugger->setSnapshotting(true);
    // Any other reason, such as a frame simply ending, keeps the game running.
    if (stop.reason != StopReason_e::Breakpoint && stop.reason != StopReason_e::Request)
        return false;
    lastStop = stop.message;
    setRunning(false);
    return true;
}

std::string DebugSession::command(std::string_view line) {
    // Comparing this count afterwards tells whether the command stopped the machine.
    const u32 before = prompt->stopCount();
    // A command typed while the game runs acts on the machine where it stands.
    const bool wasRunning = running;
    // "run" alone lets the game go on in the window, under the breakpoints, until one stops it
    // or Break does.
    const std::size_t first = line.find_first_not_of(" \t");
    const std::string_view word = first == std::string_view::npos ? "" : line.substr(first);
    // Trailing blanks are trimmed, so " run \n" runs the game here while "run 5" goes to the
    // prompt.
    if (word.substr(0, word.find_last_not_of(" \t\r\n") + 1) == "run") {
        setRunning(true);
        return "running\n";
    }
    std::string reply = prompt->execute(line);
    if (prompt->stopCount() != before) {
        lastStop = prompt->lastStop().message;
        if (wasRunning) setRunning(false);
    }
    refresh();
    return reply;
}

std::string DebugSession::complete(std::string_view line,
                                   std::vector<std::string>& candidates) const {
    candidates = prompt->complete(line);
    // The prompt completes the last word, as far as the last blank.
    const std::size_t blank = line.find_last_of(" \t");
    const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view word = line.substr(start);
    if (candidates.empty()) return std::string(line);
    // Shortens the first candidate to the prefix all of them share: "br ma" with "main" and
    // "mainloop" gives "br main".
    std::string common = candidates.front();
    for (const std::string& c : candidates) {
        std::size_t n = 0;
        while (n < common.size() && n < c.size() && common[n] == c[n]) ++n;
        common.resize(n);
    }
    // When the shared prefix is shorter than what was typed, the line stays as it is.
    if (common.size() < word.size()) return std::string(line);
    std::string completed = std::string(line.substr(0, start)) + common;
    // A single candidate for the first word gets a blank after it: "he" becomes "help ".
    if (candidates.size() == 1 && start == 0) completed += ' ';
    return completed;
}

DebugSession::Fingerprint DebugSession::fingerprint() const {
    return {console.getFrameCount(), console.getTotalClocks(), console.getLineClock(),
            console.getSally().getRegisters().pc};
}

void DebugSession::markChanges(std::vector<DebugField_s>& now,
                               const std::vector<DebugField_s>& old) {
    for (DebugField_s& f : now) {
        // Fields are matched by group and name, not position; a field without a match is not
        // marked.
        const auto match = std::find_if(old.begin(), old.end(), [&](const DebugField_s& o) {
            return o.group == f.group && o.name == f.name;
        });
        f.changed = match != old.end() && match->value != f.value;
    }
}

void DebugSession::fillRegisters() {
    const SallyRegisters_s r = console.getSally().getRegisters();
    std::vector<DebugField_s> now = {
        {"CPU", "PC", hex(r.pc, 4)}, {"CPU", "A", hex(r.a, 2)},   {"CPU", "X", hex(r.x, 2)},
        {"CPU", "Y", hex(r.y, 2)},   {"CPU", "SP", hex(r.sp, 2)}, {"CPU", "P", hex(r.status, 2)},
    };
    // Bit 5 is skipped; i = 0 tests 0x80 for N, down to i = 7, which tests 0x01 for C.
    const char* names = "NV-BDIZC";
    for (int i = 0; i < 8; ++i) {
        if (names[i] == '-') continue;
        now.push_back({"Flags", std::string(1, names[i]), (r.status & (0x80 >> i)) ? "1" : "0"});
    }
    now.push_back({"Beam", "frame", std::to_string(console.getFrameCount())});
    now.push_back({"Beam", "line", std::to_string(console.getMaria().getLine())});
    now.push_back({"Beam", "clock", std::to_string(console.getLineClock())});
    if (r.jammed) now.push_back({"CPU", "state", "JAMMED"});
    markChanges(now, registers);
    registers = std::move(now);
}

void DebugSession::fillChips() {
    std::vector<DebugField_s> now;
    for (ChipField_s& f : describeChips(console))
        now.push_back({std::move(f.group), std::move(f.name), std::move(f.value)});
    markChanges(now, chips);
    chips = std::move(now);
}

std::string DebugSession::bankAt(u16 address) const {
    return ::bankAt(console, address);
}

void DebugSession::refresh() {
    // The picture is drawn up to the beam before anyone looks at it.
    console.getMaria().flushRender();
    // A fill that finds nothing new (a view command, a breakpoint added) keeps the marks of
    // the step before.
    const std::vector<DebugField_s> oldRegisters = registers;
    const std::vector<DebugField_s> oldChips = chips;
    fillRegisters();
    fillChips();
    // Compares names and values only, ignoring change marks.
    const auto same = [](const std::vector<DebugField_s>& a, const std::vector<DebugField_s>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](auto& x, auto& y) { return x.name == y.name && x.value == y.value; });
    };
    const Bus& bus = console.getBus();
    bool memoryMoved = false;
    // The scan stops at the first byte that differs from the stored copy.
    for (u32 a = 0; a < 65536 && !memoryMoved; ++a)
        memoryMoved = bus.peek(static_cast<u16>(a), false) != memory[a];
    // With nothing new since an earlier fill, the old vectors come back with their marks, and
    // memory is left alone so its marks stay too.
    if (fills > 0 && !memoryMoved && same(registers, oldRegisters) && same(chips, oldChips)) {
        registers = oldRegisters;
        chips = oldChips;
    } else {
        for (u32 a = 0; a < 65536; ++a) {
            const u8 v = bus.peek(static_cast<u16>(a), false);
            // The first fill marks no byte as changed.
            changedMemory[a] = fills > 0 && v != memory[a];
            memory[a] = v;
        }
    }
    displayLists = describeDisplayLists(console);
    // At a frame's start Maria's record of the lines is empty: the graph keeps the frame
    // that just ended until lines of the new one are walked.
    DmaBudget now;
    now.capture(console.getMaria());
    const auto& walked = now.getLines();
    if (std::any_of(walked.begin(), walked.end(), [](const auto& l) { return l.walked(); }) ||
        fills == 0)
        budget = std::move(now);
    // Kept for refreshIfMoved to compare against.
    seen = fingerprint();
    ++fills;
}

bool DebugSession::refreshIfMoved() {
    if (fingerprint() == seen) return false;
    refresh();
    return true;
}

std::vector<DebugCodeLine_s> DebugSession::disassembly(u32 before, u32 after) const {
    const u16 pc = console.getSally().getRegisters().pc;
    const auto peek = [this](u16 a) { return debugger->peekByte(a); };
    const SymbolTable& symbols = debugger->getSymbols();
    // The earliest start, up to three bytes an instruction ahead, whose instructions decode
    // onto the PC; one that meets no undocumented opcode on the way is taken first.
    u16 start = pc;
    bool clean = false;
    // Tries starts from farthest to nearest. The first that decodes exactly onto the PC within
    // `before` instructions is taken. A nearer start replaces it only if it meets no undocumented
    // opcode, and such a start ends the search. With no match the list begins at the PC.
    for (u32 back = std::min<u32>(before * 3, pc); back > 0 && !clean; --back) {
        u16 a = static_cast<u16>(pc - back);
        u32 count = 0;
        bool documented = true;
        while (a < pc) {
            documented = documented && !isUndocumentedOpcode(peek(a));
            a = static_cast<u16>(a + disassemble(peek, a, nullptr).length);
            ++count;
        }
        if (a != pc || count > before || (start != pc && !documented)) continue;
        start = static_cast<u16>(pc - back);
        clean = documented;
    }
    // One flag per address inside any enabled PC breakpoint's range.
    std::vector<u8> covered(65536, 0);
    for (const Breakpoint_s& b : debugger->getBreakpoints())
        if (b.kind == BreakKind_e::Pc && b.enabled)
            for (u32 a = b.first; a <= b.last; ++a) covered[a] = 1;
    std::vector<DebugCodeLine_s> lines;
    u16 a = start;
    u32 afterPc = 0;
    while (afterPc < after) {
        const DisassembledLine d = disassemble(peek, a, &symbols);
        DebugCodeLine_s line;
        line.address = a;
        if (const std::string* name = symbols.nameAt(a)) line.label = *name;
        for (u32 k = 0; k < d.length; ++k) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%s%02X", k ? " " : "", peek(static_cast<u16>(a + k)));
            line.bytes += byte;
        }
        line.text = d.text;
        line.current = a == pc;
        line.breakpoint = covered[a] != 0;
        // Lines at the PC or after it, or an instruction straddling it, count toward `after`.
        if (a >= pc || static_cast<u16>(a + d.length) > pc) ++afterPc;
        lines.push_back(std::move(line));
        const u16 next = static_cast<u16>(a + d.length);
        if (next < a) break; // wrapped past the top of memory
        a = next;
    }
    return lines;
}

std::string DebugSession::editMemory(u16 address, u8 value) {
    // The refill shows the written byte and marks it changed.
    std::string reply = debugger->poke(address, value);
    refresh();
    return reply;
}

std::vector<DebugBreakRow_s> DebugSession::breakpoints() const {
    std::vector<DebugBreakRow_s> rows;
    for (const Breakpoint_s& b : debugger->getBreakpoints())
        rows.push_back({b.id, b.enabled, b.hits, debugger->describe(b)});
    return rows;
}

const u8* DebugSession::picture() const {
    return console.getFrameBuffer();
}

u32 DebugSession::beamLine() const {
    return console.getMaria().getLine();
}

u32 DebugSession::beamClock() const {
    return console.getLineClock();
}

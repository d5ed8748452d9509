// The desktop debugger window's logic, without a window system: it attaches a debugger to the
// console while it lives, runs the prompt's commands, runs frames for the main loop while the
// game runs under it, and turns the machine into the contents of the window's panes with the
// values that changed since the panes were last filled. Destroying it detaches the debugger.
#pragma once

#include "common/Types.h"
#include "debug/Debugger.h"
#include "debug/DmaBudget.h"
#include "debug/Prompt.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Console;

/// A named value in the registers or the chip registers pane.
struct DebugField_s {
    std::string group; ///< "CPU", "RIOT", "TIA", "Maria", "POKEY", "Cart POKEY 1", "Board"...
    std::string name;
    std::string value;
    bool changed = false;
};

struct DebugCodeLine_s {
    u16 address = 0;
    std::string label; ///< the program's name for the address, or empty
    std::string bytes; ///< the instruction's bytes in hex
    std::string text;
    bool current = false;    ///< the instruction at the PC
    bool breakpoint = false; ///< an enabled PC breakpoint covers it
};

struct DebugBreakRow_s {
    int id = 0;
    bool enabled = true;
    u32 hits = 0;
    std::string text;
};

class DebugSession {
public:
    explicit DebugSession(Console& console);
    ~DebugSession();
    DebugSession(const DebugSession&) = delete;
    DebugSession& operator=(const DebugSession&) = delete;

    Debugger& getDebugger() { return *debugger; }
    Console& getConsole() { return console; }

    /// Loads the label files that lie beside the cartridge; returns what the prompt would say.
    std::string loadLabelsBeside(const std::string& cartridgePath);

    // ---- running ----
    /// Whether the game runs (frames under the debugger) or stands at a stop.
    bool isRunning() const { return running; }
    /// Runs or stops the game; `onRunning` hears of every change.
    void setRunning(bool run);
    /// One frame for the main loop while running. True when a breakpoint stopped it: the
    /// session then stands, with the reason in stopText().
    bool runFrame();
    /// Told when the session starts or stops running (the host pauses its sound).
    std::function<void(bool running)> onRunning;

    // ---- the prompt ----
    /// Runs a prompt line and returns its reply. An execution command stops a running game
    /// first. The panes are refilled afterwards.
    std::string command(std::string_view line);
    /// The line with its last word completed as far as the candidates agree; `candidates`
    /// gets them all.
    std::string complete(std::string_view line, std::vector<std::string>& candidates) const;
    /// Why the game last stopped.
    const std::string& stopText() const { return lastStop; }

    // ---- the panes ----
    /// Refills every pane; the values that differ from the previous fill are marked changed.
    void refresh();
    /// Refills when the machine moved since the last fill (a state loaded, a frame stepped from
    /// the menu); true when it did.
    bool refreshIfMoved();
    const std::vector<DebugField_s>& getRegisters() const { return registers; }
    const std::vector<DebugField_s>& getChips() const { return chips; }
    /// `before` instructions ahead of the PC (as far as they decode to it) and `after` from it.
    std::vector<DebugCodeLine_s> disassembly(u32 before, u32 after) const;
    /// A byte as the processor reads it, and whether it changed at the last fill.
    u8 memoryByte(u16 address) const { return memory[address]; }
    bool memoryChanged(u16 address) const { return changedMemory[address] != 0; }
    /// What the processor reaches at `address`, e.g. "ROM bank 3 +$1000" (read-only).
    std::string bankAt(u16 address) const;
    /// Writes a byte through the debugger's poke and refills; returns what changed.
    std::string editMemory(u16 address, u8 value);
    std::vector<DebugBreakRow_s> breakpoints() const;
    /// The display lists as text, and the DMA budget of each line of the last frame.
    const std::string& getDisplayLists() const { return displayLists; }
    const DmaBudget& getBudget() const { return budget; }
    /// The frame so far (one byte per clock, one row per line: common/FrameGeometry.h) and the
    /// beam: Maria's line and the clock within it.
    const u8* picture() const;
    u32 beamLine() const;
    u32 beamClock() const;
    /// Counts the fills, so a window can tell whether to redraw.
    u32 fillCount() const { return fills; }

private:
    struct Fingerprint {
        u32 frame = 0, clocks = 0, lineClock = 0;
        u16 pc = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    Fingerprint fingerprint() const;
    void fillRegisters();
    void fillChips();
    static void markChanges(std::vector<DebugField_s>& now, const std::vector<DebugField_s>& old);

    Console& console;
    std::unique_ptr<Debugger> debugger;
    std::unique_ptr<Prompt> prompt;
    bool running = false;
    bool runStarted = false;
    std::string lastStop;

    std::vector<DebugField_s> registers;
    std::vector<DebugField_s> chips;
    std::vector<u8> memory;
    std::vector<u8> changedMemory;
    std::string displayLists;
    DmaBudget budget;
    Fingerprint seen;
    u32 fills = 0;
};

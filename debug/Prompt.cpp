/*
 * Reads the debugger's command lines and answers each with text. execute splits off the command
 * word, Words sorts the rest into plain words and keyword clauses, and run dispatches on the
 * command name to the debugger and to helpers that parse values, addresses and ranges as
 * expressions. Any reply that starts with "error: " sets lastFailed. After anything that runs the
 * machine, stopped records the stop and appends the registers and the instruction at the PC. help,
 * commandNames and complete share the command tables declared here.
 */
#include "debug/Prompt.h"

#include "core/Console.h"
#include "debug/BoardView.h"
#include "debug/MariaView.h"
#include "media/StateFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace {

// One entry of help: the command word, its syntax line and a one-line description.
struct CommandHelp {
    const char* name;
    const char* syntax;
    const char* text;
};

// The commands help lists, besides trace and watch; findCommand and commandNames read this table
// together with those two entries.
constexpr std::array<CommandHelp, 26> mCOMMANDS = {{
    {"back", "back [frame]", "puts the machine back before the last step (or one frame back)"},
    {"banks", "banks", "shows what each range of addresses reaches: ROM and RAM banks, chips"},
    {"break", "break [ADDR[..END]|nmi|irq|jam|dmaout] [if COND] [hits N]",
     "stops when the PC reaches ADDR, at an interrupt, a jam or a line out of DMA; alone, "
     "lists the breakpoints"},
    {"chips", "chips", "shows the RIOT, TIA, Maria, POKEY and cartridge board registers"},
    {"cond", "cond ID [COND]", "sets (or with no COND, clears) the condition of a breakpoint"},
    {"delete", "delete ID|all", "removes a breakpoint or watch, or all of them"},
    {"disable", "disable ID", "keeps a breakpoint but stops no more on it"},
    {"dis", "dis [ADDR [COUNT]]", "disassembles COUNT instructions (10) from ADDR (the PC)"},
    {"dl", "dl", "shows Maria's display-list list and display lists"},
    {"enable", "enable ID", "makes a disabled breakpoint stop again"},
    {"frame", "frame [N]", "runs to the end of the frame (N frames)"},
    {"help", "help [COMMAND]", "lists the commands, or describes one"},
    {"history", "history [N]", "shows the last N instructions run (16)"},
    {"labels", "labels FILE", "loads a label file"},
    {"line", "line N", "runs until Maria's line counter reaches N"},
    {"list", "list", "lists the breakpoints and watches"},
    {"load", "load FILE", "restores a save state"},
    {"mem", "mem ADDR [LENGTH]", "shows LENGTH bytes (64) from ADDR as the processor reads them"},
    {"out", "out", "runs until an RTS or RTI leaves the current routine"},
    {"over", "over", "steps; a JSR runs until it returns"},
    {"poke", "poke ADDR VALUE...", "writes bytes from ADDR and says what changed"},
    {"print", "print EXPR", "shows the value of an expression"},
    {"regs", "regs", "shows the registers, the flags and the beam"},
    {"run", "run [FRAMES]", "runs until a breakpoint, for at most FRAMES frames (3600)"},
    {"save", "save FILE", "writes a save state"},
    {"step", "step [N]", "runs N instructions (1)"},
}};
// Also: "trace on FILE [from COND] [to COND]", "trace off" and "watch".
constexpr CommandHelp mTRACE = {"trace", "trace on FILE [from COND] [to COND] | trace off",
                                "writes one line per instruction to FILE while tracing"};
constexpr CommandHelp mWATCH = {
    "watch", "watch read|write|access|dma ADDR[..END] [value V] [if COND] [hits N]",
    "stops after the processor (or Maria's DMA) reads or writes the range"};

// A linear search by exact name over the table, then trace and watch; null when nothing matches.
const CommandHelp* findCommand(std::string_view name) {
    for (const CommandHelp& c : mCOMMANDS)
        if (name == c.name) return &c;
    if (name == mTRACE.name) return &mTRACE;
    if (name == mWATCH.name) return &mWATCH;
    return nullptr;
}

// The clause keywords; their positions are the indices of Words::clause and Words::has, so this
// order matters.
constexpr const char* mKEYWORDS[] = {"if", "hits", "value", "from", "to"};

// Prints the value's bits as unsigned, so print can pass a value already masked to 32 bits.
std::string hex(s64 v, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "$%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

} // namespace

/// The words of a command line after the command, with the keyword clauses taken apart.
struct Prompt::Words {
    // The words before the first keyword; a word after a keyword belongs to that keyword's clause
    // instead.
    std::vector<std::string> plain; ///< the words before the first keyword
    std::string clause[5];          ///< the text after each keyword (as mKEYWORDS)
    bool has[5] = {};

    // For "break $F000 if a == 3 hits 2", plain is {"$F000"}, clause[0] is "a == 3" and clause[1]
    // is "2". A keyword must be a whole word, and a repeated keyword appends to its earlier
    // clause.
    explicit Words(std::string_view rest) {
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < rest.size()) {
            while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t')) ++at;
            std::size_t end = at;
            while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
            if (end > at) words.emplace_back(rest.substr(at, end - at));
            at = end;
        }
        int current = -1;
        for (const std::string& w : words) {
            int k = -1;
            for (int i = 0; i < 5; ++i)
                if (w == mKEYWORDS[i]) k = i;
            if (k >= 0) {
                current = k;
                has[k] = true;
                continue;
            }
            if (current < 0)
                plain.push_back(w);
            else
                clause[current] += (clause[current].empty() ? "" : " ") + w;
        }
    }
    // Joins plain words from `from` with single spaces, so "mem $10 + 2" yields one expression,
    // "$10 + 2", for index 0.
    std::string joined(std::size_t from) const {
        std::string text;
        for (std::size_t i = from; i < plain.size(); ++i) text += (i > from ? " " : "") + plain[i];
        return text;
    }
};

// Clears lastFailed first, so it reflects only this line.
std::string Prompt::execute(std::string_view line) {
    lastFailed = false;
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    // The command word also stops at CR or LF, so a line ending in "\r\n" still yields a clean
    // command.
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
           line[end] != '\n')
        ++end;
    const std::string command(line.substr(at, end - at));
    // A blank line or one whose first word starts with # gives an empty reply.
    if (command.empty() || command[0] == '#') return "";
    std::string rest(line.substr(end));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
    Words words(rest);
    std::string reply = run(command, words);
    if (reply.rfind("error: ", 0) == 0) lastFailed = true;
    // Every non-empty reply ends in exactly one added newline at most; replies that already end in
    // one are left as they are.
    if (!reply.empty() && reply.back() != '\n') reply += '\n';
    return reply;
}

// Text is parsed with the debugger's symbols and evaluated at once against the debugger's current
// state, so labels and registers take their present values.
bool Prompt::value(const std::string& text, s64& out, std::string& error) const {
    Expression e;
    if (text.empty()) {
        error = "a value is missing";
        return false;
    }
    if (!e.parse(text, &debugger.getSymbols(), error)) return false;
    out = e.evaluate(debugger);
    return true;
}

bool Prompt::address(const std::string& text, u16& out, std::string& error) const {
    s64 v = 0;
    if (!value(text, v, error)) return false;
    // Keeps 16-bit addresses: $10000 and anything negative are refused rather than wrapped.
    if (v < 0 || v > 0xFFFF) {
        error = "address " + text + " lies outside $0000-$FFFF";
        return false;
    }
    out = static_cast<u16>(v);
    return true;
}

// Splits at the first "..": "$80..$FF" gives 0x80 and 0xFF, and a lone address gives a one-byte
// range with first equal to last.
bool Prompt::range(const std::string& text, u16& first, u16& last, std::string& error) const {
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos) {
        if (!address(text, first, error)) return false;
        last = first;
        return true;
    }
    if (!address(text.substr(0, dots), first, error) ||
        !address(text.substr(dots + 2), last, error))
        return false;
    if (last < first) {
        error = "the range " + text + " ends before it starts";
        return false;
    }
    return true;
}

// Stores the stop and counts it before formatting. A missing cartridge replies with the error
// alone and drops any message.
std::string Prompt::stopped(const StopInfo_s& stop) {
    stopInfo = stop;
    ++stops;
    std::string text;
    if (!stop.message.empty()) text += stop.message + "\n";
    if (stop.reason == StopReason_e::NoCartridge) return "error: no cartridge\n";
    text += debugger.registersText() + "\n";
    const u16 pc = debugger.getConsole().getSally().getRegisters().pc;
    text += debugger.disassemblyText(pc, 1);
    return text;
}

// A watch's first plain word is its kind, so its address starts at index 1; a PC break has the
// address at index 0. The event breaks (nmi, irq, jam, dmaout) take exactly one plain word, the
// event name.
std::string Prompt::breakCommand(BreakKind_e kind, Words& words, bool isWatch) {
    Breakpoint_s b;
    b.kind = kind;
    std::string error;
    const std::size_t first = isWatch ? 1 : 0;
    const bool needsRange = isWatch || kind == BreakKind_e::Pc;
    if (needsRange) {
        if (words.plain.size() <= first)
            return "error: give one address or range (ADDR or ADDR..END)";
        if (!range(words.joined(first), b.first, b.last, error)) return "error: " + error;
    } else if (words.plain.size() != 1) {
        return "error: break " + words.plain[0] + " takes no address";
    }
    // The condition is parsed straight into the new breakpoint, which is dropped if any later
    // check fails.
    if (words.has[0] && !b.condition.parse(words.clause[0], &debugger.getSymbols(), error))
        return "error: condition: " + error;
    if (words.has[1]) {
        s64 n = 0;
        if (!value(words.clause[1], n, error)) return "error: hits: " + error;
        // hits must fit in u32 and be at least 1.
        if (n < 1 || n > 0xFFFFFFFFll) return "error: hits must be 1 or more";
        b.hitsNeeded = static_cast<u32>(n);
    }
    if (words.has[2]) {
        // value compares the byte read or written, so it is refused for DMA watches and for
        // breaks.
        if (!isWatch || kind == BreakKind_e::Dma)
            return "error: value applies to read, write and access watches";
        s64 v = 0;
        if (!value(words.clause[2], v, error)) return "error: value: " + error;
        if (v < 0 || v > 255) return "error: value must be a byte";
        b.value = static_cast<int>(v);
    }
    if (words.has[3] || words.has[4]) return "error: from and to belong to trace";
    // The reply is built from the stored breakpoint, found again by its new id.
    const int id = debugger.addBreakpoint(std::move(b));
    return "set " + debugger.describe(*debugger.findBreakpoint(id));
}

std::string Prompt::run(const std::string& command, Words& words) {
    std::string error;
    const auto args = words.plain.size();
    const auto noClauses = [&words] {
        for (bool h : words.has)
            if (h) return false;
        return true;
    };
    // Falls back when the argument at `index` is absent. Otherwise it evaluates all remaining
    // plain words as one expression, accepts 0 to 0xFFFFFFFF and leaves any message in the shared
    // error.
    const auto count = [&](std::size_t index, u32 fallback, u32& out) {
        if (args <= index) {
            out = fallback;
            return true;
        }
        s64 v = 0;
        if (!value(words.joined(index), v, error)) return false;
        if (v < 0 || v > 0xFFFFFFFFll) {
            error = "count out of range";
            return false;
        }
        out = static_cast<u32>(v);
        return true;
    };
    // Only break, watch and trace accept keyword clauses; any other command that has one is
    // refused before dispatch.
    if (command != "break" && command != "watch" && command != "trace" && !noClauses())
        return "error: " + command + " takes no if, hits, value, from or to";

    if (command == "help") return help(words.joined(0));
    if (command == "step") {
        u32 n = 1;
        // A zero count has no parse message, so it gets its own message.
        if (!count(0, 1, n) || n == 0)
            return "error: " + (error.empty() ? "N must be 1 or more" : error);
        return stopped(debugger.step(n));
    }
    if (command == "over" || command == "out" || command == "regs" || command == "list" ||
        command == "dl") {
        if (args != 0) return "error: " + command + " takes no arguments";
        if (command == "over") return stopped(debugger.stepOver());
        if (command == "out") return stopped(debugger.stepOut());
        if (command == "regs") return debugger.registersText();
        if (command == "dl") return describeDisplayLists(debugger.getConsole());
        std::string text;
        for (const Breakpoint_s& b : debugger.getBreakpoints()) text += debugger.describe(b) + "\n";
        return text.empty() ? "no breakpoints" : text;
    }
    if (command == "frame" || command == "run") {
        u32 n = 1;
        // run defaults to 3600 frames and frame to 1.
        if (!count(0, command == "run" ? 3600 : 1, n) || n == 0)
            return "error: " + (error.empty() ? "N must be 1 or more" : error);
        const StopInfo_s s = command == "run" ? debugger.run(n) : debugger.runFrames(n);
        // A run that ends with no stop reason reports the frame count before the usual stop text.
        if (s.reason == StopReason_e::None && command == "run")
            return "ran " + std::to_string(n) + " frames without a break\n" + stopped(s);
        return stopped(s);
    }
    if (command == "line") {
        u32 n = 0;
        if (args != 1) return "error: line takes the line number";
        if (!count(0, 0, n)) return "error: " + error;
        // Line numbers from 313 up are refused before the machine runs.
        if (n >= 313) return "error: no frame has line " + std::to_string(n);
        return stopped(debugger.runToLine(n));
    }
    if (command == "back") {
        if (args > 1 || (args == 1 && words.plain[0] != "frame"))
            return "error: back takes nothing or \"frame\"";
        // "back frame" restores the state before the last frame and plain "back" the state before
        // the last step; each fails when no such state is kept.
        const bool ok = args == 1 ? debugger.backFrame() : debugger.backStep();
        if (!ok) return "error: no earlier state kept";
        return stopped({StopReason_e::Step, 0, "back"});
    }
    if (command == "print") {
        s64 v = 0;
        if (!value(words.joined(0), v, error)) return "error: " + error;
        // The hex shows the low 32 bits with 2, 4 or 8 digits by size: 300 gives "300  $012C" and
        // -1 gives "-1  $FFFFFFFF". A value from 0 to 255 adds binary, so 5 also shows
        // "%00000101", and an address with a label adds its name.
        std::string text = std::to_string(v) + "  " +
                           hex(v & 0xFFFFFFFF, v > 0xFFFF || v < 0 ? 8
                                               : v > 0xFF          ? 4
                                                                   : 2);
        if (v >= 0 && v <= 0xFF) {
            std::string bits = "%";
            for (int b = 7; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
            text += "  " + bits;
        }
        if (v >= 0 && v <= 0xFFFF)
            if (const std::string* name = debugger.getSymbols().nameAt(static_cast<u16>(v)))
                text += "  " + *name;
        return text;
    }
    if (command == "poke") {
        if (args < 2) return "error: poke takes an address and at least one value";
        u16 at = 0;
        if (!address(words.plain[0], at, error)) return "error: " + error;
        std::vector<u8> bytes;
        // Every value is checked before the first write, so one bad byte leaves memory untouched.
        for (std::size_t i = 1; i < args; ++i) {
            s64 v = 0;
            if (!value(words.plain[i], v, error)) return "error: " + error;
            if (v < 0 || v > 255) return "error: " + words.plain[i] + " is not a byte";
            bytes.push_back(static_cast<u8>(v));
        }
        std::string text;
        // Writes go to consecutive addresses, and each gets one line describing the change.
        for (u8 b : bytes) text += debugger.poke(at++, b) + "\n";
        return text;
    }
    if (command == "mem" || command == "dis") {
        if (args > 2) return "error: " + command + " takes an address and a length";
        // With no address, dis starts at the PC; mem requires one.
        u16 at = debugger.getConsole().getSally().getRegisters().pc;
        if (args == 0 && command == "mem") return "error: mem takes an address";
        if (args >= 1 && !address(words.plain[0], at, error)) return "error: " + error;
        u32 n = 0;
        if (!count(1, command == "mem" ? 64 : 10, n)) return "error: " + error;
        // Lengths run from 1 up to the whole 64 KB address space; the defaults are 64 bytes and 10
        // instructions.
        if (n == 0 || n > 0x10000) return "error: length must be 1 to 65536";
        return command == "mem" ? debugger.memoryText(at, n) : debugger.disassemblyText(at, n);
    }
    if (command == "chips" || command == "banks") {
        if (args != 0) return "error: " + command + " takes no arguments";
        Console& console = debugger.getConsole();
        return command == "chips" ? chipsText(console) : banksText(console);
    }
    if (command == "history") {
        u32 n = 16;
        if (args > 1 || !count(0, 16, n)) return "error: history takes a count";
        const std::string text = debugger.historyText(n);
        return text.empty() ? "no instructions run yet" : text;
    }
    if (command == "break") {
        // A bare "break" lists the breakpoints through the list command; an unknown first word is
        // taken as a PC address or range.
        if (args == 0 && noClauses()) return run("list", words);
        if (args == 0) return "error: break needs an address or an event";
        static constexpr std::pair<const char*, BreakKind_e> events[] = {
            {"nmi", BreakKind_e::Nmi},
            {"irq", BreakKind_e::Irq},
            {"jam", BreakKind_e::Jam},
            {"dmaout", BreakKind_e::DmaOut}};
        for (const auto& [name, kind] : events)
            if (words.plain[0] == name) return breakCommand(kind, words, false);
        return breakCommand(BreakKind_e::Pc, words, false);
    }
    if (command == "watch") {
        static constexpr std::pair<const char*, BreakKind_e> kinds[] = {
            {"read", BreakKind_e::Read},
            {"write", BreakKind_e::Write},
            {"access", BreakKind_e::Access},
            {"dma", BreakKind_e::Dma}};
        for (const auto& [name, kind] : kinds)
            if (args > 0 && words.plain[0] == name) return breakCommand(kind, words, true);
        return "error: watch takes read, write, access or dma, then an address or range";
    }
    if (command == "cond") {
        if (args < 1) return "error: cond takes a breakpoint number";
        s64 id = 0;
        if (!value(words.plain[0], id, error)) return "error: " + error;
        Breakpoint_s* b = debugger.findBreakpoint(static_cast<int>(id));
        if (b == nullptr || id > 0x7FFFFFFF) return "error: no breakpoint " + words.plain[0];
        Expression e;
        const std::string text = words.joined(1);
        // Empty text leaves e empty, so "cond ID" clears the condition and a condition that fails
        // to parse leaves the old one in place.
        if (!text.empty() && !e.parse(text, &debugger.getSymbols(), error))
            return "error: condition: " + error;
        b->condition = std::move(e);
        return debugger.describe(*b);
    }
    if (command == "delete" || command == "enable" || command == "disable") {
        if (args != 1) return "error: " + command + " takes a breakpoint number";
        // "all" is taken only by delete; enable and disable need a number.
        if (command == "delete" && words.plain[0] == "all") {
            debugger.removeAllBreakpoints();
            return "all breakpoints removed";
        }
        s64 id = 0;
        if (!value(words.plain[0], id, error)) return "error: " + error;
        Breakpoint_s* b =
            id <= 0x7FFFFFFF ? debugger.findBreakpoint(static_cast<int>(id)) : nullptr;
        if (b == nullptr) return "error: no breakpoint " + words.plain[0];
        if (command == "delete") {
            debugger.removeBreakpoint(b->id);
            return "removed " + words.plain[0];
        }
        // After the change, the breakpoint is looked up again by id to describe its new state.
        const int kept = b->id;
        debugger.setEnabled(kept, command == "enable");
        return debugger.describe(*debugger.findBreakpoint(kept));
    }
    if (command == "trace") {
        // "trace off" must stand alone; "trace on" needs exactly the file name as a second plain
        // word.
        if (args == 1 && words.plain[0] == "off" && noClauses()) {
            if (!debugger.isTracing()) return "error: no trace is running";
            debugger.stopTrace();
            return "trace off";
        }
        if (args != 2 || words.plain[0] != "on")
            return "error: trace on FILE [from COND] [to COND], or trace off";
        if (words.has[0] || words.has[1] || words.has[2])
            return "error: trace takes only from and to";
        // An absent from or to clause leaves its expression empty for startTrace.
        Expression from, to;
        if (words.has[3] && !from.parse(words.clause[3], &debugger.getSymbols(), error))
            return "error: from: " + error;
        if (words.has[4] && !to.parse(words.clause[4], &debugger.getSymbols(), error))
            return "error: to: " + error;
        if (!debugger.startTrace(words.plain[1], std::move(from), std::move(to), error))
            return "error: " + error;
        return "tracing to " + words.plain[1];
    }
    if (command == "save" || command == "load" || command == "labels") {
        if (args != 1) return "error: " + command + " takes a file name";
        const std::string& path = words.plain[0];
        if (command == "labels") {
            if (!debugger.getSymbols().load(path, error)) return "error: " + error;
            return "labels loaded from " + path;
        }
        Console& console = debugger.getConsole();
        // The console goes to the state-file functions, which report success as a bool; load
        // replies with the restored registers.
        if (command == "save")
            return saveStateFile(console, path) ? "saved " + path : "error: cannot save " + path;
        if (!loadStateFile(console, path)) return "error: cannot load " + path;
        return "loaded " + path + "\n" + debugger.registersText();
    }
    return "error: unknown command \"" + command + "\" (help lists them)";
}

// The table entries plus trace and watch, sorted, for help's listing and completion.
std::vector<std::string> Prompt::commandNames() {
    std::vector<std::string> names;
    for (const CommandHelp& c : mCOMMANDS) names.emplace_back(c.name);
    names.emplace_back(mTRACE.name);
    names.emplace_back(mWATCH.name);
    std::sort(names.begin(), names.end());
    return names;
}

// With a name it gives that command's syntax and text; alone it lists every syntax line
// alphabetically, then the expression syntax. Each lookup in the listing succeeds because the
// names come from the same tables.
std::string Prompt::help(std::string_view command) {
    if (!command.empty()) {
        const CommandHelp* c = findCommand(command);
        if (c == nullptr) return "error: unknown command \"" + std::string(command) + "\"";
        return std::string(c->syntax) + "\n  " + c->text + "\n";
    }
    std::string text = "commands:\n";
    for (const std::string& name : commandNames()) {
        const CommandHelp* c = findCommand(name);
        text += "  " + std::string(c->syntax) + "\n";
    }
    text += "expressions: numbers ($hex, %binary, decimal), labels, a x y sp p pc, the flags n v "
            "b d i z c, line, frame, clock, clocks, [ADDR] for a byte, {ADDR} for a word, "
            "and C's operators\n";
    return text;
}

std::vector<std::string> Prompt::complete(std::string_view line) const {
    const std::size_t space = line.find_last_of(" \t");
    const std::string_view word = space == std::string_view::npos ? line : line.substr(space + 1);
    std::vector<std::string> out;
    // The cursor is in the first word when the line is all blanks or its first non-blank lies
    // after the last blank, as with leading blanks before a command.
    const bool first =
        line.find_first_not_of(" \t") == std::string_view::npos ||
        line.find_first_not_of(" \t") > (space == std::string_view::npos ? 0 : space);
    if (first || space == std::string_view::npos) {
        for (const std::string& name : commandNames())
            if (name.starts_with(word)) out.push_back(name);
        return out;
    }
    // Within an expression, complete the name after the last operator.
    std::size_t start = word.size();
    // Walks back over letters, digits, _, . and @ to find the name after the last operator:
    // "[$80+lab" gives head "[$80+" and name "lab". Each completion keeps the head in front.
    while (start > 0) {
        const char c = word[start - 1];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@'))
            break;
        --start;
    }
    const std::string_view head = word.substr(0, start);
    const std::string_view name = word.substr(start);
    // Keywords and sub-command words are offered only when the whole word is a name, never inside
    // an expression.
    for (const char* k : mKEYWORDS)
        if (head.empty() && std::string_view(k).starts_with(name)) out.emplace_back(k);
    for (const char* k : {"on", "off", "read", "write", "access", "dma", "nmi", "irq", "jam",
                          "dmaout", "frame", "all"})
        if (head.empty() && std::string_view(k).starts_with(name)) out.emplace_back(k);
    for (const std::string& v : Expression::variableNames())
        if (v.starts_with(name)) out.push_back(std::string(head) + v);
    for (const std::string& label : debugger.getSymbols().complete(name))
        out.push_back(std::string(head) + label);
    // Sorting and removing duplicates drops repeats, such as a label spelled like a register or a
    // keyword.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

/*
 * Connects quillrun's debugger options to a Debugger and its Prompt: start creates both, loads
 * labels beside the cartridge, registers the --break and --exit-on-write breakpoints and starts
 * any trace. runFrame and runScript then run the machine and pass each stop to handle, which turns
 * a stop at one of these breakpoints into an exit status. start must come first, since every other
 * method uses the debugger and prompt it creates. The breakpoint ids from addBreakpoint are kept
 * with their texts so handle can tell each --break and the exit watch apart.
 */
#include "tools/quillrun/RunnerDebug.h"

#include "core/Console.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The exit status of a run that a --break ended.
constexpr int mBREAK_STATUS = 3;

// Parsing uses the debugger's symbols, so expressions can name labels; this is why start loads the
// label files before it parses any expression.
bool parseExpression(Debugger& debugger, const std::string& text, const char* option,
                     Expression& out, std::string& error) {
    if (out.parse(text, &debugger.getSymbols(), error)) return true;
    error = std::string(option) + " " + text + ": " + error;
    return false;
}

} // namespace

bool RunnerDebug::start(Console& console, const RunnerOptions_s& options, std::string& error) {
    debugger = std::make_unique<Debugger>(console);
    prompt = std::make_unique<Prompt>(*debugger);
    // The labels a tool chain leaves beside the cartridge.
    if (!options.cartridge.empty()) {
        // Both .lbl and .sym beside the cartridge are tried; load errors go to a discarded string,
        // so a bad label file does not stop the run.
        for (const char* extension : {".lbl", ".sym"}) {
            std::filesystem::path labels(options.cartridge);
            labels.replace_extension(extension);
            std::string ignored;
            if (std::filesystem::exists(labels)) debugger->getSymbols().load(labels, ignored);
        }
    }
    for (const std::string& text : options.breaks) {
        Breakpoint_s b;
        // The range covers all 64K addresses, so the condition is tested at every instruction.
        b.first = 0;
        b.last = 0xFFFF;
        if (!parseExpression(*debugger, text, "--break", b.condition, error)) return false;
        breaks.emplace_back(debugger->addBreakpoint(std::move(b)), text);
    }
    if (!options.exitOnWrite.empty()) {
        Expression address;
        if (!parseExpression(*debugger, options.exitOnWrite, "--exit-on-write", address, error))
            return false;
        // The address is evaluated once, here, so later changes to symbols or registers do not
        // move the watch.
        const s64 at = address.evaluate(*debugger);
        if (at < 0 || at > 0xFFFF) {
            error = "--exit-on-write " + options.exitOnWrite + ": not an address";
            return false;
        }
        Breakpoint_s b;
        b.kind = BreakKind_e::Write;
        b.first = b.last = static_cast<u16>(at);
        exitWatch = debugger->addBreakpoint(std::move(b));
    }
    if (!options.trace.empty()) {
        Expression from, to;
        if (!options.traceFrom.empty() &&
            !parseExpression(*debugger, options.traceFrom, "--trace-from", from, error))
            return false;
        if (!options.traceTo.empty() &&
            !parseExpression(*debugger, options.traceTo, "--trace-to", to, error))
            return false;
        if (!debugger->startTrace(options.trace, std::move(from), std::move(to), error))
            return false;
    }
    return true;
}

std::optional<int> RunnerDebug::handle(const StopInfo_s& stop) {
    if (stop.reason != StopReason_e::Breakpoint) return std::nullopt;
    // An exitWatch of 0 means no --exit-on-write was given; otherwise the value written becomes
    // the exit status.
    if (stop.breakpoint == exitWatch && exitWatch != 0) return stop.value;
    for (const auto& [id, text] : breaks) {
        if (id != stop.breakpoint) continue;
        std::printf("break: %s\n%s\nlast instructions:\n%s", text.c_str(),
                    debugger->registersText().c_str(), debugger->historyText(16).c_str());
        return mBREAK_STATUS;
    }
    return std::nullopt;
}

std::optional<int> RunnerDebug::runFrame() {
    // Plain frames run without snapshots; runScript turns them on for the prompt's commands.
    debugger->setSnapshotting(false);
    const StopInfo_s stop = debugger->runFrames(1);
    if (const std::optional<int> status = handle(stop)) return status;
    // A break of the script's own ends the frame early; the next one goes on from there.
    return std::nullopt;
}

std::optional<int> RunnerDebug::runScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "quillrun: cannot read the debug script %s\n", path.c_str());
        return 1;
    }
    std::string line;
    debugger->setSnapshotting(true);
    for (int number = 1; std::getline(in, line); ++number) {
        // The stop count before and after a command shows whether that command stopped the
        // machine, so handle sees each stop only once and never an older one.
        const u32 before = prompt->stopCount();
        const std::string reply = prompt->execute(line);
        std::fputs(reply.c_str(), stdout);
        if (prompt->failed()) {
            std::fprintf(stderr, "quillrun: %s:%d: %s", path.c_str(), number, reply.c_str());
            return 1;
        }
        if (prompt->stopCount() != before)
            if (const std::optional<int> status = handle(prompt->lastStop())) return status;
    }
    return std::nullopt;
}

// The debugger's command language, the same in the desktop window and in quillrun's scripts:
// one command per line, a reply for each. A command that cannot be carried out says why and
// changes nothing.
#pragma once

#include "debug/Debugger.h"

#include <string>
#include <string_view>
#include <vector>

class Prompt {
public:
    explicit Prompt(Debugger& debugger) : debugger(debugger) {}

    /// Runs one line and returns the reply (each line ending in a newline). Blank lines and
    /// lines starting with '#' do nothing.
    std::string execute(std::string_view line);
    /// The last command failed (its reply starts with "error: ").
    bool failed() const { return lastFailed; }
    /// Why the last execution command stopped.
    const StopInfo_s& lastStop() const { return stopInfo; }
    /// Counts the execution commands run, so a caller can tell whether lastStop is new.
    u32 stopCount() const { return stops; }
    /// The words that can end `line`: command names for the first word, else labels,
    /// registers and the command's keywords.
    std::vector<std::string> complete(std::string_view line) const;
    /// The help text: the list of commands, or one command's description.
    static std::string help(std::string_view command);
    /// The command names.
    static std::vector<std::string> commandNames();

private:
    struct Words;
    std::string run(const std::string& command, Words& words);
    std::string stopped(const StopInfo_s& stop);
    bool value(const std::string& text, s64& out, std::string& error) const;
    bool address(const std::string& text, u16& out, std::string& error) const;
    bool range(const std::string& text, u16& first, u16& last, std::string& error) const;
    std::string breakCommand(BreakKind_e kind, Words& words, bool isWatch);

    Debugger& debugger;
    bool lastFailed = false;
    StopInfo_s stopInfo;
    u32 stops = 0;
};

// quillrun's debugger options: breaks, the trace, the test programs' exit write and scripts of
// prompt commands.
#pragma once

#include "debug/Debugger.h"
#include "debug/Prompt.h"
#include "tools/quillrun/RunnerOptions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RunnerDebug {
public:
    /// Attaches a debugger with the options' breaks, exit write and trace, and loads the
    /// labels beside the cartridge (FILE.lbl or FILE.sym). False with a message on bad input.
    bool start(Console& console, const RunnerOptions_s& options, std::string& error);
    /// Runs one frame under the debugger; an exit status when the run must end there.
    std::optional<int> runFrame();
    /// Runs a script of prompt commands, printing the replies; an exit status when the run
    /// must end (1 when a command fails, with its line on stderr).
    std::optional<int> runScript(const std::string& path);

private:
    std::optional<int> handle(const StopInfo_s& stop);

    std::unique_ptr<Debugger> debugger;
    std::unique_ptr<Prompt> prompt;
    std::vector<std::pair<int, std::string>> breaks;
    int exitWatch = 0;
};

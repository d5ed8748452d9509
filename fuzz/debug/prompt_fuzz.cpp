// Feeds arbitrary lines to the debugger's prompt on a running console: no command line may
// crash it, read outside its arrays or hang. Commands that name files or run the machine for
// many frames are left out (the first would write where the input says; the second only take
// time), so the bytes go to the command and expression parsers, the breakpoints and the views.
#include "core/Console.h"
#include "debug/Debugger.h"
#include "debug/Prompt.h"
#include "tests/core/RamBoard.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

bool allowed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return true;
    const std::string_view rest = line.substr(first);
    for (const char* command :
         {"run", "frame", "line", "over", "out", "save", "load", "trace", "labels", "back"})
        if (rest.starts_with(command)) return false;
    // A step runs at most a few instructions per line.
    return !rest.starts_with("step") || rest.size() <= 6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static std::unique_ptr<Console> console = [] {
        auto c = std::make_unique<Console>();
        auto board = std::make_unique<RamBoard>();
        board->setVector(0xFFFC, 0x8000);
        c->insertBoard(std::move(board), true);
        return c;
    }();
    console->reset();
    Debugger debugger(*console, 16);
    Prompt prompt(debugger);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (allowed(line)) {
            prompt.execute(line);
            prompt.complete(line);
        }
        at = end + 1;
    }
    return 0;
}

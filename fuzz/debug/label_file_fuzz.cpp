// Feeds arbitrary text to the label-file reader: a refused file must leave the table as it
// was, and whatever is accepted must answer every query.
#include "debug/SymbolTable.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SymbolTable table;
    std::string error;
    if (!table.loadText("al 00C000 .kept\n", "seed", error)) __builtin_trap();
    const bool loaded = table.loadText(text, "input", error);
    if (!loaded) {
        if (error.empty() || table.size() != 1 ||
            table.find("kept") != std::optional<u16>(0xC000) || table.sourceLines() != 0)
            __builtin_trap();
        return 0;
    }
    // Every name found by completion is found by name, and its address names something.
    for (const std::string& name : table.complete("")) {
        const auto value = table.find(name);
        if (!value || table.nameAt(*value) == nullptr) __builtin_trap();
    }
    for (u32 a = 0; a < 0x10000; a += 0x101) table.sourceAt(static_cast<u16>(a));
    return 0;
}

// Any history file loads without harm; what was loaded is written back and read the same.
#include "fuzz_common.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // Both paths are static, so each process rewrites the same two files and removes them at exit.
    static const plfuzz::Scratch path("history.jdl");
    static const plfuzz::Scratch again("again.jdl");
    plfuzz::writeFile(path, data, size);
    Padloom pad(17);
    plfuzz::startNamed(pad);
    // The result is ignored: a refused file only has to do no harm.
    pad.loadHistory(path.c_str());
    JoyDevice_s* list = nullptr;
    unsigned count = 0;
    // When nothing is loaded there is nothing to write back, so the input ends here.
    if (!pad.peekHistory(&list, &count)) return 0;
    if (count > 64) __builtin_trap();
    // Each entry needs a non-empty name that ends inside its fixed array.
    for (unsigned i = 0; i < count; ++i)
        if (!list[i].name[0] || std::memchr(list[i].name, 0, sizeof list[i].name) == nullptr)
            __builtin_trap();
    // The save and the reload into a fresh Padloom must both return 1. They must give back the
    // same count, and in order the same GUIDs, names and vendor ids.
    if (pad.saveHistory(again.c_str()) != 1) __builtin_trap();
    Padloom other(17);
    plfuzz::startNamed(other);
    if (other.loadHistory(again.c_str()) != 1) __builtin_trap();
    JoyDevice_s* copy = nullptr;
    unsigned copyCount = 0;
    if (!other.peekHistory(&copy, &copyCount) || copyCount != count) __builtin_trap();
    for (unsigned i = 0; i < count; ++i)
        if (std::memcmp(&copy[i].guid, &list[i].guid, sizeof(GUID)) != 0 ||
            std::strcmp(copy[i].name, list[i].name) != 0 || copy[i].vid != list[i].vid)
            __builtin_trap();
    return 0;
}

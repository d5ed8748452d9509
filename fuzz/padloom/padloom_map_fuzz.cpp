// Any settings file loads without harm; the bindings it gives survive a save and a load.
#include "fuzz_common.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const plfuzz::Scratch path("map.ini");
    static const plfuzz::Scratch again("again.ini");
    plfuzz::writeFile(path, data, size);
    Padloom pad(17);
    plfuzz::startNamed(pad);
    pad.loadMap(path.c_str());
    std::remove(again.c_str());
    const int saved = pad.saveMap(again.c_str());
    Padloom other(17);
    plfuzz::startNamed(other);
    const int loaded = other.loadMap(again.c_str());
    if (saved != loaded) __builtin_trap();
    for (unsigned i = 0; i < 17; ++i) {
        unsigned char a = 0, b = 0;
        GUID ga{}, gb{};
        unsigned ca = 0, cb = 0;
        const int keyA = pad.getKey(i, &a), keyB = other.getKey(i, &b);
        const int joyA = pad.getJoy(i, &ga, &ca), joyB = other.getJoy(i, &gb, &cb);
        if (!saved) continue; // only a complete save must read back whole
        if (keyA != keyB || a != b || joyA != joyB || ca != cb ||
            std::memcmp(&ga, &gb, sizeof ga) != 0)
            __builtin_trap();
    }
    return 0;
}

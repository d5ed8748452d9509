// Feeds arbitrary bytes to the image and raw ROM loaders, then runs a few frames of whatever
// was loaded: no file may crash the console, read outside a board's arrays or hang a frame.
// The first byte chooses the loader; the rest is the file.
#include "core/Console.h"
#include "media/ImageLoader.h"

#include <cstdio>
#include <memory>

namespace {

Console& console() {
    static std::unique_ptr<Console> instance = std::make_unique<Console>();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    Console& c = console();
    // An empty rest cannot be opened in memory; the loaders then see no file at all.
    std::FILE* file =
        size > 1 ? fmemopen(const_cast<unsigned char*>(data + 1), size - 1, "rb") : nullptr;
    const bool loaded = data[0] & 1 ? loadA78(c, file) : loadBin(c, file);
    if (file != nullptr) std::fclose(file);
    if (loaded != c.isLoaded()) __builtin_trap();
    // The first frame after the reset is a short one; the second is whole.
    c.runFrame();
    c.runFrame();
    return 0;
}

/*
 * Save states held in memory. Saving runs the console's state writer through a stream that appends
 * to the caller's vector. Loading opens a read-only memory stream over the caller's bytes, so both
 * paths reuse the console's file routines unchanged.
 */
#include "media/StateBuffer.h"

#include "core/Console.h"
#include "media/VectorStream.h"

#include <cstdio>
#include <cstdlib>

bool saveStateToBuffer(Console& console, std::vector<u8>& out) {
    std::FILE* file = openVectorWriter(out);
    if (file == nullptr) return false;
    const bool saved = console.saveState(file) && std::fflush(file) == 0;
    // The close result is checked as well, so a failure that only shows at close also fails the
    // save.
    return std::fclose(file) == 0 && saved;
}

bool loadStateFromBuffer(Console& console, const u8* data, std::size_t size) {
    if (data == nullptr || size == 0) return false;
    // fmemopen only reads through the pointer in "rb" mode.
    std::FILE* file = fmemopen(const_cast<u8*>(data), size, "rb");
    if (file == nullptr) return false;
    const bool loaded = console.loadState(file);
    std::fclose(file);
    return loaded;
}

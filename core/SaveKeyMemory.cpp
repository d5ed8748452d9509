/*
 * Moves the EEPROM image between memory and its file: open() fills memory from the file over an
 * erased base, and flush() rewrites the whole 32 KB image only while the dirty flag is set.
 */
#include "core/SaveKeyMemory.h"

#include "common/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

SaveKeyMemory::SaveKeyMemory() {
    std::memset(memory, 0xFF, sizeof memory);
}

bool SaveKeyMemory::open(const std::string& file) {
    path = file;
    dirty = false;
    std::memset(memory, 0xFF, sizeof memory);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return errno == ENOENT; // a new SaveKey starts erased
    u8 image[mSIZE];
    const std::size_t n = std::fread(image, 1, sizeof image, f);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
    // A short file leaves the bytes past n at the $FF set above; a read error returns false before
    // this copy, with the memory still erased.
    std::memcpy(memory, image, n);
    return true;
}

bool SaveKeyMemory::flush() {
    if (!dirty || path.empty()) return true;
    FileReplacement file(path);
    if (file.get() == nullptr || std::fwrite(memory, 1, sizeof memory, file.get()) != mSIZE ||
        !file.commit())
        return false;
    dirty = false;
    return true;
}

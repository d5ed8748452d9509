/*
 * Writes and checks the NUL-terminated text that opens each save-state chunk.
 */
#include "common/ChunkTag.h"

#include <cstring>

bool writeChunkTag(const char* tag, std::FILE* file) {
    if (tag == nullptr || file == nullptr) return false;
    const std::size_t n = std::strlen(tag) + 1;
    return std::fwrite(tag, 1, n, file) == n;
}

bool readChunkTag(const char* tag, std::FILE* file) {
    if (tag == nullptr || file == nullptr) return false;
    const std::size_t n = std::strlen(tag) + 1;
    // The 256-byte buffer below limits tags to 255 characters plus their NUL.
    if (n > 256) return false;
    char buffer[256] = {};
    if (std::fread(buffer, 1, n, file) != n) return false;
    buffer[255] = 0;
    return std::memcmp(buffer, tag, n) == 0;
}

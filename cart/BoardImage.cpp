#include "cart/BoardImage.h"

#include "common/Memory.h"

#include <cstring>

void copyHeaderTitle(char* name, const u8* header) {
    std::memcpy(name, header + mHEADER_TITLE, mHEADER_TITLE_LENGTH);
    name[mHEADER_TITLE_LENGTH] = '\0';
}

void setBoardTitle(char* name, const char* title) {
    std::strncpy(name, title, 255);
    name[255] = '\0';
}

long measureImage(std::FILE* file) {
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

bool readImage(std::FILE* file, u8* buffer, std::size_t count) {
    if (count == 0) return true;
    return file != nullptr && std::fread(buffer, 1, count, file) == count;
}

bool loadMirroredImage(std::FILE* file, u8* memory, u32 capacity) {
    if (file == nullptr || memory == nullptr) return false;
    std::memset(memory, 0xFF, capacity);
    std::rewind(file);
    const std::size_t size = std::fread(memory, 1, capacity, file);
    if (size == 0) return false;
    mirrorImage(memory, size, capacity);
    return true;
}

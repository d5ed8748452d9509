/*
 * Board helpers that wrap the C stdio calls behind the boards' image loading and state saving,
 * each answering with a plain true or false (or -1 for a length) rather than throwing. Image
 * loading expects measureImage before the reads, since it leaves the file at byte 0. The chunk
 * pair writes and reads the same order: tag, memory, optional page buffer, record.
 */
#include "cart/BoardImage.h"

#include "common/ChunkTag.h"
#include "common/Memory.h"

#include <cstring>
#include <new>

// The name buffer needs at least 33 bytes, since the terminator goes at index 32 even when the
// title fills all 32.
void copyHeaderTitle(char* name, const u8* header) {
    std::memcpy(name, header + mHEADER_TITLE, mHEADER_TITLE_LENGTH);
    name[mHEADER_TITLE_LENGTH] = '\0';
}

// The name buffer must hold 256 bytes; index 255 is terminated because strncpy leaves a
// 255-character title unterminated.
void setBoardTitle(char* name, const char* title) {
    std::strncpy(name, title, 255);
    name[255] = '\0';
}

// On success the file ends up at byte 0, so later reads start at the image's beginning.
long measureImage(std::FILE* file) {
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

// A zero count succeeds even with no file, so empty sections need no special case.
bool readImage(std::FILE* file, u8* buffer, std::size_t count) {
    if (count == 0) return true;
    return file != nullptr && std::fread(buffer, 1, count, file) == count;
}

// The 0xFF fill stays only where mirrorImage does not repeat the image.
bool loadMirroredImage(std::FILE* file, u8* memory, u32 capacity) {
    if (file == nullptr || memory == nullptr) return false;
    std::memset(memory, 0xFF, capacity);
    std::rewind(file);
    const std::size_t size = std::fread(memory, 1, capacity, file);
    if (size == 0) return false;
    mirrorImage(memory, size, capacity);
    return true;
}

// Evaluation stops at the first failing write, so the file may already hold part of the chunk.
bool saveMemoryChunk(std::FILE* file, const char* tag, const u8* memory, u32 memorySize,
                     const u8* page, std::size_t pageSize, const u8* record,
                     std::size_t recordSize) {
    return memory != nullptr && writeChunkTag(tag, file) &&
           std::fwrite(memory, 1, memorySize, file) == memorySize &&
           (pageSize == 0 || std::fwrite(page, 1, pageSize, file) == pageSize) &&
           std::fwrite(record, 1, recordSize, file) == recordSize;
}

// The nothrow allocation turns an out-of-memory failure into false instead of an exception.
bool loadMemoryChunk(std::FILE* file, const char* tag, u32 memorySize,
                     std::unique_ptr<u8[]>* contents, u8* page, std::size_t pageSize, u8* record,
                     std::size_t recordSize) {
    if (!readChunkTag(tag, file)) return false;
    contents->reset(new (std::nothrow) u8[memorySize]);
    return *contents && std::fread(contents->get(), 1, memorySize, file) == memorySize &&
           (pageSize == 0 || std::fread(page, 1, pageSize, file) == pageSize) &&
           std::fread(record, 1, recordSize, file) == recordSize;
}

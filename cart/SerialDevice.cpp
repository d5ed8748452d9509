/*
 * Writes and reads a serial chip's state chunk: the tag, then the memory array, page buffer and
 * record, in an order both functions must keep in step.
 */
#include "cart/SerialDevice.h"

#include <new>

bool saveSpiChunk(std::FILE* file, const char* tag, const u8* memory, u32 memorySize,
                  const u8* page, std::size_t pageSize, const u8* record, std::size_t recordSize) {
    return memory != nullptr && writeChunkTag(tag, file) &&
           std::fwrite(memory, 1, memorySize, file) == memorySize &&
           std::fwrite(page, 1, pageSize, file) == pageSize &&
           std::fwrite(record, 1, recordSize, file) == recordSize;
}

bool loadSpiChunk(std::FILE* file, const char* tag, u32 memorySize, std::unique_ptr<u8[]>* contents,
                  u8* page, std::size_t pageSize, u8* record, std::size_t recordSize) {
    if (!readChunkTag(tag, file)) return false;
    // A failed allocation returns false; after a short read, contents may stay allocated and page
    // and record may be partly filled, so the results count only when true is returned.
    contents->reset(new (std::nothrow) u8[memorySize]);
    return *contents && std::fread(contents->get(), 1, memorySize, file) == memorySize &&
           std::fread(page, 1, pageSize, file) == pageSize &&
           std::fread(record, 1, recordSize, file) == recordSize;
}

// Little-endian fixed-layout records for save-state chunks.
//
// A chunk is saved by filling a byte array with RecordWriter and handing it to saveChunk;
// it is loaded by loadChunk into a scratch array and decoded with RecordReader, so a short or
// damaged file never touches the chip before every byte has arrived and been checked.
#pragma once

#include "common/ChunkTag.h"
#include "common/Types.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

class RecordWriter {
public:
    RecordWriter(u8* data, std::size_t size) : data(data), size(size) {}
    template <std::size_t N> explicit RecordWriter(u8 (&array)[N]) : RecordWriter(array, N) {}

    void put8(u8 v) { putLe(v, 1); }
    void put16(u16 v) { putLe(v, 2); }
    void put32(u32 v) { putLe(v, 4); }
    void put64(u64 v) { putLe(v, 8); }
    void putBytes(const u8* source, std::size_t n) {
        if (!fits(n)) return;
        std::memcpy(data + pos, source, n);
        pos += n;
    }
    void skip(std::size_t n) {
        if (!fits(n)) return;
        std::memset(data + pos, 0, n);
        pos += n;
    }
    /// True when every field fitted and the record was filled exactly.
    bool complete() const { return ok && pos == size; }

private:
    bool fits(std::size_t n) {
        if (n > size - pos) ok = false;
        return ok;
    }
    void putLe(u64 v, std::size_t n) {
        if (!fits(n)) return;
        for (std::size_t i = 0; i < n; ++i) data[pos++] = static_cast<u8>(v >> (8 * i));
    }

    u8* data;
    std::size_t size;
    std::size_t pos = 0;
    bool ok = true;
};

class RecordReader {
public:
    RecordReader(const u8* data, std::size_t size) : data(data), size(size) {}
    template <std::size_t N> explicit RecordReader(const u8 (&array)[N]) : RecordReader(array, N) {}

    u8 get8() { return static_cast<u8>(getLe(1)); }
    u16 get16() { return static_cast<u16>(getLe(2)); }
    u32 get32() { return static_cast<u32>(getLe(4)); }
    u64 get64() { return getLe(8); }
    void getBytes(u8* target, std::size_t n) {
        if (!fits(n)) return;
        std::memcpy(target, data + pos, n);
        pos += n;
    }
    void skip(std::size_t n) {
        if (fits(n)) pos += n;
    }
    /// True when every field was inside the record and the record was consumed exactly.
    bool complete() const { return ok && pos == size; }

private:
    bool fits(std::size_t n) {
        if (n > size - pos) ok = false;
        return ok;
    }
    u64 getLe(std::size_t n) {
        if (!fits(n)) return 0;
        u64 v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<u64>(data[pos++]) << (8 * i);
        return v;
    }

    const u8* data;
    std::size_t size;
    std::size_t pos = 0;
    bool ok = true;
};

/// Writes the chunk tag and then the record; true when every byte was written.
inline bool saveChunk(std::FILE* file, const char* tag, const u8* record, std::size_t size) {
    if (!writeChunkTag(tag, file)) return false;
    return std::fwrite(record, 1, size, file) == size;
}

/// Checks the chunk tag and reads exactly `size` bytes into `record`; false on any shortfall.
inline bool loadChunk(std::FILE* file, const char* tag, u8* record, std::size_t size) {
    if (!readChunkTag(tag, file)) return false;
    return std::fread(record, 1, size, file) == size;
}

/*
 * A write-only stdio stream, built on fopencookie, whose single write callback appends every block
 * to a caller-owned vector. Opening the stream first empties that vector.
 */
#include "media/VectorStream.h"

#include <new>

namespace {

ssize_t writeBytes(void* cookie, const char* data, std::size_t size) {
    auto* bytes = static_cast<std::vector<u8>*>(cookie);
    try {
        bytes->insert(bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        // Reporting zero bytes written makes stdio mark the stream as failed, so fwrite and fflush
        // return failure instead of throwing.
        return 0; // the stream reports the short write
    }
    return static_cast<ssize_t>(size);
}

} // namespace

std::FILE* openVectorWriter(std::vector<u8>& bytes) {
    bytes.clear();
    cookie_io_functions_t functions = {};
    functions.write = writeBytes;
    return fopencookie(&bytes, "wb", functions);
}

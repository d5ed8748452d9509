/*
 * Reads, writes and checks input movies laid out as a 32-byte little-endian header, then the start
 * state, then runs that pair a 4-byte repeat count with one packed frame input. While recording,
 * Movie_s::append merges repeated input into runs, and truncate cuts the movie back to a frame
 * count. parseMovie and serializeMovie convert between bytes and Movie_s, readMovieFile and
 * writeMovieFile add the file I/O, and imageHash and demoImageHash fingerprint cartridge bytes
 * with 64-bit FNV-1a.
 */
#include "host/MovieFile.h"

#include "core/ControlWord.h"
#include "core/PortDevice.h"
#include "demos/DemoCartridge.h"
#include "host/CartLoader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char mMAGIC[4] = {'Q', 'M', 'M', 'V'};
constexpr u32 mVERSION = 1;
// parseMovie also accepts a larger header size and skips the extra bytes through the stored size.
constexpr u32 mHEADER_BYTES = 32;
constexpr std::size_t mRUN_BYTES = 4 + mFRAME_INPUT_BYTES;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian: at[0] is the lowest byte, so {0x34, 0x12} read with 2 bytes gives 0x1234.
u32 get(const u8* at, u32 bytes) {
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(at[i]) << (8 * i);
    return v;
}

// Keeps only the low `bytes` bytes of v; higher bits are dropped.
void put(std::vector<u8>& out, u64 v, u32 bytes) {
    for (u32 i = 0; i < bytes; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

// Reads in 64 KiB chunks and returns false when the file cannot be opened or a read fails.
bool readWhole(const std::string& path, std::vector<u8>& bytes) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    bytes.clear();
    u8 chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return std::ferror(file.get()) == 0;
}

/// The fourth line of a descriptor (its program image), trimmed; empty when there is none.
std::string programLine(const std::vector<u8>& descriptor) {
    // Skips three newline-terminated lines; with fewer than three '\n' there is no fourth line.
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) {
        while (at < descriptor.size() && descriptor[at] != '\n') ++at;
        if (at == descriptor.size()) return "";
        ++at;
    }
    // Stopping at '\r' as well lets CRLF descriptors work; only trailing blanks are trimmed, and
    // '\\' becomes '/' so the name joins onto folderOf.
    std::string name;
    while (at < descriptor.size() && descriptor[at] != '\n' && descriptor[at] != '\r')
        name.push_back(static_cast<char>(descriptor[at++]));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

} // namespace

void Movie_s::append(const FrameInput_s& input) {
    // A run grows only for identical input and below 0xFFFFFFFF, so a count never wraps; otherwise
    // a new run of 1 starts.
    if (!runs.empty() && runs.back().count < 0xFFFFFFFFu &&
        sameFrameInput(runs.back().input, input))
        ++runs.back().count;
    else
        runs.push_back({1, input});
    ++frames;
}

// For runs {5, 3}, truncate(6) keeps 5, shortens the second run to 1 and sets frames to 6; a count
// at or above frames changes nothing.
void Movie_s::truncate(u64 count) {
    u64 kept = 0;
    std::size_t n = 0;
    for (; n < runs.size() && kept < count; ++n) {
        if (kept + runs[n].count > count) runs[n].count = static_cast<u32>(count - kept);
        kept += runs[n].count;
    }
    runs.resize(n);
    frames = kept;
}

bool parseMovie(const u8* data, std::size_t size, Movie_s& movie, std::string& error) {
    // Each check sets the text its failure reports before it runs; the text is cleared only on
    // success.
    error = "not an input movie";
    if (data == nullptr || size < mHEADER_BYTES || std::memcmp(data, mMAGIC, 4) != 0) return false;
    if (get(data + 4, 2) != mVERSION) {
        error = "an input movie of a newer version";
        return false;
    }
    error = "a damaged input movie";
    const u32 headerBytes = get(data + 6, 2);
    // The earlier check that headerBytes is at most size keeps size - headerBytes below from
    // wrapping.
    if (headerBytes < mHEADER_BYTES || headerBytes > size) return false;
    Movie_s m;
    // The 64-bit hash is stored as two 32-bit halves, the low half first.
    m.header.imageHash = get(data + 8, 4) | static_cast<u64>(get(data + 12, 4)) << 32;
    m.header.region = data[16];
    m.header.ports[0] = data[17];
    m.header.ports[1] = data[18];
    m.header.control = get(data + 20, 4);
    const u32 frames = get(data + 24, 4);
    const u32 stateBytes = get(data + 28, 4);
    if (m.header.region > 1 || m.header.ports[0] >= mPORT_DEVICE_COUNT ||
        m.header.ports[1] >= mPORT_DEVICE_COUNT || (m.header.control & ~mCTL_STORED) != 0 ||
        stateBytes > size - headerBytes)
        return false;
    const u8* at = data + headerBytes;
    m.startState.assign(at, at + stateBytes);
    at += stateBytes;
    std::size_t left = size - headerBytes - stateBytes;
    // The bytes left must form whole runs, no run may have a count of zero, and the counts must
    // add up to the stored frame total.
    if (left % mRUN_BYTES != 0) return false;
    m.runs.reserve(left / mRUN_BYTES);
    for (; left > 0; left -= mRUN_BYTES, at += mRUN_BYTES) {
        Movie_s::Run_s run;
        run.count = get(at, 4);
        if (run.count == 0 || !unpackFrameInput(at + 4, run.input)) return false;
        m.frames += run.count;
        m.runs.push_back(run);
    }
    if (m.frames != frames) return false;
    // Parsing goes into the local m, so `movie` is left untouched by any failure.
    movie = std::move(m);
    error.clear();
    return true;
}

std::vector<u8> serializeMovie(const Movie_s& movie) {
    // Writes the same layout that parseMovie reads, with byte 19 as zero padding.
    std::vector<u8> out(mMAGIC, mMAGIC + 4);
    put(out, mVERSION, 2);
    put(out, mHEADER_BYTES, 2);
    put(out, movie.header.imageHash, 8);
    put(out, movie.header.region, 1);
    put(out, movie.header.ports[0], 1);
    put(out, movie.header.ports[1], 1);
    put(out, 0, 1);
    put(out, movie.header.control, 4);
    put(out, movie.frames, 4);
    put(out, movie.startState.size(), 4);
    out.insert(out.end(), movie.startState.begin(), movie.startState.end());
    for (const Movie_s::Run_s& run : movie.runs) {
        put(out, run.count, 4);
        u8 packed[mFRAME_INPUT_BYTES];
        packFrameInput(run.input, packed);
        out.insert(out.end(), packed, packed + sizeof packed);
    }
    return out;
}

bool readMovieFile(const std::string& path, Movie_s& movie, std::string& error) {
    std::vector<u8> bytes;
    if (!readWhole(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseMovie(bytes.data(), bytes.size(), movie, error)) {
        error = path + " is " + error;
        return false;
    }
    return true;
}

bool writeMovieFile(const std::string& path, const Movie_s& movie, std::string& error) {
    // The header's frame field is 4 bytes wide, so longer movies are refused here rather than
    // written with a wrong total.
    if (movie.frames > 0xFFFFFFFFu) {
        error = "the movie is too long to write";
        return false;
    }
    const std::vector<u8> bytes = serializeMovie(movie);
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// One FNV-1a step per byte; passing in an earlier hash lets imageHash continue the same hash over
// a second buffer.
u64 fnv1a64(const u8* data, std::size_t size, u64 hash) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
    return hash;
}

bool imageHash(const std::string& path, u64& hash, std::string& error) {
    std::vector<u8> bytes;
    if (!readWhole(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    hash = fnv1a64(bytes.data(), bytes.size());
    // Only descriptor files chain their program image, which is read from the descriptor's folder;
    // a program name containing ".." is refused.
    if (fileTypeOf(path) != FileType_e::Cdf) return true;
    const std::string program = programLine(bytes);
    const std::string programPath = folderOf(path) + program;
    if (program.empty() || program.find("..") != std::string::npos ||
        !readWhole(programPath, bytes)) {
        error = "cannot read the program image of " + path;
        return false;
    }
    hash = fnv1a64(bytes.data(), bytes.size(), hash);
    return true;
}

u64 demoImageHash() {
    const DemoImage_s demo = demoCartridge();
    return fnv1a64(demo.data, demo.size);
}

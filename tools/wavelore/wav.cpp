/*
 * Reads RIFF WAVE files into 16-bit samples and writes 16-bit PCM WAV files, with helpers that
 * read and write whole files. parseWav walks the chunk list and takes its format from the fmt
 * chunk. It then decodes the first data chunk after it through decode, which brings each supported
 * encoding to a signed 16-bit value. toMono8 then folds the channels into signed 8-bit frames for
 * the packer.
 */
#include "tools/wavelore/wav.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace wltools {

namespace {

constexpr uint16_t mFORMAT_PCM = 1;
constexpr uint16_t mFORMAT_FLOAT = 3;
constexpr uint16_t mFORMAT_EXTENSIBLE = 0xFFFE;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
};

// size is the chunk's own length, already checked against the file by parseWav.
bool readFormat(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
    if (size < 16) {
        error = "the format chunk is too short";
        return false;
    }
    f.tag = le16(p);
    f.channels = le16(p + 2);
    f.rate = le32(p + 4);
    // The byte rate and block align are not read; the frame size is derived from bits and channels
    // instead.
    f.bits = le16(p + 14);
    if (f.tag == mFORMAT_EXTENSIBLE) {
        if (size < 26) {
            error = "the extensible format chunk is too short";
            return false;
        }
        // In the extensible layout the sub-format starts at byte 24 of the chunk.
        f.tag = le16(p + 24); // the sub-format's first two bytes name the encoding
    }
    if (f.tag != mFORMAT_PCM && f.tag != mFORMAT_FLOAT) {
        error = "only PCM and 32-bit float WAV files are supported";
        return false;
    }
    // Only whole-byte depths pass, so bits / 8 is exact later.
    const bool pcmBits = f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
    if ((f.tag == mFORMAT_PCM && !pcmBits) || (f.tag == mFORMAT_FLOAT && f.bits != 32)) {
        error = "unsupported sample size of " + std::to_string(f.bits) + " bits";
        return false;
    }
    // Zero channels would also make the frame size zero in parseWav.
    if (f.channels == 0 || f.rate == 0) {
        error = "the format chunk gives no channels or no sample rate";
        return false;
    }
    return true;
}

int16_t decode(const uint8_t* p, const Format& f) {
    if (f.tag == mFORMAT_FLOAT) {
        float v;
        std::memcpy(&v, p, 4);
        // NaN is the only value that compares unequal to itself.
        if (!(v == v)) return 0; // not a number
        // Full scale ±1.0 maps to ±32767, and values beyond it, infinities included, are clamped.
        const double scaled = std::round(double(v) * 32767.0);
        return int16_t(scaled > 32767.0 ? 32767 : scaled < -32768.0 ? -32768 : scaled);
    }
    switch (f.bits) {
    // 8-bit PCM is unsigned around 128, so 255 gives 127 × 256 = 32512 and 0 gives -32768.
    case 8: return int16_t((int(p[0]) - 128) * 256);
    case 16: return int16_t(le16(p));
    // Keeps the top 16 bits of each little-endian sample by skipping its low bytes; the default
    // case is 32-bit PCM.
    case 24: return int16_t(le16(p + 1));
    default: return int16_t(le16(p + 2));
    }
}

} // namespace

bool parseWav(const uint8_t* data, size_t size, Wav& wav, std::string& error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    Format format;
    bool haveFormat = false;
    size_t at = 12;
    // Needs a full 8-byte chunk header; the RIFF size field is never consulted.
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const uint32_t length = le32(chunk + 4);
        const size_t body = at + 8;
        // length is compared against what remains rather than added to at, so the sum cannot
        // overflow.
        if (length > size - body) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A later fmt chunk replaces an earlier one.
            if (!readFormat(data + body, length, format, error)) return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "the data chunk comes before the format chunk";
                return false;
            }
            const size_t bytesPerFrame = size_t(format.bits / 8) * format.channels;
            // A trailing partial frame is dropped, so 10 bytes of stereo 16-bit data give 2
            // frames.
            const size_t frames = length / bytesPerFrame;
            wav.rate = format.rate;
            wav.channels = format.channels;
            wav.samples.resize(frames * format.channels);
            for (size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = decode(data + body + i * (format.bits / 8), format);
            // Returns at the first data chunk, and chunks after it are not read.
            return true;
        }
        // If the padding runs past the end, the loop simply ends.
        at = body + length + (length & 1); // chunks are padded to an even length
    }
    error = haveFormat ? "the file has no data chunk" : "the file has no format chunk";
    return false;
}

std::vector<int8_t> toMono8(const Wav& wav) {
    std::vector<int8_t> out(wav.frames());
    for (size_t f = 0; f < out.size(); ++f) {
        int64_t sum = 0;
        for (uint16_t c = 0; c < wav.channels; ++c) sum += wav.samples[f * wav.channels + c];
        // The integer mean truncates toward zero, and the shift keeps the top 8 bits; 1000 and
        // -200 average 400, giving 1.
        const int64_t mean = sum / wav.channels;
        out[f] = int8_t(mean >> 8);
    }
    return out;
}

std::vector<uint8_t> encodeWav(const Wav& wav) {
    const uint32_t dataBytes = uint32_t(wav.samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, mFORMAT_PCM);
    put16(b, wav.channels);
    put32(b, wav.rate);
    // Byte rate, then block align, both for 16-bit samples.
    put32(b, wav.rate * wav.channels * 2);
    put16(b, uint32_t(wav.channels * 2));
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    for (int16_t s : wav.samples) put16(b, uint16_t(s));
    return b;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    // Reads in 64 KiB pieces until fread returns 0; ferror then tells a read error apart from end
    // of file.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) error = "cannot read " + path;
    return !failed;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, because buffered bytes may fail to write only when they are flushed.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) error = "cannot write " + path;
    return written && closed;
}

} // namespace wltools

// Reading and writing WAV files for the Wavelore tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wltools {

// Audio as 16-bit signed samples, channels interleaved.
struct Wav {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Parses a WAV file held in memory: PCM of 8, 16, 24 or 32 bits or 32-bit float, any
// number of channels. On failure returns false and sets error to a readable reason.
bool parseWav(const uint8_t* data, size_t size, Wav& wav, std::string& error);

// The same audio as mono signed 8-bit frames (channels averaged, then the top 8 bits).
std::vector<int8_t> toMono8(const Wav& wav);

// Encodes audio as a 16-bit PCM WAV file.
std::vector<uint8_t> encodeWav(const Wav& wav);

// Reads a whole file; false with error set when it cannot.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes a whole file; false with error set when it cannot.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

} // namespace wltools

// The packer: builds sample, instrument, music and effect blocks from a text description.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wltools {

struct PackOutput {
    std::string path; // as the text names it
    std::vector<uint8_t> bytes;
};

// Reads a file that the text names (a WAV file); false with error set when it cannot.
using FileReader =
    std::function<bool(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)>;

// Builds every block that text describes. On failure returns false and sets error to a
// message that names the line at fault.
bool pack(const std::string& text, const FileReader& readFile, std::vector<PackOutput>& outputs,
          std::string& error);

} // namespace wltools

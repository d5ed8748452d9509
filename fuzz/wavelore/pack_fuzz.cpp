// Feeds arbitrary text to the packer. Every WAV file the text names reads as the bytes after
// the first NUL of the input, so the WAV reader is reached through the packer too.
#include "tools/wavelore/pack.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = nul != nullptr ? size_t(nul - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    const std::vector<uint8_t> wav(nul != nullptr ? nul + 1 : data + size, data + size);
    auto reader = [&](const std::string&, std::vector<uint8_t>& bytes, std::string&) {
        bytes = wav;
        return true;
    };
    std::vector<wltools::PackOutput> outputs;
    std::string error;
    wltools::pack(text, reader, outputs, error);
    return 0;
}

// Feeds arbitrary bytes to the WAV reader and writes back what it accepts.
#include "tools/wavelore/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wltools::Wav wav;
    std::string error;
    if (wltools::parseWav(data, size, wav, error)) {
        (void)wltools::toMono8(wav);
        (void)wltools::encodeWav(wav);
    }
    return 0;
}

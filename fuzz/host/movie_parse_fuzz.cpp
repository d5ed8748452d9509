// Feeds whole files to the input-movie parser. No file may crash it or read outside the
// buffer; a file it takes must write back to bytes that read as the same movie, and playing it on
// the demo cartridge (its image hash taken as the demo's) must run.
#include "core/Console.h"
#include "host/CartLoader.h"
#include "host/FrameInput.h"
#include "host/MovieFile.h"
#include "host/MoviePlayer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    Movie_s movie;
    std::string error;
    if (!parseMovie(data, size, movie, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // A file may spell the same movie in more than one way (a run of input words split in
    // two, say); what the parser takes must write back in a form that reads as the same movie.
    const std::vector<u8> again = serializeMovie(movie);
    Movie_s reread;
    if (!parseMovie(again.data(), again.size(), reread, error)) std::abort();
    const std::vector<u8> third = serializeMovie(reread);
    if (third != again) std::abort();

    static std::unique_ptr<Console> console = [] {
        auto c = std::make_unique<Console>();
        loadDemoCartridge(*c);
        return c;
    }();
    movie.header.imageHash = demoImageHash();
    MoviePlayer player;
    if (!player.start(*console, movie, demoImageHash(), error)) return 0;
    FrameInput_s input;
    for (int frame = 0; frame < 2 && player.next(input); ++frame) {
        applyFrameInput(*console, input);
        console->runFrame();
    }
    return 0;
}

// wlrender: plays a song and effects from Wavelore files into a WAV file, offline and
// deterministically.
//
//     wlrender --samples FILE --instruments FILE [--song FILE]
//              [--effect FILE[@TICK[:PRIORITY[:LEFT[:RIGHT]]]]]... [--atten N]
//              [--ticks N | --max-ticks N] -o OUT.wav
//
// Without --ticks the rendering runs until the song has ended and every voice is silent,
// or for --max-ticks ticks (a minute by default).
#include "tools/wavelore/text.h"
#include "tools/wavelore/wav.h"
#include "wavelore/wavelore.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One --effect argument: the effect file's bytes and the tick it starts on, its priority and its
// left and right values. Parts the argument leaves out keep these defaults.
struct EffectCue {
    std::vector<uint8_t> block;
    int64_t tick = 0;
    int64_t priority = 1;
    int64_t left = 127;
    int64_t right = 127;
};

bool load(const std::string& path, std::vector<uint8_t>& bytes) {
    std::string error;
    if (wltools::readFile(path, bytes, error)) return true;
    std::fprintf(stderr, "wlrender: %s\n", error.c_str());
    return false;
}

// FILE[@TICK[:PRIORITY[:LEFT[:RIGHT]]]]
bool parseCue(const std::string& arg, EffectCue& cue) {
    const size_t atSign = arg.find('@');
    if (!load(arg.substr(0, atSign), cue.block)) return false;
    if (atSign == std::string::npos) return true;
    // Parts after '@' fill these fields in order, separated by colons. Parsing stops at the first
    // part without a colon, so "hit.bin@30:5" sets tick 30 and priority 5 and leaves left and
    // right at 127.
    int64_t* fields[] = {&cue.tick, &cue.priority, &cue.left, &cue.right};
    size_t start = atSign + 1;
    for (int64_t* field : fields) {
        const size_t colon = arg.find(':', start);
        const std::string part =
            arg.substr(start, colon == std::string::npos ? colon : colon - start);
        if (!wltools::parseInteger(part, *field)) {
            std::fprintf(stderr, "wlrender: bad effect cue '%s'\n", arg.c_str());
            return false;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Priority, left and right are later cast to int8_t, so they must fit -128 to 127, and
    // priority must not be 0.
    const bool ok = cue.tick >= 0 && cue.priority >= -128 && cue.priority <= 127 &&
                    cue.priority != 0 && cue.left >= -128 && cue.left <= 127 && cue.right >= -128 &&
                    cue.right <= 127;
    if (!ok) std::fprintf(stderr, "wlrender: effect cue out of range '%s'\n", arg.c_str());
    return ok;
}

int usage() {
    std::fprintf(stderr, "usage: wlrender --samples FILE --instruments FILE [--song FILE]\n"
                         "                [--effect FILE[@TICK[:PRIORITY[:LEFT[:RIGHT]]]]]...\n"
                         "                [--atten N] [--ticks N | --max-ticks N] -o OUT.wav\n");
    return 2;
}

// Reads the engine's voice array through wl_getState and reports whether any of the first 16
// voices has a nonzero mode.
bool anyVoice() {
    Voice_s* voices = nullptr;
    wl_getState(&voices, nullptr, nullptr);
    for (int i = 0; i < 16; ++i)
        if (voices[i].mode != 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<uint8_t> samples, instruments, song;
    std::vector<EffectCue> cues;
    std::string out;
    // Each tick is 400 samples, which is 200 stereo frames at 48000 Hz, so 240 ticks make a second
    // and 240 * 60 = 14400 ticks make a minute.
    int64_t ticks = -1, maxTicks = 240 * 60, atten = 127;
    bool haveSamples = false, haveInstruments = false, haveSong = false;
    for (int a = 1; a < argc; ++a) {
        const std::string opt = argv[a];
        // Every option takes a value, so a trailing option without one is a usage error. A
        // repeated option replaces the earlier value.
        if (a + 1 >= argc) return usage();
        const std::string value = argv[++a];
        if (opt == "--samples")
            haveSamples = load(value, samples);
        else if (opt == "--instruments")
            haveInstruments = load(value, instruments);
        else if (opt == "--song") {
            haveSong = load(value, song);
            if (!haveSong) return 1;
        } else if (opt == "--effect") {
            cues.emplace_back();
            if (!parseCue(value, cues.back())) return 1;
        } else if (opt == "--ticks") {
            if (!wltools::parseInteger(value, ticks) || ticks < 0) return usage();
        } else if (opt == "--max-ticks") {
            if (!wltools::parseInteger(value, maxTicks) || maxTicks < 0) return usage();
        } else if (opt == "--atten") {
            if (!wltools::parseInteger(value, atten) || atten < -128 || atten > 127) return usage();
        } else if (opt == "-o")
            out = value;
        else
            return usage();
    }
    // A bank that failed to load has printed its error already, and then ends here with the usage
    // text.
    if (!haveSamples || !haveInstruments || out.empty()) return usage();
    // The engine needs its banks at addresses that are multiples of 4; a vector's storage is.
    if (wl_initSized(samples.data(), samples.size(), instruments.data(), instruments.size()) != 0) {
        std::fprintf(stderr, "wlrender: the sample or instrument bank was refused\n");
        return 1;
    }
    wl_attenMusic(int8_t(atten));
    if (haveSong) wl_playMusicSized(song.data(), song.size());

    wltools::Wav wav;
    wav.rate = 48000;
    wav.channels = 2;
    int16_t block[400];
    const int64_t limit = ticks >= 0 ? ticks : maxTicks;
    for (int64_t t = 0; t < limit; ++t) {
        // Cues start before this tick's wl_update, so they sound in this tick's block. Cues on the
        // same tick start in command-line order, and a cue at or past the limit never plays.
        for (const EffectCue& c : cues)
            if (c.tick == t)
                wl_playSFXSized(c.block.data(), c.block.size(), int8_t(c.priority), int8_t(c.left),
                                int8_t(c.right));
        wl_update(block);
        wav.samples.insert(wav.samples.end(), block, block + 400);
        bool cuesLeft = false;
        // An early stop needs --ticks to be absent, no cue still waiting, wl_checkMusic returning
        // 0 and no active voice. The test runs after the block is appended, so the last tick is
        // kept.
        for (const EffectCue& c : cues) cuesLeft = cuesLeft || c.tick > t;
        if (ticks < 0 && !cuesLeft && wl_checkMusic() == 0 && !anyVoice()) break;
    }
    std::string error;
    if (!wltools::writeFile(out, wltools::encodeWav(wav), error)) {
        std::fprintf(stderr, "wlrender: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

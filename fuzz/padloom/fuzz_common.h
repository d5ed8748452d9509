#pragma once
// A started Padloom with the emulator's 17 named actions, and a scratch file per process.
#include "padloom/Padloom.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace plfuzz {

inline const char* const mNAMES[17] = {"reset",   "select",  "pause", "p1up",  "p1down", "p1left",
                                       "p1right", "p1a",     "p1b",   "p1vcs", "p2up",   "p2down",
                                       "p2left",  "p2right", "p2a",   "p2b",   "p2vcs"};

inline void startNamed(Padloom& pad) {
    // SDL's joystick layer stays up for the whole run, so starts and closes stay cheap.
    static const bool sdl = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!sdl || !pad.start(nullptr, 0)) __builtin_trap();
    for (unsigned i = 0; i < 17; ++i) pad.setName(i, mNAMES[i]);
}

// A file for the run, removed at its end. In memory where the system offers it: a disk would
// spend its time flushing the rewrites.
struct Scratch {
    std::string path;
    explicit Scratch(const char* name) {
        const char* dir = std::getenv("TMPDIR");
        std::string folder = dir && *dir ? dir : "/tmp";
        if (access("/dev/shm", W_OK) == 0) folder = "/dev/shm";
        path = folder + "/padloom_fuzz_" + std::to_string(getpid()) + "_" + name;
    }
    ~Scratch() { std::remove(path.c_str()); }
    const char* c_str() const { return path.c_str(); }
};

inline void writeFile(const Scratch& file, const unsigned char* data, size_t size) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) __builtin_trap();
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

} // namespace plfuzz

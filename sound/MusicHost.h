// The sound library's music controls, as the cartridge boards with a sound-library device use
// them: start, stop, pause, resume and attenuate the music that the host's sound output plays
// from the cartridge's song files. The host program installs its sound output's functions;
// until it does, the calls are ignored (headless runs without sound, tests).
#pragma once

#include "common/Types.h"

#include <cstddef>

struct MusicHost_s {
    /// Starts the song in a block of `size` bytes (the block stays valid while it plays).
    void (*playMusic)(const u8* song, std::size_t size);
    void (*stopMusic)();
    /// Stops the song and every effect.
    void (*stopAll)();
    void (*pause)();
    void (*resume)();
    /// Music attenuation, 127 for full level.
    void (*attenMusic)(signed char level);
};

/// Installs the host's functions (copied); null removes them.
void setMusicHost(const MusicHost_s* host);

void musicPlay(const u8* song, std::size_t size);
void musicStop();
void musicStopAll();
void musicPause();
void musicResume();
void musicAttenuate(signed char level);

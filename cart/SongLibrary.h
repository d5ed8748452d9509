// The sound-library device that a LATTICE or GALLEON cartridge may carry: the sample and
// instrument banks and the songs named in the descriptor, and the state of the song that the
// cartridge program last started. Each board decodes its own commands and calls in here.
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <cstdio>

struct SongLibrary_s {
    /// The most songs any board keeps.
    static constexpr u32 mCAPACITY = 128;

    bool present = false;
    bool playing = false;
    bool paused = false;
    u8 lastCommand = 0;
    u8 lastSong = 0;
    u8 level = 0;
    u8* sampleBank = nullptr;
    u8* instrumentBank = nullptr;
    u8* songs[mCAPACITY] = {};
    u32 songSizes[mCAPACITY] = {};
    u32 songCount = 0;

    /// `initialLevel`: the board's level before its first reset.
    explicit SongLibrary_s(u8 initialLevel) : level(initialLevel) {}
    SongLibrary_s(const SongLibrary_s&) = delete;
    SongLibrary_s& operator=(const SongLibrary_s&) = delete;
    ~SongLibrary_s() { unload(); }

    /// Reads the two bank lines and then up to `maxSongs` song lines (at most mCAPACITY) from
    /// the descriptor; false when a bank is missing. The sizes are set for each bank loaded.
    bool load(const char* folder, std::FILE* cdf, u32 maxSongs, std::size_t* sampleSize,
              std::size_t* instrumentSize);
    /// Frees the banks and songs.
    void unload();
    /// Hands out both banks when the device is present and has them; otherwise leaves both.
    void getBanks(const u8** samples, const u8** instruments) const;

    /// Power-on: nothing playing, the given level, every voice stopped and silenced.
    void reset(u8 resetLevel);
    /// Starts song `n`, or stops the current one when there is no such song.
    void play(u8 n);
    /// Stops the current song.
    void stop();
    /// Stops everything, clears the pause and silences the output.
    void stopAll();
    void pause();
    void resume();
    /// The commands both boards share: 0 stops everything (stopAll), 2 resumes, 3 pauses;
    /// any other value does nothing.
    void transport(u8 v);

    /// The flags byte of the board's state record.
    u8 stateFlags() const {
        return static_cast<u8>((present ? 0x01 : 0) | (playing ? 0x02 : 0) | (paused ? 0x04 : 0));
    }
    /// Brings the host's player back to a loaded state: `flags` as stateFlags gives them,
    /// `attenuation` the host level that `savedLevel` stands for on this board.
    void restore(u8 flags, u8 savedSong, u8 savedLevel, signed char attenuation);
};

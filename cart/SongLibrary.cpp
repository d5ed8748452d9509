/*
 * Loads the sound-library files that the descriptor names and keeps the playing, paused, song and
 * level fields in step with the host music player, whose functions each method calls.
 */
#include "cart/SongLibrary.h"

#include "cart/CdfReader.h"
#include "sound/MusicHost.h"

bool SongLibrary_s::load(const char* folder, std::FILE* cdf, u32 maxSongs, std::size_t* sampleSize,
                         std::size_t* instrumentSize) {
    // present is set before anything loads, so it stays true even when a bank line fails.
    present = true;
    u32 size = 0;
    if (!cdfLoadReference(folder, cdf, &sampleBank, &size, 0)) return false;
    *sampleSize = size;
    if (!cdfLoadReference(folder, cdf, &instrumentBank, &size, 0)) return false;
    *instrumentSize = size;
    // Songs load up to the limit or the first line that does not load: maxSongs 200 is cut to 128,
    // and a failed song ends the list without failing load.
    if (maxSongs > mCAPACITY) maxSongs = mCAPACITY;
    while (songCount < maxSongs &&
           cdfLoadReference(folder, cdf, &songs[songCount], &songSizes[songCount], 0))
        ++songCount;
    return true;
}

void SongLibrary_s::unload() {
    // Songs are freed from the last down, leaving songCount at 0.
    while (songCount > 0) {
        --songCount;
        delete[] songs[songCount];
        songs[songCount] = nullptr;
        songSizes[songCount] = 0;
    }
    delete[] instrumentBank;
    delete[] sampleBank;
    instrumentBank = sampleBank = nullptr;
}

void SongLibrary_s::getBanks(const u8** samples, const u8** instruments) const {
    if (!present || sampleBank == nullptr || instrumentBank == nullptr) return;
    *samples = sampleBank;
    *instruments = instrumentBank;
}

void SongLibrary_s::reset(u8 resetLevel) {
    playing = paused = false;
    lastCommand = lastSong = 0;
    level = resetLevel;
    musicStopAll();
    musicAttenuate(127);
}

void SongLibrary_s::play(u8 n) {
    lastSong = n;
    playing = false;
    // An out-of-range n still becomes lastSong, but it stops playback and leaves playing false.
    if (n < songCount) {
        musicPlay(songs[n], songSizes[n]);
        playing = true;
    } else {
        musicStop();
    }
}

void SongLibrary_s::stop() {
    playing = false;
    musicStop();
}

void SongLibrary_s::stopAll() {
    playing = paused = false;
    musicStopAll();
    // Resuming here clears a host-side pause together with the paused flag.
    musicResume();
    musicAttenuate(127);
}

void SongLibrary_s::pause() {
    paused = true;
    musicPause();
}

void SongLibrary_s::resume() {
    paused = false;
    musicResume();
}

void SongLibrary_s::transport(u8 v) {
    if (v == 0)
        stopAll();
    else if (v == 2)
        resume();
    else if (v == 3)
        pause();
}

void SongLibrary_s::restore(u8 flags, u8 savedSong, u8 savedLevel, signed char attenuation) {
    if (!(flags & 0x01)) {
        stopAll();
        return;
    }
    playing = flags & 0x02;
    paused = flags & 0x04;
    lastSong = savedSong;
    level = savedLevel;
    // The host is resumed and stopped before the saved attenuation is applied; the pause is set
    // before the song restarts, and a saved song at or beyond songCount is not played.
    musicResume();
    musicStopAll();
    musicAttenuate(attenuation);
    if (paused) musicPause();
    if (playing && lastSong < songCount) musicPlay(songs[lastSong], songSizes[lastSong]);
}

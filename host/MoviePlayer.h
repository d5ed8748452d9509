// Plays a movie back: puts the console where the movie starts, then gives each frame's input.
#pragma once

#include "host/MovieFile.h"

#include <string>

class Console;

class MoviePlayer {
public:
    /// Checks that the movie was made for this image (its hash given) and with a BIOS when
    /// the console has one and not otherwise, then sets the region, the control word and the
    /// jacks' devices as recorded and power-cycles the console or loads the start state. On
    /// a refusal the console is left as it was and `error` tells the user why.
    bool start(Console& console, const Movie_s& movie, u64 imageHash, std::string& error);
    /// The next frame's input; false once the movie has ended.
    bool next(FrameInput_s& input);
    bool isPlaying() const { return movie != nullptr && played < movie->frames; }
    u64 getFramesPlayed() const { return played; }

private:
    const Movie_s* movie = nullptr;
    std::size_t run = 0;
    u32 inRun = 0;
    u64 played = 0;
};

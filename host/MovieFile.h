// Input movies: the input of a session, frame by frame, from power-on or from a save state,
// for the cartridge image and the machine settings it was made with.
//
// The file, all numbers little-endian:
//   0  4  "QMMV"
//   4  2  version (1)
//   6  2  header length: the offset of the start state
//   8  8  the image's hash (imageHash below)
//  16  1  region: 0 NTSC, 1 PAL
//  17  2  the left and right jacks' devices (PortDevice_e)
//  19  1  0
//  20  4  the stored bits of the control word (speed, bandwidth, slow cycles, coarse
//         rendering, expansion module, light pens, BIOS)
//  24  4  frames
//  28  4  length of the start state; 0 starts from power-on
//  then the start state (a snapshot: the frame buffer, then a save state; host/Snapshot.h),
//  then runs of frames: a 32-bit count (at least 1) and one frame's input (FrameInput.h)
//  that holds for them. The counts add up to the frames, and nothing follows the last run.
#pragma once

#include "common/Types.h"
#include "host/FrameInput.h"

#include <cstddef>
#include <string>
#include <vector>

struct MovieHeader_s {
    u64 imageHash = 0;
    u8 region = 0;
    u8 ports[2] = {}; ///< PortDevice_e values
    u32 control = 0;  ///< the control word's stored bits
};

struct Movie_s {
    MovieHeader_s header;
    std::vector<u8> startState; ///< empty: the movie starts at power-on
    struct Run_s {
        u32 count;
        FrameInput_s input;
    };
    std::vector<Run_s> runs;
    u64 frames = 0; ///< the sum of the runs' counts

    /// Adds a frame, extending the last run when the input is the same.
    void append(const FrameInput_s& input);
    /// Keeps the first `count` frames (no more than there are).
    void truncate(u64 count);
};

/// Parses a whole movie file; false with a message for the user when it is not one.
bool parseMovie(const u8* data, std::size_t size, Movie_s& movie, std::string& error);
/// The file's bytes.
std::vector<u8> serializeMovie(const Movie_s& movie);
bool readMovieFile(const std::string& path, Movie_s& movie, std::string& error);
bool writeMovieFile(const std::string& path, const Movie_s& movie, std::string& error);

/// A 64-bit FNV-1a hash over bytes, continuing from `hash`.
u64 fnv1a64(const u8* data, std::size_t size, u64 hash = 0xCBF29CE484222325ull);
/// The hash that names a cartridge in a movie: FNV-1a over an image file's bytes; for a
/// descriptor, over the descriptor's bytes and then its program image's (the file its fourth
/// line names, beside it). False with a message when a file cannot be read.
bool imageHash(const std::string& path, u64& hash, std::string& error);
/// The hash of the built-in demo cartridge's image.
u64 demoImageHash();

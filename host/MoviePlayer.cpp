/*
 * Starts and steps a movie playback. start checks the movie against the running image's hash and
 * the console's BIOS bit, applies the recorded region, control bits and jack devices, then
 * power-cycles the console or loads the start state. next walks the runs with a cursor (run,
 * inRun) and counts the frames played. The player keeps only a pointer to the movie, so the movie
 * must stay at one address while it plays.
 */
#include "host/MoviePlayer.h"

#include "core/Console.h"
#include "core/PortDevice.h"
#include "host/Snapshot.h"

#include <cinttypes>
#include <cstdio>

bool MoviePlayer::start(Console& console, const Movie_s& m, u64 imageHash, std::string& error) {
    // Cleared first, so a refused movie leaves this player not playing.
    movie = nullptr;
    if (m.header.imageHash != imageHash) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The movie was recorded with another cartridge image (%016" PRIX64
                      "; this one is %016" PRIX64 ").",
                      m.header.imageHash, imageHash);
        error = text;
        return false;
    }
    const bool bios = console.getControl() & mCTL_BIOS;
    if (bios != ((m.header.control & mCTL_BIOS) != 0)) {
        error = bios ? "The movie was recorded without the BIOS; play it without one."
                     : "The movie was recorded with the BIOS; give the BIOS to play it.";
        return false;
    }
    // Kept so that they can be put back when the start state is refused below.
    const u8 region = console.getRegion();
    const u32 control = console.getControl();
    console.setRegion(m.header.region);
    console.setControl(m.header.control | mCTL_SPEED_SET | mCTL_BANDWIDTH_SET);
    for (u32 port = 0; port < 2; ++port)
        console.setPortDevice(port, static_cast<PortDevice_e>(m.header.ports[port]));
    if (m.startState.empty()) {
        console.reset();
    } else if (!loadSnapshot(console, m.startState.data(), m.startState.size())) {
        console.setRegion(region);
        console.setControl(control | mCTL_SPEED_SET | mCTL_BANDWIDTH_SET);
        error = "The movie's starting state does not fit this cartridge.";
        return false;
    }
    movie = &m;
    run = 0;
    inRun = 0;
    played = 0;
    return true;
}

bool MoviePlayer::next(FrameInput_s& input) {
    if (!isPlaying()) return false;
    // Moves to the next run once this one's count is used up. With runs {3, A} and {2, B}, frames
    // 0 to 2 give A; then inRun reaches 3, run becomes 1, and frames 3 and 4 give B. isPlaying
    // ends at played == frames, so run stays within the runs when the counts add up to frames.
    while (inRun >= movie->runs[run].count) {
        ++run;
        inRun = 0;
    }
    input = movie->runs[run].input;
    ++inRun;
    ++played;
    return true;
}

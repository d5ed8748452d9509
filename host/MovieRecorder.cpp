/*
 * Builds a movie in memory while frames run. start fills the header from the console and either
 * power-cycles it or snapshots it as the start state; record appends each frame's input; the
 * state, restart and machine notices cut the frames or start them afresh. startFrame, the
 * console's frame counter where the movie begins, maps a loaded state's counter onto the recorded
 * frames. A snapshot that fails during a notice ends the recording without a message.
 */
#include "host/MovieRecorder.h"

#include "core/Console.h"
#include "host/Snapshot.h"

bool MovieRecorder::start(Console& console, u64 imageHash, bool fromPowerOn, std::string& error) {
    if (!console.isLoaded()) {
        error = "no cartridge to record a movie of";
        return false;
    }
    movie = Movie_s{};
    movie.header.imageHash = imageHash;
    takeSettings(console);
    if (fromPowerOn) {
        console.reset();
        startFrame = console.getFrameCount();
    } else if (!restartFromState(console, error)) {
        return false;
    }
    recording = true;
    return true;
}

void MovieRecorder::takeSettings(const Console& console) {
    // Any nonzero region is stored as 1, the file's PAL value.
    movie.header.region = console.getRegion() != 0 ? 1 : 0;
    movie.header.control = console.getControl() & mCTL_STORED;
    for (u32 port = 0; port < 2; ++port)
        movie.header.ports[port] = static_cast<u8>(console.getPortDevice(port));
}

void MovieRecorder::machineChanged(Console& console) {
    if (!recording) return;
    takeSettings(console);
    std::string error;
    if (!restartFromState(console, error)) recording = false;
}

bool MovieRecorder::restartFromState(Console& console, std::string& error) {
    if (!saveSnapshot(console, movie.startState)) {
        error = "cannot save the state the movie starts from";
        return false;
    }
    movie.runs.clear();
    movie.frames = 0;
    startFrame = console.getFrameCount();
    return true;
}

void MovieRecorder::record(const FrameInput_s& input) {
    if (recording) movie.append(input);
}

void MovieRecorder::stateLoaded(Console& console) {
    if (!recording) return;
    const u32 frame = console.getFrameCount();
    // With startFrame 100 and 50 frames recorded, a state at counter 130 keeps the first 30
    // frames. A state at counter 90 or 160 restarts the movie from that state.
    if (frame >= startFrame && frame - startFrame <= movie.frames) {
        movie.truncate(frame - startFrame);
        return;
    }
    std::string error;
    if (!restartFromState(console, error)) recording = false;
}

void MovieRecorder::restartHere(Console& console) {
    std::string error;
    if (recording && !restartFromState(console, error)) recording = false;
}

bool MovieRecorder::stop(const std::string& path, std::string& error) {
    const bool was = recording;
    recording = false;
    if (!was) {
        error = "no movie is being recorded";
        return false;
    }
    return path.empty() || writeMovieFile(path, movie, error);
}

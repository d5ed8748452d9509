// Records a session's input into a movie, from power-on or from the machine as it stands.
#pragma once

#include "host/MovieFile.h"

#include <string>

class Console;

class MovieRecorder {
public:
    /// Starts a movie of the console's cartridge (its image's hash given): from power-on
    /// (the console is power-cycled) or from its present state, which the movie then holds.
    /// The region, the control word and the jacks' devices go into the header.
    bool start(Console& console, u64 imageHash, bool fromPowerOn, std::string& error);
    bool isRecording() const { return recording; }
    /// The input of the frame about to run, as given to the console (applyFrameInput).
    void record(const FrameInput_s& input);
    /// A state was just loaded into the console: the movie branches there. When the state
    /// lies on the recorded stretch (by its frame counter), the frames after it are dropped
    /// and the recording goes on from it; a state from before the movie started, or past its
    /// end, starts the movie afresh from that state.
    void stateLoaded(Console& console);
    /// A state that need not lie on the recorded stretch was loaded (a file the player
    /// chose): the movie starts afresh from it, since its frame counter alone cannot tell
    /// whether it came from this recording.
    void restartHere(Console& console);
    /// The region, the control word or a jack's device changed: the movie starts afresh from
    /// the machine as it stands, with the new settings in its header, since its frames so far
    /// were made with the old ones and a movie holds one set.
    void machineChanged(Console& console);
    /// Ends the recording, writing the movie to `path` when it is not empty.
    bool stop(const std::string& path, std::string& error);
    const Movie_s& getMovie() const { return movie; }

private:
    void takeSettings(const Console& console);
    bool restartFromState(Console& console, std::string& error);

    Movie_s movie;
    u32 startFrame = 0; ///< the console's frame counter where the movie starts
    bool recording = false;
};

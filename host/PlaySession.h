// The desktop program's play features around each frame it runs: fast-forward, rewind,
// run-ahead and input movies, with the marker drawn on the picture while rewinding. The front
// end asks it how many frames a paced frame runs, hands it each frame's input and shows the
// picture it gives; the menus and keys only switch its modes.
#pragma once

#include "common/Types.h"
#include "host/FrameInput.h"
#include "host/MoviePlayer.h"
#include "host/MovieRecorder.h"
#include "host/Rewinder.h"
#include "host/RunAhead.h"

#include <memory>
#include <string>
#include <vector>

class Console;

/// The play settings, as the settings file's [play] section holds them.
struct PlaySettings_s {
    static constexpr u32 mMAX_SPEED = 8;
    static constexpr u32 mMAX_REWIND_MB = 1024;
    u32 fastSpeed = mMAX_SPEED; ///< frames run per paced frame while fast-forwarding (2-8)
    bool fastMuted = false;     ///< the sound is paused while fast-forwarding, else it skips
    bool rewindEnabled = true;
    u32 rewindMegabytes = 64;      ///< the rewind history's memory (1-1024)
    u32 runAhead = 0;              ///< 0, 1 or 2 frames
    bool screenshotSquare = false; ///< screenshots in square pixels, else the television's shape
};

class PlaySession {
public:
    PlaySession();

    /// Takes the settings, each clamped into its range.
    void configure(const PlaySettings_s& settings);
    const PlaySettings_s& getSettings() const { return settings; }

    /// The fast-forward key is held (or not); the menu toggles a latched fast-forward. Either
    /// one runs the game fast.
    void setFastHeld(bool held) { fastHeld = held; }
    void toggleFast() { fastLatched = !fastLatched; }
    bool isFastLatched() const { return fastLatched; }
    bool isFast() const { return (fastHeld || fastLatched) && !rewindHeld; }
    /// The frames to run in one paced frame.
    u32 framesPerPass() const { return isFast() ? settings.fastSpeed : 1; }

    /// The rewind key is held (or not). While held each paced frame steps back one frame
    /// instead of running one; on release the game goes on from there, and a movie being
    /// recorded branches at that frame. False when nothing changed.
    bool setRewindHeld(bool held, Console& console);
    bool isRewinding() const { return rewindHeld; }
    /// One step back; false at the oldest frame kept (the picture stays).
    bool rewindStep(Console& console);
    std::size_t rewindDepth() const { return rewinder.depth(); }
    std::size_t rewindMemory() const { return rewinder.memoryUsed(); }

    /// Runs one frame with the player's input: a movie being played replaces it (and ends
    /// when it runs out), a movie being recorded takes it, run-ahead runs the frames ahead,
    /// and rewind keeps the frame.
    void runFrame(Console& console, const FrameInput_s& input);
    /// The picture to show: the frame ahead with run-ahead, the console's own otherwise, with
    /// the rewind marker while rewinding.
    const u8* shownFrame(const Console& console);
    /// The picture without the marker (screenshots).
    const u8* plainFrame(const Console& console) const;

    /// Movies. `imageHash` names the running cartridge (MovieFile.h). Starting a recording
    /// ends a playback and the other way round.
    bool startRecording(Console& console, u64 imageHash, bool fromPowerOn, std::string& error);
    /// Ends the recording and writes it to `path` (nothing is written when it is empty).
    bool stopRecording(const std::string& path, std::string& error);
    bool startPlayback(Console& console, const std::string& path, u64 imageHash,
                       std::string& error);
    void stopPlayback();
    bool isRecording() const { return recorder.isRecording(); }
    bool isPlaying() const { return playing; }
    u64 recordedFrames() const { return recorder.getMovie().frames; }

    /// A state file was loaded: the rewind history goes, and a recording starts afresh from
    /// that state (a rewind, which stays on the recorded frames, keeps the frames before it).
    void stateLoaded(Console& console);
    /// The region, the control word or a jack's device changed: a playback ends (its frames
    /// were made with the old settings) and a recording starts afresh with the new ones.
    void machineChanged(Console& console);
    /// Another cartridge, or none: the history and any movie end (a recording unsaved).
    void cartridgeChanged();

private:
    PlaySettings_s settings;
    bool fastHeld = false;
    bool fastLatched = false;
    bool rewindHeld = false;
    bool rewound = false; ///< a step back was taken since the key went down
    bool playing = false;
    Rewinder rewinder;
    RunAhead runAhead;
    MovieRecorder recorder;
    MoviePlayer player;
    std::unique_ptr<Movie_s> playedMovie; ///< the player keeps its address
    std::vector<u8> marked;               ///< the picture with the rewind marker
};

/// Draws the rewind marker (two left-pointing triangles on a dark box) into a frame buffer at
/// the shown picture's top left corner (`pal` tells where the shown rows begin).
void drawRewindMarker(u8* frameBuffer, bool pal);

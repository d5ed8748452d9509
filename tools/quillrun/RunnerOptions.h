// The headless runner's command line.
#pragma once

#include "common/Types.h"
#include "core/ControlWord.h"
#include "core/PortDevice.h"
#include "video/PictureGeometry.h"

#include <optional>
#include <string>
#include <vector>

/// An input action held over a range of frames (both ends included, counted from 1).
struct HeldAction_s {
    std::string name;
    u32 first = 0;
    u32 last = 0;
};

struct RunnerOptions_s {
    std::string cartridge; ///< empty: the built-in demo cartridge
    u32 frames = 600;
    bool pal = false;
    std::string bios;
    u32 speedBits = mCTL_SPEED_179; ///< control word speed bits with their strobe
    bool coarse = false;
    bool tripleBandwidth = false;
    bool slowCycles = true;
    std::string screenshot;
    Aspect_e aspect = Aspect_e::Television; ///< the desktop program's default
    bool nativeSize = false; ///< the screenshot keeps the picture's own size (no scaling)
    std::vector<HeldAction_s> held;
    bool bench = false;
    std::string wav;      ///< record the run's sound to this WAV file
    bool xboard = true;   ///< the expansion module is plugged in, as in the desktop program
    std::string stateIn;  ///< restore this save state before the first frame
    std::string stateOut; ///< save the state here after the last frame
    /// The device in each jack; none given keeps the console's joysticks.
    std::optional<PortDevice_e> ports[2];
    std::string saveKey;      ///< the SaveKey's memory file (default: the user's shared one)
    std::string inputScript;  ///< controller input, "FRAME CONTROL VALUE..." lines
    std::string dmaReport;    ///< the last frame's DMA budget, CSV
    bool framesGiven = false; ///< --frames was given
    // The debugger's options.
    std::string debugScript;         ///< prompt commands to run
    std::vector<std::string> breaks; ///< conditions that stop the run
    std::string trace;               ///< the trace file
    std::string traceFrom;           ///< the trace starts when this holds
    std::string traceTo;             ///< and ends when this holds
    std::string exitOnWrite;         ///< the address whose write ends the run
    std::string expect;              ///< the picture the last frame must show
    std::string movie;               ///< play this input movie back
    std::string recordMovie;         ///< record the run's input into this movie
    bool digest = false;             ///< print a digest of every frame's picture at the end
    bool help = false;

    bool needsDebugger() const {
        return !debugScript.empty() || !breaks.empty() || !trace.empty() || !exitOnWrite.empty();
    }
};

/// Parses the arguments; on failure returns false with a message for the user.
bool parseRunnerOptions(int argc, char** argv, RunnerOptions_s& options, std::string& error);

/// The usage text.
const char* runnerUsage();

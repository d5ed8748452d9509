// quillrun: runs a cartridge without a window, for people who make and test 7800 games and
// for the project's own tests.
#include "core/Console.h"
#include "host/CartLoader.h"
#include "host/FrameInput.h"
#include "host/InputActions.h"
#include "host/InputScript.h"
#include "host/Messages.h"
#include "host/MovieFile.h"
#include "host/MoviePlayer.h"
#include "host/MovieRecorder.h"
#include "host/PortChoice.h"
#include "host/RunDigest.h"
#include "host/ScreenshotWriter.h"
#include "host/SoundSession.h"
#include "hostmix/hostmix.h"
#include "media/StateFile.h"
#include "tools/quillrun/DmaReport.h"
#include "tools/quillrun/RunnerDebug.h"
#include "tools/quillrun/RunnerOptions.h"
#include "video/Palette.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// Deleter for FilePtr, so an opened file is closed on every way out of its scope, including the
// early return when the BIOS image cannot be loaded.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/// The sound output on the manual device: after every frame the runner moves it on by one
/// frame's worth of audio, so the recording depends only on the cartridge and the inputs.
class SoundRecording {
public:
    bool start(Console& console, const std::string& path, std::string& error) {
        if (hm_setDevice("manual") != 0 || !session.start(console, &windowToken)) {
            error = messageText(mMSG_SOUND_INIT);
            return false;
        }
        if (hm_logOutput(path.c_str()) != 0) {
            error = "cannot create " + path;
            return false;
        }
        return true;
    }
    // 960 frames of audio at 50 frames a second and 800 at 60 both come to 48000 a second, so the
    // recording keeps the same rate in either region.
    void frameDone(bool pal) { hm_advanceDevice(pal ? 960 : 800); }
    // main always builds this object, so the log is closed when main returns, with or without
    // --wav.
    ~SoundRecording() { hm_closeLog(); }

private:
    int windowToken = 0; // the sound output wants a window handle; a headless run has none
    SoundSession session;
};

/// Removes the cartridge, which writes back its storage (a serial EEPROM image), and reports
/// an image that could not be written back: the run then fails with status 2.
int finish(Console& console, int status) {
    // The cartridge is removed before the failure is queried, because only removal writes its
    // storage back. Every exit after the cartridge has loaded goes through here, so storage is
    // written back even when the run fails.
    console.closeCart();
    if (const char* failed = console.getWriteBackFailure()) {
        std::fprintf(stderr, "%s\n%s\n", messageText(mMSG_SAVE_STORAGE), failed);
        return 2;
    }
    return status;
}

/// Writes the SaveKey's file once a write cycle has ended; a failure ends the run.
bool flushSaveKey(Console& console) {
    // True when the ports report the flush succeeded. A failure prints the SaveKey's path under
    // the storage message.
    if (console.getControllerPorts().flushSaveKey()) return true;
    std::fprintf(stderr, "%s\n%s\n", messageText(mMSG_SAVE_STORAGE),
                 console.getControllerPorts().getSaveKey().getPath().c_str());
    return false;
}

/// The switch and player words of the actions held in a frame.
void heldWords(const RunnerOptions_s& options, u32 frame, FrameInput_s& input) {
    // Indexed by each action's word: 0 is the switches, 1 player 1 and 2 player 2. Overlapping
    // actions are ORed together. A range is inclusive: first 10 and last 12 holds the action on
    // frames 10, 11 and 12. The three fields are assigned, not ORed, so they replace whatever the
    // input held before.
    u32 words[3] = {};
    for (const HeldAction_s& held : options.held) {
        if (frame < held.first || frame > held.last) continue;
        const InputAction_s* action = findInputAction(held.name);
        words[static_cast<int>(action->word)] |= action->mask;
    }
    input.switches = words[0];
    input.player1 = words[1];
    input.player2 = words[2];
}

/// The hash that names the run's cartridge in a movie; false after telling the user.
bool runImageHash(const RunnerOptions_s& options, u64& hash) {
    // With no cartridge given the demo cartridge runs, so its hash names the run in a movie.
    if (options.cartridge.empty()) {
        hash = demoImageHash();
        return true;
    }
    std::string error;
    if (imageHash(options.cartridge, hash, error)) return true;
    std::fprintf(stderr, "quillrun: %s\n", error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    RunnerOptions_s options;
    std::string error;
    // Bad arguments exit with status 1 and print the usage text on stderr. Load and storage
    // failures exit with status 2.
    if (!parseRunnerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quillrun: %s\n%s", error.c_str(), runnerUsage());
        return 1;
    }
    if (options.help) {
        std::fputs(runnerUsage(), stdout);
        return 0;
    }

    auto console = std::make_unique<Console>();
    // Region 1 is PAL and 0 is NTSC.
    console->setRegion(options.pal ? 1 : 0);
    if (!options.bios.empty()) {
        FilePtr bios(std::fopen(options.bios.c_str(), "rb"));
        if (!bios || !console->loadBios(bios.get())) {
            std::fprintf(stderr, "%s\n", messageText(mMSG_LOAD_BIOS));
            return 2;
        }
    }
    // The speed, bandwidth, slow-cycle and coarse bits are cleared before they are set from the
    // options, so the console's defaults cannot leak into the run. mCTL_BANDWIDTH_SET is always
    // set.
    u32 control = console->getControl() &
                  ~(mCTL_SPEED | mCTL_TRIPLE_BANDWIDTH | mCTL_SLOW_CYCLES | mCTL_COARSE_RENDER);
    control |= options.speedBits | mCTL_BANDWIDTH_SET;
    if (options.tripleBandwidth) control |= mCTL_TRIPLE_BANDWIDTH;
    if (options.slowCycles) control |= mCTL_SLOW_CYCLES;
    if (options.coarse) control |= mCTL_COARSE_RENDER;
    if (options.xboard) control |= mCTL_XBOARD;
    console->setControl(control);

    // An empty cartridge path loads the built-in demo. A file load returns a message number, where
    // 0 means success, and the folder it reports is not used here.
    if (options.cartridge.empty()) {
        if (!loadDemoCartridge(*console)) {
            std::fprintf(stderr, "%s\n", messageText(mMSG_LOAD_A78));
            return 2;
        }
    } else if (std::string folder;
               const int failure = loadCartridgeFile(*console, options.cartridge, folder)) {
        std::fprintf(stderr, "%s\n", messageText(failure));
        return 2;
    }
    // The jacks: the header's devices, the devices chosen, the SaveKey's file and the input
    // script.
    applyStartingPortDevices(*console, nullptr, options.cartridge);
    for (u32 port = 0; port < 2; ++port)
        if (options.ports[port]) console->setPortDevice(port, *options.ports[port]);
    // A movie sets the machine up as it was recorded and puts it at the movie's start.
    Movie_s movie;
    MoviePlayer player;
    u64 hash = 0;
    // Playback and recording both need the cartridge's hash, so it is computed once for either.
    if (!options.movie.empty() || !options.recordMovie.empty()) {
        if (!runImageHash(options, hash)) return finish(*console, 2);
    }
    if (!options.movie.empty()) {
        if (!readMovieFile(options.movie, movie, error) ||
            !player.start(*console, movie, hash, error)) {
            std::fprintf(stderr, "quillrun: %s\n", error.c_str());
            return finish(*console, 2);
        }
        // The movie's length wins unless --frames gave a smaller count. For example, a 1000-frame
        // movie with --frames 300 runs 300 frames; with --frames 5000, or with no --frames at all,
        // it runs 1000.
        options.frames = options.framesGiven && options.frames < movie.frames
                             ? options.frames
                             : static_cast<u32>(movie.frames);
        // The region is read back from the console after the player has set the machine up. The
        // sound pacing, palette and bench figures then follow the movie's region, not the --pal
        // flag.
        options.pal = console->getRegion() != 0;
    }
    // The first port with a SaveKey or AtariVox opens the SaveKey file, and the loop then stops.
    // Both ports share the console's single SaveKey, so the file is opened only once.
    for (u32 port = 0; port < 2; ++port) {
        const PortDevice_e device = console->getPortDevice(port);
        if (device != PortDevice_e::SaveKey && device != PortDevice_e::AtariVox) continue;
        const std::string file = options.saveKey.empty() ? saveKeyFile() : options.saveKey;
        if (!console->getControllerPorts().getSaveKey().open(file)) {
            std::fprintf(stderr, "quillrun: cannot read the SaveKey file %s\n", file.c_str());
            return finish(*console, 2);
        }
        break;
    }
    InputScript script;
    // An unreadable input script exits with status 1, the same status as a bad command line.
    if (!options.inputScript.empty() && !script.load(options.inputScript, error)) {
        std::fprintf(stderr, "quillrun: %s\n", error.c_str());
        return finish(*console, 1);
    }
    PortInput_s portInputs[2];
    std::printf("%s\n", console->getTitle());
    if (const int notice = cartridgeNotice(*console))
        std::fprintf(stderr, "%s\n", messageText(notice));
    // The state is restored after the cartridge, the devices and any movie are set up. The
    // recorder starts after it and is told whether a state was restored.
    if (!options.stateIn.empty() && !loadStateFile(*console, options.stateIn)) {
        std::fprintf(stderr, "%s\n", messageText(mMSG_RESTORE_STATE));
        return finish(*console, 2);
    }

    MovieRecorder recorder;
    if (!options.recordMovie.empty() &&
        !recorder.start(*console, hash, options.stateIn.empty(), error)) {
        std::fprintf(stderr, "quillrun: %s\n", error.c_str());
        return finish(*console, 2);
    }

    SoundRecording sound;
    if (!options.wav.empty()) {
        if (!sound.start(*console, options.wav, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return finish(*console, 2);
        }
    }

    // The debugger's options: a break or the test program's exit write ends the run early,
    // with the picture and state of that moment still written.
    RunnerDebug debug;
    // When set, holds the status the debugger ended the run with. It stops the frame loop and
    // becomes the exit status.
    std::optional<int> ended;
    if (options.needsDebugger()) {
        if (!debug.start(*console, options, error)) {
            std::fprintf(stderr, "quillrun: %s\n", error.c_str());
            return finish(*console, 1);
        }
        if (!options.debugScript.empty()) {
            ended = debug.runScript(options.debugScript);
            if (ended == 1) return finish(*console, 1);
        }
    }
    // A debug script with no --frames runs no frames: the script alone drives the machine. With
    // --frames 100 it runs 100 frames after the script.
    const u32 frames = !options.debugScript.empty() && !options.framesGiven ? 0 : options.frames;

    RunDigest digest;
    const auto start = std::chrono::steady_clock::now();
    for (u32 frame = 1; frame <= frames && !ended; ++frame) {
        FrameInput_s input;
        // Movie input takes precedence. Only when the player gives no input do the script and the
        // held actions make the frame's input.
        if (!player.next(input)) {
            script.apply(frame, portInputs);
            input.ports[0] = portInputs[0];
            input.ports[1] = portInputs[1];
            heldWords(options, frame, input);
        }
        recorder.record(input);
        applyFrameInput(*console, input);
        // With debugger options, the frame runs through the debugger, which can set ended on a
        // break or an exit write.
        if (options.needsDebugger())
            ended = debug.runFrame();
        else
            console->runFrame();
        if (options.digest) digest.frameDone(*console);
        // The SaveKey is flushed every frame, and a failed write ends the run with status 2.
        if (!flushSaveKey(*console)) return finish(*console, 2);
        if (!options.wav.empty()) sound.frameDone(options.pal);
    }
    // Only the frame loop is timed; loading and the outputs after it are not.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Whatever the last write cycle left is written now.
    if (console->getControllerPorts().getSaveKey().isDirty() &&
        !console->getControllerPorts().getSaveKey().flush()) {
        std::fprintf(stderr, "%s\n%s\n", messageText(mMSG_SAVE_STORAGE),
                     console->getControllerPorts().getSaveKey().getPath().c_str());
        return finish(*console, 2);
    }
    if (recorder.isRecording() && !recorder.stop(options.recordMovie, error)) {
        std::fprintf(stderr, "quillrun: %s\n", error.c_str());
        return finish(*console, 2);
    }
    if (options.digest)
        std::printf("digest %016llX\n", static_cast<unsigned long long>(digest.value()));
    if (!options.stateOut.empty() && !saveStateFile(*console, options.stateOut)) {
        std::fprintf(stderr, "%s\n", messageText(mMSG_CREATE_STATE));
        return finish(*console, 2);
    }
    if (!options.dmaReport.empty() && !writeDmaReport(*console, options.dmaReport, error)) {
        std::fprintf(stderr, "quillrun: %s\n", error.c_str());
        return finish(*console, 2);
    }
    if (!options.screenshot.empty()) {
        u32 palette[256];
        // Built with default color adjustments for the region, so the screenshot is the same
        // whatever the desktop settings are.
        buildPalette(ColorAdjustments_s{}, options.pal, palette);
        if (!writeScreenshot(options.screenshot, console->getFrameBuffer(), palette, options.pal,
                             options.aspect, options.nativeSize, error)) {
            std::fprintf(stderr, "quillrun: %s\n", error.c_str());
            return finish(*console, 1);
        }
    }
    // A debugger ending keeps its own status. A picture mismatch raises 0 to 1 only when the run
    // was not ended early.
    int status = ended.value_or(0);
    if (!options.expect.empty()) {
        u32 palette[256];
        buildPalette(ColorAdjustments_s{}, options.pal, palette);
        std::vector<u8> rgb;
        u32 width = 0;
        u32 height = 0;
        // Rendered with the same aspect and size options as the screenshot, so the expected PNG
        // can be made with --screenshot.
        renderPicture(console->getFrameBuffer(), palette, options.pal, options.aspect,
                      options.nativeSize, width, height, rgb);
        u64 differing = 0;
        if (!countDifferingPixels(options.expect, rgb, width, height, differing, error)) {
            std::fprintf(stderr, "quillrun: %s\n", error.c_str());
            return finish(*console, 1);
        }
        if (differing != 0) {
            std::printf("%llu pixels differ from %s\n", static_cast<unsigned long long>(differing),
                        options.expect.c_str());
            if (!ended) status = 1;
        }
    }
    if (options.bench) {
        // For example, 600 frames in 2 s give 300 frames/s, which is 5.0 x real time on NTSC (60).
        // A zero elapsed time reports 0 rather than dividing by zero.
        const double fps = seconds > 0 ? frames / seconds : 0;
        std::printf("%u frames in %.3f s: %.0f frames/s, %.1f x real time\n", frames, seconds, fps,
                    fps / (options.pal ? 50.0 : 60.0));
    }
    // The normal end also goes through finish, so the cartridge's storage is written back.
    return finish(*console, status);
}

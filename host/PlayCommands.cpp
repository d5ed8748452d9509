/*
 * Handles the Play menu's commands and the [play] section of the settings file for the front end's
 * PlaySession. A command that only flips a setting edits a copy of the settings and hands it back
 * through configure under the emulation lock. Screenshots and movies go through helpers that hold
 * the lock only around console and session calls, and that open file dialogs outside it with the
 * sound paused. Failures reach the user through the platform's message box. Reading checks each
 * key's range and keeps the default for anything else.
 */
#include "host/PlayCommands.h"

#include "core/Console.h"
#include "host/CommandDialogs.h"
#include "host/Frontend.h"
#include "host/HostPlatform.h"
#include "host/Messages.h"
#include "host/MovieFile.h"
#include "host/ScreenshotWriter.h"
#include "hostmix/hostmix.h"
#include "ini/ProfileFile.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The count 2 that is passed to saveFile and openFile below is this array's length.
constexpr FileFilter_s mMOVIE_FILTERS[] = {{"Input Movie (*.qmv)", "*.qmv"},
                                           {"All Files (*.*)", "*.*"}};
constexpr const char* mPLAY_SECTION = "play";

/// The sound halts while a dialog is open and goes on afterwards as it was.
class SoundHold {
public:
    // Remembers whether the sound was already paused, so the destructor resumes only a pause it
    // made itself.
    SoundHold() : wasPaused(hm_isPaused() != 0) {
        if (!wasPaused) hm_pause();
    }
    ~SoundHold() {
        if (!wasPaused) hm_resume();
    }
    // A copy would resume the sound a second time.
    SoundHold(const SoundHold&) = delete;
    SoundHold& operator=(const SoundHold&) = delete;

private:
    bool wasPaused;
};

/// The hash of the running cartridge's image; false after showing why not.
bool runningImageHash(Frontend& frontend, u64& hash) {
    // An empty current file is taken as the built-in demo cartridge, whose hash needs no file
    // read.
    const std::string& file = frontend.commands->currentFile;
    if (file.empty()) {
        hash = demoImageHash();
        return true;
    }
    std::string error;
    if (imageHash(file, hash, error)) return true;
    frontend.platform.showMessageDetail(mMSG_MOVIE, error, true);
    return false;
}

void startRecording(Frontend& frontend, bool fromPowerOn) {
    u64 hash = 0;
    // The image file is read before the lock is taken, so hashing it does not hold up emulation.
    if (!runningImageHash(frontend, hash)) return;
    std::string error;
    bool started = false;
    {
        Lock lock(frontend.emulationMutex);
        started = frontend.play.startRecording(*frontend.console, hash, fromPowerOn, error);
        frontend.paused = false;
    }
    if (!started) frontend.platform.showMessageDetail(mMSG_MOVIE, error, true);
}

void stopMovie(Frontend& frontend) {
    // A playback has nothing to save, so it stops without a dialog.
    if (frontend.play.isPlaying()) {
        Lock lock(frontend.emulationMutex);
        frontend.play.stopPlayback();
        return;
    }
    if (!frontend.play.isRecording()) return;
    std::string path;
    bool chosen = false;
    {
        // The dialog runs outside the emulation lock, and the sound stays held only while it is
        // open.
        SoundHold hold;
        unsigned filter = 1;
        CommandDialogs* dialogs = frontend.platform.dialogs();
        // With no dialogs available the choice counts as cancelled, and the recording goes on.
        chosen = dialogs && dialogs->saveFile(mMOVIE_FILTERS, 2, "qmv", filter, path);
    }
    // Cancel keeps recording: the movie is not thrown away by a slip.
    if (!chosen) return;
    std::string error;
    bool written = false;
    {
        Lock lock(frontend.emulationMutex);
        // If the recording ended while the dialog was open, stopRecording returns true and writes
        // nothing.
        written = frontend.play.stopRecording(path, error);
    }
    if (!written) frontend.platform.showMessageDetail(mMSG_MOVIE, error, true);
}

void playMovie(Frontend& frontend) {
    std::string path;
    bool chosen = false;
    {
        SoundHold hold;
        unsigned filter = 1;
        CommandDialogs* dialogs = frontend.platform.dialogs();
        chosen = dialogs && dialogs->openFile(mMOVIE_FILTERS, 2, filter, path);
    }
    if (!chosen) return;
    u64 hash = 0;
    if (!runningImageHash(frontend, hash)) return;
    std::string error;
    bool started = false;
    {
        Lock lock(frontend.emulationMutex);
        started = frontend.play.startPlayback(*frontend.console, path, hash, error);
        if (started) frontend.paused = false;
    }
    // The movie runs in the region it was made in; the pacer and the picture follow.
    const bool pal = frontend.console->getRegion() != 0;
    // followRegion runs only when the movie's region differs from the mode the pacer is in.
    if (started && pal != frontend.commands->palMode) frontend.commands->followRegion(pal);
    if (!started) frontend.platform.showMessageDetail(mMSG_MOVIE, error, true);
}

} // namespace

bool takeScreenshot(Frontend& frontend) {
    Console& console = *frontend.console;
    // Without a cartridge this returns quietly; playCommandState also disables the item then.
    if (!console.isLoaded()) return false;
    std::string path, error;
    const std::string folder = screenshotFolder();
    bool saved = false;
    if (folder.empty()) {
        error = "There is no home folder to keep screenshots in.";
    } else {
        Lock lock(frontend.emulationMutex);
        const Aspect_e aspect = frontend.play.getSettings().screenshotSquare
                                    ? Aspect_e::SquarePixels
                                    : Aspect_e::Television;
        // plainFrame gives the picture without the rewind marker, so a shot taken while rewinding
        // shows the game alone.
        saved = saveScreenshot(folder, console.getTitle(), std::time(nullptr),
                               frontend.play.plainFrame(console), frontend.renderer->getPalette(),
                               console.getRegion() != 0, aspect, path, error);
    }
    if (!saved) {
        frontend.platform.showMessageDetail(mMSG_SCREENSHOT, error, true);
        return false;
    }
    // Traced as "S", the frame counter and the saved path.
    if (std::FILE* trace = frontend.traceLog())
        std::fprintf(trace, "S %u %s\n", console.getFrameCount(), path.c_str());
    return true;
}

bool playCommand(Frontend& frontend, int id) {
    PlaySession& play = frontend.play;
    const bool running = frontend.console->isLoaded();
    PlaySettings_s settings = play.getSettings();
    switch (id) {
    // The latch lives in the session rather than the settings, so this returns without configure.
    case mCMD_FAST_FORWARD: play.toggleFast(); return true;
    case mCMD_FAST_MUTED: settings.fastMuted = !settings.fastMuted; break;
    case mCMD_FAST_SPEED_2:
    case mCMD_FAST_SPEED_2 + 1:
    // The shift gives each speed: 40202 is 2 << 0 = 2x, 40203 is 2 << 1 = 4x, and 40204 is 2 << 2
    // = 8x.
    case mCMD_FAST_SPEED_8: settings.fastSpeed = 2u << (id - mCMD_FAST_SPEED_2); break;
    case mCMD_REWIND_ENABLED: settings.rewindEnabled = !settings.rewindEnabled; break;
    case mCMD_RUN_AHEAD_0:
    case mCMD_RUN_AHEAD_0 + 1:
    // 40206, 40207 and 40208 give 0, 1 and 2 frames ahead.
    case mCMD_RUN_AHEAD_2: settings.runAhead = static_cast<u32>(id - mCMD_RUN_AHEAD_0); break;
    case mCMD_SHOT_TELEVISION: settings.screenshotSquare = false; break;
    case mCMD_SHOT_SQUARE: settings.screenshotSquare = true; break;
    case mCMD_SCREENSHOT:
        if (running) takeScreenshot(frontend);
        return true;
    case mCMD_RECORD_POWER_ON:
    case mCMD_RECORD_NOW:
        // The first of the two ids records from power-on; the other records from the present
        // state.
        if (running) startRecording(frontend, id == mCMD_RECORD_POWER_ON);
        return true;
    case mCMD_STOP_MOVIE: stopMovie(frontend); return true;
    case mCMD_PLAY_MOVIE:
        if (running) playMovie(frontend);
        return true;
    default: return false;
    }
    // Only the setting cases break out of the switch to here. configure changes the rewind history
    // and run-ahead, so it runs under the same lock as the frame loop's session calls.
    Lock lock(frontend.emulationMutex);
    play.configure(settings);
    return true;
}

bool playCommandState(const Frontend& frontend, int id, bool& enabled, bool& checked) {
    const PlaySession& play = frontend.play;
    const PlaySettings_s& settings = play.getSettings();
    const bool running = frontend.console->isLoaded();
    enabled = true;
    switch (id) {
    case mCMD_FAST_FORWARD: checked = play.isFastLatched(); break;
    case mCMD_FAST_MUTED: checked = settings.fastMuted; break;
    case mCMD_FAST_SPEED_2:
    case mCMD_FAST_SPEED_2 + 1:
    // Uses the same shift as playCommand, so exactly the item for the present speed is checked.
    case mCMD_FAST_SPEED_8: checked = settings.fastSpeed == 2u << (id - mCMD_FAST_SPEED_2); break;
    case mCMD_REWIND_ENABLED: checked = settings.rewindEnabled; break;
    case mCMD_RUN_AHEAD_0:
    case mCMD_RUN_AHEAD_0 + 1:
    case mCMD_RUN_AHEAD_2:
        checked = settings.runAhead == static_cast<u32>(id - mCMD_RUN_AHEAD_0);
        break;
    case mCMD_SHOT_TELEVISION: checked = !settings.screenshotSquare; break;
    case mCMD_SHOT_SQUARE: checked = settings.screenshotSquare; break;
    case mCMD_SCREENSHOT:
    case mCMD_RECORD_POWER_ON:
    case mCMD_RECORD_NOW:
    case mCMD_PLAY_MOVIE:
        checked = false;
        enabled = running;
        break;
    case mCMD_STOP_MOVIE:
        checked = false;
        // One Stop item serves both a playback and a recording.
        enabled = play.isRecording() || play.isPlaying();
        break;
    default: return false;
    }
    return true;
}

void readPlaySettings(const std::string& iniPath, PlaySettings_s& settings) {
    // Defaults come first, so an unreadable file leaves every field at its default.
    settings = PlaySettings_s{};
    ProfileFile file;
    if (file.load(iniPath) != ProfileFile::Load::mOK) return;
    // Only y, Y, n and N count; any other value, or a missing key, keeps the default.
    auto yesNo = [&](const char* key, bool fallback) {
        const std::string value = file.getString(mPLAY_SECTION, key, "");
        if (value == "y" || value == "Y") return true;
        if (value == "n" || value == "N") return false;
        return fallback;
    };
    // Only the range is checked. fast_speed=3 stays 3 although the menu offers 2, 4 and 8, while
    // fast_speed=16 falls back to the default 8.
    auto number = [&](const char* key, u32 fallback, u32 low, u32 high) {
        const int value = file.getInt(mPLAY_SECTION, key, static_cast<int>(fallback));
        return value < static_cast<int>(low) || value > static_cast<int>(high)
                   ? fallback
                   : static_cast<u32>(value);
    };
    settings.fastSpeed = number("fast_speed", settings.fastSpeed, 2, PlaySettings_s::mMAX_SPEED);
    settings.fastMuted = yesNo("fast_mute", settings.fastMuted);
    settings.rewindEnabled = yesNo("rewind", settings.rewindEnabled);
    settings.rewindMegabytes =
        number("rewind_mb", settings.rewindMegabytes, 1, PlaySettings_s::mMAX_REWIND_MB);
    settings.runAhead = number("run_ahead", settings.runAhead, 0, 2);
    // Only "square" selects square pixels; any other value, or none, gives the television's shape.
    settings.screenshotSquare = file.getString(mPLAY_SECTION, "screenshot_aspect", "") == "square";
}

bool writePlaySettings(const std::string& iniPath, const PlaySettings_s& settings) {
    ProfileFile file;
    // Only an unreadable file stops the write; any other load result goes on to set the keys and
    // save.
    if (file.load(iniPath) == ProfileFile::Load::mUNREADABLE) return false;
    file.setString(mPLAY_SECTION, "fast_speed", std::to_string(settings.fastSpeed));
    file.setString(mPLAY_SECTION, "fast_mute", settings.fastMuted ? "y" : "n");
    file.setString(mPLAY_SECTION, "rewind", settings.rewindEnabled ? "y" : "n");
    file.setString(mPLAY_SECTION, "rewind_mb", std::to_string(settings.rewindMegabytes));
    file.setString(mPLAY_SECTION, "run_ahead", std::to_string(settings.runAhead));
    file.setString(mPLAY_SECTION, "screenshot_aspect",
                   settings.screenshotSquare ? "square" : "television");
    return file.save(iniPath);
}

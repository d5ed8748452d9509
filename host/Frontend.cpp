/*
 * Runs the desktop program around one console: startup builds the console, input library, display,
 * pacer, settings and window, and applySettings replays the saved settings mostly through menu
 * commands. The program then calls runPass over and over. Each pass pumps window events, turns
 * held actions into switchWord, playerWords and the port devices, runs the frames the pacer says
 * are due under emulationMutex, and presents the last frame. The window handlers feed the same
 * words, pen coordinates and portHost between passes, and runDueFrame reads them. Sound pauses are
 * shared through hm_pause and hm_resume, so each holder (menus, debugger, rewind, missing-pad
 * dialog) remembers whether the sound was already paused and leaves such a pause alone. shutdown
 * saves and then releases everything in reverse order.
 */
#include "host/Frontend.h"

#include "host/CartLoader.h"
#include "host/CommandDialogs.h"
#include "host/HostPlatform.h"
#include "host/InputActions.h"
#include "host/InputSession.h"
#include "host/Messages.h"
#include "host/MouseMap.h"
#include "host/PlayCommands.h"
#include "hostmix/hostmix.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

// The actions described by mINPUT_ACTIONS. They take input-library indices 0 to 16, and
// applySettings and pollInputs walk exactly these.
constexpr unsigned mACTION_COUNT = 17;
// Sizes the input library for every action: the fixed ones, the jacks' port actions and the play
// actions.
constexpr unsigned mALL_ACTION_COUNT = mEVERY_ACTION;
// Bit set in both player words while the left button is down and no capture takes the click (see
// onLeftButton).
constexpr u32 mTRIGGER = 1u << 11;

// Timestamps for the trace log: steady-clock nanoseconds, which never go backwards.
s64 traceNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Tests a file by opening it for reading. An empty file counts as readable.
bool readable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

} // namespace

// readlink does not add a terminator, and a result that fills the whole buffer may be cut short,
// so only a shorter one is used. For example "/usr/bin/prog" gives "/usr/bin/". Without a
// separator, or if readlink fails, the current folder with "/" is used, and "" if that fails too.
std::string programFolder() {
    char path[8192];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
        std::string folder(path, static_cast<std::size_t>(length));
        const std::size_t separator = folder.find_last_of('/');
        if (separator != std::string::npos) return folder.substr(0, separator + 1);
    }
    if (getcwd(path, sizeof path)) return std::string(path) + "/";
    return "";
}

Frontend::Frontend(HostPlatform& hostPlatform, std::string folder, PacerClock& clock)
    : platform(hostPlatform), moduleFolder(std::move(folder)), pacerClock(clock) {}

Frontend::~Frontend() {
    // shutdown() normally ran; this releases whatever a failed start left.
    wakeTimer.stop();
    sound.close();
}

// Shows at most one failure per call and clears it afterwards, so a later call does not report the
// same storage image again.
void Frontend::reportWriteBack(bool owned) {
    if (!console) return;
    if (const char* failed = console->getWriteBackFailure()) {
        const std::string path = failed;
        console->clearWriteBackFailure();
        platform.showMessageDetail(mMSG_SAVE_STORAGE, path, owned);
    }
}

// Outside exit the ports' flush writes only when a write cycle has finished. At exit the memory
// itself is flushed. The message is owned by the window only outside exit.
void Frontend::flushSaveKey(bool atExit) {
    SaveKeyMemory& memory = console->getControllerPorts().getSaveKey();
    // At exit whatever the last write cycle left is written too.
    if (atExit ? memory.flush() : console->getControllerPorts().flushSaveKey()) {
        saveKeyFailureTold = false;
        return;
    }
    // Told once until a write succeeds again; the memory stays marked for the next try.
    if (saveKeyFailureTold) return;
    saveKeyFailureTold = true;
    platform.showMessageDetail(mMSG_SAVE_STORAGE, memory.getPath(), !atExit);
}

// Lets startup's failure paths show their message and return false in one statement.
bool Frontend::fail(int message, bool owned) {
    platform.showMessage(message, owned);
    return false;
}

// Each step relies on the ones before it: the renderer and the input library need the main window,
// applySettings needs the commands and the renderer, and the command line is opened last so that
// it wins over an autoloaded cartridge. Every early return leaves partly built members for
// shutdown(false) or the destructor to release.
bool Frontend::startup(const std::string& commandLine) {
    console = std::make_unique<Console>();
    frameBufferView = console->getFrameBuffer();
    inputLibrary = std::make_unique<Padloom>(mALL_ACTION_COUNT);
    renderer = std::make_unique<video::Display>(platform.renderPaths());
    pacer = std::make_unique<FramePacer>(pacerClock);
    // The pacer starts at 60 frames per second with a multiplier of 1.
    if (!pacer->init(60.0, 1)) return fail(mMSG_TIMER_INIT, false);
    settings = std::make_unique<Settings>(settingsFolder(moduleFolder));
    if (!platform.registerWindowClass()) return fail(mMSG_WINDOW_CLASS, false);

    settings->readEarly(early);
    // The SaveKey's memory is the user's, shared by every game: it is read once here and
    // written back after the frames that finish a write cycle and at exit.
    if (const std::string file = saveKeyFile(); !file.empty())
        console->getControllerPorts().getSaveKey().open(file);
    int screenWidth = 0, screenHeight = 0;
    platform.largestScreen(screenWidth, screenHeight);
    // The saved client size is clamped to the largest screen before the window and its geometry
    // are created from it.
    limitClientSize(early, screenWidth, screenHeight);
    geometry = std::make_unique<WindowFrame>(early.width, early.height);
    geometry->setMinimum(320, 240);
    commands = std::make_unique<MenuCommands>(*this);
    if (!platform.createMainWindow(early.width, early.height))
        return fail(mMSG_WINDOW_CREATION, false);

    // Automatic choice: a null renderer counts as a failure. The kind actually chosen is written
    // back into early.gapi.
    if (early.gapi == mRENDER_AUTOMATIC) {
        if (!renderer->init(platform.mainWindow()) || renderer->getKind() == mRENDER_NULL)
            return fail(mMSG_RENDER_INIT, true);
        early.gapi = renderer->getKind();
    } else if (!renderer->createPath(platform.mainWindow(), true, early.gapi)) {
        // The failure message names the path that was asked for. Any other explicit kind gets the
        // general message.
        return fail(early.gapi == mRENDER_SOFTWARE      ? mMSG_RENDER_SOFTWARE
                    : early.gapi == mRENDER_ACCELERATED ? mMSG_RENDER_ACCELERATED
                                                        : mMSG_RENDER_INIT,
                    true);
    }
    if (!inputLibrary->start(platform.mainWindow(), early.noXInput))
        return fail(mMSG_INPUT_INIT, true);
    platform.installKeyboardHook();
    // The wake timer only exists with soft timing, the same flag that pumpEvents is given. Its
    // callback gets this object and wakes the platform's event wait.
    if (early.softTiming &&
        !wakeTimer.start([](void* self) { static_cast<Frontend*>(self)->platform.wake(); }, this))
        return fail(mMSG_WAKE_TIMER_INIT, true);
    settings->window = platform.mainWindow();

    applySettings();

    platform.refreshMenus();
    // Shows the console's frame buffer once, before any cartridge runs.
    renderer->drawFrame(frameBufferView);
    renderer->present();

    // A leading quote is dropped and everything from the next quote on is cut. For example,
    // "\"game.a78\" -x" becomes "game.a78". Unquoted text with no quote is kept whole, spaces
    // included.
    std::string target = commandLine;
    if (!target.empty() && target.front() == '"') target.erase(0, 1);
    if (const std::size_t quote = target.find('"'); quote != std::string::npos)
        target.resize(quote);
    if (target == "-?") {
        commands->onCommand(mCMD_CONTENTS);
    } else if (!target.empty()) {
        commands->openTarget(target);
    } else if (!console->isLoaded()) {
        // A first run shows the built-in demo rather than an empty window.
        commands->openDemo();
    }
    // The title and the menus follow whatever the command line loaded.
    platform.refreshMenus();

    // Trace line "R kind" records the renderer kind in use.
    if (trace) std::fprintf(trace, "R %d\n", renderer->getKind());
    loopRunning = true;
    // Start-up time would otherwise count as frames owed on the first pass.
    pacer->reset();
    noteNextDue();
    return true;
}

void Frontend::applySettings() {
    AppliedSettings_s applied;
    settings->readApplied(applied);
    // Keys whose value was too long are listed in one message, such as "[general] bios, save".
    if (!applied.tooLong.empty()) {
        std::string keys;
        for (const std::string& key : applied.tooLong)
            keys += (keys.empty() ? "[general] " : ", ") + key;
        platform.showMessageDetail(mMSG_PATH_TOO_LONG, keys, true);
    }

    // The BIOS is loaded under the emulation lock because it changes the console.
    if (!applied.bios.empty()) {
        std::lock_guard<std::recursive_mutex> lock(emulationMutex);
        if (!commands->loadBiosFile(applied.bios)) platform.showMessage(mMSG_LOAD_BIOS, true);
    }

    commands->filterSoftware = applied.filterSoftware;
    commands->filterSnapshot = applied.filterSnapshot;
    // Recent entries are added from index 9 down to 0. Empty entries and files that can no longer
    // be opened are skipped.
    for (int i = 9; i >= 0; --i)
        if (!applied.recent[i].empty() && readable(applied.recent[i]))
            commands->addRecent(applied.recent[i]);

    if (applied.autoload && !applied.cdf.empty()) commands->openTarget(applied.cdf);

    if (applied.leftPro) commands->onCommand(mCMD_LEFT_ADVANCED);
    if (applied.rightPro) commands->onCommand(mCMD_RIGHT_ADVANCED);

    inputLibrary->setSource(static_cast<KeySource_e>(applied.keySource));
    // Default names and keys are set for every fixed action. loadMap below then replaces them with
    // the saved bindings, so this order is needed for the defaults to cover only unsaved actions.
    for (unsigned i = 0; i < mACTION_COUNT; ++i) {
        inputLibrary->setName(i, mINPUT_ACTIONS[i].name);
        inputLibrary->setKey(i, mINPUT_DEFAULT_KEYS[i]);
    }
    // The jacks' pads start on the first and second Xbox-style pad (refused, and unbound,
    // without pad slots), their keypads on the number pad.
    for (unsigned i = 0; i < 2 * mPORT_ACTIONS_PER_JACK; ++i) {
        const PortAction_s& action = mPORT_ACTIONS[i];
        const unsigned index = mPORT_ACTION_FIRST + i;
        const unsigned slot = i / mPORT_ACTIONS_PER_JACK;
        inputLibrary->setName(index, action.name);
        if (keypadKeyOfAction(index) != mKEYPAD_NONE)
            inputLibrary->setKey(index, static_cast<unsigned char>(action.defaultInput));
        else
            inputLibrary->setJoy(index, GUID{}, action.defaultInput | slot << mPAD_SLOT_SHIFT);
    }
    // The play actions (fast-forward, rewind, screenshot among them) get their names and default
    // keys.
    for (unsigned i = 0; i < mPLAY_ACTION_COUNT; ++i) {
        inputLibrary->setName(mPLAY_ACTION_FIRST + i, mPLAY_ACTIONS[i].name);
        inputLibrary->setKey(mPLAY_ACTION_FIRST + i, mPLAY_ACTIONS[i].defaultKey);
    }
    PlaySettings_s playSettings;
    readPlaySettings(settings->getIniPath(), playSettings);
    play.configure(playSettings);
    inputLibrary->loadHistory(settings->getJdlPath().c_str());
    // The user's automatic mappings, else the default ones that ship with the program (an
    // installed program keeps its settings elsewhere than its own files).
    std::string joyPath = settings->getJoyPath();
    if (!readable(joyPath)) joyPath = programDataFile(moduleFolder, "Quillmark.joy");
    inputLibrary->autoLoad(joyPath.c_str());
    inputLibrary->autoSet();
    inputLibrary->loadMap(settings->getIniPath().c_str());

    // Merge is cleared when the setting is off. The pen bits are only set here.
    u32 control = console->getControl();
    if (!applied.merge) control &= ~mCTL_MERGE;
    if (applied.pen1) control |= mCTL_PEN1;
    if (applied.pen2) control |= mCTL_PEN2;
    {
        std::lock_guard<std::recursive_mutex> lock(emulationMutex);
        console->setControl(control);
    }
    // A saved speed of 2 or 1 selects those speeds, and any other value selects the slowest.
    commands->onCommand(applied.sallySpeed == 2   ? mCMD_SPEED_716
                        : applied.sallySpeed == 1 ? mCMD_SPEED_358
                                                  : mCMD_SPEED_179);
    if (!applied.sallySlows) commands->onCommand(mCMD_SLOW_CYCLES);
    if (applied.mariaSuper) commands->onCommand(mCMD_TRIPLE_BANDWIDTH);
    if (applied.xboard) {
        std::lock_guard<std::recursive_mutex> lock(emulationMutex);
        console->setControl(console->getControl() | mCTL_XBOARD);
    }

    // Autosave is remembered even when nothing is loaded. The state file is restored only if a
    // cartridge is already loaded at this point, which, before the command line is opened, means
    // one autoloaded above.
    if (applied.autosave && !applied.save.empty()) {
        autosaveEnabled = true;
        autosavePath = applied.save;
        if (readable(autosavePath) && console->isLoaded()) {
            std::lock_guard<std::recursive_mutex> lock(emulationMutex);
            if (!commands->loadStateFile(autosavePath))
                platform.showMessage(mMSG_RESTORE_STATE, true);
        }
    }

    if (applied.pal) commands->onCommand(mCMD_PAL);
    commands->onCommand(applied.aspect == 2   ? mCMD_STRETCH
                        : applied.aspect == 1 ? mCMD_SQUARE_PIXELS
                                              : mCMD_TELEVISION);
    commands->onCommand(applied.filter == 0 ? mCMD_FILTER_NONE : mCMD_FILTER_LINEAR);
    if (applied.coarseRender) commands->onCommand(mCMD_COARSE_RENDER);

    // The renderer's current adjustments serve as the defaults, and only the values present in the
    // settings replace them.
    double colour[5];
    renderer->getAdjustments(&colour[0], &colour[1], &colour[2], &colour[3], &colour[4]);
    for (int i = 0; i < 5; ++i)
        if (applied.hasColour[i]) colour[i] = applied.colour[i];
    renderer->setAdjustments(colour[0], colour[1], colour[2], colour[3], colour[4]);
}

// Gathers the live state into the saved form. The recent list is written empty unless the history
// holds something.
void Frontend::writeSettings() {
    SavedSettings_s saved;
    saved.bios = commands->biosPresent ? commands->biosPath : "";
    saved.filterSoftware = commands->filterSoftware;
    saved.filterSnapshot = commands->filterSnapshot;
    for (int i = 0; i < 10; ++i)
        saved.recent[i] = commands->historyNonEmpty ? commands->recent[i] : "";
    // The advanced-controller switches are kept as bits 0 and 1 of switchWord.
    saved.leftPro = switchWord & 1;
    saved.rightPro = switchWord & 2;
    const u32 control = console->getControl();
    saved.pen1 = control & mCTL_PEN1;
    saved.pen2 = control & mCTL_PEN2;
    // The speed bits, shifted down by 4, give the same 0, 1 or 2 that applySettings turns back
    // into a speed command.
    saved.sallySpeed = static_cast<int>((control & mCTL_SPEED) >> 4);
    saved.sallySlows = control & mCTL_SLOW_CYCLES;
    saved.mariaSuper = control & mCTL_TRIPLE_BANDWIDTH;
    geometry->getClientSize(saved.width, saved.height);
    // In full screen, maximised or minimised, the restored size is saved, so the next start opens
    // at a normal window size.
    if (geometry->isFullScreen() || geometry->isMaximized() || geometry->isMinimized()) {
        saved.width = geometry->getRestoredWidth();
        saved.height = geometry->getRestoredHeight();
    }
    saved.pal = commands->palMode;
    saved.aspect = renderer->getAspect();
    saved.canFilter = renderer->getCapability(2);
    saved.filter = renderer->getFilter();
    saved.coarseRender = control & mCTL_COARSE_RENDER;
    renderer->getAdjustments(&saved.colour.brightness, &saved.colour.contrast, &saved.colour.hue,
                             &saved.colour.saturation, &saved.colour.warmth);
    // The callback writes the key map and the pad history while the settings are being written.
    // The play settings then go into the same ini file afterwards.
    settings->write(saved, [this] {
        inputLibrary->saveMap(settings->getIniPath().c_str());
        inputLibrary->saveHistory(settings->getJdlPath().c_str());
    });
    writePlaySettings(settings->getIniPath(), play.getSettings());
}

void Frontend::runLoop() {
    while (loopRunning) runPass();
}

void Frontend::runPass() {
    // A false return from the event pump ends the loop after this pass.
    if (!platform.pumpEvents(early.softTiming)) {
        loopRunning = false;
        return;
    }
    // An open menu holds the game, as the menu loop holds the window's loop: nothing is read
    // and no frame runs until it closes.
    if (modalLoop) return;

    // While joystick actions lack their device, the warning is shown, with the sound paused unless
    // it already was. If the user leaves them missing, missingIgnored stops the warning from
    // showing again until the actions are found once more.
    if (!missingIgnored && joystickActionsMissing(*inputLibrary)) {
        const bool soundPaused = hm_isPaused() != 0;
        if (!soundPaused) hm_pause();
        if (platform.showJoystickMissing() == 1) platform.showInputDialog();
        if (!soundPaused) hm_resume();
        missingIgnored = joystickActionsMissing(*inputLibrary) != 0;
    } else if (missingIgnored && !joystickActionsMissing(*inputLibrary)) {
        missingIgnored = false;
    }

    inputLibrary->refresh(windowActive);
    pollInputs();

    {
        std::lock_guard<std::recursive_mutex> lock(emulationMutex);
        // A backlog over 8 frames (after a stall, for example) is dropped rather than run.
        const u32 due = pacer->framesDue();
        if (due > 8) {
            pacer->reset();
            noteNextDue();
            return;
        }
        if (due == 0) return;
        // Fast-forward runs several frames per paced frame and shows the last. When they take
        // longer than the period, the pacer starts afresh rather than owing frames, so that
        // letting go of the key brings no catch-up sprint.
        const u32 batch = play.framesPerPass();
        // The pacer owes frames one at a time. With due = 3 and a batch of 1, one frame runs now
        // and the rest on the next passes. Only a multi-frame batch that fell behind restarts the
        // pacer.
        for (u32 i = 0; i < batch; ++i) runDueFrame();
        if (batch > 1 && due > 1)
            pacer->reset();
        else
            pacer->advance(1);
        noteNextDue();
    }

    // The cursor timer runs only when neither light pen is on and no dialog is open.
    if (!(console->getControl() & (mCTL_PEN1 | mCTL_PEN2)) && !dialogOpen) geometry->cursorTick();
    if (frameReady) present();
    // With no cartridge, a frame drawn once is not drawn again on every pass.
    if (!console->isLoaded()) frameReady = false;
    // A frame step covers only the frames of the pass in which it arrived.
    stepRequest = false;
}

// The action's binding and its joystick are both needed. The eight readings are offered in this
// order to axisOfInput, which picks the one that the bound input names.
int Frontend::knobAxis(unsigned action) {
    GUID device{};
    unsigned input = 0;
    Joystick_s* joystick = nullptr;
    if (!inputLibrary->getJoy(action, &device, &input) ||
        !inputLibrary->getJoy(action, &joystick) || !joystick)
        return mNO_AXIS;
    const JoyState_s& st = joystick->state;
    const s32 axes[8] = {st.x, st.y, st.z, st.rx, st.ry, st.rz, st.sliders[0], st.sliders[1]};
    int axis = mNO_AXIS;
    return axisOfInput(input, axes, &axis) ? axis : mNO_AXIS;
}

void Frontend::pollInputs() {
    // action.word selects the word: 0 is the switches, 1 and 2 are the two players. A held action
    // sets its mask and a released one clears it.
    u32* words[3] = {&switchWord, &playerWords[0], &playerWords[1]};
    for (unsigned i = 0; i < mACTION_COUNT; ++i) {
        const InputAction_s& action = mINPUT_ACTIONS[i];
        u32& word = *words[static_cast<int>(action.word)];
        if (inputLibrary->isPressed(i))
            word |= action.mask;
        else
            word &= ~action.mask;
    }
    for (u32 jack = 0; jack < 2; ++jack) {
        const unsigned first = mPORT_ACTION_FIRST + jack * mPORT_ACTIONS_PER_JACK;
        u32 pad = 0;
        u16 keys = 0;
        // Pressed port actions add their pad bits. Keypad actions also set bit k for keypad key k,
        // so key 3 adds 0x0008.
        for (unsigned i = 0; i < mPORT_ACTIONS_PER_JACK; ++i) {
            if (!inputLibrary->isPressed(first + i)) continue;
            pad |= mPORT_ACTIONS[i].pad;
            const u8 key = keypadKeyOfAction(first + i);
            if (key != mKEYPAD_NONE) keys = static_cast<u16>(keys | 1u << key);
        }
        // Each knob reads the axis its binding names on the controller it is bound to.
        const int axis = knobAxis(first + mPORT_ACTION_KNOB);
        const int axis2 = knobAxis(first + mPORT_ACTION_KNOB2);
        portHost.setPad(jack, pad, axis, axis2);
        portHost.setKeypad(jack, keys);
    }
    pollPlayKeys();
}

// Attaching twice returns the same session.
DebugSession& Frontend::attachDebugger() {
    if (debugSession) return *debugSession;
    std::lock_guard<std::recursive_mutex> lock(emulationMutex);
    debugSession = std::make_unique<DebugSession>(*console);
    debuggerSoundWasPaused = hm_isPaused() != 0;
    if (!debuggerSoundWasPaused) hm_pause();
    // While it stands the sound is paused; it plays while the debugger runs the game.
    debugSession->onRunning = [this](bool running) {
        if (debuggerSoundWasPaused) return;
        if (running) {
            hm_resume();
            if (pacer) pacer->reset(); // no backlog of frames after the stop
            noteNextDue();
        } else {
            hm_pause();
        }
    };
    return *debugSession;
}

// The callback is removed before the session goes. If the debugger was running, the sound already
// plays, so it is resumed only when it was stopped.
void Frontend::detachDebugger() {
    if (!debugSession) return;
    std::lock_guard<std::recursive_mutex> lock(emulationMutex);
    const bool wasRunning = debugSession->isRunning();
    debugSession->onRunning = nullptr;
    debugSession.reset();
    if (!debuggerSoundWasPaused && !wasRunning) hm_resume();
    if (pacer) {
        pacer->reset();
        noteNextDue();
    }
}

void Frontend::pollPlayKeys() {
    play.setFastHeld(inputLibrary->isPressed(mPLAY_FAST_FORWARD) != 0);
    {
        std::lock_guard<std::recursive_mutex> lock(emulationMutex);
        // The picture needs redrawing when releasing rewind ends it.
        if (play.setRewindHeld(inputLibrary->isPressed(mPLAY_REWIND) != 0, *console) &&
            !play.isRewinding())
            frameReady = true; // the marker goes from the picture
    }
    const bool shot = inputLibrary->isPressed(mPLAY_SCREENSHOT) != 0;
    // A screenshot is taken on the press only, not while the key is held.
    if (shot && !screenshotKeyDown) takeScreenshot(*this);
    screenshotKeyDown = shot;
    holdPlaySound();
}

// If the sound was already paused by something else, playSoundHeld stays false. The check repeats
// on every poll, and a release then never resumes a pause that is not its own.
void Frontend::holdPlaySound() {
    const bool hold = play.isRewinding() || (play.isFast() && play.getSettings().fastMuted);
    if (hold == playSoundHeld) return;
    if (hold) {
        // Sound that something else paused stays as that left it.
        if (hm_isPaused()) return;
        hm_pause();
    } else {
        hm_resume();
    }
    playSoundHeld = hold;
}

void Frontend::runDueFrame() {
    // Paused, one frame runs only when a step was requested in this pass.
    if (!console->isLoaded() || (paused && !stepRequest)) return;
    if (play.isRewinding()) {
        // A rewind step replaces a normal frame, and only a step that restored a frame has
        // something new to show.
        if (play.rewindStep(*console)) {
            frameReady = true;
            if (trace)
                std::fprintf(trace, "B %lld %u\n", static_cast<long long>(traceNow()),
                             console->getFrameCount());
        }
        return;
    }
    FrameInput_s input;
    input.switches = switchWord;
    input.player1 = playerWords[0];
    input.player2 = playerWords[1];
    // Pen entries 0 and 2 take the X coordinate and entries 1 and 3 take Y, so both pens read the
    // same mouse position.
    input.pens[0] = input.pens[2] = static_cast<u16>(penX);
    input.pens[1] = input.pens[3] = static_cast<u16>(penY);
    for (u32 port = 0; port < 2; ++port)
        input.ports[port] = portHost.inputFor(port, console->getPortDevice(port));
    // The port devices are read for the frame and then ended, even when a stopped debugger runs no
    // frame.
    portHost.endFrame();
    if (debugSession) {
        if (!debugSession->isRunning()) return;
        applyFrameInput(*console, input);
        debugSession->runFrame();
    } else {
        play.runFrame(*console, input);
    }
    console->handOverSound();
    ++framesRun;
    flushSaveKey(false);
    // Play time advances by one frame period. The autosave countdown keeps its remainder after
    // adding 60, so at 60 frames per second a state is written every 3600 frames.
    playSeconds += 1.0 / frameRate;
    if (autosaveEnabled) {
        autosaveCountdown -= 1.0 / frameRate;
        if (autosaveCountdown < 0) {
            commands->saveStateFile(autosavePath); // a failure here is not reported
            autosaveCountdown += 60.0;
        }
    }
    frameReady = true;
    // Trace line: "F time frames-run switches player1 player2 frame-counter".
    if (trace)
        std::fprintf(trace, "F %lld %u %u %u %u %u\n", static_cast<long long>(traceNow()),
                     framesRun, switchWord, playerWords[0], playerWords[1],
                     console->getFrameCount());
}

void Frontend::present() {
    // A loaded cartridge shows the play session's frame, which can be a rewind or run-ahead
    // picture.
    renderer->drawFrame(console->isLoaded() ? play.shownFrame(*console) : frameBufferView);
    // Minimised, the frame is still drawn but not presented.
    if (!geometry->isMinimized()) renderer->present();
    if (trace) std::fprintf(trace, "P %lld %u\n", static_cast<long long>(traceNow()), framesRun);
}

// The wake timer is only told the next due time when the pacer counts in nanoseconds on a clock
// other than the millisecond one.
void Frontend::noteNextDue() {
    if (!pacer->usesMsClock() && pacer->getFrequency() == 1000000000)
        wakeTimer.setNextDue(pacer->nextDue());
}

// The sound is closed before the settings and the autosave are written, and again afterwards.
int Frontend::shutdown(bool afterLoop) {
    loopRunning = false;
    // A modeless dialog works on the display and the console, and the message boxes below
    // would still deliver its events after those are gone.
    if (CommandDialogs* shown = platform.dialogs()) shown->closeModelessDialogs();
    dialogOpen = false;
    platform.closeDebugger();
    detachDebugger();
    sound.close();
    if (afterLoop) writeSettings();
    if (afterLoop && console->isLoaded() && autosaveEnabled) {
        std::lock_guard<std::recursive_mutex> lock(emulationMutex);
        if (!commands->saveStateFile(autosavePath)) platform.showMessage(mMSG_CREATE_STATE, true);
    }
    sound.close();
    platform.removeKeyboardHook();
    wakeTimer.stop();
    { std::lock_guard<std::recursive_mutex> lock(emulationMutex); }
    if (pacer) pacer->shutdown();
    pacer.reset();
    if (renderer) renderer->closePath();
    renderer.reset();
    if (inputLibrary) inputLibrary->close();
    inputLibrary.reset();
    // The cartridge is closed first, and then whatever the SaveKey holds is written.
    if (console) {
        console->closeCart();
        flushSaveKey(true);
    }
    reportWriteBack(false); // the window is gone by now
    console.reset();
    frameBufferView = nullptr;
    settings.reset();
    commands.reset();
    geometry.reset();
    return 0;
}

void Frontend::onKey(unsigned virtualKey, unsigned char scan, bool down, bool elsewhere) {
    if (!loopRunning || !inputLibrary) return;
    if (down && (modalLoop || elsewhere)) return; // the menu's or the dialog's key
    inputLibrary->keyEvent(virtualKey, scan, down ? 1 : 0);
    // portHost may take or release the mouse on a key, and the window and the title must follow.
    if (portHost.onKey(virtualKey, down)) captureChanged();
    if (trace)
        std::fprintf(trace, "K %lld %u %d\n", static_cast<long long>(traceNow()), virtualKey,
                     down ? 1 : 0);
}

// Window coordinates become display coordinates for the light pens, using the renderer's aspect
// and region. portHost gets the raw x and the client width.
void Frontend::onMouseMove(int x, int y) {
    if (!geometry || !renderer) return;
    geometry->cursorActivity();
    int width = 0, height = 0;
    geometry->getClientSize(width, height);
    const DisplayPoint_s point =
        mouseToDisplay(x, y, width, height, renderer->getAspect(), renderer->getRegion());
    penX = point.x;
    penY = point.y;
    portHost.onMouse(x, width);
}

void Frontend::onMouseMotion(int dx, int dy) {
    portHost.onMotion(dx, dy);
}

void Frontend::onRightButton(bool down) {
    portHost.onRightButton(down);
}

void Frontend::onFocus(bool active) {
    windowActive = active;
    if (!active && portHost.onFocusLost()) captureChanged();
}

void Frontend::captureChanged() {
    platform.captureMouse(portHost.captured());
    platform.refreshMenus(); // the title tells how to release it
}

void Frontend::onLeftButton(bool down, int x, int y) {
    // The devices are offered only while a cartridge runs and no dialog is open, so a click then
    // cannot start capturing a jack's mouse.
    const PortDevice_e devices[2] = {console ? console->getPortDevice(0) : PortDevice_e::None,
                                     console ? console->getPortDevice(1) : PortDevice_e::None};
    // A click that captures the mouse is not also a click of the game.
    const bool playing = console && console->isLoaded() && !dialogOpen;
    if (portHost.onButton(down, playing ? devices : nullptr)) {
        captureChanged();
        return;
    }
    if (down) {
        playerWords[0] |= mTRIGGER;
        playerWords[1] |= mTRIGGER;
    } else {
        playerWords[0] &= ~mTRIGGER;
        playerWords[1] &= ~mTRIGGER;
    }
    // A click also moves the pens to where it happened.
    onMouseMove(x, y);
}

void Frontend::onDoubleClick() {
    // With a light pen on, a double click stays with the game rather than toggling full screen.
    if (console && !(console->getControl() & (mCTL_PEN1 | mCTL_PEN2)))
        commands->onCommand(mCMD_FULL_SCREEN);
}

void Frontend::onModalLoop(bool entering, bool menu) {
    // Repeated enters or leaves are ignored, so audioWasPaused keeps the state from the first
    // enter.
    if (entering == modalLoop) return;
    modalLoop = entering;
    if (entering) {
        audioWasPaused = hm_isPaused() != 0;
        if (!audioWasPaused) hm_pause();
        return;
    }
    // Leaving a menu in full screen hides the menu bar and repaints the area it covered.
    if (menu && geometry && geometry->isFullScreen()) {
        geometry->hideMenu();
        onPaint();
    }
    if (!audioWasPaused) hm_resume();
    // The game goes on from the frame where it stopped, with no backlog to catch up.
    if (pacer) {
        pacer->reset();
        noteNextDue();
    }
}

void Frontend::onPaint() {
    if (renderer && frameBufferView) renderer->repaint(frameBufferView);
}

void Frontend::onColoursChanged() {
    // While frames run, the next frame already uses the new palette.
    if (!renderer || !frameBufferView || !console) return;
    if (console->isLoaded() && !paused) return; // the next frame shows it
    // Presenting alone would show the picture converted with the old palette.
    if (renderer->drawFrame(frameBufferView) && renderer->present()) return;
    renderer->drawFrame(frameBufferView);
    renderer->present();
}

bool Frontend::screenSaverAllowed() const {
    // The screen saver is allowed unless a cartridge is loaded and insomnia is set.
    return !(console && console->isLoaded() && early.insomnia);
}

void Frontend::onFrameStep() {
    // A step request outside pause is ignored.
    if (paused) stepRequest = true;
}

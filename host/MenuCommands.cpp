/*
 * Carries out the main window's menu commands and gives each menu item its enabled and checked
 * state. onCommand first tries the port-device ids through portCommand, then the fixed ids in a
 * switch, then play commands and the ten recent files. Each id it handles ends with a menu
 * refresh. Cartridge, state and BIOS loads change the console under frontend.emulationMutex. Modal
 * dialogs are placed between soundBracketBegin and soundBracketEnd, which share soundWasPaused so
 * that sound resumes only if it was playing before. isEnabled and isChecked ask playCommandState
 * first, then read the control bits, the client size, the renderer and the recent list.
 */
#include "host/MenuCommands.h"

#include "host/CartLoader.h"
#include "host/Frontend.h"
#include "host/HostPlatform.h"
#include "host/InputSession.h"
#include "host/Messages.h"
#include "host/PlayCommands.h"
#include "host/PortChoice.h"
#include "hostmix/hostmix.h"
#include "ini/ProfileFile.h"
#include "media/StateFile.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr FileFilter_s mALL_FILES = {"All Files (*.*)", "*.*"};
constexpr FileFilter_s mCDF_FILES = {"Cartridge Descriptor File (*.cdf)", "*.cdf"};
constexpr FileFilter_s mA78_FILES = {"Atari 7800 File (*.a78)", "*.a78"};
constexpr FileFilter_s mBIN_FILES = {"Binary File (*.bin)", "*.bin"};
constexpr FileFilter_s mSAV_FILES = {"Save State (*.sav)", "*.sav"};

// Each list ends with the all-files filter, so any file can still be chosen.
constexpr FileFilter_s mCARTRIDGE_FILTERS[] = {mCDF_FILES, mA78_FILES, mBIN_FILES, mALL_FILES};
constexpr FileFilter_s mCDF_FILTERS[] = {mCDF_FILES, mALL_FILES};
constexpr FileFilter_s mA78_FILTERS[] = {mA78_FILES, mALL_FILES};
constexpr FileFilter_s mBIN_FILTERS[] = {mBIN_FILES, mALL_FILES};
constexpr FileFilter_s mSAV_FILTERS[] = {mSAV_FILES, mALL_FILES};
constexpr FileFilter_s mANY_FILTERS[] = {mALL_FILES};

} // namespace

// Kinds: 1 cartridges, 2 .cdf, 3 .a78, 4 .bin and 5 state files. Any other kind, including the
// BIOS browse (kind 6), gets only the all-files filter. Each count matches its array's length.
FilterList_s fileFilters(int kind) {
    switch (kind) {
    case 1: return {mCARTRIDGE_FILTERS, 4};
    case 2: return {mCDF_FILTERS, 2};
    case 3: return {mA78_FILTERS, 2};
    case 4: return {mBIN_FILTERS, 2};
    case 5: return {mSAV_FILTERS, 2};
    default: return {mANY_FILTERS, 1};
    }
}

// Negative values and NaN both fail seconds >= 0, so they become zero. Example: 3725.9 gives hours
// 1, minutes floor(125.9 / 60) = 2 and rest floor(5.9) = 5, which prints "1:02:05". Hours are not
// padded and have no upper limit.
std::string playtimeText(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    const double hours = std::floor(seconds / 3600);
    const double minutes = std::floor((seconds - hours * 3600) / 60);
    const double rest = std::floor(seconds - hours * 3600 - minutes * 60);
    char text[64];
    std::snprintf(text, sizeof text, "%g:%02g:%02g", hours, minutes, rest);
    return text;
}

std::string findManual(const std::string& programFolder) {
    return programDataFile(programFolder, "manual/index.html");
}

// Port commands form one block of ids per port, one id per device. index / mPORT_DEVICE_COUNT
// gives the port and the remainder gives the device. With three devices, for example, id
// mCMD_PORT_LEFT_0 + 4 gives port 1, device 1. Ids outside [mCMD_PORT_LEFT_0, mCMD_PORT_END)
// return false and leave the outputs unchanged.
bool portCommand(int id, u32& port, PortDevice_e& device) {
    if (id < mCMD_PORT_LEFT_0 || id >= mCMD_PORT_END) return false;
    const u32 index = static_cast<u32>(id - mCMD_PORT_LEFT_0);
    port = index / mPORT_DEVICE_COUNT;
    device = static_cast<PortDevice_e>(index % mPORT_DEVICE_COUNT);
    return true;
}

MenuCommands::MenuCommands(Frontend& owner) : frontend(owner) {
    helpPath = findManual(frontend.moduleFolder);
    // An empty path from findManual marks help as unavailable from the start.
    helpAvailable = !helpPath.empty();
}

CommandDialogs* MenuCommands::dialogs() const {
    return frontend.platform.dialogs();
}

// Each dialog kind remembers which filter was chosen last: cartridges and states have their own
// fields, and other kinds use filterIndex. Kinds outside 0..6 all share slot 6.
unsigned& MenuCommands::filterOf(int kind) {
    if (kind == 1) return filterSoftware;
    if (kind == 5) return filterSnapshot;
    return filterIndex[kind >= 0 && kind < 7 ? kind : 6];
}

bool MenuCommands::browse(int kind, std::string& path) {
    CommandDialogs* shown = dialogs();
    if (!shown) return false;
    const FilterList_s list = fileFilters(kind);
    return shown->openFile(list.filters, list.count, filterOf(kind), path);
}

std::string MenuCommands::recentText(int n) const {
    // Shows only the part after the last '\\', '/', ':' or '>'. For example, "C:\\roms\\game.a78"
    // gives "game.a78". Indexes outside 0..9 and empty slots show "Empty".
    if (n < 0 || n > 9 || recent[n].empty()) return "Empty";
    const std::size_t separator = recent[n].find_last_of("\\/:>");
    return separator == std::string::npos ? recent[n] : recent[n].substr(separator + 1);
}

void MenuCommands::clearRecent() {
    for (std::string& entry : recent) entry.clear();
    historyNonEmpty = false;
}

// Call this before a modal dialog and call soundBracketEnd after it. Both share soundWasPaused, so
// nesting a second Begin before End would overwrite what the first one saved.
void MenuCommands::soundBracketBegin() {
    soundWasPaused = hm_isPaused() != 0;
    if (!soundWasPaused) hm_pause();
}

void MenuCommands::soundBracketEnd() {
    if (!soundWasPaused) hm_resume();
}

// Stops and closes sound before taking the lock. The load, the port-device setup and the
// recent-list update all happen under the emulation mutex, and only when loading succeeds. Sound
// is restarted only after a successful load. report == false hides both the load failure and the
// notice, which is how dropped files other than the last stay quiet.
bool MenuCommands::openTarget(const std::string& path, bool report) {
    hm_stopAll();
    hm_resume();
    frontend.sound.close();
    int failure = 0;
    {
        Lock lock(frontend.emulationMutex);
        frontend.paused = false;
        frontend.play.cartridgeChanged();
        failure = loadCartridgeFile(*frontend.console, path, lastFolder);
        if (!failure) {
            startPortDevices(path);
            currentFile = path;
            addRecent(path);
        }
    }
    // Runs after the lock is released, whether or not the new load succeeded.
    frontend.reportWriteBack(); // the cartridge it replaced
    if (failure) {
        if (report) frontend.platform.showMessage(failure, true);
        return false;
    }
    if (!frontend.sound.start(*frontend.console, frontend.platform.mainWindow()))
        frontend.platform.showMessage(mMSG_SOUND_INIT, true);
    // Told once per run: the cartridge runs, only a chip of it is silent.
    if (const int notice = cartridgeNotice(*frontend.console);
        notice != 0 && report && !silentChipsTold) {
        // silentChipsTold is set only when the notice is shown, so a run with report == false can
        // still show it later.
        silentChipsTold = true;
        frontend.platform.showMessage(notice, true);
    }
    return true;
}

// Follows the same steps as openTarget, but the demo adds no recent entry and leaves currentFile
// empty. choosePortDevice uses that empty name to skip saving.
bool MenuCommands::openDemo() {
    hm_stopAll();
    hm_resume();
    frontend.sound.close();
    bool loaded = false;
    {
        Lock lock(frontend.emulationMutex);
        frontend.paused = false;
        frontend.play.cartridgeChanged();
        loaded = loadDemoCartridge(*frontend.console);
        if (loaded) {
            startPortDevices("");
            currentFile.clear();
        }
    }
    frontend.reportWriteBack(); // the cartridge it replaced
    if (!loaded) return false;
    if (!frontend.sound.start(*frontend.console, frontend.platform.mainWindow()))
        frontend.platform.showMessage(mMSG_SOUND_INIT, true);
    return true;
}

void MenuCommands::startPortDevices(const std::string& path) {
    ProfileFile remembered;
    // The settings file is read only for a real cartridge path whose settings file loads as mOK.
    // Otherwise a null profile is passed and no remembered choice is used.
    const bool read = !path.empty() && frontend.settings &&
                      remembered.load(frontend.settings->getIniPath()) == ProfileFile::Load::mOK;
    applyStartingPortDevices(*frontend.console, read ? &remembered : nullptr, path);
}

void MenuCommands::choosePortDevice(u32 port, PortDevice_e device) {
    Lock lock(frontend.emulationMutex);
    Console& console = *frontend.console;
    // machineChanged is called right after the device changes, still under the lock.
    console.setPortDevice(port, device);
    frontend.play.machineChanged(console);
    // The demo has no file to remember a choice by.
    if (currentFile.empty() || !frontend.settings) return;
    const std::string& iniPath = frontend.settings->getIniPath();
    ProfileFile file;
    // Only an unreadable file stops the save. Any other load result goes on to write, so a missing
    // file is created.
    if (file.load(iniPath) == ProfileFile::Load::mUNREADABLE) return;
    rememberPortDevices(file, cartridgeKey(currentFile), console.getPortDevice(0),
                        console.getPortDevice(1));
    file.save(iniPath); // a settings file that cannot be written keeps the choice for the run
}

bool MenuCommands::loadBiosFile(const std::string& path) {
    // The file is closed whatever loadBios returns. biosPresent and biosPath change only on
    // success.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool ok = frontend.console->loadBios(file);
    std::fclose(file);
    if (ok) {
        biosPresent = true;
        biosPath = path;
    }
    return ok;
}

bool MenuCommands::loadStateFile(const std::string& path) {
    if (!::loadStateFile(*frontend.console, path)) return false;
    // Only a successful restore is reported to play.
    frontend.play.stateLoaded(*frontend.console); // a movie being recorded branches here
    return true;
}

bool MenuCommands::saveStateFile(const std::string& path) {
    return ::saveStateFile(*frontend.console, path);
}

void MenuCommands::addRecent(const std::string& path) {
    // The search stops at the first empty slot. A path already listed at slot i moves to the
    // front, and slots 0..i-1 shift down one, so the list has no duplicates. A new path shifts
    // everything down from slot 9, dropping the oldest entry. For example, with the path at slot
    // 3: recent[3]=recent[2], recent[2]=recent[1], recent[1]=recent[0], recent[0]=path.
    if (path.empty()) return;
    int found = -1;
    for (int i = 0; i < 10 && !recent[i].empty(); ++i) {
        if (recent[i] == path) {
            found = i;
            break;
        }
    }
    const int last = found >= 0 ? found : 9;
    for (int i = last; i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = path;
    lastFolder = folderOf(path);
    historyNonEmpty = true;
}

void MenuCommands::onDropFiles(const std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string path = paths[i];
        while (!path.empty() && path.front() == '"') path.erase(0, 1);
        if (const std::size_t quote = path.find('"'); quote != std::string::npos)
            path.resize(quote);
        if (path.empty()) continue;
        const bool isLast = i + 1 == paths.size();
        // A state file is restored only when it is the last path, and only while a cartridge is
        // loaded; earlier state files are skipped. Every cartridge path is opened in turn, but
        // only the last one reports errors.
        if (fileTypeOf(path) == FileType_e::State) {
            if (!isLast) continue;
            bool restored = false;
            if (frontend.console->isLoaded()) {
                // The lock lives until the end of this block, so it is released before the message
                // and before soundBracketEnd.
                soundBracketBegin();
                Lock lock(frontend.emulationMutex);
                restored = loadStateFile(path);
                frontend.paused = false;
            }
            if (!restored) frontend.platform.showMessage(mMSG_RESTORE_STATE, true);
            if (frontend.console->isLoaded()) soundBracketEnd();
            continue;
        }
        openTarget(path, isLast);
    }
    frontend.platform.refreshMenus();
}

// soundPausedBeforePause is separate from soundWasPaused, so dialogs shown while paused do not
// change what unpausing resumes.
void MenuCommands::togglePause() {
    if (frontend.paused) {
        frontend.paused = false;
        if (!soundPausedBeforePause) hm_resume();
    } else {
        frontend.paused = true;
        soundPausedBeforePause = hm_isPaused() != 0;
        if (!soundPausedBeforePause) hm_pause();
    }
}

// The pacer is set up first. If that fails, the frame rate, renderer region and palMode all keep
// their old values.
bool MenuCommands::followRegion(bool pal) {
    Lock lock(frontend.emulationMutex);
    if (!frontend.pacer->init(pal ? 50.0 : 60.0, 1)) {
        frontend.platform.showMessage(mMSG_TIMER_INIT, true);
        return false;
    }
    frontend.frameRate = pal ? 50.0 : 60.0;
    frontend.renderer->setRegion(pal);
    palMode = pal;
    return true;
}

void MenuCommands::setRegion(bool pal) {
    Lock lock(frontend.emulationMutex);
    // followRegion locks the same recursive mutex again, which is allowed. The console region
    // changes only when the pacer accepted the new rate.
    if (!followRegion(pal)) return;
    frontend.console->setRegion(pal ? 1 : 0);
    frontend.play.machineChanged(*frontend.console);
}

// Bits in clear are removed before set is ORed in, so a bit present in both ends up set.
void MenuCommands::replaceControlBits(unsigned clear, unsigned set) {
    Lock lock(frontend.emulationMutex);
    frontend.console->setControl((frontend.console->getControl() & ~clear) | set);
    frontend.play.machineChanged(*frontend.console);
}

bool MenuCommands::onCommand(int id) {
    Console& console = *frontend.console;
    WindowFrame& geometry = *frontend.geometry;
    const bool running = console.isLoaded();
    u32 port = 0;
    PortDevice_e device{};
    // Port ids are decoded before the switch. Without a cartridge, the menu is still refreshed but
    // the device is left unchanged.
    if (portCommand(id, port, device)) {
        if (running) choosePortDevice(port, device);
        frontend.platform.refreshMenus();
        return true;
    }
    switch (id) {
    case mCMD_LEAVE_FULL_SCREEN:
        if (geometry.isFullScreen()) geometry.leaveFullScreen();
        break;
    case mCMD_OPEN: {
        soundBracketBegin();
        std::string path;
        // Uses the dialog object's browser when one exists, and the platform's own cartridge
        // browser otherwise.
        const bool chosen = dialogs() ? browse(1, path) : frontend.platform.browseCartridge(path);
        // A cancelled browse ends the bracket. A chosen file goes to openTarget, whose hm_resume
        // takes the place of soundBracketEnd.
        if (!chosen) soundBracketEnd();
        if (chosen) openTarget(path);
        break;
    }
    case mCMD_CLOSE:
        hm_stopAll();
        hm_resume();
        frontend.sound.close();
        {
            Lock lock(frontend.emulationMutex);
            console.closeCart();
            frontend.play.cartridgeChanged();
            frontend.paused = false;
        }
        frontend.reportWriteBack();
        currentFile.clear();
        break;
    case mCMD_HARD_RESET:
        if (!running) break;
        soundBracketBegin();
        // A declined confirmation ends the bracket. After a reset, hm_resume is called directly
        // instead of soundBracketEnd.
        if (frontend.early.resetConfirm && !frontend.platform.askYesNo(mMSG_CONFIRM_RESET)) {
            soundBracketEnd();
            break;
        }
        {
            Lock lock(frontend.emulationMutex);
            console.reset();
            frontend.play.stateLoaded(console); // a recording goes on from the power-on
            frontend.paused = false;
        }
        hm_resume();
        break;
    case mCMD_PAUSE:
        if (running) togglePause();
        break;
    case mCMD_EXIT: frontend.platform.closeWindow(); break;
    case mCMD_SAVE_STATE:
        if (running) saveState();
        break;
    case mCMD_LOAD_STATE:
        if (running) loadState();
        break;
    case mCMD_CONTENTS:
        soundBracketBegin();
        // A failed showHelp turns help off for the rest of the run; the message then shows for
        // that failure and for every later attempt.
        if (helpAvailable && dialogs() && !dialogs()->showHelp(helpPath)) helpAvailable = false;
        if (!helpAvailable || !dialogs()) frontend.platform.showMessage(mMSG_HELP_MISSING, true);
        soundBracketEnd();
        break;
    case mCMD_ABOUT:
        soundBracketBegin();
        if (dialogs()) {
            const int kind = frontend.renderer->getKind();
            dialogs()->showAbout(playtimeText(frontend.playSeconds),
                                 kind == mRENDER_SOFTWARE      ? "QPainter"
                                 : kind == mRENDER_ACCELERATED ? "OpenGL"
                                                               : "None");
        }
        soundBracketEnd();
        break;
    case mCMD_INPUT:
        soundBracketBegin();
        frontend.platform.showInputDialog();
        // The result of the check after the dialog is stored in frontend.missingIgnored.
        frontend.missingIgnored = joystickActionsMissing(*frontend.inputLibrary);
        soundBracketEnd();
        break;
    case mCMD_SHOW_MAPPING:
        soundBracketBegin();
        if (dialogs()) dialogs()->showPadList(PadList_e::Mapping);
        soundBracketEnd();
        break;
    case mCMD_SHOW_HISTORY:
        soundBracketBegin();
        frontend.inputLibrary->setupJoys();
        if (dialogs()) dialogs()->showPadList(PadList_e::History);
        soundBracketEnd();
        break;
    case mCMD_ADJUST_COLOR:
        if (dialogs() && !dialogs()->colorDialogOpen()) {
            dialogs()->openColorDialog();
            frontend.dialogOpen = dialogs()->colorDialogOpen();
        }
        break;
    case mCMD_BIOS:
        if (!running) toggleBios();
        break;
    case mCMD_CLEAR_HISTORY:
        if (frontend.early.clearConfirm) {
            soundBracketBegin();
            const bool yes = frontend.platform.askYesNo(mMSG_CONFIRM_CLEAR);
            soundBracketEnd();
            if (!yes) break;
        }
        clearRecent();
        break;
    case mCMD_RIGHT_BEGINNER: frontend.switchWord &= ~2u; break;
    case mCMD_RIGHT_ADVANCED: frontend.switchWord |= 2u; break;
    case mCMD_LEFT_BEGINNER: frontend.switchWord &= ~1u; break;
    case mCMD_LEFT_ADVANCED: frontend.switchWord |= 1u; break;
    case mCMD_SIZE_SMALL: geometry.setClientSize(320, 240); break;
    case mCMD_SIZE_DEFAULT: geometry.setClientSize(640, 480); break;
    case mCMD_SIZE_LARGE: geometry.setClientSize(960, 720); break;
    case mCMD_SIZE_CUSTOM: geometry.moveCursorToCorner(); break;
    case mCMD_FULL_SCREEN:
        if (geometry.isFullScreen())
            geometry.leaveFullScreen();
        else
            geometry.enterFullScreen();
        break;
    case mCMD_TELEVISION:
    case mCMD_SQUARE_PIXELS:
    case mCMD_STRETCH: {
        Lock lock(frontend.emulationMutex);
        // The aspect passed is the id's offset from mCMD_TELEVISION, and isChecked compares the
        // same offset, so the order of these ids decides the aspect each one picks.
        frontend.renderer->setAspect(id - mCMD_TELEVISION);
        break;
    }
    case mCMD_FILTER_NONE:
    case mCMD_FILTER_LINEAR: {
        Lock lock(frontend.emulationMutex);
        frontend.renderer->setFilter(id - mCMD_FILTER_NONE);
        break;
    }
    case mCMD_NTSC: setRegion(false); break;
    case mCMD_PAL: setRegion(true); break;
    case mCMD_SPEED_179: replaceControlBits(0x70, 0x40); break;
    case mCMD_SPEED_358: replaceControlBits(0x70, 0x50); break;
    case mCMD_SPEED_716: replaceControlBits(0x70, 0x60); break;
    case mCMD_SLOW_CYCLES:
        // Passing ~control & mask as the set part flips the one bit: set becomes clear and clear
        // becomes set.
        replaceControlBits(mCTL_SLOW_CYCLES, ~console.getControl() & mCTL_SLOW_CYCLES);
        break;
    case mCMD_COARSE_RENDER:
        replaceControlBits(mCTL_COARSE_RENDER, ~console.getControl() & mCTL_COARSE_RENDER);
        break;
    case mCMD_TRIPLE_BANDWIDTH:
        // The triple-bandwidth bit flips, and mCTL_BANDWIDTH_SET is set every time.
        replaceControlBits(mCTL_TRIPLE_BANDWIDTH | mCTL_BANDWIDTH_SET,
                           (~console.getControl() & mCTL_TRIPLE_BANDWIDTH) | mCTL_BANDWIDTH_SET);
        break;
    case mCMD_DEBUGGER:
        if (running) frontend.platform.showDebugger();
        break;
    case mCMD_FRAME_STEP:
        if (!running) break;
        // While paused, a single frame step is requested. When running, the first press only
        // pauses.
        if (frontend.paused)
            frontend.platform.postFrameStep();
        else
            togglePause();
        break;
    default:
        // Play commands are tried before the recent ids. Any id that neither handles returns false
        // without refreshing the menus.
        if (playCommand(frontend, id)) break;
        if (id < mCMD_RECENT_0 || id > mCMD_RECENT_9) return false;
        if (historyNonEmpty && !recent[id - mCMD_RECENT_0].empty()) {
            const std::string path = recent[id - mCMD_RECENT_0]; // the list changes meanwhile
            openTarget(path);
        }
        break;
    }
    frontend.platform.refreshMenus();
    return true;
}

// The bracket ends once the dialog closes, before the file is written under the lock. A cancelled
// dialog writes nothing.
void MenuCommands::saveState() {
    soundBracketBegin();
    std::string path;
    const FilterList_s list = fileFilters(5);
    const bool chosen =
        dialogs() && dialogs()->saveFile(list.filters, list.count, "sav", filterSnapshot, path);
    soundBracketEnd();
    if (!chosen) return;
    bool saved = false;
    {
        Lock lock(frontend.emulationMutex);
        saved = saveStateFile(path);
    }
    if (!saved) frontend.platform.showMessage(mMSG_CREATE_STATE, true);
}

void MenuCommands::loadState() {
    soundBracketBegin();
    std::string path;
    if (browse(5, path)) {
        bool restored = false;
        {
            Lock lock(frontend.emulationMutex);
            restored = loadStateFile(path);
            frontend.paused = false;
        }
        if (!restored)
            frontend.platform.showMessage(mMSG_RESTORE_STATE, true);
        else
            soundWasPaused = hm_isPaused() != 0; // the restored cartridge may pause its music
    }
    soundBracketEnd();
}

// With a BIOS present, it is removed without a dialog. Otherwise the user browses with kind 6, the
// all-files filter, and a failed load shows a message.
void MenuCommands::toggleBios() {
    if (biosPresent) {
        Lock lock(frontend.emulationMutex);
        frontend.console->setControl(frontend.console->getControl() & ~mCTL_BIOS);
        frontend.play.machineChanged(*frontend.console);
        biosPresent = false;
        biosPath.clear();
        return;
    }
    soundBracketBegin();
    std::string path;
    const bool chosen = browse(6, path);
    soundBracketEnd();
    if (!chosen) return;
    bool loaded = false;
    {
        Lock lock(frontend.emulationMutex);
        loaded = loadBiosFile(path);
    }
    if (!loaded) frontend.platform.showMessage(mMSG_LOAD_BIOS, true);
}

bool MenuCommands::isEnabled(int id) const {
    const bool running = frontend.console->isLoaded();
    // A command that playCommandState knows takes that function's enabled value, and the switch
    // below is skipped.
    if (bool enabled = false, checked = false; playCommandState(frontend, id, enabled, checked))
        return enabled;
    switch (id) {
    case mCMD_CLOSE:
    case mCMD_HARD_RESET:
    case mCMD_PAUSE:
    case mCMD_SAVE_STATE:
    case mCMD_LOAD_STATE:
    case mCMD_DEBUGGER: return running;
    case mCMD_NTSC:
    case mCMD_PAL:
    case mCMD_BIOS: return !running;
    case mCMD_CLEAR_HISTORY: return true;
    case mCMD_FILTER_NONE: return frontend.renderer->getCapability(0);
    case mCMD_FILTER_LINEAR: return frontend.renderer->getCapability(1);
    case mCMD_SIZE_CUSTOM:
        // Custom size is enabled only when no preset size matches and the window is neither full
        // screen nor maximized. isChecked reports the same value as its check mark.
        return !isChecked(mCMD_SIZE_SMALL) && !isChecked(mCMD_SIZE_DEFAULT) &&
               !isChecked(mCMD_SIZE_LARGE) && !frontend.geometry->isFullScreen() &&
               !frontend.geometry->isMaximized();
    default:
        if (id >= mCMD_PORT_LEFT_0 && id < mCMD_PORT_END) return running;
        if (id >= mCMD_RECENT_0 && id <= mCMD_RECENT_9)
            return historyNonEmpty && !recent[id - mCMD_RECENT_0].empty();
        return true;
    }
}

bool MenuCommands::isChecked(int id) const {
    // The control word and client size are read before the play-command check, even for ids that
    // do not use them.
    const u32 control = frontend.console->getControl();
    int width = 0, height = 0;
    frontend.geometry->getClientSize(width, height);
    if (bool enabled = false, checked = false; playCommandState(frontend, id, enabled, checked))
        return checked;
    switch (id) {
    case mCMD_PAUSE: return frontend.paused;
    case mCMD_LEFT_BEGINNER: return !(frontend.switchWord & 1);
    case mCMD_LEFT_ADVANCED: return frontend.switchWord & 1;
    case mCMD_RIGHT_BEGINNER: return !(frontend.switchWord & 2);
    case mCMD_RIGHT_ADVANCED: return frontend.switchWord & 2;
    case mCMD_SIZE_SMALL: return width == 320 && height == 240;
    case mCMD_SIZE_DEFAULT: return width == 640 && height == 480;
    case mCMD_SIZE_LARGE: return width == 960 && height == 720;
    case mCMD_SIZE_CUSTOM: return isEnabled(mCMD_SIZE_CUSTOM);
    case mCMD_FULL_SCREEN: return frontend.geometry->isFullScreen();
    case mCMD_TELEVISION:
    case mCMD_SQUARE_PIXELS:
    case mCMD_STRETCH: return frontend.renderer->getAspect() == id - mCMD_TELEVISION;
    case mCMD_FILTER_NONE:
    case mCMD_FILTER_LINEAR: return frontend.renderer->getFilter() == id - mCMD_FILTER_NONE;
    case mCMD_NTSC: return !palMode;
    case mCMD_PAL: return palMode;
    case mCMD_SPEED_179: return (control & mCTL_SPEED) == 0x00;
    case mCMD_SPEED_358: return (control & mCTL_SPEED) == 0x10;
    case mCMD_SPEED_716: return (control & mCTL_SPEED) == 0x20;
    case mCMD_SLOW_CYCLES: return control & mCTL_SLOW_CYCLES;
    case mCMD_COARSE_RENDER: return control & mCTL_COARSE_RENDER;
    case mCMD_TRIPLE_BANDWIDTH: return control & mCTL_TRIPLE_BANDWIDTH;
    case mCMD_BIOS: return biosPresent;
    default: {
        u32 port = 0;
        PortDevice_e device{};
        // A port id is checked when the console's current device on that port is the id's device;
        // other unknown ids stay unchecked.
        return portCommand(id, port, device) && frontend.console->getPortDevice(port) == device;
    }
    }
}

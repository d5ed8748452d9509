#include "host/MenuCommands.h"

#include "host/CartLoader.h"
#include "host/Frontend.h"
#include "host/HostPlatform.h"
#include "host/Messages.h"
#include "hostmix/hostmix.h"
#include "media/StateFile.h"

#include <cstdio>
#include <mutex>

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
} // namespace

MenuCommands::MenuCommands(Frontend& owner) : frontend(owner) {}

void MenuCommands::soundBracketBegin() {
    soundWasPaused = hm_isPaused() != 0;
    if (!soundWasPaused) hm_pause();
}

void MenuCommands::soundBracketEnd() {
    if (!soundWasPaused) hm_resume();
}

bool MenuCommands::openTarget(const std::string& path, bool report) {
    hm_stopAll();
    hm_resume();
    frontend.sound.close();
    int failure = 0;
    {
        Lock lock(frontend.emulationMutex);
        frontend.paused = false;
        failure = loadCartridgeFile(*frontend.console, path, lastFolder);
        if (!failure) {
            currentFile = path;
            addRecent(path);
        }
    }
    frontend.reportWriteBack(); // the cartridge it replaced
    if (failure) {
        if (report) frontend.platform.showMessage(failure, true);
        return false;
    }
    if (!frontend.sound.start(*frontend.console, frontend.platform.mainWindow()))
        frontend.platform.showMessage(mMSG_SOUND_INIT, true);
    return true;
}

bool MenuCommands::openDemo() {
    hm_stopAll();
    hm_resume();
    frontend.sound.close();
    bool loaded = false;
    {
        Lock lock(frontend.emulationMutex);
        frontend.paused = false;
        loaded = loadDemoCartridge(*frontend.console);
        if (loaded) currentFile.clear();
    }
    frontend.reportWriteBack(); // the cartridge it replaced
    if (!loaded) return false;
    if (!frontend.sound.start(*frontend.console, frontend.platform.mainWindow()))
        frontend.platform.showMessage(mMSG_SOUND_INIT, true);
    return true;
}

bool MenuCommands::loadBiosFile(const std::string& path) {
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
    return ::loadStateFile(*frontend.console, path);
}

bool MenuCommands::saveStateFile(const std::string& path) {
    return ::saveStateFile(*frontend.console, path);
}

void MenuCommands::addRecent(const std::string& path) {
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
        if (fileTypeOf(path) == FileType_e::State) {
            if (!isLast) continue;
            bool restored = false;
            if (frontend.console->isLoaded()) {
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

void MenuCommands::setRegion(bool pal) {
    Lock lock(frontend.emulationMutex);
    if (!frontend.pacer->init(pal ? 50.0 : 60.0, 1)) {
        frontend.platform.showMessage(mMSG_TIMER_INIT, true);
        return;
    }
    frontend.frameRate = pal ? 50.0 : 60.0;
    frontend.console->setRegion(pal ? 1 : 0);
    frontend.renderer->setRegion(pal);
    palMode = pal;
}

void MenuCommands::replaceControlBits(unsigned clear, unsigned set) {
    Lock lock(frontend.emulationMutex);
    frontend.console->setControl((frontend.console->getControl() & ~clear) | set);
}

bool MenuCommands::onCommand(int id) {
    Console& console = *frontend.console;
    WindowFrame& geometry = *frontend.geometry;
    const bool running = console.isLoaded();
    switch (id) {
    case mCMD_LEAVE_FULL_SCREEN:
        if (geometry.isFullScreen()) geometry.leaveFullScreen();
        break;
    case mCMD_OPEN: {
        soundBracketBegin();
        std::string path;
        const bool chosen = frontend.platform.browseCartridge(path);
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
            frontend.paused = false;
        }
        frontend.reportWriteBack();
        currentFile.clear();
        break;
    case mCMD_HARD_RESET:
        if (!running) break;
        soundBracketBegin();
        if (frontend.early.resetConfirm && !frontend.platform.askYesNo(mMSG_CONFIRM_RESET)) {
            soundBracketEnd();
            break;
        }
        {
            Lock lock(frontend.emulationMutex);
            console.reset();
            frontend.paused = false;
        }
        hm_resume();
        break;
    case mCMD_PAUSE:
        if (running) togglePause();
        break;
    case mCMD_EXIT: frontend.platform.closeWindow(); break;
    case mCMD_CONTENTS:
        soundBracketBegin();
        if (!frontend.platform.showHelp()) frontend.platform.showMessage(mMSG_HELP_MISSING, true);
        soundBracketEnd();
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
        replaceControlBits(mCTL_SLOW_CYCLES, ~console.getControl() & mCTL_SLOW_CYCLES);
        break;
    case mCMD_COARSE_RENDER:
        replaceControlBits(mCTL_COARSE_RENDER, ~console.getControl() & mCTL_COARSE_RENDER);
        break;
    case mCMD_TRIPLE_BANDWIDTH:
        replaceControlBits(mCTL_TRIPLE_BANDWIDTH | mCTL_BANDWIDTH_SET,
                           (~console.getControl() & mCTL_TRIPLE_BANDWIDTH) | mCTL_BANDWIDTH_SET);
        break;
    case mCMD_FRAME_STEP:
        if (!running) break;
        if (frontend.paused)
            frontend.platform.postFrameStep();
        else
            togglePause();
        break;
    default: return false;
    }
    frontend.platform.refreshMenus();
    return true;
}

bool MenuCommands::isEnabled(int id) const {
    const bool running = frontend.console->isLoaded();
    switch (id) {
    case mCMD_CLOSE:
    case mCMD_HARD_RESET:
    case mCMD_PAUSE:
    case mCMD_SAVE_STATE:
    case mCMD_LOAD_STATE: return running;
    case mCMD_NTSC:
    case mCMD_PAL:
    case mCMD_BIOS: return !running;
    case mCMD_FILTER_NONE: return frontend.renderer->getCapability(0);
    case mCMD_FILTER_LINEAR: return frontend.renderer->getCapability(1);
    case mCMD_SIZE_CUSTOM:
        return !isChecked(mCMD_SIZE_SMALL) && !isChecked(mCMD_SIZE_DEFAULT) &&
               !isChecked(mCMD_SIZE_LARGE) && !frontend.geometry->isFullScreen() &&
               !frontend.geometry->isMaximized();
    default: return true;
    }
}

bool MenuCommands::isChecked(int id) const {
    const u32 control = frontend.console->getControl();
    int width = 0, height = 0;
    frontend.geometry->getClientSize(width, height);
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
    default: return false;
    }
}

// The menu commands: every menu choice, accelerator and dropped file, turned into operations
// on the console, the loaders, the display, the window geometry and the sound output.
#pragma once

#include "common/Types.h"
#include "core/PortDevice.h"
#include "host/CommandDialogs.h"

#include <string>
#include <vector>

class Frontend;

/// The filter lists of the file dialogs, by kind (1 cartridges, 2 descriptor files, 3 images,
/// 4 raw images, 5 save states, 6 anything: the BIOS).
struct FilterList_s {
    const FileFilter_s* filters;
    unsigned count;
};
FilterList_s fileFilters(int kind);

/// Today's playtime as the About box shows it: hours, minutes and seconds ("1:02:03").
std::string playtimeText(double seconds);

/// The manual's first page for a program in `programFolder` (beside it, or where the
/// package installs it); empty when none is there.
std::string findManual(const std::string& programFolder);

// Command identifiers.
enum Command_e : int {
    mCMD_LEAVE_FULL_SCREEN = 40001,
    mCMD_OPEN = 40002,
    mCMD_CLOSE = 40003,
    mCMD_SAVE_STATE = 40004,
    mCMD_LOAD_STATE = 40005,
    mCMD_HARD_RESET = 40006,
    mCMD_PAUSE = 40007,
    mCMD_EXIT = 40008,
    mCMD_CONTENTS = 40009,
    mCMD_ABOUT = 40010,
    mCMD_INPUT = 40011,
    mCMD_SHOW_MAPPING = 40012,
    mCMD_SHOW_HISTORY = 40013,
    mCMD_RIGHT_BEGINNER = 40014,
    mCMD_RIGHT_ADVANCED = 40015,
    mCMD_LEFT_BEGINNER = 40016,
    mCMD_LEFT_ADVANCED = 40017,
    mCMD_SIZE_SMALL = 40018,
    mCMD_SIZE_DEFAULT = 40019,
    mCMD_SIZE_LARGE = 40020,
    mCMD_SIZE_CUSTOM = 40021,
    mCMD_FULL_SCREEN = 40022,
    mCMD_TELEVISION = 40023,
    mCMD_SQUARE_PIXELS = 40024,
    mCMD_STRETCH = 40025,
    mCMD_FILTER_NONE = 40026,
    mCMD_FILTER_LINEAR = 40027,
    mCMD_NTSC = 40028,
    mCMD_PAL = 40029,
    mCMD_SPEED_179 = 40030,
    mCMD_SPEED_358 = 40031,
    mCMD_SPEED_716 = 40032,
    mCMD_SLOW_CYCLES = 40033,
    mCMD_ADJUST_COLOR = 40034,
    mCMD_COARSE_RENDER = 40035,
    mCMD_TRIPLE_BANDWIDTH = 40036,
    mCMD_BIOS = 40037,
    mCMD_RECENT_0 = 40039, ///< the ten history entries: 40039 to 40048
    mCMD_RECENT_9 = 40048,
    mCMD_CLEAR_HISTORY = 40049,
    mCMD_FRAME_STEP = 40050,
    mCMD_PORT_LEFT_0 = 40051,  ///< the left jack's devices, in the device table's order
    mCMD_PORT_RIGHT_0 = 40065, ///< the right jack's devices
    mCMD_PORT_END = 40079,
    mCMD_DEBUGGER = 40120,
};

/// The jack (0 left, 1 right) and the device of an Options > Controllers command; false for
/// any other command.
bool portCommand(int id, u32& port, PortDevice_e& device);

class MenuCommands {
public:
    explicit MenuCommands(Frontend& frontend);

    /// Runs a command; the menus are refreshed afterwards. False for an unknown command.
    bool onCommand(int id);
    /// Dropped files, in order: each is loaded in turn, and only the last one's failure is
    /// reported.
    void onDropFiles(const std::vector<std::string>& paths);
    /// The loading sequence for a cartridge file of any type; with `report` a failure shows
    /// its message. True when a cartridge runs.
    bool openTarget(const std::string& path, bool report = true);
    /// The built-in demo, through the same sequence.
    bool openDemo();
    /// The enable and check states of a command's menu item.
    bool isEnabled(int id) const;
    bool isChecked(int id) const;
    /// The open dialog of a kind; on OK `path` is the file chosen. The filter chosen is kept
    /// (for kinds 1 and 5 in the settings) also on Cancel.
    bool browse(int kind, std::string& path);
    /// The text of history item n: the file's name, or "Empty".
    std::string recentText(int n) const;
    void clearRecent();
    bool loadBiosFile(const std::string& path);
    bool loadStateFile(const std::string& path);
    bool saveStateFile(const std::string& path);
    void addRecent(const std::string& path);

    std::string currentFile;
    std::string lastFolder;
    /// The user has been told that a cartridge's YM2151, COVOX or ADPCM stays silent.
    bool silentChipsTold = false;
    /// The history, most recent first; empty entries are not in use.
    std::string recent[10];
    bool historyNonEmpty = false;
    unsigned filterSoftware = 2;
    unsigned filterSnapshot = 0;
    bool biosPresent = false;
    std::string biosPath;
    bool palMode = false;
    /// The frame pacer, the picture and the menu follow the region the console now runs in
    /// (after a movie set it); false when the pacer cannot run at its rate.
    bool followRegion(bool pal);
    /// The filters last chosen in the open dialogs of kinds 2, 3, 4 and 6 (kinds 1 and 5 are
    /// filterSoftware and filterSnapshot).
    unsigned filterIndex[7] = {};
    std::string helpPath;
    bool helpAvailable = false;

private:
    CommandDialogs* dialogs() const;
    unsigned& filterOf(int kind);
    void saveState();
    void loadState();
    void toggleBios();
    void soundBracketBegin();
    void soundBracketEnd();
    void togglePause();
    void setRegion(bool pal);
    void replaceControlBits(unsigned clear, unsigned set);
    /// Plugs a device into a jack and remembers both jacks' devices for the cartridge.
    void choosePortDevice(u32 port, PortDevice_e device);
    /// Each jack's starting device after a load (`path` empty: the demo).
    void startPortDevices(const std::string& path);

    Frontend& frontend;
    bool soundWasPaused = false;
    bool soundPausedBeforePause = false;
};

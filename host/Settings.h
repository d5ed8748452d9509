// The configuration file "Quillmark.ini" and the paths of the input library's two files
// beside it. The early keys are read before the window exists, the rest once the machine,
// the window and the input library are there, and the written keys go back at exit.
#pragma once

#include "common/Types.h"
#include "video/Palette.h"
#include "video/RenderPath.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The longest path that a path key (bios, recent_0 ... recent_9, cdf, save) may hold.
inline constexpr std::size_t mPATH_LIMIT = 8191;
/// The side of the largest client area when the screens' size is not known.
inline constexpr int mCLIENT_SIDE_LIMIT = 16384;

/// The keys read before the window exists.
struct EarlySettings_s {
    int width = 640;
    int height = 480;
    bool softTiming = true;
    bool insomnia = true;
    bool resetConfirm = true;
    bool clearConfirm = true;
    int gapi = 3; ///< 0 null, 1 software, 2 accelerated, 3 automatic
    bool noXInput = false;
};

/// The keys applied once everything exists, as read (clamped where the file says so).
struct AppliedSettings_s {
    std::string bios;
    u32 filterSoftware = 2;
    u32 filterSnapshot = 0;
    std::string recent[10]; ///< recent_0 (most recent) to recent_9
    bool autoload = false;
    std::string cdf;
    bool autosave = false;
    std::string save;
    int keySource = 2; ///< 1 "dinput", 2 "wmkey", 3 "all"
    bool leftPro = false;
    bool rightPro = false;
    bool merge = true;
    bool pen1 = false;
    bool pen2 = false;
    int sallySpeed = 0; ///< 0 1.79 MHz, 1 3.58 MHz, 2 7.16 MHz
    bool sallySlows = true;
    bool mariaSuper = false;
    bool xboard = true;
    bool pal = false;
    int aspect = 0;
    int filter = 1;
    bool coarseRender = false;
    /// Which colour keys read as finite numbers, and their values (brightness, contrast, hue,
    /// saturation, warmth).
    bool hasColour[5] = {};
    double colour[5] = {};
    /// The path keys refused for being longer than mPATH_LIMIT ("bios", "recent_3", "save"):
    /// their values above are empty, never cut.
    std::vector<std::string> tooLong;
};

/// The keys written at exit.
struct SavedSettings_s {
    std::string bios;
    u32 filterSoftware = 2;
    u32 filterSnapshot = 0;
    std::string recent[10];
    bool leftPro = false;
    bool rightPro = false;
    bool pen1 = false;
    bool pen2 = false;
    int sallySpeed = 0;
    bool sallySlows = true;
    bool mariaSuper = false;
    int width = 640;
    int height = 480;
    bool pal = false;
    int aspect = 0;
    bool canFilter = false;
    int filter = 1;
    bool coarseRender = false;
    ColorAdjustments_s colour;
};

/// Limits the client size read at start-up to what the screens can show: the largest screen's
/// width and height, or mCLIENT_SIDE_LIMIT for a side that is not known (0 or less). The
/// minimums (320 x 240) still hold.
void limitClientSize(EarlySettings_s& early, int screenWidth, int screenHeight);

/// A yes/no value: a default of yes is turned off only by "n", a default of no is turned on
/// only by "y" (either case); anything else keeps the default.
bool readYesNo(std::string_view value, bool fallback);

/// Where the settings files live: `programFolder` when it is writable and not an installed
/// program's (one with ../share/quillmark beside it), i.e. a portable install or a build
/// tree; else $XDG_CONFIG_HOME/quillmark (or ~/.config/quillmark), created on demand.
/// Both end with a separator.
std::string settingsFolder(const std::string& programFolder);

/// A file that ships with the program, by its name below the data folder ("Quillmark.joy",
/// "manual/index.html"): beside the program in a build tree or a portable install, else in
/// ../share/quillmark/ where the package puts it; empty when neither can be read.
std::string programDataFile(const std::string& programFolder, const std::string& name);

class Settings {
public:
    explicit Settings(const std::string& folder);

    const std::string& getIniPath() const { return iniPath; }
    const std::string& getJoyPath() const { return joyPath; }
    const std::string& getJdlPath() const { return jdlPath; }

    /// The early keys; creates the file with its two header lines when it does not exist.
    u32 readEarly(EarlySettings_s& early);
    void readApplied(AppliedSettings_s& applied) const;
    /// Writes the exit keys in their order; `saveInputLibrary` runs between the difficulty
    /// switches and the light pens, where the input library writes its own section and
    /// files. False when the file could not be written.
    bool write(const SavedSettings_s& saved, const std::function<void()>& saveInputLibrary);

    /// The debugger window's place and panes, as the window encodes them (section
    /// [debugger]: "geometry" and "panes"); empty when never kept.
    void readDebuggerLayout(std::string& geometry, std::string& panes) const;
    bool writeDebuggerLayout(const std::string& geometry, const std::string& panes);

    /// The main window, given once it exists.
    WindowHandle window = nullptr;

private:
    std::string iniPath;
    std::string joyPath;
    std::string jdlPath;
};

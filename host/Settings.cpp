/*
 * Finds where settings live and reads and writes the ini file through ProfileFile. The constructor
 * fixes the paths of three files in one folder. readEarly, readApplied and readDebuggerLayout each
 * load the file afresh and fill their struct or strings from defaults. The write methods load the
 * current file, set their own keys and save. write saves twice, reloading between the two saves
 * because the input library's callback writes to the same file. settingsFolder and programDataFile
 * pick folders from the program's own location and the XDG and HOME variables.
 */
#include "host/Settings.h"

#include "ini/ProfileFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t mMAX_PATH = 8192;
constexpr std::string_view mHEADER = ";Quillmark Configuration\n"
                                     ";---------------------------------------\n";

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII-only lower-casing: 32 is 'a' - 'A', and other bytes compare as they are.
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string beside(const std::string& folder, const char* name) {
    // A folder that would push the path to mMAX_PATH - 1 or beyond is dropped, leaving a bare name
    // relative to the current directory.
    return folder.size() + std::string_view(name).size() >= mMAX_PATH - 1 ? name : folder + name;
}

bool makeFolders(const std::string& path) {
    // Each prefix that ends before a '/' is made in turn, then the whole path:
    // "/home/a/.config/quillmark/" tries "/home", "/home/a" and so on. Starting at 1 skips the
    // empty prefix before a leading '/'.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        // A mkdir failure counts only when the path still does not exist, so folders that are
        // already there pass.
        if (mkdir(part.c_str(), 0700) != 0 && access(part.c_str(), F_OK) != 0) return false;
    }
    return true;
}

constexpr const char* mCOLOUR_KEYS[5] = {"brightness", "contrast", "hue", "satuation", "warmth"};

// Whether a file can be made in a folder: permission bits alone do not tell (a privileged
// user passes every check, a read-only mount fails them all).
bool canCreateFileIn(const std::string& folder) {
    // `folder` is expected to end in '/'. mkstemp replaces the X's in place, so it needs the
    // string's writable buffer.
    std::string probe = folder + ".quillmark-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string clipped(std::string value, std::size_t limit) {
    if (value.size() > limit) value.resize(limit);
    return value;
}

} // namespace

void limitClientSize(EarlySettings_s& early, int screenWidth, int screenHeight) {
    // A screen size of 0 or less counts as unknown, and mCLIENT_SIDE_LIMIT bounds it instead.
    const int widest = screenWidth > 0 ? screenWidth : mCLIENT_SIDE_LIMIT;
    const int tallest = screenHeight > 0 ? screenHeight : mCLIENT_SIDE_LIMIT;
    // Clamps to [320, widest]; if widest is below 320, max applies last and 320 wins.
    early.width = std::max(std::min(early.width, widest), 320);
    early.height = std::max(std::min(early.height, tallest), 240);
}

bool readYesNo(std::string_view value, bool fallback) {
    // With a fallback of true, anything but "n" or "N" (including empty) is yes; with false, only
    // "y" or "Y" is yes.
    return fallback ? !equalsNoCase(value, "n") : equalsNoCase(value, "y");
}

std::string settingsFolder(const std::string& programFolder) {
    // An installed program (its data folder at ../share/quillmark) keeps settings per user,
    // even when an administrator's run could write beside it; a writable folder of the
    // program's own is a portable install.
    struct stat data {};
    const bool installed = !programFolder.empty() &&
                           stat((programFolder + "../share/quillmark").c_str(), &data) == 0 &&
                           S_ISDIR(data.st_mode);
    if (!installed && !programFolder.empty() && canCreateFileIn(programFolder))
        return programFolder;
    std::string folder;
    // XDG_CONFIG_HOME counts only when it is absolute; with neither it nor HOME, the program
    // folder is used.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    else
        return programFolder;
    folder += "/quillmark/";
    return makeFolders(folder) ? folder : programFolder;
}

std::string programDataFile(const std::string& programFolder, const std::string& name) {
    // The program's own folder is tried first, then the installed data folder. The first file that
    // opens for reading wins, and "" means neither did.
    for (const char* place : {"", "../share/quillmark/"}) {
        const std::string path = programFolder + place + name;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            std::fclose(file);
            return path;
        }
    }
    return "";
}

Settings::Settings(const std::string& folder)
    : iniPath(beside(folder, "Quillmark.ini")), joyPath(beside(folder, "Quillmark.joy")),
      jdlPath(beside(folder, "Quillmark.jdl")) {}

u32 Settings::readEarly(EarlySettings_s& early) {
    // Every early return leaves the defaults in place.
    early = EarlySettings_s{};
    ProfileFile file;
    const ProfileFile::Load loaded = file.load(iniPath);
    if (loaded == ProfileFile::Load::mMISSING) {
        ProfileFile created;
        // A missing file is created holding only the header comment lines, and the defaults stand.
        created.parse(mHEADER);
        created.save(iniPath);
        return 1;
    }
    if (loaded != ProfileFile::Load::mOK) return 1;
    early.softTiming = readYesNo(file.getString("general", "soft_timing", ""), true);
    early.insomnia = readYesNo(file.getString("general", "insomnia", ""), true);
    early.resetConfirm = readYesNo(file.getString("general", "reset_confirm", ""), true);
    early.clearConfirm = readYesNo(file.getString("general", "clear_confirm", ""), true);
    // Only a lower bound is applied here; limitClientSize applies the screen's upper bound.
    early.width = std::max(file.getInt("display", "width", 640), 320);
    early.height = std::max(file.getInt("display", "height", 480), 240);
    const std::string gapi = clipped(file.getString("display", "gapi", ""), 255);
    // Unknown or empty values map to 3.
    early.gapi = gapi == "null"                          ? 0
                 : gapi == "ddraw" || gapi == "software" ? 1
                 : gapi == "d3d9" || gapi == "opengl"    ? 2
                                                         : 3;
    early.noXInput = readYesNo(file.getString("input", "xclusion", ""), false);
    return 1;
}

void Settings::readApplied(AppliedSettings_s& applied) const {
    applied = AppliedSettings_s{};
    ProfileFile file;
    if (file.load(iniPath) != ProfileFile::Load::mOK) return;
    auto text = [&](const char* section, const char* key, std::size_t limit = 255) {
        return clipped(file.getString(section, key, ""), limit);
    };
    // Every path key has the one limit; a longer path is refused whole, since a cut one names
    // another file.
    auto path = [&](const std::string& key) {
        std::string value = file.getString("general", key, "");
        // A path over mPATH_LIMIT bytes reads as empty, and its key is listed in `tooLong`.
        if (value.size() <= mPATH_LIMIT) return value;
        applied.tooLong.push_back(key);
        return std::string();
    };
    applied.bios = path("bios");
    applied.filterSoftware = static_cast<u32>(file.getInt("general", "filter_software", 2));
    // Only 0 to 4 are kept. A negative number cast to u32 becomes huge and also falls back to 2;
    // the check below does the same for 0 to 2.
    if (applied.filterSoftware > 4) applied.filterSoftware = 2;
    applied.filterSnapshot = static_cast<u32>(file.getInt("general", "filter_snapshot", 0));
    if (applied.filterSnapshot > 2) applied.filterSnapshot = 0;
    for (int i = 0; i < 10; ++i) applied.recent[i] = path("recent_" + std::to_string(i));
    applied.autoload = readYesNo(text("general", "autoload"), false);
    applied.cdf = path("cdf");
    applied.autosave = readYesNo(text("general", "autosave"), false);
    applied.save = path("save");

    const std::string source = text("input", "key_source");
    // "dinput" is 1, "all" is 3, and anything else, empty included, is 2.
    applied.keySource = source == "dinput" ? 1 : source == "all" ? 3 : 2;
    applied.leftPro = text("input", "left_skill") == "pro";
    applied.rightPro = text("input", "right_skill") == "pro";
    applied.merge = readYesNo(text("input", "merge"), true);
    applied.pen1 = readYesNo(text("input", "pen1"), false);
    applied.pen2 = readYesNo(text("input", "pen2"), false);

    const std::string speed = text("system", "sally_speed");
    // The speed is compared ignoring case; "mode" below must be exactly "PAL".
    applied.sallySpeed = equalsNoCase(speed, "7.16MHz")   ? 2
                         : equalsNoCase(speed, "3.58MHz") ? 1
                                                          : 0;
    applied.sallySlows = readYesNo(text("system", "sally_slows"), true);
    applied.mariaSuper = readYesNo(text("system", "maria_super"), false);
    applied.xboard = readYesNo(text("system", "xboard"), true);

    applied.pal = text("display", "mode") == "PAL";
    const std::string aspect = text("display", "aspect_ratio");
    applied.aspect = aspect == "stretch" ? 2 : aspect == "square" ? 1 : 0;
    // Only "none" turns the filter off; any other value, empty included, is 1.
    applied.filter = text("display", "filter") == "none" ? 0 : 1;
    applied.coarseRender = readYesNo(text("display", "coarse_render"), false);
    for (int i = 0; i < 5; ++i) {
        const std::string value = text("display", mCOLOUR_KEYS[i]);
        // "nan", "inf" and numbers too large for a double read as numbers, but are none.
        applied.hasColour[i] = std::sscanf(value.c_str(), "%lf", &applied.colour[i]) == 1 &&
                               std::isfinite(applied.colour[i]);
    }
}

void Settings::readDebuggerLayout(std::string& geometry, std::string& panes) const {
    ProfileFile file;
    geometry.clear();
    panes.clear();
    if (file.load(iniPath) != ProfileFile::Load::mOK) return;
    geometry = clipped(file.getString("debugger", "geometry", ""), 4096);
    panes = clipped(file.getString("debugger", "panes", ""), 8192);
}

bool Settings::writeDebuggerLayout(const std::string& geometry, const std::string& panes) {
    ProfileFile file;
    // Only an unreadable file stops the write; a missing one does not.
    if (file.load(iniPath) == ProfileFile::Load::mUNREADABLE) return false;
    file.setString("debugger", "geometry", geometry);
    file.setString("debugger", "panes", panes);
    return file.save(iniPath);
}

bool Settings::write(const SavedSettings_s& saved, const std::function<void()>& saveInputLibrary) {
    ProfileFile file;
    if (file.load(iniPath) == ProfileFile::Load::mUNREADABLE) return false;
    file.setString("general", "bios", saved.bios);
    file.setString("general", "filter_software", std::to_string(saved.filterSoftware));
    file.setString("general", "filter_snapshot", std::to_string(saved.filterSnapshot));
    for (int i = 0; i < 10; ++i)
        file.setString("general", "recent_" + std::to_string(i), saved.recent[i]);
    file.setString("input", "left_skill", saved.leftPro ? "pro" : "novice");
    file.setString("input", "right_skill", saved.rightPro ? "pro" : "novice");
    // This first save goes to disk before the input library's callback writes its own section into
    // the same file.
    if (!file.save(iniPath)) return false;

    // The input library writes its own section into the same file.
    if (saveInputLibrary) saveInputLibrary();

    // The reload picks up the section the callback wrote, so the second save does not overwrite it
    // with the older copy in memory.
    if (file.load(iniPath) == ProfileFile::Load::mUNREADABLE) return false;
    file.setString("input", "pen1", saved.pen1 ? "y" : "n");
    file.setString("input", "pen2", saved.pen2 ? "y" : "n");
    static constexpr const char* mSPEEDS[3] = {"1.79MHz", "3.58MHz", "7.16MHz"};
    file.setString("system", "sally_speed",
                   mSPEEDS[saved.sallySpeed == 1 || saved.sallySpeed == 2 ? saved.sallySpeed : 0]);
    file.setString("system", "sally_slows", saved.sallySlows ? "y" : "n");
    file.setString("system", "maria_super", saved.mariaSuper ? "y" : "n");
    file.setString("display", "width", std::to_string(saved.width));
    file.setString("display", "height", std::to_string(saved.height));
    file.setString("display", "mode", saved.pal ? "PAL" : "NTSC");
    file.setString("display", "aspect_ratio",
                   saved.aspect == 1   ? "square"
                   : saved.aspect == 2 ? "stretch"
                                       : "television");
    // Without canFilter the key is not set, so whatever value the file already holds stays.
    if (saved.canFilter) file.setString("display", "filter", saved.filter == 1 ? "linear" : "none");
    file.setString("display", "coarse_render", saved.coarseRender ? "y" : "n");
    const double colour[5] = {saved.colour.brightness, saved.colour.contrast, saved.colour.hue,
                              saved.colour.saturation, saved.colour.warmth};
    for (int i = 0; i < 5; ++i) {
        char value[64];
        // "%f" writes six decimals, so 0.5 is saved as "0.500000"; readApplied reads it back with
        // "%lf".
        std::snprintf(value, sizeof value, "%f", colour[i]);
        file.setString("display", mCOLOUR_KEYS[i], value);
    }
    return file.save(iniPath);
}

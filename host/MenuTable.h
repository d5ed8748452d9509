// The menu bar as one table: every item with its popup, text, accelerator and command. The
// window builds its menus and accelerators from it.
#pragma once

#include "host/MenuCommands.h"
#include "host/PlayCommands.h"

// One row of the menu bar table. The popup text is a path of nested popups split at "/", so
// "&Options/C&ontrollers/&Left Jack" sits three levels down, and each "&" marks the following
// letter as the mnemonic.
struct MenuItem_s {
    // A popup is named by its full text, "&" marks included, so mRECENT_POPUP must stay identical
    // to the recent rows' popup text.
    const char* popup; ///< "Game", "Options/Window Size", ...; null for a hidden accelerator
    // An empty text appears only on the jack rows, which menuItemText fills from the device table,
    // and on the hidden accelerator rows, which show no item.
    const char* text;  ///< null for a separator; "" for a jack's device (see menuItemText)
    // Both combinations ("Shift+Pause") and single keys ("Tab", "F2", "`") are written out in this
    // text form.
    const char* keys;  ///< the accelerator in portable text ("Ctrl+O"), or null
    // A Command_e value or a play command; separator rows carry 0.
    int command;
    // Marks an item as able to show a check; its state comes from MenuCommands::isChecked.
    bool checkable;
};

/// The recent entries' popup: enabled only while the history has entries.
inline constexpr const char* mRECENT_POPUP = "&Game/&Recent";

/// The text an item shows: a jack's devices are named by the device table.
inline const char* menuItemText(const MenuItem_s& item) {
    // portCommand fills these two outputs; only its result and the device are used here.
    u32 port = 0;
    PortDevice_e device{};
    // For example, mCMD_PORT_RIGHT_0 + 2 (40067) is the right jack's third device in the device
    // table's order, so the label comes from portDeviceInfo and the table needs no device names.
    if (portCommand(item.command, port, device)) return portDeviceInfo(device).label;
    // Every other row returns its own text unchanged, including null for a separator, so a caller
    // must handle a null result.
    return item.text;
}

// The jack rows run from mCMD_PORT_LEFT_0 + 0 to + 13 (40051 to 40064) and from mCMD_PORT_RIGHT_0
// + 0 to + 13 (40065 to 40078), ending one below mCMD_PORT_END. The ten recent rows cover
// mCMD_RECENT_0 to mCMD_RECENT_9 and start with the same "Empty" that recentText gives for an
// unused entry. The four rows with a null popup at the end exist only for their keys.
inline constexpr MenuItem_s mMENU_ITEMS[] = {
    {"&Game", "&Open...", "Ctrl+O", mCMD_OPEN, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 1, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 2, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 3, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 4, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 5, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 6, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 7, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_0 + 8, false},
    {"&Game/&Recent", "Empty", nullptr, mCMD_RECENT_9, false},
    {"&Game/&Recent", nullptr, nullptr, 0, false},
    {"&Game/&Recent", "&Clear History", nullptr, mCMD_CLEAR_HISTORY, false},
    {"&Game", "&Close", nullptr, mCMD_CLOSE, false},
    {"&Game", nullptr, nullptr, 0, false},
    {"&Game", "&Load State...", "Ctrl+L", mCMD_LOAD_STATE, false},
    {"&Game", "&Save State...", "Ctrl+S", mCMD_SAVE_STATE, false},
    {"&Game", nullptr, nullptr, 0, false},
    {"&Game", "&Hard Reset", "Tab", mCMD_HARD_RESET, false},
    {"&Game", "Paus&e", "Pause", mCMD_PAUSE, true},
    {"&Game", nullptr, nullptr, 0, false},
    {"&Game", "E&xit", "Alt+F4", mCMD_EXIT, false},
    {"&Play", "&Fast-Forward", nullptr, mCMD_FAST_FORWARD, true},
    {"&Play/Fast-Forward &Speed", "&2x", nullptr, mCMD_FAST_SPEED_2, true},
    {"&Play/Fast-Forward &Speed", "&4x", nullptr, mCMD_FAST_SPEED_2 + 1, true},
    {"&Play/Fast-Forward &Speed", "&8x", nullptr, mCMD_FAST_SPEED_8, true},
    {"&Play", "&Mute While Fast-Forwarding", nullptr, mCMD_FAST_MUTED, true},
    {"&Play", nullptr, nullptr, 0, false},
    {"&Play", "&Rewind History", nullptr, mCMD_REWIND_ENABLED, true},
    {"&Play/Run-&Ahead", "&Off", nullptr, mCMD_RUN_AHEAD_0, true},
    {"&Play/Run-&Ahead", "&1 Frame", nullptr, mCMD_RUN_AHEAD_0 + 1, true},
    {"&Play/Run-&Ahead", "&2 Frames", nullptr, mCMD_RUN_AHEAD_2, true},
    {"&Play", nullptr, nullptr, 0, false},
    {"&Play", "&Take Screenshot", nullptr, mCMD_SCREENSHOT, false},
    {"&Play/Screenshot As&pect", "&Television", nullptr, mCMD_SHOT_TELEVISION, true},
    {"&Play/Screenshot As&pect", "&Square Pixels", nullptr, mCMD_SHOT_SQUARE, true},
    {"&Play", nullptr, nullptr, 0, false},
    {"&Play", "Record Movie from &Power-On", nullptr, mCMD_RECORD_POWER_ON, false},
    {"&Play", "Record Movie from &Now", nullptr, mCMD_RECORD_NOW, false},
    {"&Play", "Pla&y Movie...", nullptr, mCMD_PLAY_MOVIE, false},
    {"&Play", "St&op Movie...", nullptr, mCMD_STOP_MOVIE, false},
    {"&Options", "&Input...", "F2", mCMD_INPUT, false},
    {"&Options", nullptr, nullptr, 0, false},
    {"&Options/&Left Difficulty", "&Beginner (Left)", nullptr, mCMD_LEFT_BEGINNER, true},
    {"&Options/&Left Difficulty", "&Advanced (Right)", nullptr, mCMD_LEFT_ADVANCED, true},
    {"&Options/&Right Difficulty", "&Beginner (Left)", nullptr, mCMD_RIGHT_BEGINNER, true},
    {"&Options/&Right Difficulty", "&Advanced (Right)", nullptr, mCMD_RIGHT_ADVANCED, true},
    {"&Options", nullptr, nullptr, 0, false},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 0, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 1, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 2, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 3, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 4, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 5, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 6, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 7, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 8, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 9, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 10, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 11, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 12, true},
    {"&Options/C&ontrollers/&Left Jack", "", nullptr, mCMD_PORT_LEFT_0 + 13, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 0, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 1, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 2, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 3, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 4, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 5, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 6, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 7, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 8, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 9, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 10, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 11, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 12, true},
    {"&Options/C&ontrollers/&Right Jack", "", nullptr, mCMD_PORT_RIGHT_0 + 13, true},
    {"&Options", nullptr, nullptr, 0, false},
    {"&Options/&Window Size", "&Small (320x240)", nullptr, mCMD_SIZE_SMALL, true},
    {"&Options/&Window Size", "&Default (640x480)", "F3", mCMD_SIZE_DEFAULT, true},
    {"&Options/&Window Size", "&Large (960x720)", nullptr, mCMD_SIZE_LARGE, true},
    {"&Options/&Window Size", "C&ustom", nullptr, mCMD_SIZE_CUSTOM, true},
    {"&Options", "&Full Screen", "Alt+Return", mCMD_FULL_SCREEN, true},
    {"&Options/&Aspect Ratio", "&Television", nullptr, mCMD_TELEVISION, true},
    {"&Options/&Aspect Ratio", "&Square Pixels", nullptr, mCMD_SQUARE_PIXELS, true},
    {"&Options/&Aspect Ratio", "Stretch to &Fit", nullptr, mCMD_STRETCH, true},
    {"&Options/F&ilter", "&None", nullptr, mCMD_FILTER_NONE, true},
    {"&Options/F&ilter", "Bilinear &Interpolation", nullptr, mCMD_FILTER_LINEAR, true},
    {"&Options", "Adjust &Color...", "F4", mCMD_ADJUST_COLOR, false},
    {"&Options", nullptr, nullptr, 0, false},
    {"&Options/&Console", "&NTSC (US, 60Hz)", nullptr, mCMD_NTSC, true},
    {"&Options/&Console", "&PAL (EU, 50Hz)", nullptr, mCMD_PAL, true},
    {"&Options/&Sally", "&1.79MHz", "F5", mCMD_SPEED_179, true},
    {"&Options/&Sally", "&3.58MHz", "F6", mCMD_SPEED_358, true},
    {"&Options/&Sally", "&7.16MHz", "F7", mCMD_SPEED_716, true},
    {"&Options/&Sally", nullptr, nullptr, 0, false},
    {"&Options/&Sally", "&Slow Cycles", "F10", mCMD_SLOW_CYCLES, true},
    {"&Options/&Maria", "Coarse &Rendering", "F11", mCMD_COARSE_RENDER, true},
    {"&Options/&Maria", "&Triple Bandwidth", "F8", mCMD_TRIPLE_BANDWIDTH, true},
    {"&Options", nullptr, nullptr, 0, false},
    {"&Options", "&BIOS...", nullptr, mCMD_BIOS, true},
    {"&Debug", "&Debugger...", "`", mCMD_DEBUGGER, false},
    {"&Help", "&Contents...", "F1", mCMD_CONTENTS, false},
    {"&Help", nullptr, nullptr, 0, false},
    {"&Help", "&About...", nullptr, mCMD_ABOUT, false},
    {nullptr, "", "Esc", mCMD_LEAVE_FULL_SCREEN, false},
    {nullptr, "", "Shift+Pause", mCMD_FRAME_STEP, false},
    {nullptr, "", "Ctrl+M", mCMD_SHOW_MAPPING, false},
    {nullptr, "", "Ctrl+D", mCMD_SHOW_HISTORY, false},
};

// The Play menu's commands (fast-forward, rewind, run-ahead, screenshots, input movies) and
// the [play] section of the settings file, over the front end's PlaySession.
#pragma once

#include "host/PlaySession.h"

#include <string>

class Frontend;

enum PlayCommand_e : int {
    mCMD_FAST_FORWARD = 40200, ///< latched fast-forward
    mCMD_FAST_MUTED = 40201,
    mCMD_FAST_SPEED_2 = 40202, ///< 2x, 4x and 8x: 40202 to 40204
    mCMD_FAST_SPEED_8 = 40204,
    mCMD_REWIND_ENABLED = 40205,
    mCMD_RUN_AHEAD_0 = 40206, ///< off, one and two frames: 40206 to 40208
    mCMD_RUN_AHEAD_2 = 40208,
    mCMD_SCREENSHOT = 40209,
    mCMD_SHOT_TELEVISION = 40210,
    mCMD_SHOT_SQUARE = 40211,
    mCMD_RECORD_POWER_ON = 40212,
    mCMD_RECORD_NOW = 40213,
    mCMD_STOP_MOVIE = 40214,
    mCMD_PLAY_MOVIE = 40215,
};

/// Runs a Play menu command; false for any other command.
bool playCommand(Frontend& frontend, int id);
/// The enable and check states of a Play menu item; false for any other command.
bool playCommandState(const Frontend& frontend, int id, bool& enabled, bool& checked);

/// Saves the shown frame into the screenshots folder; a failure is shown. True when saved.
bool takeScreenshot(Frontend& frontend);

/// The [play] section: missing or unreadable keys keep their defaults.
void readPlaySettings(const std::string& iniPath, PlaySettings_s& settings);
bool writePlaySettings(const std::string& iniPath, const PlaySettings_s& settings);

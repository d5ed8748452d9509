// The program's own messages to the user, by number.
#pragma once

enum Message_e : int {
    mMSG_WINDOW_CREATION = 1,
    mMSG_WINDOW_CLASS = 2,
    mMSG_TIMER_INIT = 3,
    mMSG_WAKE_TIMER_INIT = 4,
    mMSG_SOUND_INIT = 5,
    mMSG_INPUT_INIT = 6,
    mMSG_LOAD_TARGET = 7,
    mMSG_LOAD_CDF = 8,
    mMSG_LOAD_A78 = 9,
    mMSG_LOAD_BIN = 10,
    mMSG_LOAD_BIOS = 11,
    mMSG_RESTORE_STATE = 12,
    mMSG_CREATE_STATE = 13,
    mMSG_HELP_MISSING = 14,
    mMSG_RENDER_INIT = 15,
    mMSG_RENDER_SOFTWARE = 16,
    mMSG_RENDER_ACCELERATED = 17,
    mMSG_CONFIRM_RESET = 18,
    mMSG_CONFIRM_CLEAR = 19,
    mMSG_SAVE_STORAGE = 20,
    mMSG_PATH_TOO_LONG = 21,
    mMSG_LOAD_SOUPER = 22,
    mMSG_SILENT_CHIPS = 23,
    mMSG_MOVIE = 24,
    mMSG_SCREENSHOT = 25,
};

/// The text of a message; an empty text for a number without one.
const char* messageText(int id);

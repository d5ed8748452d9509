// The program's own messages to the user, by number.
#pragma once

enum Message_e : int {
    mMSG_SOUND_INIT = 5,
    mMSG_LOAD_TARGET = 7,
    mMSG_LOAD_CDF = 8,
    mMSG_LOAD_A78 = 9,
    mMSG_LOAD_BIN = 10,
    mMSG_LOAD_BIOS = 11,
    mMSG_RESTORE_STATE = 12,
    mMSG_CREATE_STATE = 13,
    mMSG_SAVE_STORAGE = 20,
};

/// The text of a message; an empty text for a number without one.
const char* messageText(int id);

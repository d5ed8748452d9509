/*
 * Maps each Message_e number to the fixed English text of a dialog, through one switch that
 * returns string literals.
 */
#include "host/Messages.h"

// Every path returns a literal, so the result is never null; a number with no case, such as 0,
// gives "".
const char* messageText(int id) {
    switch (id) {
    case mMSG_WINDOW_CREATION: return "Window Creation Failure.";
    case mMSG_WINDOW_CLASS: return "Window Class Registration Failure.";
    case mMSG_TIMER_INIT: return "Timer Initialization Failure.";
    case mMSG_WAKE_TIMER_INIT: return "Multimedia Wake Timer Initialization Failure.";
    case mMSG_SOUND_INIT:
        // Adjacent string literals join into one text, and the "\n\n" puts a blank line between
        // the failure and the advice.
        return "Unable to initialize SDL2 audio and Chimelet.\n\nEnsure your sound card supports "
               "48KHz 16-Bit Stereo output\nand you're running SDL 2.0 or above.";
    case mMSG_INPUT_INIT:
        return "Unable to initialize SDL2 input and Padloom.\n\nEnsure you're running SDL 2.0 or "
               "above.";
    case mMSG_LOAD_TARGET: return "Unable to load target.";
    case mMSG_LOAD_CDF: return "Unable to parse and load Cartridge Descriptor File.";
    case mMSG_LOAD_A78: return "Unable to parse and load Atari 7800 File.";
    case mMSG_LOAD_BIN: return "Unable to load Binary File.";
    case mMSG_LOAD_BIOS: return "Unable to load BIOS.";
    case mMSG_RESTORE_STATE: return "Unable to restore Save State.";
    case mMSG_CREATE_STATE: return "Unable to create Save State.";
    case mMSG_HELP_MISSING: return "Unable to locate HTML Help.";
    case mMSG_RENDER_INIT:
        return "Render Path Initialization Failure.\n\nEnsure your display adapter is operating "
               "in High Color (16-Bit) or better\nand you're running OpenGL 2.0 or above.";
    case mMSG_RENDER_SOFTWARE: return "GAPI / QPainter Initialization Failure.";
    case mMSG_RENDER_ACCELERATED: return "GAPI / OpenGL Initialization Failure.";
    case mMSG_CONFIRM_RESET:
        return "This action will power cycle the console.\nDo you want to continue?";
    case mMSG_CONFIRM_CLEAR:
        return "This action will erase your cartridge history.\nDo you want to continue?";
    case mMSG_SAVE_STORAGE:
        return "Unable to save the cartridge's EEPROM image. The previous image was kept; the "
               "changes made in this session are lost:";
    case mMSG_PATH_TOO_LONG:
        // The 8191 here is written out by hand and not taken from a constant, so it changes only
        // by editing this text.
        return "A path in the settings is longer than 8191 characters and was not used:";
    case mMSG_LOAD_SOUPER:
        return "Unable to load this Atari 7800 File: it needs the SOUPER cartridge board, whose "
               "registers have no public description.";
    case mMSG_SILENT_CHIPS:
        return "This cartridge also plays sound through a YM2151, COVOX or ADPCM chip, whose "
               "registers have no public description. It runs without that chip's sound.";
    case mMSG_MOVIE: return "Unable to record or play the input movie:";
    case mMSG_SCREENSHOT: return "Unable to save the screenshot:";
    // This also covers any Message_e value added later without a case here, which would show an
    // empty text.
    default: return "";
    }
}

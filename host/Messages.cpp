#include "host/Messages.h"

const char* messageText(int id) {
    switch (id) {
    case mMSG_SOUND_INIT:
        return "Unable to initialize SDL2 audio and Chimelet.\n\nEnsure your sound card supports "
               "48KHz 16-Bit Stereo output\nand you're running SDL 2.0 or above.";
    case mMSG_LOAD_TARGET: return "Unable to load target.";
    case mMSG_LOAD_CDF: return "Unable to parse and load Cartridge Descriptor File.";
    case mMSG_LOAD_A78: return "Unable to parse and load Atari 7800 File.";
    case mMSG_LOAD_BIN: return "Unable to load Binary File.";
    case mMSG_LOAD_BIOS: return "Unable to load BIOS.";
    case mMSG_RESTORE_STATE: return "Unable to restore Save State.";
    case mMSG_CREATE_STATE: return "Unable to create Save State.";
    case mMSG_SAVE_STORAGE:
        return "Unable to save the cartridge's EEPROM image. The previous image was kept; the "
               "changes made in this session are lost:";
    default: return "";
    }
}

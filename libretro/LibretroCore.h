// The libretro front end: one console driven by the calls of a libretro front end. It loads
// content through the same loaders as the other programs, runs one frame per retro_run,
// hands the picture, one frame's sound (through Hostmix's manual device) and the state on,
// and reads the pads and light guns.
#pragma once

#include "common/Types.h"
#include "host/FrameSound.h"
#include "libretro/CoreOptions.h"
#include "libretro/LibretroApi.h"
#include "video/FramePicture.h"

#include <memory>
#include <string>
#include <vector>

class Console;

/// The front end's callbacks, as it last handed them over.
struct FrontendCalls_s {
    retro_environment_t environment = nullptr;
    retro_video_refresh_t video = nullptr;
    retro_audio_sample_batch_t audio = nullptr;
    retro_input_poll_t poll = nullptr;
    retro_input_state_t input = nullptr;
};

class LibretroCore {
public:
    /// Width of the picture, the television picture's; its height is 240 NTSC and 288 PAL.
    static constexpr u32 mWIDTH = mTELEVISION_WIDTH;
    static constexpr u32 mMAX_HEIGHT = 288;
    static constexpr u32 mMAX_AUDIO_FRAMES = FrameSound::mMAX_FRAMES;
    static constexpr u32 mLEAD_FRAMES = FrameSound::mLEAD_FRAMES;

    explicit LibretroCore(FrontendCalls_s& calls);
    ~LibretroCore();
    LibretroCore(const LibretroCore&) = delete;
    LibretroCore& operator=(const LibretroCore&) = delete;

    /// Loads content from a path (null: the built-in demo). False, with the console empty,
    /// when the content is refused.
    bool load(const char* path);
    void avInfo(retro_system_av_info& info) const;
    void setPortDevice(unsigned port, unsigned device);
    void reset();
    void run();
    bool isPal() const { return pal; }

    std::size_t stateSize() const { return fixedStateSize; }
    bool serialize(void* data, std::size_t size);
    bool unserialize(const void* data, std::size_t size);

    /// Cheats: "AAAA:VV" (hexadecimal), several joined by '+', hold console RAM bytes at
    /// their values from frame to frame; AAAA is in $1800-$27FF or the pages 0 and 1 that
    /// show it. False, with nothing kept, for a code of another form.
    bool setCheat(unsigned index, bool enabled, const char* code);
    void clearCheats() { cheats.clear(); }

    void* memoryData(unsigned id);
    std::size_t memorySize(unsigned id) const;

private:
    void applySettings(bool loading);
    u32 controlWord() const;
    void readInputs();
    void sendPicture();
    bool startSound();
    /// The console's state as saved by the state routines, into a growing buffer.
    bool saveConsole(std::vector<u8>& out);
    void announceMemory();

    FrontendCalls_s& calls;
    std::unique_ptr<Console> console;
    FrameSound sound;
    CoreSettings_s settings;
    bool pal = false;
    bool headerPal = false;
    bool bitmasks = false;
    unsigned portDevice[2] = {mRETRO_DEVICE_JOYPAD, mRETRO_DEVICE_JOYPAD};
    FramePicture picture;
    std::vector<u8> scratch;
    std::size_t fixedStateSize = 0;
    std::size_t soundStateSize = 0; ///< Hostmix's state, fixed while a game is loaded
    struct Cheat_s {
        unsigned index;
        u16 offset; ///< in console RAM
        u8 value;
    };
    std::vector<Cheat_s> cheats;
    std::string saveFolder;
    std::string systemFolder;
};

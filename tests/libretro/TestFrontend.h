// A small libretro front end for the tests: it loads the core with dlopen and calls it as a
// front end does, keeping the options it was given, the last picture and all the sound.
#pragma once

#include "libretro/LibretroApi.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CoreApi_s {
    void (*setEnvironment)(retro_environment_t);
    void (*setVideo)(retro_video_refresh_t);
    void (*setAudio)(retro_audio_sample_t);
    void (*setAudioBatch)(retro_audio_sample_batch_t);
    void (*setPoll)(retro_input_poll_t);
    void (*setInput)(retro_input_state_t);
    void (*init)();
    void (*deinit)();
    unsigned (*apiVersion)();
    void (*systemInfo)(retro_system_info*);
    void (*avInfo)(retro_system_av_info*);
    void (*setPortDevice)(unsigned, unsigned);
    void (*reset)();
    void (*run)();
    size_t (*serializeSize)();
    bool (*serialize)(void*, size_t);
    bool (*unserialize)(const void*, size_t);
    void (*cheatReset)();
    void (*cheatSet)(unsigned, bool, const char*);
    bool (*loadGame)(const retro_game_info*);
    bool (*loadGameSpecial)(unsigned, const retro_game_info*, size_t);
    void (*unloadGame)();
    unsigned (*region)();
    void* (*memoryData)(unsigned);
    size_t (*memorySize)(unsigned);
};

class TestFrontend {
public:
    /// Opens the core and starts it (retro_set_environment, the callbacks, retro_init).
    explicit TestFrontend(const std::string& corePath);
    /// Unloads the game if one is loaded, deinitialises and closes the core.
    ~TestFrontend();
    TestFrontend(const TestFrontend&) = delete;
    TestFrontend& operator=(const TestFrontend&) = delete;

    bool isOpen() const { return handle != nullptr; }
    const CoreApi_s& api() const { return core; }

    /// Loads a path (empty: no content). On failure the core is deinitialised and started
    /// again, as a front end does.
    bool load(const std::string& path);
    void unload();
    /// Runs frames; each picture's digest is appended to frameDigests.
    void run(int frames);
    std::vector<uint8_t> serialize();

    void setOption(const std::string& key, const std::string& value);
    void setPad(unsigned port, unsigned id, bool down) {
        pads[port & 1] = down ? pads[port & 1] | 1u << id : pads[port & 1] & ~(1u << id);
    }

    std::map<std::string, std::string> options;
    std::string saveFolder;
    std::string systemFolder;
    const retro_core_options_v2* definitions = nullptr;
    bool avInfoAnnounced = false;
    retro_system_av_info announced{};
    std::vector<retro_memory_descriptor> memoryMap;

    int audioVideo = 3;       ///< the answer to GET_AUDIO_VIDEO_ENABLE: bit 0 video, bit 1 audio
    bool keepPictures = true; ///< false: pictures and sound are only counted (timing)
    std::vector<uint32_t> picture; ///< the last frame, width x height pixels
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint64_t> frameDigests;
    std::vector<int16_t> samples;
    int videoCalls = 0;

private:
    static bool environment(unsigned command, void* data);
    static void video(const void* data, unsigned width, unsigned height, size_t pitch);
    static size_t audio(const int16_t* data, size_t frames);
    static void poll() {}
    static int16_t input(unsigned port, unsigned device, unsigned index, unsigned id);
    void start();

    void* handle = nullptr;
    CoreApi_s core{};
    bool loaded = false;
    bool variablesChanged = false;
    unsigned pads[2] = {};
    static TestFrontend* current;
};

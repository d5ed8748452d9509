/*
 * Loads a libretro core from a shared library and drives it for tests. The constructor resolves
 * every entry point, and only if all of them are found does it register itself as current and
 * initialise the core. The static callbacks the core calls reach the test state through that
 * single current pointer, so one live instance at a time is what they serve. load hands the core a
 * game and wires up video, batched audio, input and polling. run steps frames while video records
 * a digest per picture, and environment answers the core's queries from the options, folders and
 * flags held on the object.
 */
#include "tests/libretro/TestFrontend.h"

#include <dlfcn.h>

#include <cstring>

// Set by a constructor that bound every entry point and cleared by the destructor. Every static
// callback dereferences it without a check.
TestFrontend* TestFrontend::current = nullptr;

namespace {

// Resolves one symbol into a typed function pointer. A missing symbol leaves that pointer null and
// clears complete, so the caller can check all the bindings at once.
template <class F> void bind(void* handle, const char* name, F& function, bool& complete) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr) complete = false;
}

// Folds each 32-bit pixel into a 64-bit value by xor, then multiply. The result depends on both
// the pixel values and their order, so frames can be compared without being kept.
uint64_t digest(const uint32_t* pixels, std::size_t count) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ pixels[i]) * 0x100000001B3ull;
    return hash;
}

} // namespace

TestFrontend::TestFrontend(const std::string& corePath) {
    handle = dlopen(corePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    bool complete = true;
    bind(handle, "retro_set_environment", core.setEnvironment, complete);
    bind(handle, "retro_set_video_refresh", core.setVideo, complete);
    bind(handle, "retro_set_audio_sample", core.setAudio, complete);
    bind(handle, "retro_set_audio_sample_batch", core.setAudioBatch, complete);
    bind(handle, "retro_set_input_poll", core.setPoll, complete);
    bind(handle, "retro_set_input_state", core.setInput, complete);
    bind(handle, "retro_init", core.init, complete);
    bind(handle, "retro_deinit", core.deinit, complete);
    bind(handle, "retro_api_version", core.apiVersion, complete);
    bind(handle, "retro_get_system_info", core.systemInfo, complete);
    bind(handle, "retro_get_system_av_info", core.avInfo, complete);
    bind(handle, "retro_set_controller_port_device", core.setPortDevice, complete);
    bind(handle, "retro_reset", core.reset, complete);
    bind(handle, "retro_run", core.run, complete);
    bind(handle, "retro_serialize_size", core.serializeSize, complete);
    bind(handle, "retro_serialize", core.serialize, complete);
    bind(handle, "retro_unserialize", core.unserialize, complete);
    bind(handle, "retro_cheat_reset", core.cheatReset, complete);
    bind(handle, "retro_cheat_set", core.cheatSet, complete);
    bind(handle, "retro_load_game", core.loadGame, complete);
    bind(handle, "retro_load_game_special", core.loadGameSpecial, complete);
    bind(handle, "retro_unload_game", core.unloadGame, complete);
    bind(handle, "retro_get_region", core.region, complete);
    bind(handle, "retro_get_memory_data", core.memoryData, complete);
    bind(handle, "retro_get_memory_size", core.memorySize, complete);
    // With any entry point unresolved, the library is closed and handle is left null. The
    // destructor reads that as nothing to tear down.
    if (!complete) {
        dlclose(handle);
        handle = nullptr;
        return;
    }
    current = this;
    start();
}

TestFrontend::~TestFrontend() {
    if (handle == nullptr) return;
    unload();
    core.deinit();
    dlclose(handle);
    current = nullptr;
}

void TestFrontend::start() {
    core.setEnvironment(&environment);
    core.init();
}

bool TestFrontend::load(const std::string& path) {
    // Unloading first keeps at most one game loaded. An empty path passes no game info at all.
    unload();
    retro_game_info info{path.c_str(), nullptr, 0, nullptr};
    loaded = core.loadGame(path.empty() ? nullptr : &info);
    // A failed load deinitialises the core and initialises it again through start, so a later load
    // begins from a fresh core.
    if (!loaded) {
        core.deinit();
        start();
        return false;
    }
    core.setVideo(&video);
    // The single-sample audio callback is set to null, so audio arrives only through the batch
    // callback.
    core.setAudio(nullptr);
    core.setAudioBatch(&audio);
    core.setInput(&input);
    core.setPoll(&poll);
    for (unsigned port = 0; port < 2; ++port) core.setPortDevice(port, mRETRO_DEVICE_JOYPAD);
    return true;
}

void TestFrontend::unload() {
    if (loaded) core.unloadGame();
    loaded = false;
}

void TestFrontend::run(int frames) {
    for (int i = 0; i < frames; ++i) {
        const int before = videoCalls;
        core.run();
        // Each run should present exactly one picture. A run with none, or with several, pushes 0
        // in place of a digest to mark that frame.
        if (videoCalls != before + 1) frameDigests.push_back(0); // not one picture: a fault
    }
}

std::vector<uint8_t> TestFrontend::serialize() {
    std::vector<uint8_t> state(core.serializeSize());
    // A core that reports size 0, or that fails to serialise, gives an empty vector.
    if (state.empty() || !core.serialize(state.data(), state.size())) state.clear();
    return state;
}

void TestFrontend::setOption(const std::string& key, const std::string& value) {
    options[key] = value;
    variablesChanged = true;
}

bool TestFrontend::environment(unsigned command, void* data) {
    TestFrontend& f = *current;
    switch (command) {
    case mENV_SET_PIXEL_FORMAT:
        // Only XRGB8888 is accepted, since the picture copy and the digest take 4 bytes per pixel.
        return *static_cast<const retro_pixel_format*>(data) == mRETRO_PIXEL_XRGB8888;
    case mENV_GET_CORE_OPTIONS_VERSION: *static_cast<unsigned*>(data) = 2; return true;
    case mENV_SET_CORE_OPTIONS_V2:
        f.definitions = static_cast<const retro_core_options_v2*>(data);
        return true;
    case mENV_GET_VARIABLE: {
        auto* v = static_cast<retro_variable*>(data);
        const auto found = f.options.find(v->key);
        // The pointer refers to the string held in options, which setOption may replace later.
        v->value = found != f.options.end() ? found->second.c_str() : nullptr;
        return found != f.options.end();
    }
    case mENV_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = f.variablesChanged;
        f.variablesChanged = false;
        return true;
    case mENV_GET_SAVE_DIRECTORY:
        *static_cast<const char**>(data) = f.saveFolder.empty() ? nullptr : f.saveFolder.c_str();
        return true;
    case mENV_GET_SYSTEM_DIRECTORY:
        *static_cast<const char**>(data) =
            f.systemFolder.empty() ? nullptr : f.systemFolder.c_str();
        return true;
    case mENV_SET_SYSTEM_AV_INFO:
        f.avInfoAnnounced = true;
        f.announced = *static_cast<const retro_system_av_info*>(data);
        return true;
    case mENV_SET_MEMORY_MAPS: {
        const auto* map = static_cast<const retro_memory_map*>(data);
        // The descriptors are copied, so the core's array need not outlive this call.
        f.memoryMap.assign(map->descriptors, map->descriptors + map->num_descriptors);
        return true;
    }
    // Accepting bitmasks lets the core read a whole pad at once through input, using the mask id.
    case mENV_GET_INPUT_BITMASKS: return true;
    case mENV_GET_AUDIO_VIDEO_ENABLE: *static_cast<int*>(data) = f.audioVideo; return true;
    case mENV_SET_SUPPORT_NO_GAME:
    case mENV_SET_CONTROLLER_INFO:
    case mENV_SET_INPUT_DESCRIPTORS: return true;
    default: return false;
    }
}

void TestFrontend::video(const void* data, unsigned width, unsigned height, size_t pitch) {
    TestFrontend& f = *current;
    ++f.videoCalls;
    // A null picture still counts toward run's one-picture check but is not stored. With
    // keepPictures off, nothing is stored.
    if (data == nullptr || !f.keepPictures) return;
    f.width = width;
    f.height = height;
    f.picture.resize(static_cast<std::size_t>(width) * height);
    // Rows are copied one at a time because pitch may exceed width times 4 bytes. The stored
    // picture is packed with no padding.
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(f.picture.data() + static_cast<std::size_t>(y) * width,
                    static_cast<const uint8_t*>(data) + y * pitch, width * 4);
    f.frameDigests.push_back(digest(f.picture.data(), f.picture.size()));
}

size_t TestFrontend::audio(const int16_t* data, size_t frames) {
    if (!current->keepPictures) return frames;
    // Frames are interleaved stereo, two samples each. The keepPictures flag gates audio capture
    // as well.
    current->samples.insert(current->samples.end(), data, data + frames * 2);
    return frames;
}

int16_t TestFrontend::input(unsigned port, unsigned device, unsigned, unsigned id) {
    // Only joypads on ports 0 and 1 give input, and pads holds one button bitmask per port.
    if (device != mRETRO_DEVICE_JOYPAD || port > 1) return 0;
    const unsigned held = current->pads[port];
    // The mask id returns the whole bitmask, cut to 16 bits by the cast. Any other id returns the
    // single bit at that position.
    return static_cast<int16_t>(id == mJOYPAD_MASK ? held : (held >> id) & 1);
}

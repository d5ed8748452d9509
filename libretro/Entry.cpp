// The entry points of the core. A front end loads the library once and calls these on one
// thread; the core's state is one object, made at load and dropped at unload.
#include "libretro/CoreOptions.h"
#include "libretro/LibretroApi.h"
#include "libretro/LibretroCore.h"

#include <memory>

namespace {

// The front end's callbacks, filled in by the retro_set_* calls and handed to each new core when a
// game loads.
FrontendCalls_s calls;
// Null until a load succeeds. Every entry point that uses the core checks it, so calls made with
// nothing loaded do nothing or report zero or false.
std::unique_ptr<LibretroCore> core;

const retro_controller_description mPORT_TYPES[] = {
    {"Joystick", mRETRO_DEVICE_JOYPAD},
    {"Light gun", mRETRO_DEVICE_LIGHTGUN},
    {"None", mRETRO_DEVICE_NONE},
};
// Two controller ports with the same three device types, ended by an empty entry.
const retro_controller_info mPORTS[] = {
    {mPORT_TYPES, 3},
    {mPORT_TYPES, 3},
    {nullptr, 0},
};

// Ten joypad descriptors for one port; B is the left button and A the right one.
#define PAD_DESCRIPTORS(port)                                                                      \
    {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_UP, "Up"},                                             \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_DOWN, "Down"},                                     \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_LEFT, "Left"},                                     \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_RIGHT, "Right"},                                   \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_B, "Left button"},                                 \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_A, "Right button"},                                \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_Y, "2600 button"},                                 \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_START, "Reset"},                                   \
        {port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_SELECT, "Select"}, {                               \
        port, mRETRO_DEVICE_JOYPAD, 0, mJOYPAD_X, "Pause"                                          \
    }

// Both ports' descriptors, ended by the entry with a null description.
const retro_input_descriptor mDESCRIPTORS[] = {
    PAD_DESCRIPTORS(0),
    PAD_DESCRIPTORS(1),
    {0, 0, 0, 0, nullptr},
};

} // namespace

// The pointer is stored even when null, and retro_load_game then refuses to load. Options are
// registered only when the front end reports version 2 or later.
RETRO_CORE_API void retro_set_environment(retro_environment_t environment) {
    calls.environment = environment;
    if (environment == nullptr) return;
    bool noGame = true;
    // Lets the front end start the core without content; retro_load_game then passes a null path
    // to the core.
    environment(mENV_SET_SUPPORT_NO_GAME, &noGame);
    environment(mENV_SET_CONTROLLER_INFO, const_cast<retro_controller_info*>(mPORTS));
    unsigned version = 0;
    if (environment(mENV_GET_CORE_OPTIONS_VERSION, &version) && version >= 2)
        environment(mENV_SET_CORE_OPTIONS_V2,
                    const_cast<retro_core_options_v2*>(coreOptionDefinitions()));
}

RETRO_CORE_API void retro_set_video_refresh(retro_video_refresh_t video) {
    calls.video = video;
}

// Single samples are not used; audio goes only through the batch callback.
RETRO_CORE_API void retro_set_audio_sample(retro_audio_sample_t) {}

RETRO_CORE_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t audio) {
    calls.audio = audio;
}

RETRO_CORE_API void retro_set_input_poll(retro_input_poll_t poll) {
    calls.poll = poll;
}

RETRO_CORE_API void retro_set_input_state(retro_input_state_t input) {
    calls.input = input;
}

// Both drop any core, so no game state survives init or deinit.
RETRO_CORE_API void retro_init(void) {
    core.reset();
}

RETRO_CORE_API void retro_deinit(void) {
    core.reset();
}

RETRO_CORE_API unsigned retro_api_version(void) {
    return mRETRO_API_VERSION;
}

// need_fullpath asks for content by path rather than in memory, which retro_load_game depends on;
// block_extract asks the front end not to unpack archives itself.
RETRO_CORE_API void retro_get_system_info(retro_system_info* info) {
    if (info == nullptr) return;
    *info = {};
    info->library_name = "Quillmark";
    info->library_version = QUILLMARK_VERSION;
    info->valid_extensions = "a78|bin|cdf";
    info->need_fullpath = true;
    info->block_extract = true;
}

// Zeroed first, so with no core loaded the front end sees all-zero timing and geometry.
RETRO_CORE_API void retro_get_system_av_info(retro_system_av_info* info) {
    if (info == nullptr) return;
    *info = {};
    if (core) core->avInfo(*info);
}

RETRO_CORE_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    if (core) core->setPortDevice(port, device);
}

RETRO_CORE_API void retro_reset(void) {
    if (core) core->reset();
}

RETRO_CORE_API void retro_run(void) {
    if (core) core->run();
}

RETRO_CORE_API size_t retro_serialize_size(void) {
    return core ? core->stateSize() : 0;
}

RETRO_CORE_API bool retro_serialize(void* data, size_t size) {
    return core && core->serialize(data, size);
}

RETRO_CORE_API bool retro_unserialize(const void* data, size_t size) {
    return core && core->unserialize(data, size);
}

RETRO_CORE_API void retro_cheat_reset(void) {
    if (core) core->clearCheats();
}

RETRO_CORE_API void retro_cheat_set(unsigned index, bool enabled, const char* code) {
    if (core) core->setCheat(index, enabled, code);
}

RETRO_CORE_API bool retro_load_game(const retro_game_info* game) {
    // Any previous core is dropped first, so a load that fails leaves no game running.
    core.reset();
    // The content is read from its path: a descriptor needs the files beside it.
    if (calls.environment == nullptr || (game != nullptr && game->path == nullptr)) return false;
    retro_pixel_format format = mRETRO_PIXEL_XRGB8888;
    // A front end that refuses XRGB8888 ends the load before any core exists.
    if (!calls.environment(mENV_SET_PIXEL_FORMAT, &format)) return false;
    calls.environment(mENV_SET_INPUT_DESCRIPTORS,
                      const_cast<retro_input_descriptor*>(mDESCRIPTORS));
    core = std::make_unique<LibretroCore>(calls);
    // A core that fails to load is dropped, so the other entry points behave as if nothing were
    // loaded.
    if (!core->load(game != nullptr ? game->path : nullptr)) {
        core.reset();
        return false;
    }
    return true;
}

// Special, multi-part content is not supported.
RETRO_CORE_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) {
    return false;
}

RETRO_CORE_API void retro_unload_game(void) {
    core.reset();
}

RETRO_CORE_API unsigned retro_get_region(void) {
    // Reports NTSC when no core is loaded.
    return core && core->isPal() ? mRETRO_REGION_PAL : mRETRO_REGION_NTSC;
}

RETRO_CORE_API void* retro_get_memory_data(unsigned id) {
    return core ? core->memoryData(id) : nullptr;
}

RETRO_CORE_API size_t retro_get_memory_size(unsigned id) {
    return core ? core->memorySize(id) : 0;
}

// The part of the libretro interface (API version 1) that this core uses: the entry points
// a front end calls, the callbacks it hands over, the records passed between the two and the
// numbers of the environment commands, devices and memory areas. Field order and sizes are
// the ABI; the static_asserts at the end hold them to the x86-64 layout.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Gives each entry point C linkage and default visibility, so it is exported under its plain name
// even when the rest of the library is built with hidden symbols.
#define RETRO_CORE_API extern "C" __attribute__((visibility("default")))

// The value retro_api_version reports.
inline constexpr unsigned mRETRO_API_VERSION = 1;

// Environment commands.
inline constexpr unsigned mRETRO_EXPERIMENTAL = 0x10000;
inline constexpr unsigned mENV_GET_CAN_DUPE = 3;
inline constexpr unsigned mENV_GET_SYSTEM_DIRECTORY = 9;
inline constexpr unsigned mENV_SET_PIXEL_FORMAT = 10;
inline constexpr unsigned mENV_SET_INPUT_DESCRIPTORS = 11;
inline constexpr unsigned mENV_GET_VARIABLE = 15;
inline constexpr unsigned mENV_GET_VARIABLE_UPDATE = 17;
inline constexpr unsigned mENV_SET_SUPPORT_NO_GAME = 18;
inline constexpr unsigned mENV_GET_LOG_INTERFACE = 27;
inline constexpr unsigned mENV_GET_SAVE_DIRECTORY = 31;
inline constexpr unsigned mENV_SET_SYSTEM_AV_INFO = 32;
inline constexpr unsigned mENV_SET_CONTROLLER_INFO = 35;
// Experimental commands carry bit 16: 36 | 0x10000 is 0x10024. A front end that does not know a
// command answers false, so callers must not rely on these.
inline constexpr unsigned mENV_SET_MEMORY_MAPS = 36 | mRETRO_EXPERIMENTAL;
inline constexpr unsigned mENV_SET_GEOMETRY = 37;
inline constexpr unsigned mENV_GET_INPUT_BITMASKS = 51 | mRETRO_EXPERIMENTAL;
// The front end writes its answer as an int of mAV_ENABLE_* bits through the data pointer.
inline constexpr unsigned mENV_GET_AUDIO_VIDEO_ENABLE = 47 | mRETRO_EXPERIMENTAL;
/// Bits of GET_AUDIO_VIDEO_ENABLE's answer: the frame will be shown, its sound heard.
inline constexpr int mAV_ENABLE_VIDEO = 1;
inline constexpr int mAV_ENABLE_AUDIO = 2;
inline constexpr unsigned mENV_GET_CORE_OPTIONS_VERSION = 52;
inline constexpr unsigned mENV_SET_CORE_OPTIONS_V2 = 67;

// The INT_MAX member keeps the enum int-sized when the same layout is compiled as C.
enum retro_pixel_format : int { mRETRO_PIXEL_XRGB8888 = 1, mRETRO_PIXEL_DUMMY = INT_MAX };
enum retro_log_level : int {
    mRETRO_LOG_INFO = 1,
    mRETRO_LOG_ERROR = 3,
    mRETRO_LOG_DUMMY = INT_MAX
};

// The values that retro_get_region returns.
inline constexpr unsigned mRETRO_REGION_NTSC = 0;
inline constexpr unsigned mRETRO_REGION_PAL = 1;

// Memory areas of retro_get_memory_data and the flags of a memory descriptor.
inline constexpr unsigned mRETRO_MEMORY_SAVE_RAM = 0;
inline constexpr unsigned mRETRO_MEMORY_SYSTEM_RAM = 2;
// Descriptor flags are OR-ed together into the 64-bit flags field.
inline constexpr uint64_t mRETRO_MEMDESC_SYSTEM_RAM = 1 << 2;
inline constexpr uint64_t mRETRO_MEMDESC_SAVE_RAM = 1 << 3;

// Devices and their input ids.
inline constexpr unsigned mRETRO_DEVICE_MASK = 0xFF;
inline constexpr unsigned mRETRO_DEVICE_NONE = 0;
inline constexpr unsigned mRETRO_DEVICE_JOYPAD = 1;
inline constexpr unsigned mRETRO_DEVICE_LIGHTGUN = 4;
// Joypad ids double as bit positions in the mJOYPAD_MASK answer: B is bit 0, R is bit 11.
inline constexpr unsigned mJOYPAD_B = 0;
inline constexpr unsigned mJOYPAD_Y = 1;
inline constexpr unsigned mJOYPAD_SELECT = 2;
inline constexpr unsigned mJOYPAD_START = 3;
inline constexpr unsigned mJOYPAD_UP = 4;
inline constexpr unsigned mJOYPAD_DOWN = 5;
inline constexpr unsigned mJOYPAD_LEFT = 6;
inline constexpr unsigned mJOYPAD_RIGHT = 7;
inline constexpr unsigned mJOYPAD_A = 8;
inline constexpr unsigned mJOYPAD_X = 9;
inline constexpr unsigned mJOYPAD_L = 10;
inline constexpr unsigned mJOYPAD_R = 11;
// Asking for this id returns every button at once as an int16 bitmask. It is only meaningful after
// the front end accepted GET_INPUT_BITMASKS.
inline constexpr unsigned mJOYPAD_MASK = 256;
inline constexpr unsigned mLIGHTGUN_TRIGGER = 2;
// Screen coordinates run from -0x7FFF to 0x7FFF across the picture.
inline constexpr unsigned mLIGHTGUN_SCREEN_X = 13;
inline constexpr unsigned mLIGHTGUN_SCREEN_Y = 14;
inline constexpr unsigned mLIGHTGUN_IS_OFFSCREEN = 15;

// Fixes the size of every option's values array, which must match the front end's.
inline constexpr int mRETRO_NUM_CORE_OPTION_VALUES_MAX = 128;

extern "C" {

// The meaning of data depends on cmd. It is read, written or both, and false means the command was
// not handled.
typedef bool (*retro_environment_t)(unsigned cmd, void* data);
// Pitch is in bytes per row, so XRGB8888 at width w gives w * 4.
typedef void (*retro_video_refresh_t)(const void* data, unsigned width, unsigned height,
                                      size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
// Samples are interleaved left/right, so data holds 2 * frames int16 values. The return is the
// number of frames taken.
typedef size_t (*retro_audio_sample_batch_t)(const int16_t* data, size_t frames);
typedef void (*retro_input_poll_t)(void);
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);
typedef void (*retro_log_printf_t)(enum retro_log_level level, const char* fmt, ...);

struct retro_system_info {
    const char* library_name;
    const char* library_version;
    const char* valid_extensions;
    // When need_fullpath is true, the front end hands over a path rather than loaded data in
    // retro_game_info.
    bool need_fullpath;
    bool block_extract;
};

struct retro_game_geometry {
    unsigned base_width;
    unsigned base_height;
    unsigned max_width;
    unsigned max_height;
    // An aspect ratio of zero or below tells the front end to use base_width / base_height.
    float aspect_ratio;
};

struct retro_system_timing {
    double fps;
    double sample_rate;
};

struct retro_system_av_info {
    retro_game_geometry geometry;
    retro_system_timing timing;
};

struct retro_game_info {
    const char* path;
    const void* data;
    size_t size;
    const char* meta;
};

// For GET_VARIABLE, the core fills in key and the front end sets value to a string that it keeps
// ownership of.
struct retro_variable {
    const char* key;
    const char* value;
};

// Arrays of these handed to SET_INPUT_DESCRIPTORS end with an entry whose description is null.
struct retro_input_descriptor {
    unsigned port;
    unsigned device;
    unsigned index;
    unsigned id;
    const char* description;
};

struct retro_core_option_value {
    const char* value;
    const char* label;
};

struct retro_core_option_v2_category {
    const char* key;
    const char* desc;
    const char* info;
};

struct retro_core_option_v2_definition {
    const char* key;
    const char* desc;
    const char* desc_categorized;
    const char* info;
    const char* info_categorized;
    const char* category_key;
    // 128 values of two pointers take 2048 bytes, after six pointers of 48 bytes. That is why
    // default_value sits at 2096 below.
    retro_core_option_value values[mRETRO_NUM_CORE_OPTION_VALUES_MAX];
    const char* default_value;
};

struct retro_core_options_v2 {
    retro_core_option_v2_category* categories;
    retro_core_option_v2_definition* definitions;
};

// Maps ptr + offset to emulated addresses from start, for len bytes; select and disconnect are
// address masks.
struct retro_memory_descriptor {
    uint64_t flags;
    void* ptr;
    size_t offset;
    size_t start;
    size_t select;
    size_t disconnect;
    size_t len;
    const char* addrspace;
};

struct retro_memory_map {
    const retro_memory_descriptor* descriptors;
    unsigned num_descriptors;
};

struct retro_log_callback {
    retro_log_printf_t log;
};

struct retro_controller_description {
    const char* desc;
    unsigned id;
};

struct retro_controller_info {
    const retro_controller_description* types;
    unsigned num_types;
};

} // extern "C"

// Three pointers take 24 bytes, then two bools at 24 and 25, padded to 32.
static_assert(sizeof(retro_system_info) == 32 && offsetof(retro_system_info, need_fullpath) == 24);
static_assert(sizeof(retro_game_geometry) == 20);
// Geometry is 20 bytes, but the doubles in timing need 8-byte alignment, so timing starts at 24
// and the total is 40.
static_assert(sizeof(retro_system_av_info) == 40 && offsetof(retro_system_av_info, timing) == 24);
static_assert(sizeof(retro_game_info) == 32);
// Four unsigned values of 16 bytes plus one pointer make 24.
static_assert(sizeof(retro_input_descriptor) == 24);
static_assert(sizeof(retro_core_option_v2_definition) == 2104 &&
              offsetof(retro_core_option_v2_definition, default_value) == 2096);
// Eight 8-byte fields make 64; a pointer plus an unsigned, padded, makes 16.
static_assert(sizeof(retro_memory_descriptor) == 64 && sizeof(retro_memory_map) == 16);
static_assert(sizeof(retro_controller_info) == 16);

// The entry points that every core exports.
RETRO_CORE_API void retro_set_environment(retro_environment_t);
RETRO_CORE_API void retro_set_video_refresh(retro_video_refresh_t);
RETRO_CORE_API void retro_set_audio_sample(retro_audio_sample_t);
RETRO_CORE_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t);
RETRO_CORE_API void retro_set_input_poll(retro_input_poll_t);
RETRO_CORE_API void retro_set_input_state(retro_input_state_t);
RETRO_CORE_API void retro_init(void);
RETRO_CORE_API void retro_deinit(void);
RETRO_CORE_API unsigned retro_api_version(void);
RETRO_CORE_API void retro_get_system_info(retro_system_info* info);
RETRO_CORE_API void retro_get_system_av_info(retro_system_av_info* info);
RETRO_CORE_API void retro_set_controller_port_device(unsigned port, unsigned device);
RETRO_CORE_API void retro_reset(void);
RETRO_CORE_API void retro_run(void);
RETRO_CORE_API size_t retro_serialize_size(void);
// Size is the value retro_serialize_size returned.
RETRO_CORE_API bool retro_serialize(void* data, size_t size);
RETRO_CORE_API bool retro_unserialize(const void* data, size_t size);
RETRO_CORE_API void retro_cheat_reset(void);
RETRO_CORE_API void retro_cheat_set(unsigned index, bool enabled, const char* code);
// The game is null when the core declared SET_SUPPORT_NO_GAME and the front end starts without
// content.
RETRO_CORE_API bool retro_load_game(const retro_game_info* game);
RETRO_CORE_API bool retro_load_game_special(unsigned type, const retro_game_info* info,
                                            size_t count);
RETRO_CORE_API void retro_unload_game(void);
RETRO_CORE_API unsigned retro_get_region(void);
RETRO_CORE_API void* retro_get_memory_data(unsigned id);
RETRO_CORE_API size_t retro_get_memory_size(unsigned id);

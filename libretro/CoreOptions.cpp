/*
 * Builds the libretro version-2 option table once and turns the values the front end reports back
 * into a CoreSettings_s. Definitions_s fills a fixed array through choice and percentage and ends
 * it with a zeroed entry. coreOptionDefinitions hands out a pointer to this array that stays valid
 * for the program's life. The percentage options point into one shared static string table.
 * readCoreSettings asks for each option by its key string, so those strings have to match the
 * definitions' keys exactly.
 */
#include "libretro/CoreOptions.h"

#include "core/ControlWord.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ended by an all-null entry; each category key here matches the category_key of definitions
// below.
retro_core_option_v2_category mCATEGORIES[] = {
    {"system", "System", "Region, expansion module, BIOS and console switches."},
    {"timing", "Timing", "Processor speed and the accuracy of memory and picture timing."},
    {"colors", "Colours", "The palette's adjustments, as in the desktop program's colour dialog."},
    {nullptr, nullptr, nullptr},
};

/// The percentages 0 to 100 of a palette adjustment, as option values.
struct Percentages_s {
    // Four chars hold "100" and its terminating NUL.
    std::array<std::array<char, 4>, 101> text{};
    Percentages_s() {
        for (int i = 0; i <= 100; ++i) std::snprintf(text[i].data(), text[i].size(), "%d", i);
    }
};

// Built on first use and never freed, so the value pointers stored in the definitions stay valid.
const Percentages_s& percentages() {
    static const Percentages_s values;
    return values;
}

// Copies values into d.values from index 0; the entries that d{} leaves zeroed after them end the
// list. A value with a null label has no text of its own.
retro_core_option_v2_definition choice(const char* key, const char* desc, const char* info,
                                       const char* category,
                                       std::initializer_list<retro_core_option_value> values,
                                       const char* defaultValue) {
    retro_core_option_v2_definition d{};
    d.key = key;
    d.desc = desc;
    d.info = info;
    d.category_key = category;
    int n = 0;
    for (const retro_core_option_value& v : values) d.values[n++] = v;
    d.default_value = defaultValue;
    return d;
}

retro_core_option_v2_definition percentage(const char* key, const char* desc, const char* info,
                                           int defaultPercent) {
    retro_core_option_v2_definition d{};
    d.key = key;
    d.desc = desc;
    d.info = info;
    d.category_key = "colors";
    // Fills 101 values, "0" to "100", without labels. defaultPercent indexes the table, so it has
    // to lie in 0 to 100.
    for (int i = 0; i <= 100; ++i) d.values[i] = {percentages().text[i].data(), nullptr};
    d.default_value = percentages().text[defaultPercent].data();
    return d;
}

struct Definitions_s {
    // Thirteen options and the zeroed definition that ends the list.
    std::array<retro_core_option_v2_definition, 14> list{};
    retro_core_options_v2 options{};
    Definitions_s() {
        // A default-made ColorAdjustments_s supplies the colour options' defaults, so they follow
        // its defaults.
        const ColorAdjustments_s colors;
        // Rounds to the nearest whole percent: 0.5 gives 50, and 0.337 gives 33.7 + 0.5 = 34.2, so
        // 34.
        const auto percent = [](double v) { return static_cast<int>(v * 100 + 0.5); };
        list = {{
            choice("quillmark_region", "Region",
                   "The television standard. Auto takes it from an image's header; descriptors "
                   "and raw images run as NTSC.",
                   "system", {{"auto", "Auto"}, {"ntsc", "NTSC"}, {"pal", "PAL"}}, "auto"),
            choice("quillmark_expansion", "Expansion module",
                   "Plugs in the expansion module (banked RAM and a second POKEY).", "system",
                   {{"enabled", "Plugged in"}, {"disabled", "Not plugged in"}}, "enabled"),
            choice("quillmark_bios", "BIOS",
                   "Runs the console's BIOS before the cartridge when quillmark/bios-ntsc.rom "
                   "(or bios-pal.rom) is in the front end's system folder.",
                   "system", {{"disabled", "Skip"}, {"enabled", "Use when present"}}, "disabled"),
            choice("quillmark_left_difficulty", "Left difficulty switch", nullptr, "system",
                   {{"b", "B (novice)"}, {"a", "A (advanced)"}}, "b"),
            choice("quillmark_right_difficulty", "Right difficulty switch", nullptr, "system",
                   {{"b", "B (novice)"}, {"a", "A (advanced)"}}, "b"),
            choice("quillmark_cpu_speed", "Processor speed",
                   "The processor's clock. Faster than the console's own 1.79 MHz makes some "
                   "games run smoother and others wrongly.",
                   "timing", {{"1.79", "1.79 MHz"}, {"3.58", "3.58 MHz"}, {"7.16", "7.16 MHz"}},
                   "1.79"),
            choice("quillmark_slow_cycles", "Slow memory cycles",
                   "Accesses to the TIA and RIOT take the longer cycle they take on the console.",
                   "timing", {{"enabled", nullptr}, {"disabled", nullptr}}, "enabled"),
            choice("quillmark_coarse", "Coarse rendering",
                   "Draws each line in one go: faster, but changes made in the middle of a line "
                   "apply to the whole line.",
                   "timing", {{"disabled", nullptr}, {"enabled", nullptr}}, "disabled"),
            percentage("quillmark_brightness", "Brightness", nullptr, percent(colors.brightness)),
            percentage("quillmark_contrast", "Contrast", nullptr, percent(colors.contrast)),
            percentage("quillmark_hue", "Hue", nullptr, percent(colors.hue)),
            percentage("quillmark_saturation", "Saturation", nullptr, percent(colors.saturation)),
            percentage("quillmark_warmth", "Warmth", nullptr, percent(colors.warmth)),
            retro_core_option_v2_definition{},
        }};
        // Stores pointers into the static categories and into list, so this object should not be
        // copied or moved once built; it lives as a function-local static.
        options = {mCATEGORIES, list.data()};
    }
};

// Null when there is no environment or the front end does not answer. The front end may also
// answer with a null value, which callers treat as unset.
const char* variable(retro_environment_t environment, const char* key) {
    retro_variable v{key, nullptr};
    if (environment == nullptr || !environment(mENV_GET_VARIABLE, &v)) return nullptr;
    return v.value;
}

// A null value matches nothing, so an unset option leaves its setting at the default.
bool is(const char* value, const char* expected) {
    return value != nullptr && std::strcmp(value, expected) == 0;
}

void readPercent(retro_environment_t environment, const char* key, double& target) {
    const char* value = variable(environment, key);
    if (value == nullptr) return;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // Accepts only a whole number from 0 to 100 with nothing after it. For example, "42" sets
    // 0.42, while "42%", "101" or "" leave target unchanged.
    if (end != value && *end == '\0' && n >= 0 && n <= 100) target = n / 100.0;
}

} // namespace

const retro_core_options_v2* coreOptionDefinitions() {
    // Built on the first call; every later call returns the same pointer.
    static Definitions_s definitions;
    return &definitions.options;
}

CoreSettings_s readCoreSettings(retro_environment_t environment) {
    CoreSettings_s s;
    const char* region = variable(environment, "quillmark_region");
    // Any other value, "auto" included, keeps Auto.
    if (is(region, "ntsc")) s.region = RegionChoice_e::Ntsc;
    if (is(region, "pal")) s.region = RegionChoice_e::Pal;
    // The expansion module and slow cycles are on unless the value is exactly "disabled"; the BIOS
    // and coarse rendering are on only for exactly "enabled". So an unset option gives each the
    // struct's default.
    s.xboard = !is(variable(environment, "quillmark_expansion"), "disabled");
    s.bios = is(variable(environment, "quillmark_bios"), "enabled");
    s.leftAdvanced = is(variable(environment, "quillmark_left_difficulty"), "a");
    s.rightAdvanced = is(variable(environment, "quillmark_right_difficulty"), "a");
    const char* speed = variable(environment, "quillmark_cpu_speed");
    // Any other speed, "1.79" included, keeps the default speedBits.
    if (is(speed, "3.58")) s.speedBits = mCTL_SPEED_358;
    if (is(speed, "7.16")) s.speedBits = mCTL_SPEED_716;
    s.slowCycles = !is(variable(environment, "quillmark_slow_cycles"), "disabled");
    s.coarse = is(variable(environment, "quillmark_coarse"), "enabled");
    // Each colour keeps its ColorAdjustments_s default unless its value passes readPercent.
    readPercent(environment, "quillmark_brightness", s.colors.brightness);
    readPercent(environment, "quillmark_contrast", s.colors.contrast);
    readPercent(environment, "quillmark_hue", s.colors.hue);
    readPercent(environment, "quillmark_saturation", s.colors.saturation);
    readPercent(environment, "quillmark_warmth", s.colors.warmth);
    return s;
}

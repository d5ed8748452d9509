// The core options the front end shows (libretro's version-2 options, in categories) and
// the settings they stand for.
#pragma once

#include "common/Types.h"
#include "libretro/LibretroApi.h"
#include "video/Palette.h"

enum class RegionChoice_e : int { Auto = 0, Ntsc = 1, Pal = 2 };

/// What the options choose, in the console's own terms.
struct CoreSettings_s {
    RegionChoice_e region = RegionChoice_e::Auto;
    bool xboard = true;
    bool leftAdvanced = false;
    bool rightAdvanced = false;
    u32 speedBits = 0x0040; ///< control-word speed bits with their strobe
    bool slowCycles = true;
    bool coarse = false;
    bool bios = false;
    ColorAdjustments_s colors;
};

/// The option definitions and categories handed to the front end (static, built once).
const retro_core_options_v2* coreOptionDefinitions();

/// Reads every option through the front end's GET_VARIABLE; an unknown or missing value
/// keeps the default.
CoreSettings_s readCoreSettings(retro_environment_t environment);

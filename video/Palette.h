// The host palette: 256 colours 0x00RRGGBB computed from five colour adjustments by a
// luminance ramp and a YIQ-style chroma wheel.
#pragma once

#include "common/Types.h"

/// The five user adjustments, each from 0 to 1.
struct ColorAdjustments_s {
    double brightness = 0.5;  ///< offset of the luminance ramp (0.5 = none)
    double contrast = 0.5;    ///< slope of the luminance ramp
    double hue = 0.42;        ///< rotation of the colour wheel
    double saturation = 0.38; ///< chroma amplitude
    double warmth = 0.25;     ///< extra rotation and spread of the colour wheel
};

/// Clamps every adjustment to [0, 1]; one that is not a number takes its default.
ColorAdjustments_s clampAdjustments(const ColorAdjustments_s& adjustments);

/// Builds the palette: entry v is the host colour of console colour value v (hue in bits 7-4,
/// luminance in bits 3-0). `pal` turns the colour wheel for PAL.
void buildPalette(const ColorAdjustments_s& adjustments, bool pal, u32 palette[256]);

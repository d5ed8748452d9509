#include "video/Palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

/// Limits a value to [0, 1]; a value that is not a number (which std::clamp lets through, and
/// whose conversion to an integer is undefined) becomes `fallback`.
double clamp01(double v, double fallback = 0.0) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, 0.0, 1.0);
}

/// 255 x the clamped value, truncated.
u32 toByte(double v) {
    return static_cast<u32>(255.0 * clamp01(v));
}

u32 rgb(double r, double g, double b) {
    return toByte(r) << 16 | toByte(g) << 8 | toByte(b);
}

} // namespace

ColorAdjustments_s clampAdjustments(const ColorAdjustments_s& a) {
    const ColorAdjustments_s d{};
    return {clamp01(a.brightness, d.brightness), clamp01(a.contrast, d.contrast),
            clamp01(a.hue, d.hue), clamp01(a.saturation, d.saturation),
            clamp01(a.warmth, d.warmth)};
}

void buildPalette(const ColorAdjustments_s& adjustments, bool pal, u32 palette[256]) {
    constexpr double pi = std::numbers::pi;
    const ColorAdjustments_s a = clampAdjustments(adjustments);
    const double offset = a.brightness - 0.5;
    // The grey ramp spans twice the contrast over 15 steps, so its top reaches white.
    for (int l = 0; l < 16; ++l) {
        const double y = offset + l * 2.0 * a.contrast / 15.0;
        palette[l] = rgb(y, y, y);
    }
    double angle = ((a.hue - 0.5) * 180.0 - 10.0) / 360.0 * 2.0 * pi + a.warmth * pi / 128.0;
    if (pal) angle -= pi / 8.0;
    double step = pi / 8.0;
    for (int h = 1; h < 16; ++h) {
        const double i = a.saturation * std::cos(angle);
        const double q = a.saturation * std::sin(angle);
        const double rOff = 0.956 * i + 0.621 * q;
        const double gOff = -0.272 * i - 0.647 * q;
        const double bOff = -1.106 * i + 1.703 * q;
        // Colour ramps span twice the contrast over 16 steps: their top stays a step short.
        for (int l = 0; l < 16; ++l) {
            const double y = offset + l * 2.0 * a.contrast / 16.0;
            palette[16 * h + l] = rgb(y + rOff, y + gOff, y + bOff);
        }
        step *= 1.0 + a.warmth / 16.0;
        angle += step;
    }
}

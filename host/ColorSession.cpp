/*
 * Keeps five integer slider positions in step with the display's colour adjustments. The
 * constructor records the values in force at opening, each move pushes all five positions back as
 * fractions, and closing from the frame writes the recorded values back.
 */
#include "host/ColorSession.h"

#include "video/Display.h"

#include <algorithm>
#include <cstdio>

namespace {
struct LabelRule_s {
    int offset;
    int scale;
};
// A row's label is (offset + position) x scale percent: at position 30, brightness reads 80%, hue
// reads -20% and saturation reads 60%.
constexpr LabelRule_s mLABELS[ColorSession::mROWS] = {{50, 1}, {50, 1}, {-50, 1}, {0, 2}, {0, 1}};
} // namespace

ColorSession::ColorSession(video::Display& shown) : display(shown) {
    display.getAdjustments(&opened[0], &opened[1], &opened[2], &opened[3], &opened[4]);
    for (int i = 0; i < mROWS; ++i) positions[i] = positionOf(opened[i]);
}

int ColorSession::positionOf(double value) {
    const double scaled = value * 100.0;
    // The negated test also sends NaN to 0; 0.456 truncates to 45, and 1.7 caps at 100.
    if (!(scaled > 0)) return 0;
    return scaled >= 100 ? 100 : static_cast<int>(scaled);
}

std::string ColorSession::labelText(int row, int position) {
    const LabelRule_s& rule = mLABELS[std::clamp(row, 0, mROWS - 1)];
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", (rule.offset + position) * rule.scale);
    return text;
}

void ColorSession::apply() {
    double values[mROWS];
    // A position becomes a fraction, so 45 gives 0.45.
    for (int i = 0; i < mROWS; ++i) values[i] = std::clamp(positions[i] * 0.01, 0.0, 1.0);
    display.setAdjustments(values[0], values[1], values[2], values[3], values[4]);
}

void ColorSession::move(int row, int newPosition) {
    if (row < 0 || row >= mROWS) return;
    positions[row] = std::clamp(newPosition, 0, 100);
    apply();
}

void ColorSession::defaults() {
    const ColorAdjustments_s fresh{};
    display.setAdjustments(fresh.brightness, fresh.contrast, fresh.hue, fresh.saturation,
                           fresh.warmth);
    const double values[mROWS] = {fresh.brightness, fresh.contrast, fresh.hue, fresh.saturation,
                                  fresh.warmth};
    for (int i = 0; i < mROWS; ++i) positions[i] = positionOf(values[i]);
}

void ColorSession::cancel() {
    apply();
}

void ColorSession::closeFromFrame() {
    display.setAdjustments(opened[0], opened[1], opened[2], opened[3], opened[4]);
}

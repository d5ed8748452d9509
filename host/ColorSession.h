// The "Color Adjustments" dialog without its window: five slider positions (0 to 100) over the
// display's five colour adjustments, with the live preview and the rules of OK, Cancel,
// Default and closing from the frame.
#pragma once

#include <string>

namespace video {
class Display;
}

class ColorSession {
public:
    static constexpr int mROWS = 5; ///< brightness, contrast, hue, saturation, warmth

    /// Opening: reads the current values and keeps them to restore.
    explicit ColorSession(video::Display& display);

    /// The slider position of a value: value x 100, truncated, within 0 to 100.
    static int positionOf(double value);
    /// The label of a row at a position ("50%" ... "150%", "-50%" ... "50%", "0%" ... "200%").
    static std::string labelText(int row, int position);

    int position(int row) const { return positions[row]; }
    std::string label(int row) const { return labelText(row, positions[row]); }
    /// A slider moved: the display takes all five values at once.
    void move(int row, int position);
    /// "Default": the default adjustments, shown on the sliders; the dialog stays open.
    void defaults();
    /// Cancel: the sliders' values stay.
    void cancel();
    /// Closing from the window frame: the values from before the dialog opened come back.
    void closeFromFrame();

private:
    void apply();

    video::Display& display;
    int positions[mROWS] = {};
    double opened[mROWS] = {};
};

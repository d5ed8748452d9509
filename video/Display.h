// The one object that puts the console's picture on the screen: it owns the active render
// path, the colour adjustments and the palette computed from them.
#pragma once

#include "common/Types.h"
#include "video/Palette.h"
#include "video/RenderPath.h"

#include <memory>

inline constexpr int mRENDER_NULL = 0;
inline constexpr int mRENDER_SOFTWARE = 1;
inline constexpr int mRENDER_ACCELERATED = 2;
inline constexpr int mRENDER_AUTOMATIC = 3;

// X11's headers, which every Qt program includes, declare a global type named Display.
namespace video {

class Display {
public:
    /// `factory` makes the real paths; without one only the null path exists.
    explicit Display(RenderPathFactory* factory = nullptr);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    /// The automatic choice: accelerated, then software, then the null path.
    bool init(WindowHandle window) { return createPath(window, false, 0); }
    /// With `explicitChoice` only the path `kind` names is tried; returns whether a path is
    /// active.
    bool createPath(WindowHandle window, bool explicitChoice, int kind);
    void closePath();

    int getKind() const { return kind; }
    int getAspect();
    void setAspect(int mode);
    int getFilter();
    void setFilter(int mode);
    bool getCapability(int which);
    void setRegion(bool pal);
    bool getRegion() const { return palFlag; }
    bool drawFrame(const u8* frameBuffer);
    bool present();
    /// Presents again without a new frame; when that fails, converts `frameBuffer` and
    /// presents once more.
    bool repaint(const u8* frameBuffer);

    void setAdjustments(double brightness, double contrast, double hue, double saturation,
                        double warmth);
    void getAdjustments(double* brightness, double* contrast, double* hue, double* saturation,
                        double* warmth) const;
    const u32* getPalette() const { return palette; }

private:
    bool active = false;
    bool palFlag = false;
    int kind = mRENDER_NULL;
    std::unique_ptr<RenderPath> path;
    bool acceleratedProbed = false;
    bool acceleratedPresent = false;
    bool acceleratedPreferred = true;
    RenderPathFactory* factory;
    ColorAdjustments_s adjustments;
    u32 palette[256] = {};
};

} // namespace video

/*
 * Holds at most one RenderPath at a time, along with the colour adjustments and the 256-entry
 * palette built from them and the region flag. createPath closes any current path and asks the
 * factory once per Display whether an accelerated path exists. It then tries the accelerated,
 * software and null kinds in turn and gives the palette to whichever path starts. While no path is
 * active, the forwarding methods do nothing and return false or fixed defaults.
 */
#include "video/Display.h"

namespace video {

Display::Display(RenderPathFactory* pathFactory) : factory(pathFactory) {
    buildPalette(adjustments, palFlag, palette);
}

Display::~Display() {
    closePath();
}

bool Display::createPath(WindowHandle window, bool explicitChoice, int wanted) {
    closePath();
    // The probe runs only once, the first time a factory is present, and later calls reuse its
    // answers; without a factory, tryKind finds no candidate and only the null path can start.
    if (!acceleratedProbed && factory) {
        acceleratedProbed = true;
        acceleratedPresent = factory->loadAccelerated();
        acceleratedPreferred = acceleratedPresent && factory->preferAccelerated();
    }
    // A candidate gets the region before init, so it starts with the current standard; one whose
    // init fails is destroyed without shutdown and leaves the state unchanged.
    auto tryKind = [&](int k) {
        std::unique_ptr<RenderPath> candidate(factory ? factory->create(k) : nullptr);
        if (!candidate) return;
        candidate->setRegion(palFlag);
        if (!candidate->init(window)) return;
        path = std::move(candidate);
        kind = k;
        active = true;
    };
    // An explicit accelerated request needs the probe to have found the path; the automatic choice
    // follows the factory's preference instead. An explicit mRENDER_SOFTWARE request skips both
    // the accelerated and null attempts, so it returns false with no path if software fails.
    if (explicitChoice ? wanted == mRENDER_ACCELERATED && acceleratedPresent : acceleratedPreferred)
        tryKind(mRENDER_ACCELERATED);
    if (!active && (!explicitChoice || wanted == mRENDER_SOFTWARE)) tryKind(mRENDER_SOFTWARE);
    if (!active && (!explicitChoice || wanted == mRENDER_NULL)) {
        path = std::make_unique<NullPath>();
        kind = mRENDER_NULL;
        active = true;
    }
    if (active) path->setPalette(palette);
    return active;
}

void Display::closePath() {
    // Only a path that started is shut down; a path that failed its init never reaches this
    // member.
    if (active) {
        active = false;
        kind = mRENDER_NULL;
        path->shutdown();
    }
    path.reset();
}

int Display::getAspect() {
    // With no path this returns 3, outside the 0 to 2 that setAspect accepts; getFilter does the
    // same with 2.
    return active ? path->getAspect() : 3;
}

void Display::setAspect(int mode) {
    if (active && mode >= 0 && mode < 3) path->setAspect(mode);
}

int Display::getFilter() {
    return active ? path->getFilter() : 2;
}

void Display::setFilter(int mode) {
    if (active && mode >= 0 && mode < 2) path->setFilter(mode, false);
}

bool Display::getCapability(int which) {
    return active && path->getCapability(which);
}

void Display::setRegion(bool pal) {
    if (active) path->setRegion(pal);
    // The flag is kept even without a path, so the next path gets it. The palette is rebuilt from
    // it only in the constructor and setAdjustments.
    palFlag = pal;
}

bool Display::drawFrame(const u8* frameBuffer) {
    return active && path->drawFrame(frameBuffer);
}

bool Display::present() {
    return active && path->present();
}

bool Display::repaint(const u8* frameBuffer) {
    // A successful present shows the last drawn frame again; the buffer is converted only when
    // that fails.
    if (present()) return true;
    drawFrame(frameBuffer);
    return present();
}

void Display::setAdjustments(double brightness, double contrast, double hue, double saturation,
                             double warmth) {
    // Out-of-range values are clamped to 0 to 1, and NaN takes that adjustment's default.
    adjustments = clampAdjustments({brightness, contrast, hue, saturation, warmth});
    buildPalette(adjustments, palFlag, palette);
    if (active) path->setPalette(palette);
}

void Display::getAdjustments(double* brightness, double* contrast, double* hue, double* saturation,
                             double* warmth) const {
    if (brightness) *brightness = adjustments.brightness;
    if (contrast) *contrast = adjustments.contrast;
    if (hue) *hue = adjustments.hue;
    if (saturation) *saturation = adjustments.saturation;
    if (warmth) *warmth = adjustments.warmth;
}

} // namespace video

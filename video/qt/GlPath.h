// The OpenGL render path: the frame converted through the palette into a 512-texel-wide
// texture and drawn as one textured rectangle, with point or linear filtering.
#pragma once

#include "video/RenderPath.h"

#include <QWidget>

class GlCanvas;

class GlPath final : public RenderPath {
public:
    ~GlPath() override;
    bool init(WindowHandle window) override;
    void shutdown() override;
    void setPalette(const u32* palette) override;
    int getAspect() override { return aspect; }
    void setAspect(int mode) override;
    int getFilter() override { return filter; }
    bool setFilter(int mode, bool force) override;
    bool getCapability(int which) override { return which >= 0 && which <= 2 && canvas; }
    void setRegion(bool pal) override;
    bool drawFrame(const u8* frameBuffer) override;
    bool present() override;

    /// Whether an OpenGL context can be made on this platform at all; `software` tells
    /// whether its renderer rasterises on the processor.
    static bool available(bool* software);

private:
    bool recover();

    QWidget* parent = nullptr;
    /// The window of a path whose re-initialisation failed; recovery tries it again.
    QWidget* lostWindow = nullptr;
    GlCanvas* canvas = nullptr;
    u32 palette[256] = {};
    int aspect = 0;
    int filter = 1;
    bool pal = false;
};

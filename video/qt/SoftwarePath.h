// The software render path: the frame converted through the palette into an image and drawn
// with QPainter into the window's client area. It has no filter control.
#pragma once

#include "video/RenderPath.h"

#include <QImage>
#include <QWidget>

class SoftwareCanvas;

class SoftwarePath final : public RenderPath {
public:
    ~SoftwarePath() override;
    bool init(WindowHandle window) override;
    void shutdown() override;
    void setPalette(const u32* palette) override;
    int getAspect() override { return aspect; }
    void setAspect(int mode) override;
    void setRegion(bool pal) override;
    bool drawFrame(const u8* frameBuffer) override;
    bool present() override;

private:
    QWidget* parent = nullptr;
    SoftwareCanvas* canvas = nullptr;
    QImage image;
    u32 palette[256] = {};
    int aspect = 0;
    bool pal = false;
};

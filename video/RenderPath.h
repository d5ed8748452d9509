// The render-path family: an output that converts the console's frame buffer through the
// palette and shows it in a window. The desktop program has a software path and an OpenGL
// path (video/qt/); the null path draws nothing.
#pragma once

#include "common/Types.h"

/// The platform's window, as the render paths and the sound output receive it.
using WindowHandle = void*;

class RenderPath {
public:
    virtual ~RenderPath() = default;
    virtual bool init(WindowHandle window) = 0;
    virtual void shutdown() = 0;
    /// 256 colours 0x00RRGGBB, indexed by console colour value.
    virtual void setPalette(const u32* palette) = 0;
    /// 0 television, 1 square pixels, 2 stretch.
    virtual int getAspect() = 0;
    virtual void setAspect(int mode) = 0;
    /// 0 point, 1 linear, 2 no filter control.
    virtual int getFilter() { return 0; }
    virtual bool setFilter(int mode, bool force) {
        (void)mode;
        (void)force;
        return false;
    }
    /// 0 point filtering available, 1 linear filtering available, 2 filter control available.
    virtual bool getCapability(int which) {
        (void)which;
        return false;
    }
    virtual void setRegion(bool pal) = 0;
    /// Converts a frame buffer (454 x 313 console colour values); true when converted.
    virtual bool drawFrame(const u8* frameBuffer) = 0;
    /// Shows the last converted frame; true when shown.
    virtual bool present() = 0;
};

/// Draws nothing: used only when chosen explicitly.
class NullPath final : public RenderPath {
public:
    bool init(WindowHandle) override { return true; }
    void shutdown() override {}
    void setPalette(const u32*) override {}
    int getAspect() override { return aspect; }
    void setAspect(int mode) override { aspect = mode; }
    void setRegion(bool) override {}
    bool drawFrame(const u8*) override { return false; }
    bool present() override { return false; }

private:
    int aspect = 0;
};

/// Makes the platform's real render paths. The accelerated path's system library is probed
/// once, as a program would load it before its first use.
class RenderPathFactory {
public:
    virtual ~RenderPathFactory() = default;
    /// Whether the accelerated path's library can be used at all.
    virtual bool loadAccelerated() = 0;
    /// Whether the automatic choice should take the accelerated path when it can be used
    /// (asked after loadAccelerated): not when it draws on the processor anyway, where it
    /// only costs more per frame than the software path.
    virtual bool preferAccelerated() { return true; }
    /// kind 1 (software) or 2 (accelerated); null when the platform has no such path.
    virtual RenderPath* create(int kind) = 0;
};

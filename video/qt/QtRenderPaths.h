// The desktop program's render paths: software (QPainter) and accelerated (OpenGL).
#pragma once

#include "video/RenderPath.h"

class QtRenderPaths final : public RenderPathFactory {
public:
    bool loadAccelerated() override;
    /// OpenGL drawn by the processor (a machine without a graphics driver) presents a frame
    /// several times slower than the software path, and late.
    bool preferAccelerated() override { return !softwareGl; }
    RenderPath* create(int kind) override;

private:
    bool softwareGl = false;
};

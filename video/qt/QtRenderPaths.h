// The desktop program's render paths: software (QPainter) and accelerated (OpenGL).
#pragma once

#include "video/RenderPath.h"

class QtRenderPaths final : public RenderPathFactory {
public:
    bool loadAccelerated() override;
    RenderPath* create(int kind) override;
};

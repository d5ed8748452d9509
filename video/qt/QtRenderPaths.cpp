/*
 * Maps the factory's kinds onto the Qt paths, noting while probing OpenGL whether it draws on the
 * processor.
 */
#include "video/qt/QtRenderPaths.h"

#include "video/Display.h"
#include "video/qt/GlPath.h"
#include "video/qt/SoftwarePath.h"

bool QtRenderPaths::loadAccelerated() {
    return GlPath::available(&softwareGl);
}

RenderPath* QtRenderPaths::create(int kind) {
    if (kind == mRENDER_SOFTWARE) return new SoftwarePath;
    if (kind == mRENDER_ACCELERATED) return new GlPath;
    return nullptr;
}

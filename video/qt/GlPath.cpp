/*
 * Draws the frame through OpenGL in a GlCanvas child widget. GlPath keeps aspect, filter, region
 * and a reordered palette, and copies them into each canvas it makes. drawFrame converts the frame
 * into the canvas's pixel buffer; present repaints, and paintGL uploads that buffer when it has
 * changed and draws it as one textured rectangle. A lost context makes drawFrame or present
 * re-initialise on the same window, and a failed attempt is remembered in lostWindow and retried
 * on later calls.
 */
#include "video/qt/GlPath.h"

#include "video/PictureGeometry.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#include <cstring>
#include <memory>

namespace {

// The picture is uploaded at the texture's left edge, so u coordinates are divided by this width.
constexpr int mTEXTURE_WIDTH = 512;

// Mesa's rasterisers that run on the processor name themselves in GL_RENDERER.
bool isSoftwareRenderer(const char* name) {
    // The names are matched anywhere in the renderer string; a null string is filtered out before
    // this is called.
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(name, soft) != nullptr) return true;
    return false;
}

const char* const mVERTEX_SHADER = R"(
attribute vec2 position;
attribute vec2 texel;
varying vec2 coord;
void main() {
    coord = texel;
    gl_Position = vec4(position, 0.0, 1.0);
})";

const char* const mFRAGMENT_SHADER = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D picture;
varying vec2 coord;
void main() {
    gl_FragColor = texture2D(picture, coord);
})";

} // namespace

/// The widget the OpenGL path draws into; it fills the client area.
class GlCanvas final : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    explicit GlCanvas(QWidget* parent) : QOpenGLWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // paintGL uploads sourceHeight(pal) rows from this buffer, so it must hold that many for
        // either region.
        pixels = std::make_unique<u32[]>(mSOURCE_WIDTH * 288);
    }
    ~GlCanvas() override {
        // GL objects exist only after initializeGL succeeded, and deleting them needs the widget's
        // context current.
        if (!ready) return;
        makeCurrent();
        glDeleteTextures(1, &texture);
        program.reset();
        doneCurrent();
    }

    /// Makes the context and the texture; false when either cannot be made.
    bool prepare() {
        show();
        if (!context()) {
            // The widget makes its context when it is first shown in a visible window; a
            // grab forces that now.
            grabFramebuffer();
        }
        // ready is set only when initializeGL linked the program, so a context without a usable
        // program counts as failure.
        return ready && context() && context()->isValid();
    }

    // Before the first initializeGL the canvas is never counted as lost.
    bool contextLost() const { return ready && (!context() || !context()->isValid()); }

    void upload(const u8* frameBuffer, const u32* palette, bool isPal) {
        pal = isPal;
        // Only the processor-side conversion happens here; the texture upload waits for the next
        // paintGL.
        buildSourceImage(frameBuffer, palette, pal, pixels.get());
        dirty = true;
    }

    int aspect = 0;
    int filter = 1;
    bool pal = false;

protected:
    void initializeGL() override {
        initializeOpenGLFunctions();
        // A new context re-runs this, and any failure below leaves ready false.
        ready = false;
        program = std::make_unique<QOpenGLShaderProgram>();
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, mVERTEX_SHADER) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, mFRAGMENT_SHADER))
            return;
        // Bound before linking so the locations match the 0 and 1 given to glVertexAttribPointer.
        program->bindAttributeLocation("position", 0);
        program->bindAttributeLocation("texel", 1);
        if (!program->link()) return;
        glGenTextures(1, &texture);
        // A height of 0 forces paintGL to allocate storage for the new texture.
        textureHeight = 0;
        dirty = true;
        ready = true;
    }

    void paintGL() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The clear runs even when not ready, so the window shows black.
        if (!ready) return;
        const int rows = static_cast<int>(sourceHeight(pal));
        // A region change reallocates the texture and marks the pixels for upload again.
        const int wantedHeight = pal ? 512 : 256;
        glBindTexture(GL_TEXTURE_2D, texture);
        if (textureHeight != wantedHeight) {
            textureHeight = wantedHeight;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, mTEXTURE_WIDTH, textureHeight, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            dirty = true;
        }
        // Filter 0 is point sampling and any other value linear, set on every paint.
        const GLint mode = filter == 0 ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
        if (dirty) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(mSOURCE_WIDTH), rows,
                            GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
            dirty = false;
        }

        // The viewport counts physical pixels: 800 logical pixels at ratio 1.5 give 1200.
        const qreal ratio = devicePixelRatioF();
        const u32 w = static_cast<u32>(width() * ratio);
        const u32 h = static_cast<u32>(height() * ratio);
        const Aspect_e shown = static_cast<Aspect_e>(aspect);
        const PictureRect_s target = targetRect(shown, w, h);
        const PictureRect_s source = sourceRect(shown, pal);
        // GL puts the viewport's origin at the bottom: with h 600, target.y 50 and height 500 the
        // viewport starts 50 pixels from the bottom.
        glViewport(static_cast<GLint>(target.x), static_cast<GLint>(h - target.y - target.height),
                   static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height));
        // A source right edge at texel 256 gives u1 = 256 / 512 = 0.5.
        const float u0 = static_cast<float>(source.x) / mTEXTURE_WIDTH;
        const float u1 = static_cast<float>(source.x + source.width) / mTEXTURE_WIDTH;
        const float v0 = static_cast<float>(source.y) / static_cast<float>(textureHeight);
        const float v1 =
            static_cast<float>(source.y + source.height) / static_cast<float>(textureHeight);
        // Each vertex is x, y, u, v, in strip order top-left, bottom-left, top-right,
        // bottom-right; the top edge takes v0 because row 0 of the buffer is the picture's top.
        const GLfloat vertices[] = {-1, 1, u0, v0, -1, -1, u0, v1, 1, 1, u1, v0, 1, -1, u1, v1};
        program->bind();
        program->setUniformValue("picture", 0);
        glActiveTexture(GL_TEXTURE0);
        // With no buffer bound, the attribute pointers below read straight from the vertices
        // array.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), vertices);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), vertices + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        program->release();
    }

private:
    std::unique_ptr<QOpenGLShaderProgram> program;
    std::unique_ptr<u32[]> pixels;
    GLuint texture = 0;
    int textureHeight = 0;
    bool dirty = false;
    bool ready = false;
};

bool GlPath::available(bool* software) {
    *software = false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    *software = name != nullptr && isSoftwareRenderer(reinterpret_cast<const char*>(name));
    context.doneCurrent();
    return true;
}

GlPath::~GlPath() {
    shutdown();
}

bool GlPath::init(WindowHandle window) {
    // A second init replaces the canvas; settings held in GlPath survive it.
    shutdown();
    parent = static_cast<QWidget*>(window);
    if (!parent) return false;
    // The canvas keeps its own copies of the settings, so they are copied in here.
    canvas = new GlCanvas(parent);
    canvas->aspect = aspect;
    canvas->filter = filter;
    canvas->pal = pal;
    canvas->setGeometry(parent->rect());
    if (canvas->prepare()) return true;
    // Failure clears parent too, so recover falls back on lostWindow.
    shutdown();
    return false;
}

void GlPath::shutdown() {
    delete canvas;
    canvas = nullptr;
    parent = nullptr;
}

void GlPath::setPalette(const u32* colours) {
    // The texture takes bytes red, green, blue, alpha.
    for (int i = 0; i < 256; ++i) {
        const u32 c = colours[i];
        // On a little-endian machine 0x00123456 becomes 0xFF563412, stored as bytes 12 34 56 FF:
        // red, green, blue, opaque alpha.
        palette[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
}

void GlPath::setAspect(int mode) {
    // Out-of-range modes are ignored; a value set before init reaches the canvas through init.
    if (mode < 0 || mode > 2) return;
    aspect = mode;
    if (canvas) canvas->aspect = mode;
}

bool GlPath::setFilter(int mode, bool) {
    // Filtering cannot be set before init, and force is ignored.
    if (!canvas || mode < 0 || mode > 1) return false;
    filter = mode;
    canvas->filter = mode;
    return true;
}

void GlPath::setRegion(bool newPal) {
    pal = newPal;
    if (canvas) canvas->pal = newPal;
}

bool GlPath::recover() {
    // lostWindow is set before init because init's shutdown clears parent; it stays set when init
    // fails.
    QWidget* window = parent ? parent : lostWindow;
    lostWindow = window;
    if (!window || !init(window)) return false;
    lostWindow = nullptr;
    return true;
}

bool GlPath::drawFrame(const u8* frameBuffer) {
    if (!canvas && lostWindow) recover(); // the last re-initialisation failed: try again
    if (!canvas || !frameBuffer) return false;
    if (canvas->contextLost()) {
        recover();
        // The frame that found the context lost is dropped; the next call uploads again.
        return false;
    }
    canvas->upload(frameBuffer, palette, pal);
    return true;
}

bool GlPath::present() {
    if (!canvas) {
        if (lostWindow) recover();
        return false;
    }
    if (canvas->contextLost()) {
        recover();
        return false;
    }
    if (canvas->width() < 1 || canvas->height() < 1 || !canvas->isVisible()) return false;
    // repaint paints at once rather than queueing an update.
    canvas->repaint();
    return true;
}

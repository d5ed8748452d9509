/*
 * Draws the frame with QPainter. SoftwarePath owns a QImage of the source size and a
 * SoftwareCanvas that refers to it; drawFrame writes converted pixels straight into the image, and
 * present repaints the canvas, which scales the chosen source rectangle into the target rectangle.
 * A region change rebuilds the image and canvas through init.
 */
#include "video/qt/SoftwarePath.h"

#include "video/PictureGeometry.h"

#include <QLayout>
#include <QPaintEvent>
#include <QPainter>

/// The widget the software path paints into; it fills the client area.
class SoftwareCanvas final : public QWidget {
public:
    SoftwareCanvas(QWidget* parent, const QImage& frameImage) : QWidget(parent), image(frameImage) {
        // paintEvent covers every pixel itself, border and picture, so Qt need not clear the
        // widget first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    int aspect = 0;
    bool pal = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Aspect_e mode = static_cast<Aspect_e>(aspect);
        const PictureRect_s target =
            targetRect(mode, static_cast<u32>(width()), static_cast<u32>(height()));
        const PictureRect_s source = sourceRect(mode, pal);
        const QRect to(static_cast<int>(target.x), static_cast<int>(target.y),
                       static_cast<int>(target.width), static_cast<int>(target.height));
        // Only when the picture leaves part of the widget uncovered is the rest filled black.
        if (to != rect()) {
            QRegion border(rect());
            border -= to;
            for (const QRect& r : border) painter.fillRect(r, Qt::black);
        }
        painter.drawImage(to, image,
                          QRect(static_cast<int>(source.x), static_cast<int>(source.y),
                                static_cast<int>(source.width), static_cast<int>(source.height)));
    }

private:
    // Refers to SoftwarePath's image member, which init reassigns only after shutdown has deleted
    // the old canvas.
    const QImage& image;
};

SoftwarePath::~SoftwarePath() {
    shutdown();
}

bool SoftwarePath::init(WindowHandle window) {
    shutdown();
    parent = static_cast<QWidget*>(window);
    if (!parent) return false;
    // The image height depends on the region, which is why setRegion rebuilds through init.
    image = QImage(static_cast<int>(mSOURCE_WIDTH), static_cast<int>(sourceHeight(pal)),
                   QImage::Format_RGB32);
    // Here parent stays set but no canvas exists, so drawFrame and present return false.
    if (image.isNull()) return false;
    image.fill(Qt::black);
    canvas = new SoftwareCanvas(parent, image);
    canvas->aspect = aspect;
    canvas->pal = pal;
    if (parent->layout()) parent->layout()->addWidget(canvas);
    canvas->setGeometry(parent->rect());
    canvas->show();
    return true;
}

void SoftwarePath::shutdown() {
    delete canvas;
    canvas = nullptr;
    parent = nullptr;
}

void SoftwarePath::setPalette(const u32* colours) {
    for (int i = 0; i < 256; ++i) palette[i] = colours[i];
}

void SoftwarePath::setAspect(int mode) {
    if (mode < 0 || mode > 2) return;
    aspect = mode;
    if (canvas) canvas->aspect = mode;
}

void SoftwarePath::setRegion(bool newPal) {
    // The same region returns early and avoids rebuilding the image.
    if (newPal == pal) return;
    QWidget* window = parent;
    pal = newPal;
    // init's shutdown clears parent, so the window is saved first.
    if (window) init(window);
}

bool SoftwarePath::drawFrame(const u8* frameBuffer) {
    if (!canvas || !frameBuffer) return false;
    // Rows of a Format_RGB32 image are width × 4 bytes, so the bits form one contiguous u32
    // buffer.
    buildSourceImage(frameBuffer, palette, pal, reinterpret_cast<u32*>(image.bits()));
    return true;
}

bool SoftwarePath::present() {
    if (!canvas || canvas->width() < 1 || canvas->height() < 1 || !canvas->isVisible())
        return false;
    canvas->repaint();
    return true;
}

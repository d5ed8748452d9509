/*
 * Paints the program icon with QPainter on a 128-unit grid at each of six pixel sizes and collects
 * the results in one QIcon, from which Qt picks the closest size for each use.
 */
#include "host/qt/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// packaging/quillmark.svg, on its 128-unit grid.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    // A transparent start lets the rounded corners and the quill's diagonal edges show whatever
    // lies behind the icon.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 128-unit grid to the pixmap. At size 16 the factor is 0.125, so the
    // 112-unit body becomes 14 pixels wide.
    painter.scale(size / 128.0, size / 128.0);
    painter.setPen(Qt::NoPen);

    // The gradient runs vertically over the body's span, from y 28 to y 104.
    QLinearGradient body(0, 28, 0, 104);
    body.setColorAt(0, QColor(0x3a, 0x3a, 0x3a));
    body.setColorAt(1, QColor(0x11, 0x11, 0x11));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(8, 28, 112, 76), 14, 14);
    painter.fillRect(QRectF(8, 60, 112, 6), QColor(0xc8, 0x64, 0x1e));
    painter.fillRect(QRectF(8, 70, 112, 4), QColor(0xe0, 0xa0, 0x30));
    painter.setBrush(QColor(0x55, 0x55, 0x55));
    painter.drawRoundedRect(QRectF(38, 16, 52, 22), 3, 3);
    painter.fillRect(QRectF(44, 20, 40, 6), QColor(0x88, 0x88, 0x88));
    painter.setBrush(QColor(0xdd, 0xdd, 0xdd));
    painter.drawEllipse(QPointF(30, 88), 6, 6);
    painter.drawEllipse(QPointF(50, 88), 6, 6);

    // The quill and its nib are filled after the body, so they are drawn over its edge.
    QPainterPath quill;
    quill.moveTo(84, 38);
    quill.lineTo(104, 108);
    quill.lineTo(98, 110);
    quill.lineTo(80, 42);
    quill.closeSubpath();
    painter.fillPath(quill, QColor(0xf2, 0xe6, 0xc8));
    QPainterPath nib;
    nib.moveTo(104, 108);
    nib.lineTo(100, 118);
    nib.lineTo(98, 110);
    nib.closeSubpath();
    painter.fillPath(nib, QColor(0xc8, 0x64, 0x1e));
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(drawIcon(size));
    return icon;
}

/*
 * FramePane turns the session's frame, one palette index per clock, into an image mLINE_CLOCKS
 * wide with one row per Maria line, and scales it to the widget with the beam drawn over it.
 * DmaGraph draws one row for each walked line of the session's DMA budget. Its scale puts 450
 * clocks across the width left after the strip of marks.
 */
#include "host/qt/DebugPanes.h"

#include "common/FrameGeometry.h"
#include "core/Console.h"
#include "host/DebugSession.h"
#include "video/Palette.h"

#include <QPainter>

#include <algorithm>

FramePane::FramePane(DebugSession& owner, QWidget* parent) : QWidget(parent), session(owner) {
    // The palette is built once from default adjustments, so this pane does not follow the
    // display's colour settings.
    buildPalette(ColorAdjustments_s{}, false, palette);
    setMinimumSize(227, 132);
    update();
}

void FramePane::update() {
    const u32 rows = session.getConsole().getMaria().getLinesPerFrame();
    // The image is reallocated only when its size differs, such as after a change in the frame's
    // line count, and is otherwise reused.
    if (picture.width() != static_cast<int>(mLINE_CLOCKS) ||
        picture.height() != static_cast<int>(rows))
        picture =
            QImage(static_cast<int>(mLINE_CLOCKS), static_cast<int>(rows), QImage::Format_RGB32);
    const u8* frame = session.picture();
    for (u32 y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<u32*>(picture.scanLine(static_cast<int>(y)));
        for (u32 x = 0; x < mLINE_CLOCKS; ++x)
            line[x] = 0xFF000000u | palette[frame[y * mLINE_CLOCKS + x]];
    }
    beamLine = session.beamLine();
    beamClock = session.beamClock();
    QWidget::update();
}

void FramePane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture.isNull()) return;
    const QRectF target = rect();
    const double sx = target.width() / picture.width();
    const double sy = target.height() / picture.height();
    p.drawImage(target, picture);
    // Below the beam the picture is the frame before: shown dimmed.
    const double beamY = (beamLine + 1) * sy;
    p.fillRect(QRectF(0, beamY, target.width(), target.height() - beamY), QColor(0, 0, 0, 140));
    p.setPen(QPen(QColor(255, 40, 40), 1));
    const double bx = beamClock * sx;
    const double by = (beamLine + 0.5) * sy;
    p.drawLine(QPointF(0, by), QPointF(target.width(), by));
    p.drawLine(QPointF(bx, by - 8), QPointF(bx, by + 8));
    p.drawEllipse(QPointF(bx, by), 4, 4);
}

DmaGraph::DmaGraph(DebugSession& owner, QWidget* parent) : QWidget(parent), session(owner) {
    setMinimumSize(160, 132);
    setToolTip("Display-list DMA per line: the bar is the clocks used, the line the cut-off.\n"
               "Red: ran out. Yellow tick: display-list interrupt. Blue tick: holes.");
}

void DmaGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 32));
    const auto& lines = session.getBudget().getLines();
    if (lines.empty()) return;
    const double rowHeight = static_cast<double>(height()) / static_cast<double>(lines.size());
    const double marks = 8;
    // The first 8 pixels hold the interrupt and hole ticks and 4 more stay free on the right; at
    // least 1 pixel is left for bars.
    const double width = std::max(1.0, this->width() - marks - 4);
    const double scale = width / 450.0; // clocks 0 to the cut-off
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DmaBudgetLine_s& l = lines[i];
        if (!l.walked()) continue;
        const double y = i * rowHeight;
        const double h = std::max(1.0, rowHeight);
        if (l.dli()) p.fillRect(QRectF(0, y, 3, h), QColor(240, 220, 40));
        if (l.holes()) p.fillRect(QRectF(4, y, 3, h), QColor(60, 140, 255));
        // Each bar starts at the line's walk start and is as long as the clocks used, both on the
        // same scale as the cut-off line.
        p.fillRect(QRectF(marks + l.walkStart * scale, y, l.used * scale, h),
                   l.ranOut() ? QColor(230, 40, 40) : QColor(60, 190, 90));
    }
    p.setPen(QColor(200, 200, 200));
    const double cut = marks + 450 * scale;
    p.drawLine(QPointF(cut, 0), QPointF(cut, height()));
}

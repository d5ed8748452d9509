// Two of the debugger window's panes that draw rather than list: the frame so far with the
// beam marked, and the DMA graph (one bar per line: the clocks the display lists used
// against the clocks they had).
#pragma once

#include "common/Types.h"

#include <QImage>
#include <QWidget>

class DebugSession;

class FramePane final : public QWidget {
public:
    FramePane(DebugSession& session, QWidget* parent);
    /// Takes the picture and the beam again.
    void update();
    const QImage& image() const { return picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DebugSession& session;
    QImage picture;
    u32 palette[256] = {};
    u32 beamLine = 0;
    u32 beamClock = 0;
};

class DmaGraph final : public QWidget {
public:
    DmaGraph(DebugSession& session, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DebugSession& session;
};

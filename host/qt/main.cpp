// quillmark: the desktop program.
#include "host/Frontend.h"
#include "host/qt/ProgramIcon.h"
#include "host/qt/QtPlatform.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
// Set by SIGINT or SIGTERM: the program closes its window and ends as after "E&xit".
volatile std::sig_atomic_t quitRequested = 0;
void onQuitSignal(int) {
    quitRequested = 1;
}
} // namespace

int main(int argc, char** argv) {
    // The frame pacer is the program's clock: presenting never waits for the display.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(programIcon());

    // Installed before the sound output starts SDL, which then leaves these signals alone.
    std::signal(SIGINT, onQuitSignal);
    std::signal(SIGTERM, onQuitSignal);

    QtPlatform platform;
    platform.setQuitFlag(&quitRequested);
    SteadyPacerClock clock;
    Frontend frontend(platform, programFolder(), clock);
    platform.setFrontend(&frontend);

    // A measuring log of frames, presents and key events, for pacing and latency figures.
    std::FILE* trace = nullptr;
    if (const char* path = std::getenv("QUILLMARK_TRACE"); path && *path) {
        trace = std::fopen(path, "w");
        frontend.setTrace(trace);
    }

    const std::string commandLine = argc > 1 ? argv[1] : "";
    const bool started = frontend.startup(commandLine);
    if (started) frontend.runLoop();
    const int code = frontend.shutdown(started);
    platform.setFrontend(nullptr);
    if (trace) std::fclose(trace);
    return started ? code : 1;
}

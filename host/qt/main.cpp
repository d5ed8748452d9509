// quillmark: the desktop program.
#include "host/Frontend.h"
#include "host/qt/ProgramIcon.h"
#include "host/qt/QtPlatform.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// The niceness the program asks for: well above other programs' share of the processor, but
// not a real-time class, which a loop without soft timing (spinning on the pacer) would turn
// into a frozen machine.
constexpr int mMAIN_NICE = -10;

// Set by SIGINT or SIGTERM: the program closes its window and ends as after "E&xit". The
// byte written to the pipe wakes whichever event loop runs, a message box's included.
volatile std::sig_atomic_t quitRequested = 0;
int quitPipe[2] = {-1, -1};
void onQuitSignal(int) {
    quitRequested = 1;
    const int saved = errno;
    const char byte = 1;
    if (quitPipe[1] >= 0 && write(quitPipe[1], &byte, 1) < 0) {
        // full: a byte is waiting already
    }
    errno = saved;
}
} // namespace

int main(int argc, char** argv) {
    // Each frame is a short burst of work that must start and reach the screen on time, also
    // on a busy machine: the program asks for a higher priority before it starts any thread
    // (each thread takes its creator's), and keeps the normal one where the system refuses.
    if (setpriority(PRIO_PROCESS, 0, mMAIN_NICE) != 0) {
        // an ordinary user may not raise it
    }
    // The frame pacer is the program's clock: presenting never waits for the display.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(programIcon());

    // Installed before the sound output starts SDL, which then leaves these signals alone.
    if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) quitPipe[0] = quitPipe[1] = -1;
    std::signal(SIGINT, onQuitSignal);
    std::signal(SIGTERM, onQuitSignal);

    QtPlatform platform;
    platform.setQuitFlag(&quitRequested);
    if (quitPipe[0] >= 0) platform.watchQuitSignals(quitPipe[0]);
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

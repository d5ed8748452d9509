#include "host/PlaySession.h"

#include "common/FrameGeometry.h"
#include "core/Console.h"

#include <algorithm>
#include <cstring>

namespace {

// The shown picture's top left corner in the frame buffer: the first shown row (17, and 24
// more on PAL, whose television picture is cut like NTSC's) and the first picture column.
constexpr u32 mFIRST_ROW = 17;
constexpr u32 mPAL_EXTRA_ROWS = 24;
constexpr u32 mFIRST_COLUMN = 134;
// The marker: a box of 28 x 14 cells, 8 cells in from the corner.
constexpr u32 mMARKER_INSET = 8;
constexpr u32 mMARKER_WIDTH = 28;
constexpr u32 mMARKER_HEIGHT = 14;
constexpr u8 mMARKER_BOX = 0x00;  // black
constexpr u8 mMARKER_SIGN = 0x0F; // white

} // namespace

void drawRewindMarker(u8* frameBuffer, bool pal) {
    const u32 top = mFIRST_ROW + (pal ? mPAL_EXTRA_ROWS : 0) + mMARKER_INSET;
    const u32 left = mFIRST_COLUMN + mMARKER_INSET;
    for (u32 y = 0; y < mMARKER_HEIGHT; ++y) {
        u8* row = frameBuffer + (top + y) * mLINE_CLOCKS + left;
        std::memset(row, mMARKER_BOX, mMARKER_WIDTH);
        // Two triangles 10 cells high, each pointing left: row y of a triangle is 2 * d + 1
        // cells wide at distance d from its middle row, counted from its point.
        if (y < 2 || y >= 12) continue;
        const u32 d = y - 2 < 5 ? y - 2 : 9 - (y - 2);
        for (u32 t = 0; t < 2; ++t) {
            const u32 point = 3 + t * 12;
            const u32 from = point + (4 - d) * 2;
            std::memset(row + from, mMARKER_SIGN, point + 10 - from);
        }
    }
}

PlaySession::PlaySession() : rewinder(static_cast<std::size_t>(64) << 20) {}

void PlaySession::configure(const PlaySettings_s& wanted) {
    settings = wanted;
    settings.fastSpeed = std::clamp<u32>(settings.fastSpeed, 2, PlaySettings_s::mMAX_SPEED);
    settings.rewindMegabytes =
        std::clamp<u32>(settings.rewindMegabytes, 1, PlaySettings_s::mMAX_REWIND_MB);
    settings.runAhead = std::min(settings.runAhead, RunAhead::mMAX_FRAMES);
    rewinder.setMemoryLimit(static_cast<std::size_t>(settings.rewindMegabytes) << 20);
    if (!settings.rewindEnabled) rewinder.clear();
    runAhead.setFrames(settings.runAhead);
}

bool PlaySession::setRewindHeld(bool held, Console& console) {
    if (held == rewindHeld) return false;
    if (held && !settings.rewindEnabled) return false;
    rewindHeld = held;
    if (held) {
        rewound = false;
        // Going back leaves the movie's frames: the playback ends there.
        stopPlayback();
        return true;
    }
    if (rewound) recorder.stateLoaded(console);
    return true;
}

bool PlaySession::rewindStep(Console& console) {
    if (!rewindHeld || !rewinder.stepBack(console)) return false;
    rewound = true;
    return true;
}

void PlaySession::runFrame(Console& console, const FrameInput_s& live) {
    FrameInput_s input = live;
    if (playing && !player.next(input)) {
        playing = false;
        input = live;
    }
    if (recorder.isRecording()) recorder.record(input);
    runAhead.runFrame(console, input);
    if (settings.rewindEnabled) rewinder.push(console);
}

const u8* PlaySession::plainFrame(const Console& console) const {
    return runAhead.getShownFrame(console);
}

const u8* PlaySession::shownFrame(const Console& console) {
    const u8* picture = plainFrame(console);
    if (!rewindHeld) return picture;
    marked.assign(picture, picture + mFRAME_BUFFER_SIZE);
    drawRewindMarker(marked.data(), console.getRegion() != 0);
    return marked.data();
}

bool PlaySession::startRecording(Console& console, u64 imageHash, bool fromPowerOn,
                                 std::string& error) {
    stopPlayback();
    if (recorder.isRecording()) {
        std::string ignored;
        recorder.stop("", ignored);
    }
    if (!recorder.start(console, imageHash, fromPowerOn, error)) return false;
    if (fromPowerOn) rewinder.clear();
    return true;
}

bool PlaySession::stopRecording(const std::string& path, std::string& error) {
    if (!recorder.isRecording()) return true;
    return recorder.stop(path, error);
}

bool PlaySession::startPlayback(Console& console, const std::string& path, u64 imageHash,
                                std::string& error) {
    auto movie = std::make_unique<Movie_s>();
    if (!readMovieFile(path, *movie, error)) return false;
    // A refused movie leaves the machine, and a playback under way, as they were.
    MoviePlayer next;
    if (!next.start(console, *movie, imageHash, error)) return false;
    if (recorder.isRecording()) {
        std::string ignored;
        recorder.stop("", ignored);
    }
    player = next;
    playedMovie = std::move(movie);
    playing = true;
    rewinder.clear();
    return true;
}

void PlaySession::stopPlayback() {
    playing = false;
}

void PlaySession::stateLoaded(Console& console) {
    rewinder.clear();
    stopPlayback();
    recorder.restartHere(console);
}

void PlaySession::machineChanged(Console& console) {
    stopPlayback();
    recorder.machineChanged(console);
}

void PlaySession::cartridgeChanged() {
    rewinder.clear();
    stopPlayback();
    if (recorder.isRecording()) {
        std::string ignored;
        recorder.stop("", ignored);
    }
    rewindHeld = false;
}

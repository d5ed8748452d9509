// The calls the page's JavaScript makes into the module. One session lives from qm_init to
// the page's end; every call comes from the page's main thread.
#include "host/Messages.h"
#include "web/WebSession.h"

#include <emscripten/emscripten.h>

#include <memory>

namespace {
std::unique_ptr<WebSession> session;
} // namespace

extern "C" {

/// Makes the session; 0.
EMSCRIPTEN_KEEPALIVE int qm_init() {
    if (!session) session = std::make_unique<WebSession>();
    return 0;
}

/// Loads a file of the module's file system, or the built-in demo for an empty path.
/// Returns 0, or the number of the message to show (qm_message).
EMSCRIPTEN_KEEPALIVE int qm_load(const char* path) {
    return session->load(path != nullptr ? path : "");
}

/// Removes the cartridge, writing its storage images (an EEPROM) back to their files.
EMSCRIPTEN_KEEPALIVE void qm_unload() {
    session->unload();
}

/// Writes the storage images back while the game goes on; 1, or 0 when that failed.
EMSCRIPTEN_KEEPALIVE int qm_syncStorage() {
    return session->syncStorage() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int qm_isLoaded() {
    return session->isLoaded() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* qm_message(int id) {
    return messageText(id);
}

EMSCRIPTEN_KEEPALIVE const char* qm_title() {
    return session->isLoaded() ? session->title() : "";
}

EMSCRIPTEN_KEEPALIVE void qm_reset() {
    session->reset();
}

/// The console switches and the two players' words (common/InputWords.h) for the next frame.
EMSCRIPTEN_KEEPALIVE void qm_setInputs(unsigned switches, unsigned player1, unsigned player2) {
    session->setInputs(switches, player1, player2);
}

EMSCRIPTEN_KEEPALIVE void qm_setOption(int option, int value) {
    if (option >= 0 && option <= static_cast<int>(WebOption_e::Speed))
        session->setOption(static_cast<WebOption_e>(option), value);
}

/// Runs one frame; the picture and the sound of it are then ready.
EMSCRIPTEN_KEEPALIVE void qm_runFrame() {
    session->runFrame();
}

/// Runs frames with no picture or sound handed on, for measuring speed.
EMSCRIPTEN_KEEPALIVE void qm_runFrames(int count) {
    for (int i = 0; i < count; ++i) session->runFrame();
}

EMSCRIPTEN_KEEPALIVE const void* qm_picture() {
    return session->picture();
}

EMSCRIPTEN_KEEPALIVE int qm_width() {
    return static_cast<int>(WebSession::mWIDTH);
}

EMSCRIPTEN_KEEPALIVE int qm_height() {
    return static_cast<int>(session->height());
}

EMSCRIPTEN_KEEPALIVE int qm_isPal() {
    return session->isPal() ? 1 : 0;
}

/// The last frame's sound: qm_sampleFrames() stereo frames of 16-bit left, right samples at
/// 48000 frames per second.
EMSCRIPTEN_KEEPALIVE const void* qm_samples() {
    return session->samples();
}

EMSCRIPTEN_KEEPALIVE int qm_sampleFrames() {
    return static_cast<int>(session->sampleFrames());
}

/// Saves the state; returns its size in bytes (qm_stateData), or 0 with no cartridge.
EMSCRIPTEN_KEEPALIVE int qm_saveState() {
    return session->saveState() ? static_cast<int>(session->stateData().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const void* qm_stateData() {
    return session->stateData().data();
}

/// Restores a state from size bytes at data; 1, or 0 when it is refused (nothing changes).
EMSCRIPTEN_KEEPALIVE int qm_loadState(const unsigned char* data, int size) {
    return size > 0 && session->loadState(data, static_cast<std::size_t>(size)) ? 1 : 0;
}

} // extern "C"

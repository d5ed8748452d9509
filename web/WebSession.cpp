/*
 * Drives one console for the web page. load takes a cartridge file or the demo, settles the region
 * from the page's option or the cartridge header, and starts the sound. runFrame steps the
 * console, then copies its picture and one frame of sound into buffers the page reads. Every
 * option change is folded into the console's control word through controlWord. Saved states put a
 * header and the frame buffer ahead of the console's own state bytes, and syncStorage is built
 * from a save, a reload of loadedPath and a restore.
 */
#include "web/WebSession.h"

#include "cart/A78Header.h"
#include "common/InputWords.h"
#include "core/Console.h"
#include "core/ControlWord.h"
#include "host/CartLoader.h"
#include "host/Messages.h"
#include "media/StateBuffer.h"
#include "video/Palette.h"

#include <algorithm>
#include <cstring>

namespace {

/// A state the page saves: this header, the frame buffer (which the state routines leave
/// out), then the machine's state as a state file holds it.
constexpr char mMAGIC[4] = {'Q', 'M', 'W', 'S'};
// Header layout: magic in bytes 0–3, version in byte 4, and bytes 5–7 left zero.
constexpr std::size_t mSTATE_HEADER = 8;
constexpr u8 mSTATE_VERSION = 1;

// Indexed by speed, which setOption clamps to 0..2.
constexpr u32 mSPEEDS[3] = {mCTL_SPEED_179, mCTL_SPEED_358, mCTL_SPEED_716};

} // namespace

WebSession::WebSession()
    : console(std::make_unique<Console>()),
      frameSamples(static_cast<std::size_t>(FrameSound::mMAX_FRAMES) * 2) {
    // pal starts false, so this builds the NTSC palette and the picture has colours before any
    // load.
    applyRegion(false);
    console->setControl(controlWord());
}

WebSession::~WebSession() {
    unload();
    sound.close();
}

u32 WebSession::controlWord() const {
    // Only the bits the page controls are cleared; the rest of the console's current word is kept,
    // and the bandwidth-set and slow-cycles bits are forced on every time.
    u32 control = console->getControl() &
                  ~(mCTL_SPEED | mCTL_TRIPLE_BANDWIDTH | mCTL_COARSE_RENDER | mCTL_XBOARD);
    control |= mSPEEDS[speed] | mCTL_BANDWIDTH_SET | mCTL_SLOW_CYCLES;
    if (coarse) control |= mCTL_COARSE_RENDER;
    if (xboard) control |= mCTL_XBOARD;
    return control;
}

void WebSession::applyRegion(bool wantPal) {
    console->setRegion(wantPal ? 1 : 0);
    pal = wantPal;
    // The page draws bytes R, G, B, A: the palette's 0x00RRGGBB turned around.
    u32 colours[256];
    buildPalette(ColorAdjustments_s{}, pal, colours);
    // Example: 0x00123456 becomes 0xFF563412, which a little-endian memory holds as the bytes 12
    // 34 56 FF.
    for (u32& c : colours) c = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    framePicture.setPalette(colours);
}

int WebSession::load(const std::string& path) {
    unload();
    sound.close();
    if (path.empty()) {
        if (!loadDemoCartridge(*console)) return mMSG_LOAD_A78;
    } else {
        std::string folder;
        if (const int failure = loadCartridgeFile(*console, path, folder)) {
            console->closeCart();
            return failure;
        }
    }
    const A78Header_s* header = console->getImageHeader();
    const bool headerPal = header != nullptr && (header->tv & 1) != 0;
    // Region 2 forces PAL and 1 forces NTSC. Region 0 follows bit 0 of the header's tv byte, and
    // with no header it gives NTSC.
    const bool wantPal = region == 2 || (region == 0 && headerPal);
    if (wantPal != pal) applyRegion(wantPal);
    console->setControl(controlWord());
    loadedPath = path;
    // A page without sound still plays: the console keeps running silent.
    sound.start(*console);
    // No sound is handed on until the first frame runs.
    sampleCount = 0;
    return 0;
}

void WebSession::unload() {
    if (console->isLoaded()) console->closeCart();
}

bool WebSession::syncStorage() {
    if (!console->isLoaded()) return true;
    if (!saveState()) return false;
    const std::vector<u8> kept = state;
    // The reload removes the cartridge, which writes its storage images. If the reload fails,
    // false is returned with the console empty.
    if (load(loadedPath) != 0) return false;
    return loadState(kept.data(), kept.size());
}

bool WebSession::isLoaded() const {
    return console->isLoaded();
}

void WebSession::reset() {
    console->reset();
}

const char* WebSession::title() const {
    return console->getTitle();
}

u32 WebSession::height() const {
    return sourceHeight(pal);
}

void WebSession::setInputs(u32 switches, u32 player1, u32 player2) {
    console->setInputs(switches, player1, player2);
}

void WebSession::setOption(WebOption_e option, int value) {
    switch (option) {
    case WebOption_e::Region: region = std::clamp(value, 0, 2); break;
    case WebOption_e::XBoard: xboard = value != 0; break;
    case WebOption_e::Coarse: coarse = value != 0; break;
    case WebOption_e::Speed: speed = std::clamp(value, 0, 2); break;
    }
    console->setControl(controlWord());
}

void WebSession::runFrame() {
    if (!console->isLoaded()) {
        // With no cartridge the page gets no sound frames.
        sampleCount = 0;
        return;
    }
    console->runFrame();
    framePicture.convert(console->getFrameBuffer(), pal);
    u32 frames = 0;
    const s16* rendered = sound.renderFrame(pal, frames);
    // Four bytes per stereo frame: a 16-bit left and a 16-bit right sample.
    std::memcpy(frameSamples.data(), rendered, static_cast<std::size_t>(frames) * 4);
    sound.release(frames);
    sampleCount = frames;
}

bool WebSession::saveState() {
    std::vector<u8> body;
    if (!console->isLoaded() || !saveStateToBuffer(*console, body)) return false;
    // Zero-filled, so the header's spare bytes are zero; the console's state is appended after the
    // frame buffer.
    state.assign(mSTATE_HEADER + mFRAME_BUFFER_SIZE, 0);
    std::memcpy(state.data(), mMAGIC, 4);
    state[4] = mSTATE_VERSION;
    std::memcpy(state.data() + mSTATE_HEADER, console->getFrameBuffer(), mFRAME_BUFFER_SIZE);
    state.insert(state.end(), body.begin(), body.end());
    return true;
}

bool WebSession::loadState(const u8* data, std::size_t size) {
    if (data == nullptr || !console->isLoaded()) return false;
    const u8* picture = nullptr;
    // Without the magic, the bytes are taken as a plain state file and no saved picture is
    // restored.
    if (size >= 4 && std::memcmp(data, mMAGIC, 4) == 0) {
        // Size must exceed the header plus the frame buffer, so at least one byte of console state
        // remains.
        if (size <= mSTATE_HEADER + mFRAME_BUFFER_SIZE || data[4] != mSTATE_VERSION) return false;
        picture = data + mSTATE_HEADER;
        data += mSTATE_HEADER + mFRAME_BUFFER_SIZE;
        size -= mSTATE_HEADER + mFRAME_BUFFER_SIZE;
    }
    // The sound output starts afresh, so that what follows a restored state depends on the
    // state alone; the board's restored music starts in it.
    sound.start(*console);
    if (!loadStateFromBuffer(*console, data, size)) return false;
    if (picture != nullptr) console->restoreFrameBuffer(picture);
    // Converting the picture now lets the page show the restored frame before the next runFrame.
    framePicture.convert(console->getFrameBuffer(), pal);
    return true;
}

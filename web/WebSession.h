// The web page's console: one console driven by the page's JavaScript through the exported
// calls of WebApi.cpp. Content comes from the module's in-memory file system, where the page
// writes the files it was given; each frame leaves a picture in RGBA bytes and one frame of
// sound for the page to hand on.
#pragma once

#include "common/Types.h"
#include "host/FrameSound.h"
#include "video/FramePicture.h"

#include <memory>
#include <string>
#include <vector>

class Console;

/// The options the page can set (`WebSession::setOption`).
enum class WebOption_e : int {
    Region = 0, ///< 0 by the header, 1 NTSC, 2 PAL (applies at the next load)
    XBoard = 1, ///< the expansion module plugged in (1) or not (0)
    Coarse = 2, ///< coarse rendering (1) or exact (0)
    Speed = 3,  ///< processor speed: 0 for 1.79, 1 for 3.58, 2 for 7.16 MHz
};

class WebSession {
public:
    static constexpr u32 mWIDTH = FramePicture::mWIDTH;

    WebSession();
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    /// Loads the file at `path` by its type, or the built-in demo for an empty path. Returns
    /// 0, or the number of the message to show with the console left empty.
    int load(const std::string& path);
    /// Removes the cartridge, writing its storage images back.
    void unload();
    /// Writes the storage images back (through a save, a reload and a restore of the state,
    /// since the boards write them when the cartridge is removed). False when that failed and
    /// the console is empty.
    bool syncStorage();
    bool isLoaded() const;
    void reset();

    void setInputs(u32 switches, u32 player1, u32 player2);
    void setOption(WebOption_e option, int value);
    /// Runs one frame: the console, the picture and one frame of sound.
    void runFrame();

    bool isPal() const { return pal; }
    u32 height() const;
    /// The picture of the last frame, mWIDTH × height() pixels in RGBA byte order.
    const u32* picture() const { return framePicture.pixels(); }
    const s16* samples() const { return frameSamples.data(); }
    u32 sampleFrames() const { return sampleCount; }
    const char* title() const;

    /// Saves the machine and its picture into stateData(); false with no cartridge.
    bool saveState();
    const std::vector<u8>& stateData() const { return state; }
    /// Restores a state that saveState made or a state file's bytes. A refused state leaves
    /// the machine as it was.
    bool loadState(const u8* data, std::size_t size);

private:
    u32 controlWord() const;
    void applyRegion(bool wantPal);

    std::unique_ptr<Console> console;
    FrameSound sound;
    FramePicture framePicture;
    std::vector<s16> frameSamples;
    u32 sampleCount = 0;
    std::vector<u8> state;
    std::string loadedPath; ///< "" for the demo
    int region = 0;
    bool xboard = true;
    bool coarse = false;
    int speed = 0;
    bool pal = false;
};

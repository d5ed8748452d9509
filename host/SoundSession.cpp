/*
 * Puts the Hostmix-backed sound and music hosts in place on the first start, then starts Hostmix
 * with the console's sample and instrument banks; close shuts Hostmix down, and the destructor
 * also removes both hosts, but only if a start had installed them.
 */
#include "host/SoundSession.h"

#include "core/Console.h"
#include "hostmix/hostmix.h"
#include "sound/MusicHost.h"
#include "sound/SoundHost.h"

namespace {
constexpr SoundHost_s mHOSTMIX = {
    [] { hm_getMutex(); },
    [] { hm_giveMutex(); },
    [](SoundRenderCall call) { hm_setRenderCall(call); },
    [] {
        hm_stopAll();
        hm_resume();
    },
};

// The music that the LATTICE and GALLEON boards' sound commands start, stop and attenuate.
constexpr MusicHost_s mHOSTMIX_MUSIC = {
    [](const u8* song, std::size_t size) { hm_playMusicSized(song, size); },
    [] { hm_stopMusic(); },
    [] { hm_stopAll(); },
    [] { hm_pause(); },
    [] { hm_resume(); },
    [](signed char level) { hm_attenMusic(level); },
};
} // namespace

SoundSession::~SoundSession() {
    close();
    if (hostInstalled) {
        setSoundHost(nullptr);
        setMusicHost(nullptr);
    }
}

bool SoundSession::start(Console& console, void* window) {
    if (!hostInstalled) {
        setSoundHost(&mHOSTMIX);
        setMusicHost(&mHOSTMIX_MUSIC);
        hostInstalled = true;
    }
    const std::size_t samplesSize = console.getSampleBankSize();
    const std::size_t instrumentsSize = console.getInstrumentBankSize();
    // The sized initialisation is used only when both bank sizes are non-zero; with either at
    // zero, the unsized call gets just the bank pointers.
    const hm_HRESULT result =
        samplesSize && instrumentsSize
            ? hm_initSized(window, console.getSampleBank(), samplesSize,
                           console.getInstrumentBank(), instrumentsSize)
            : hm_init(window, console.getSampleBank(), console.getInstrumentBank());
    open = result >= 0;
    console.registerAudio();
    return open;
}

void SoundSession::close() {
    hm_close();
    open = false;
}

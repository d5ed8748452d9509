// What the console core needs from the sound output, installed by the host program: the lock
// that serialises the emulation thread against the sound thread, and the registration of the
// render callback, and stopping the sound library's music. Until a host installs them the lock
// does nothing and the calls are ignored, which is right for single-threaded hosts such as
// tests.
#pragma once

/// The render callback: adds sound into a block of stereo 16-bit frames; non-zero keeps it.
using SoundRenderCall = int (*)(void* block, unsigned frameRate, unsigned frameCount, int paused);

struct SoundHost_s {
    void (*takeLock)();                          ///< takes the sound thread's lock (re-entrant)
    void (*giveLock)();                          ///< releases one hold of it
    void (*setRenderCall)(SoundRenderCall call); ///< registers the render callback
    void (*stopAll)() = nullptr;                 ///< stops all music and effects and lifts a pause
};

/// Installs the host's functions (copied); null removes them.
void setSoundHost(const SoundHost_s* host);

/// Registers a render callback with the host, if one is installed.
void registerRenderCall(SoundRenderCall call);

/// Stops the sound library's music and effects and lifts its pause, if a host is installed
/// (before a machine is replaced by a saved one).
void stopSoundLibrary();

/// Holds the sound lock for its lifetime.
class SoundLockGuard {
public:
    SoundLockGuard();
    ~SoundLockGuard();
    SoundLockGuard(const SoundLockGuard&) = delete;
    SoundLockGuard& operator=(const SoundLockGuard&) = delete;

private:
    void (*give)();
};

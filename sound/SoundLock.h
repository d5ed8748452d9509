// The lock that serialises the emulation thread against the sound thread.
//
// The host installs the sound output's engine lock here (take and give functions); until it
// does, the guard does nothing, which is right for single-threaded hosts such as tests.
#pragma once

using SoundLockFunction = void (*)();

/// Installs the lock's take and give functions (both null: no lock).
void setSoundLock(SoundLockFunction take, SoundLockFunction give);

/// Holds the sound lock for its lifetime.
class SoundLockGuard {
public:
    SoundLockGuard();
    ~SoundLockGuard();
    SoundLockGuard(const SoundLockGuard&) = delete;
    SoundLockGuard& operator=(const SoundLockGuard&) = delete;
};

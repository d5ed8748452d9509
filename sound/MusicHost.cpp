/*
 * Forwards six music controls to functions the host installs, one atomic function pointer per
 * control, so loading and storing each pointer is free of data races. A call made while its slot
 * is null does nothing.
 */
#include "sound/MusicHost.h"

#include <atomic>

namespace {
std::atomic<void (*)(const u8*, std::size_t)> hostPlay{nullptr};
std::atomic<void (*)()> hostStop{nullptr};
std::atomic<void (*)()> hostStopAll{nullptr};
std::atomic<void (*)()> hostPause{nullptr};
std::atomic<void (*)()> hostResume{nullptr};
std::atomic<void (*)(signed char)> hostAtten{nullptr};
} // namespace

// Copies each field into its own slot, so the struct need not outlive the call; a null host clears
// all six.
void setMusicHost(const MusicHost_s* host) {
    hostPlay.store(host != nullptr ? host->playMusic : nullptr);
    hostStop.store(host != nullptr ? host->stopMusic : nullptr);
    hostStopAll.store(host != nullptr ? host->stopAll : nullptr);
    hostPause.store(host != nullptr ? host->pause : nullptr);
    hostResume.store(host != nullptr ? host->resume : nullptr);
    hostAtten.store(host != nullptr ? host->attenMusic : nullptr);
}

void musicPlay(const u8* song, std::size_t size) {
    if (auto f = hostPlay.load()) f(song, size);
}

void musicStop() {
    if (auto f = hostStop.load()) f();
}

void musicStopAll() {
    if (auto f = hostStopAll.load()) f();
}

void musicPause() {
    if (auto f = hostPause.load()) f();
}

void musicResume() {
    if (auto f = hostResume.load()) f();
}

void musicAttenuate(signed char level) {
    if (auto f = hostAtten.load()) f(level);
}

/*
 * Keeps the installed host's sound functions in atomics so either thread can read them, and
 * forwards each call only while its function is set.
 */
#include "sound/SoundHost.h"

#include <atomic>

namespace {
std::atomic<void (*)()> takeLock{nullptr};
std::atomic<void (*)()> giveLock{nullptr};
std::atomic<void (*)(SoundRenderCall)> setRenderCall{nullptr};
std::atomic<void (*)()> stopAll{nullptr};
} // namespace

void setSoundHost(const SoundHost_s* host) {
    // The four stores are separate, so a concurrent reader may briefly see functions from both the
    // old and the new host.
    takeLock.store(host != nullptr ? host->takeLock : nullptr);
    giveLock.store(host != nullptr ? host->giveLock : nullptr);
    setRenderCall.store(host != nullptr ? host->setRenderCall : nullptr);
    stopAll.store(host != nullptr ? host->stopAll : nullptr);
}

void registerRenderCall(SoundRenderCall call) {
    if (auto set = setRenderCall.load()) set(call);
}

void stopSoundLibrary() {
    if (auto stop = stopAll.load()) stop();
}

SoundLockGuard::SoundLockGuard() : give(nullptr) {
    // Take and give as a pair, even if the host changes in between.
    if (auto take = takeLock.load()) {
        give = giveLock.load();
        take();
    }
}

SoundLockGuard::~SoundLockGuard() {
    // Gives only if the constructor took.
    if (give != nullptr) give();
}

/*
 * Holds the take and give functions in atomics; the guard calls take on construction and give on
 * destruction, each skipped while its function is null.
 */
#include "sound/SoundLock.h"

#include <atomic>

namespace {
std::atomic<SoundLockFunction> takeLock{nullptr};
std::atomic<SoundLockFunction> giveLock{nullptr};
} // namespace

void setSoundLock(SoundLockFunction take, SoundLockFunction give) {
    takeLock.store(take);
    giveLock.store(give);
}

SoundLockGuard::SoundLockGuard() {
    if (SoundLockFunction take = takeLock.load()) take();
}

SoundLockGuard::~SoundLockGuard() {
    if (SoundLockFunction give = giveLock.load()) give();
}

// Rewind: a history of the machine's recent frames, stepped back one frame at a time.
//
// After every frame the front end hands the console to `push`, which snapshots the machine
// (its save state and the shown picture, which a state leaves out). Only the newest snapshot
// is kept whole: it is the key against which the one before it is stored, as the XOR of the
// two compressed with zstd, and so on down the history. Consecutive frames differ in a few
// hundred bytes, so a frame costs a few kilobytes; the oldest frames are dropped once the
// history passes its memory limit. `stepBack` restores the newest snapshot that is older than
// the machine and makes it the key, so holding the key runs the game backwards, and the run
// continues from wherever the player lets go.
#pragma once

#include "common/Types.h"

#include <cstddef>
#include <deque>
#include <vector>

class Console;

class Rewinder {
public:
    static constexpr std::size_t mDEFAULT_LIMIT = 64u << 20;

    explicit Rewinder(std::size_t memoryLimit = mDEFAULT_LIMIT);
    ~Rewinder();
    Rewinder(const Rewinder&) = delete;
    Rewinder& operator=(const Rewinder&) = delete;

    /// The most memory the history may hold (snapshots, their bookkeeping and the key); the
    /// oldest frames go first. A limit below one snapshot keeps just the newest.
    void setMemoryLimit(std::size_t bytes);
    std::size_t getMemoryLimit() const { return memoryLimit; }

    /// Snapshots the machine as it stands after a frame. False with no cartridge or when the
    /// snapshot cannot be made; the history is then left as it was.
    bool push(Console& console);
    /// Puts the machine back to the frame before the last one pushed (the key is where the
    /// machine stands already) and drops the newer one. False, changing nothing, when the
    /// history holds no older frame.
    bool stepBack(Console& console);
    /// Forgets every frame (a new cartridge, a reset, a loaded state).
    void clear();

    /// The frames the machine can go back.
    std::size_t depth() const { return deltas.size(); }
    /// The memory the history takes now.
    std::size_t memoryUsed() const { return deltaBytes + key.capacity(); }

private:
    struct Delta_s {
        std::vector<u8> packed; ///< zstd frame of (older XOR key), over the longer of the two
        u32 size;               ///< length of the older snapshot
    };
    void trim();
    static std::size_t cost(const Delta_s& delta);

    std::size_t memoryLimit;
    std::size_t deltaBytes = 0; ///< what the deltas take
    std::vector<u8> key;        ///< the newest snapshot, whole
    bool hasKey = false;
    std::deque<Delta_s> deltas; ///< oldest first
    std::vector<u8> scratch;    ///< the next snapshot, then the XOR being packed or unpacked
    void* compressor = nullptr;
    void* decompressor = nullptr;
};

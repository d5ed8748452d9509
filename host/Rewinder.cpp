/*
 * Keeps a frame history with the newest snapshot whole in `key` and each older one as a
 * zstd-packed XOR delta, oldest at the front of `deltas`. push snapshots into `scratch`, turns the
 * current key into a delta against that snapshot, and swaps `scratch` in as the new key. stepBack
 * unpacks the newest delta, XORs it with the key to rebuild the older snapshot, loads it, and
 * makes it the key. `deltaBytes` holds the summed cost of the deltas, so trim can drop deltas from
 * the front until memoryUsed fits the limit.
 */
#include "host/Rewinder.h"

#include "host/Snapshot.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace {

/// zstd's fastest regular level: a frame's delta is mostly zeros, which every level packs
/// alike, and the cost is paid every frame.
constexpr int mLEVEL = 1;

/// `out` ^= `in` over `in`'s length; `out` is at least as long.
void xorInto(u8* out, const u8* in, std::size_t n) {
    std::size_t i = 0;
    // Eight bytes at a time through memcpy, which needs no alignment; the tail loop does the rest,
    // so n = 21 is two words and then 5 single bytes.
    for (; i + 8 <= n; i += 8) {
        u64 a, b;
        std::memcpy(&a, out + i, 8);
        std::memcpy(&b, in + i, 8);
        a ^= b;
        std::memcpy(out + i, &a, 8);
    }
    for (; i < n; ++i) out[i] ^= in[i];
}

} // namespace

Rewinder::Rewinder(std::size_t limit)
    : memoryLimit(limit), compressor(ZSTD_createCCtx()), decompressor(ZSTD_createDCtx()) {}

Rewinder::~Rewinder() {
    ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(compressor));
    ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(decompressor));
}

void Rewinder::setMemoryLimit(std::size_t bytes) {
    memoryLimit = bytes;
    trim();
}

std::size_t Rewinder::cost(const Delta_s& delta) {
    // Counts the memory the vector holds plus the struct itself; push adds and stepBack and trim
    // subtract this same figure, so deltaBytes stays equal to the sum over `deltas`.
    return delta.packed.capacity() + sizeof(Delta_s);
}

bool Rewinder::push(Console& console) {
    if (compressor == nullptr || decompressor == nullptr || !saveSnapshot(console, scratch))
        return false;
    if (hasKey) {
        // The key becomes the older snapshot: keep it as its XOR with the new one.
        const std::size_t older = key.size();
        const std::size_t span = std::max(older, scratch.size());
        // Snapshots can differ in length. Padding the shorter key with zeros lets bytes past the
        // new snapshot's end keep the older snapshot's own values (XOR with nothing).
        key.resize(span, 0);
        xorInto(key.data(), scratch.data(), scratch.size());
        Delta_s delta;
        delta.size = static_cast<u32>(older);
        // compressBound is zstd's worst-case output size, so the compression cannot run out of
        // room.
        std::vector<u8> packed(ZSTD_compressBound(span));
        const std::size_t n = ZSTD_compressCCtx(static_cast<ZSTD_CCtx*>(compressor), packed.data(),
                                                packed.size(), key.data(), span, mLEVEL);
        if (ZSTD_isError(n)) {
            // Undo the XOR: the history stays as it was.
            xorInto(key.data(), scratch.data(), scratch.size());
            key.resize(older);
            return false;
        }
        delta.packed.assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
        deltaBytes += cost(delta);
        deltas.push_back(std::move(delta));
    }
    // The XORed old key goes into `scratch` and is reused as the buffer for the next snapshot.
    key.swap(scratch);
    hasKey = true;
    trim();
    return true;
}

bool Rewinder::stepBack(Console& console) {
    if (deltas.empty()) return false;
    const Delta_s& delta = deltas.back();
    // This is the same span push packed: the longer of the older snapshot and the key that
    // followed it, which is the current key.
    const std::size_t span = std::max<std::size_t>(delta.size, key.size());
    scratch.resize(span);
    const std::size_t n = ZSTD_decompressDCtx(static_cast<ZSTD_DCtx*>(decompressor), scratch.data(),
                                              span, delta.packed.data(), delta.packed.size());
    // A short or failed unpack means the delta does not fit this key; nothing has been changed
    // yet.
    if (ZSTD_isError(n) || n != span) return false;
    // XOR only over the key's length. Bytes past it were stored as the older snapshot's own: with
    // an older size of 100 and a key of 90, bytes 90 to 99 come out unchanged. The resize then
    // cuts any padding off.
    xorInto(scratch.data(), key.data(), key.size());
    scratch.resize(delta.size);
    if (!loadSnapshot(console, scratch.data(), scratch.size())) return false;
    deltaBytes -= cost(delta);
    deltas.pop_back();
    key.swap(scratch);
    return true;
}

void Rewinder::clear() {
    deltas.clear();
    key.clear();
    hasKey = false;
    deltaBytes = 0;
}

void Rewinder::trim() {
    // Only deltas are dropped, so the key stays even when it alone exceeds the limit.
    while (!deltas.empty() && memoryUsed() > memoryLimit) {
        deltaBytes -= cost(deltas.front());
        deltas.pop_front();
    }
}

/*
 * Packs a snapshot as the frame buffer's mFRAME_BUFFER_SIZE bytes followed by the save-state
 * bytes, and unpacks it in the same order.
 */
#include "host/Snapshot.h"

#include "common/FrameGeometry.h"
#include "core/Console.h"
#include "media/StateBuffer.h"

#include <cstring>

bool saveSnapshot(Console& console, std::vector<u8>& out) {
    // The state bytes, kept between calls so that a snapshot per frame allocates nothing new.
    thread_local std::vector<u8> state;
    if (!saveStateToBuffer(console, state)) return false;
    out.resize(mFRAME_BUFFER_SIZE + state.size());
    std::memcpy(out.data(), console.getFrameBuffer(), mFRAME_BUFFER_SIZE);
    std::memcpy(out.data() + mFRAME_BUFFER_SIZE, state.data(), state.size());
    return true;
}

bool loadSnapshot(Console& console, const u8* data, std::size_t size) {
    // A blob no longer than the frame buffer holds no state; the state is loaded before the
    // picture, so a refused state returns before the frame buffer is touched.
    if (data == nullptr || size <= mFRAME_BUFFER_SIZE ||
        !loadStateFromBuffer(console, data + mFRAME_BUFFER_SIZE, size - mFRAME_BUFFER_SIZE))
        return false;
    console.restoreFrameBuffer(data);
    return true;
}

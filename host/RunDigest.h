// A digest of a run: FNV-1a over every frame's picture, then the console's RAM and counters
// after it. Two runs with equal digests showed the same frames. quillrun prints it (--digest).
#pragma once

#include "common/FrameGeometry.h"
#include "core/Console.h"
#include "host/MovieFile.h"

class RunDigest {
public:
    void frameDone(Console& console) {
        hash = fnv1a64(console.getFrameBuffer(), mFRAME_BUFFER_SIZE, hash);
        hash = fnv1a64(console.getBus().getRam(), 4096, hash);
        const u32 counters[4] = {console.getTotalClocks(), console.getTotalTicks(),
                                 console.getLineClock(), console.getLineCount()};
        hash = fnv1a64(reinterpret_cast<const u8*>(counters), sizeof counters, hash);
    }
    u64 value() const { return hash; }
    /// Goes on from an earlier value (a run that branched off at that frame).
    void setValue(u64 value) { hash = value; }

private:
    u64 hash = fnv1a64(nullptr, 0);
};

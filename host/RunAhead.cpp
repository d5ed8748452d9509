#include "host/RunAhead.h"

#include "common/FrameGeometry.h"
#include "core/Console.h"
#include "host/Snapshot.h"

#include <cstring>

bool RunAhead::runFrame(Console& console, const FrameInput_s& input) {
    shownAhead = false;
    bool ok = true;
    if (ahead > 0) {
        if (saveSnapshot(console, snapshot)) {
            for (u32 n = 0; n <= ahead; ++n) {
                applyFrameInput(console, input);
                console.runFrame();
            }
            picture.resize(mFRAME_BUFFER_SIZE);
            std::memcpy(picture.data(), console.getFrameBuffer(), mFRAME_BUFFER_SIZE);
            shownAhead = loadSnapshot(console, snapshot.data(), snapshot.size());
            // A snapshot that does not load back leaves the machine ahead: it keeps going
            // from there, which loses the frames ahead but nothing else.
            if (!shownAhead) return false;
        } else {
            ok = false;
        }
    }
    applyFrameInput(console, input);
    console.runFrame();
    return ok;
}

const u8* RunAhead::getShownFrame(const Console& console) const {
    return shownAhead ? picture.data() : console.getFrameBuffer();
}

// Run-ahead: hides a game's own input lag (most games answer a button a frame or two after
// reading it) by showing the picture the input will produce. Each frame the machine is
// snapshot, run one or two frames further with the same input, and its picture kept; then
// the snapshot is restored and the real frame runs. The machine runs exactly as without
// run-ahead; only the picture shown is from the frames ahead.
//
// The sound chips start their synthesis afresh from their registers at each restored
// snapshot, as after any loaded state, so a held tone's waveform restarts every frame while
// run-ahead is on.
#pragma once

#include "common/Types.h"
#include "host/FrameInput.h"

#include <vector>

class Console;

class RunAhead {
public:
    static constexpr u32 mMAX_FRAMES = 2;

    /// 0 (off), 1 or 2 frames ahead; more is taken as 2.
    void setFrames(u32 frames) { ahead = frames < mMAX_FRAMES ? frames : mMAX_FRAMES; }
    u32 getFrames() const { return ahead; }

    /// Runs the next frame with `input` (applyFrameInput and Console::runFrame), running
    /// ahead first when it is on. False when the snapshot could not be made or restored; the
    /// frame then ran without run-ahead.
    bool runFrame(Console& console, const FrameInput_s& input);
    /// The picture to show after runFrame: the last frame ahead, or the console's own frame
    /// buffer with run-ahead off (mFRAME_BUFFER_SIZE bytes).
    const u8* getShownFrame(const Console& console) const;

private:
    u32 ahead = 0;
    bool shownAhead = false;
    std::vector<u8> snapshot;
    std::vector<u8> picture;
};

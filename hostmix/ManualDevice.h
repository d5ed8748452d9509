// A device whose cursors move only when its host moves them: for deterministic headless
// runs and for tests. Nothing is heard; what the play cursor passes can be copied out.
#pragma once

#include "hostmix/SoundDevice.h"

namespace hostmix {

class ManualDevice final : public SoundDevice {
public:
    /// The write cursor runs this many bytes ahead of the play cursor.
    static constexpr uint32_t mWRITE_MARGIN = mBLOCK_BYTES;
    /// Frames of device time between two timer callbacks (4 ms).
    static constexpr uint32_t mTIMER_FRAMES = mFRAME_RATE * 4 / 1000;

    int32_t open() override;
    void close() override {}
    void play() override;
    void stop() override;
    bool cursors(uint32_t& play, uint32_t& write) override;
    void setPlayPosition(uint32_t offset) override;

    /// Moves the cursors on by frames while playing. When heard is not null, the bytes that
    /// the play cursor passes are copied to it (frames × 4 bytes).
    void advance(uint32_t frames, uint8_t* heard = nullptr);

    /// Moves on by frames and calls due() whenever a timer period of device time has passed
    /// since open, with the cursors at that moment. Returns the number of calls.
    int advanceTimed(uint32_t frames, void (*due)());

    /// The play cursor and the frames until the next timer call, for save states.
    void getPlace(uint32_t& play, uint32_t& untilDue) const {
        play = playCursor_;
        untilDue = untilDue_;
    }
    /// False, with nothing changed, for a place the device cannot be at.
    bool setPlace(uint32_t play, uint32_t untilDue) {
        if (play >= mBUFFER_BYTES || play % mFRAME_BYTES != 0 || untilDue == 0 ||
            untilDue > mTIMER_FRAMES)
            return false;
        playCursor_ = play;
        untilDue_ = untilDue;
        return true;
    }

private:
    bool playing_ = false;
    uint32_t playCursor_ = 0;
    uint32_t untilDue_ = mTIMER_FRAMES;
};

} // namespace hostmix

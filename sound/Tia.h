// The TIA: the console's two-channel sound generator and its six input pins.
//
// The emulation thread reads and writes the register window; sound-register writes travel to
// the sound thread through the event queue, stamped with emulated time, and the chip publishes
// its progress 240 times per emulated second.
#pragma once

#include "common/ClockRates.h"
#include "common/Types.h"
#include "sound/RegisterStream.h"

#include <cstdio>

class Tia {
public:
    // Registers by their published mnemonics: writes select by address AND 0x3F, reads of the
    // input pins by address AND 0x0F.
    static constexpr u8 mVSYNC = 0x00;
    static constexpr u8 mVBLANK = 0x01;
    static constexpr u8 mINPT0 = 0x08;
    static constexpr u8 mINPT1 = 0x09;
    static constexpr u8 mINPT2 = 0x0A;
    static constexpr u8 mINPT3 = 0x0B;
    static constexpr u8 mINPT4 = 0x0C;
    static constexpr u8 mINPT5 = 0x0D;
    static constexpr u8 mAUDC0 = 0x15;
    static constexpr u8 mAUDC1 = 0x16;
    static constexpr u8 mAUDF0 = 0x17;
    static constexpr u8 mAUDF1 = 0x18;
    static constexpr u8 mAUDV0 = 0x19;
    static constexpr u8 mAUDV1 = 0x1A;

    Tia();

    void reset();
    /// Reads the clocks from this record from now on (the console's own, whose address stays
    /// valid while the chip lives); null goes back to the built-in NTSC rates. Takes the sound
    /// lock; the chip's next reset applies the rates to its event queue.
    void attachClock(const ClockRates_s* rates);
    /// Bit 3 of the console's input-control latch; stored and saved only.
    void setControlBit(bool value) { controlBit = value; }
    u8 readRegister(u16 address, u8 busValue) const;
    void writeRegister(u16 address, u8 value);
    /// Sets the six pin levels (bit n = INPTn); a low pin 4 or 5 also lowers its latch.
    void setInputs(u8 levels);
    /// Bit n = level of pin n, with pins 0-3 reading 0 while they are grounded.
    u8 getInputs() const;
    /// Sets one pin's level (a device in a controller jack); a low pin 4 or 5 also lowers
    /// its latch.
    void setPin(u32 n, bool high) {
        pins[n] = high;
        if (!high && n >= 4) latches[n - 4] = false;
    }
    /// VBLANK bit 7: pins 0-3 are grounded.
    bool isDumping() const { return dumpPorts; }
    /// Advances emulated time by whole Maria clocks.
    void clock(u32 clocks) { stream.clock(clocks); }
    /// The fewest clocks after which `clock` publishes progress to the sound thread.
    u32 clocksToPublish() const { return stream.clocksToPublish(); }
    /// Live play: publishes progress up to now and bounds the sound thread's lag.
    void handOverSound(u64 lag) { stream.handOver(lag); }
    /// Adds the chip's sound into a host block (sound thread).
    void render(void* buffer, unsigned sampleRate, unsigned count, int paused);
    /// A heard channel's samples in which its divider only counts down are rendered in one go
    /// unless this is switched off; the output is the same either way, which the tests check
    /// by comparing the two.
    void setBulkRuns(bool on) { bulkRuns = on; }

    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);
    /// The sound side (the channels and the writes not yet heard), for states that continue
    /// the sound exactly; loading it after loadState replaces the restarted sound. Sound lock
    /// held. A record out of range is refused.
    std::size_t synthesisSize() const { return 2 * mCHANNEL_SIZE + stream.synthesisSize(); }
    void saveSynthesis(RecordWriter& w) const;
    bool loadSynthesis(RecordReader& r);

    /// Emulation-side copy of a sound register (0x15-0x1A), for tests and the debugger.
    u8 getAudioRegister(u16 address) const;

private:
    /// Sound-thread state of one channel.
    struct Channel {
        u8 audc, audf, audv;
        u8 previousAudc;
        u32 counter;
        u32 div2, div31, poly4, poly5, poly9;
        u8 output;
        u16 sample;
        u64 time; ///< 32.32 audio clocks
    };

    static constexpr std::size_t mCHANNEL_SIZE = 39;

    void restartSound();
    void applyEvent(const u8* event);
    /// Runs both channels through `count` samples that take no register write, adding them
    /// into `out` (null: not heard).
    void renderRun(u16* out, unsigned count, u64 step);
    /// Runs an audible channel, adding it into `out` (null: not heard): sample by sample, or
    /// with `bulk` the samples in which its divider only counts down in one go.
    static void runHeard(Channel& c, u16* out, unsigned count, u64 step, bool bulk);
    /// Moves a channel on by `ticks` audio clocks at once, leaving it as stepping would.
    static void advanceTicks(Channel& c, u64 ticks);
    /// `steps` steps of the channel's waveform at once.
    static void advanceModes(Channel& c, u64 steps);
    static void modeStep(Channel& c);

    bool bulkRuns = true;
    bool controlBit = false;
    bool vsyncBit = false;
    bool vblankBit5 = false;
    bool dumpPorts = false;
    bool latchMode = false;
    bool pins[6] = {};
    bool latches[2] = {true, true};
    u8 audc[2] = {};
    u8 audf[2] = {};
    u8 audv[2] = {};
    Channel channels[2] = {};
    RegisterStream stream;
    const ClockRates_s* clockRates = &mCLOCKS_NTSC;
};

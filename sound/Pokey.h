// The POKEY: a four-channel sound chip carried by some cartridge boards and the expansion
// module. The emulation side receives register writes, answers RANDOM and publishes the
// writes through its event queue; the sound side synthesises the four channels at the chip's
// 1.79 MHz rate on the sound thread.
#pragma once

#include "common/ClockRates.h"
#include "common/Types.h"
#include "sound/RegisterStream.h"

#include <cstddef>
#include <cstdio>

class Pokey {
public:
    /// Size of the saved record that follows the chunk tag.
    static constexpr std::size_t mSTATE_SIZE = 32;

    Pokey();

    void reset();
    /// Reads the clocks from this record from now on (the console's own, whose address stays
    /// valid while the chip lives); null goes back to the built-in NTSC rates. Takes the sound
    /// lock; the chip's next reset applies the rates to its event queue.
    void attachClock(const ClockRates_s* rates);
    /// Advances emulated time by whole Maria clocks (four make one chip tick).
    void clock(u32 masterClocks) {
        stream.clock(masterClocks);
        tickRemainder += masterClocks;
        randomTicksDue += tickRemainder >> 2;
        tickRemainder &= 3;
    }
    /// The fewest clocks after which `clock` publishes progress to the sound thread.
    u32 clocksToPublish() const { return stream.clocksToPublish(); }
    /// Live play: publishes progress up to now and bounds the sound thread's lag.
    void handOverSound(u64 lag) { stream.handOver(lag); }
    /// Registers are selected by the low nibble of the address; only RANDOM is readable.
    u8 readRegister(u16 address, u8 busValue) const;
    void writeRegister(u16 address, u8 value);
    /// Adds the chip's sound into a host block (sound thread).
    void render(void* buffer, unsigned sampleRate, unsigned count, int paused);

    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);
    /// The sound side (channels, counters, deferred ticks and the writes not yet heard), for
    /// states that continue the sound exactly; loading it after loadState replaces the
    /// restarted sound. Sound lock held. A record out of range is refused.
    std::size_t synthesisSize() const { return mSYNTHESIS_SIZE + stream.synthesisSize(); }
    void saveSynthesis(RecordWriter& w) const;
    bool loadSynthesis(RecordReader& r);

    /// False when the chip's event queue could not be allocated: such a chip is unusable.
    bool isValid() const { return stream.isValid(); }

    /// Synthesis skips runs of chip ticks that change no output unless this is switched off;
    /// the output is the same either way, which the tests check by comparing the two.
    void setQuietSkipping(bool on) { quietSkipping = on; }

    /// Emulation-side copy of a register (AUDF1-AUDCTL and SKCTL), for tests and the debugger.
    u8 getRegister(u16 address) const;

    static constexpr u32 mPOLY17_SEED = 0x1FFFF;
    static constexpr u32 mPOLY9_SEED = 0x1FF;
    // Both generators have maximal length: every non-zero state recurs after this many steps.
    static constexpr u32 mPOLY17_PERIOD = 131071;
    static constexpr u32 mPOLY9_PERIOD = 511;

private:
    /// Sound-thread state of one channel.
    struct Channel {
        u8 flags; ///< AUDC AND 0xF0
        u8 audf;
        u8 volume; ///< AUDC AND 0x0F
        u8 previousFlags;
        bool fastClock;   ///< clocked at the full chip rate
        bool joinedLow;   ///< low half of a 16-bit pair
        bool joinedHigh;  ///< high half of a 16-bit pair
        bool reloaded;    ///< the divider reloaded at this channel's latest tick
        bool hasHighPass; ///< channels 1 and 2
        bool output;
        bool highPassOn;
        bool highPassLatch;
        u32 counter;
        u32 toneIndex;
        u16 sample; ///< 0-15
        /// Ticks this unheard channel has not run yet: it catches up at the next event (or in
        /// a saved state), working out where they leave it from the counters' sequence.
        u64 lag = 0;
    };
    /// The counters' bits of one chip tick, heard by the channels one to three ticks later.
    struct History {
        u8 poly4, poly5, noise;
    };

    /// Runs the RANDOM generator's outstanding ticks; it is brought up to date only when
    /// read, saved or reconfigured, so idle emulation costs nothing. The owed ticks are
    /// taken modulo the generator's period and run as one jump of at most 17 doublings, so a
    /// catch-up costs the same however long the chip went unread.
    static constexpr std::size_t mSYNTHESIS_SIZE = 4 * 15 + 63;

    void catchUpRandom() const;
    void restartSound();
    void applyEvent(u8 reg, u8 value);
    /// Runs `count` samples that take no register write, adding them into `out` (null: not
    /// heard).
    void renderRun(u16* out, unsigned count, u64 step);
    /// Moves the counters on by one tick and records their bits in the history.
    void advancePolys();
    void chipTick();
    void tickChannel(int i);
    /// Runs `ticks` chip ticks: deferred while nothing heard can change, in full otherwise.
    void runTicks(u64 ticks);
    /// How many ticks from now change nothing heard, and which channels run unheard meanwhile.
    u64 quietTicks();
    [[gnu::always_inline]] inline bool isUnheard(int i) const;
    /// The counters' bits at `tick` ticks after the latest tick run (0 and below: the history).
    History bitsAt(s64 tick) const;
    /// Brings the chip up to date with the deferred ticks.
    void settle();
    /// Runs `ticks` ticks of unheard channel `i` in one go; the first is the tick `shift`
    /// ticks after the latest tick run plus one.
    void settleUnheard(Channel& c, int i, u64 ticks, s64 shift) const;
    /// Brings a channel left behind up to the latest tick run.
    void catchUp(Channel& c, int i) const;

    // Emulation side.
    u32 tickRemainder = 0;
    u8 skctl = 0;
    mutable u8 random = 0xFF;
    mutable u32 randomPoly17 = mPOLY17_SEED;
    mutable u32 randomPoly9 = mPOLY9_SEED;
    mutable u64 randomTicksDue = 0;
    u8 audc[4] = {};
    u8 audf[4] = {};
    u8 audctl = 0;
    RegisterStream stream;
    const ClockRates_s* clockRates = &mCLOCKS_NTSC;

    // Sound side.
    Channel channels[4] = {};
    bool halted = false;
    bool base15k = false;
    bool poly9Select = false;
    u32 poly4Index = 0, poly5Index = 0, poly9Index = 0;
    /// Position of the 17-bit noise register in its sequence from the seed (the register after
    /// that many shifts), so that a run of ticks moves it by one addition.
    u32 noiseIndex = 0;
    History history[4] = {};
    u32 historyIndex = 0;
    u64 time = 0; ///< 32.32 chip ticks
    bool quietSkipping = true;
    /// A register event arrived since the last chip tick: the next tick must recompute every
    /// channel's sample, so it cannot be skipped.
    bool registersChanged = false;
    /// Ticks owed to the chip: they change nothing heard, so they are run in one go when the
    /// next tick that does (or an event) comes.
    u64 deferredTicks = 0;
    /// How many more ticks may be deferred before one must run in full.
    u64 quietLeft = 0;
    /// Channels whose reloads the deferred ticks run through without being heard (bit i).
    u32 unheardMask = 0;
    /// Ticks run since the last register event: while no event comes, the counters' bits
    /// of every tick back to then follow from their positions now.
    u64 steadyTicks = 0;
    /// The four channels' sum as it goes into the host block.
    u16 level = 0;
};

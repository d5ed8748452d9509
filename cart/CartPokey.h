// The POKEY that a cartridge board may carry at $4000-$7FFF: built by the board's load when
// the image or descriptor asks for it, then reset, clocked, heard and saved with the board.
#pragma once

#include "common/Types.h"
#include "sound/Pokey.h"

#include <cstdio>
#include <memory>

class CartPokey {
public:
    /// Builds the chip; false when it cannot be allocated or has no event queue, which fails
    /// the board's load.
    bool create();
    /// The clock record the chip reads, now and when it is built later.
    void attachClock(const ClockRates_s* rates) {
        clockRates = rates;
        if (chip) chip->attachClock(rates);
    }
    /// Frees the chip (the board's unload); the board then has no POKEY.
    void destroy() { chip.reset(); }
    /// The board carries a POKEY.
    bool isPresent() const { return chip != nullptr; }

    void reset() {
        if (chip) chip->reset();
    }
    void clock(u32 masterClocks) {
        if (chip) chip->clock(masterClocks);
    }
    /// Only valid while present, as the board's address decoding guarantees.
    u8 read(u16 address, u8 busValue) const { return chip->readRegister(address, busValue); }
    void write(u16 address, u8 value) { chip->writeRegister(address, value); }
    /// Sound thread.
    void render(void* block, unsigned frameRate, unsigned frameCount, int paused) {
        if (chip) chip->render(block, frameRate, frameCount, paused);
    }
    /// The chip's own chunk; true without touching the file when there is no chip.
    bool saveState(std::FILE* file) const { return !chip || chip->saveState(file); }
    bool loadState(std::FILE* file) { return !chip || chip->loadState(file); }

    Pokey* get() { return chip.get(); }
    const Pokey* get() const { return chip.get(); }
    /// The fewest clocks after which `clock` makes the chip publish its progress.
    u32 clocksToPublish() const { return chip ? chip->clocksToPublish() : 0xFFFFFFFFu; }
    /// Live play: the chip publishes progress up to now.
    void handOverSound(u64 lag) {
        if (chip) chip->handOverSound(lag);
    }

private:
    std::unique_ptr<Pokey> chip;
    const ClockRates_s* clockRates = nullptr;
};

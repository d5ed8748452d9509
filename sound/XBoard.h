// The expansion module: 128 KB of banked RAM seen through a 16 KB window at 0x4000-0x7FFF and
// a POKEY at 0x0450-0x045F, both switched on by a control register at 0x0470-0x047F.
//
// Control register: bits 0-2 select the RAM bank, bit 3 switches the RAM window on, bit 4 the
// POKEY. Nothing of the module is visible before the first control write after a reset, and
// nothing at all while the module is not plugged in.
#pragma once

#include "common/Types.h"
#include "sound/Pokey.h"

#include <atomic>
#include <cstdio>
#include <memory>

class XBoard {
public:
    static constexpr u32 mRAM_SIZE = 131072;

    XBoard();

    void reset();
    /// Hands the module's POKEY the console's clock record.
    void attachClock(const ClockRates_s* rates) {
        if (pokey) pokey->attachClock(rates);
    }
    /// `stale` is set whenever what the module shows at its windows changes (plugged in or
    /// out, answering, the RAM window switched or its bank), so that whoever maps the windows
    /// rebuilds its map then and only then; it is never cleared here.
    void setWindowNotice(bool* stale) {
        windowNotice = stale;
        noteWindow();
    }
    /// Plugs the module in or out; refused when the module has no sound chip.
    bool setPresent(bool value);
    bool isPresent() const { return present; }
    /// The module answers reads (after its first control write since a reset).
    bool isActive() const { return active.load(std::memory_order_relaxed); }
    /// Offered every read in console mode (DMA fetches included) with the value read so far.
    u8 readByte(u16 address, u8 value) {
        if (!active.load(std::memory_order_relaxed)) return value;
        return readWindow(address, value);
    }
    /// What readByte would return, for a debugger (reading changes nothing either way).
    u8 peekByte(u16 address, u8 value) const {
        if (!active.load(std::memory_order_relaxed)) return value;
        return readWindow(address, value);
    }
    /// Offered every write in console mode.
    void writeByte(u16 address, u8 value) {
        if (present) writeWindow(address, value);
    }
    /// Clocks the POKEY once the module is active.
    void clock(u32 clocks) {
        if (active.load(std::memory_order_relaxed)) pokey->clock(clocks);
    }
    /// The fewest clocks after which `clock` makes the POKEY publish its progress.
    u32 clocksToPublish() const { return isActive() ? pokey->clocksToPublish() : 0xFFFFFFFFu; }
    /// Live play: the active module's POKEY publishes progress up to now.
    void handOverSound(u64 lag) {
        if (isActive()) pokey->handOverSound(lag);
    }
    /// Sound thread: the POKEY renders while the module is active, silently unless enabled.
    void render(void* buffer, unsigned sampleRate, unsigned count, int paused);
    /// Writes nothing and succeeds while the module is not plugged in.
    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);

    u8 getControl() const { return control; }
    /// The module's POKEY while it is plugged in, else null.
    Pokey* getPokey() { return present ? pokey.get() : nullptr; }
    /// The RAM bank the window at 0x4000-0x7FFF shows to reads (the module answering, the
    /// window on), or null while reads there do not reach the module's RAM.
    const u8* getReadWindow() const {
        return isActive() && ramEnabled ? ram.get() + bankOffset : nullptr;
    }
    /// The RAM bank that writes to the window store into, or null while they reach nothing.
    u8* getWriteWindow() const { return present && ramEnabled ? ram.get() + bankOffset : nullptr; }

private:
    /// What the module shows at its windows: plugged in, answering, the RAM window and bank.
    u8 windowKey() const {
        return static_cast<u8>(present | isActive() << 1 | ramEnabled << 2 |
                               (bankOffset >> 14) << 3); // 16 KB banks
    }
    /// Sets the window notice when the windows differ from those last noted.
    void noteWindow() {
        const u8 key = windowKey();
        if (key != notedKey && windowNotice != nullptr) *windowNotice = true;
        notedKey = key;
    }

private:
    u8 readWindow(u16 address, u8 value) const;
    void writeWindow(u16 address, u8 value);

    bool present = false;
    std::atomic<bool> active{false};
    u8 control = 0;
    std::atomic<bool> pokeyEnabled{false};
    bool ramEnabled = false;
    std::unique_ptr<u8[]> ram;
    u32 bankOffset = 0;
    std::unique_ptr<Pokey> pokey;
    bool* windowNotice = nullptr;
    u8 notedKey = 0xFF; // never a key: the first note always reports
};

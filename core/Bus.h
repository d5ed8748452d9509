// The console's address decoder.
//
// Every processor access and every Maria DMA fetch goes through read or write, which route
// the address to the chips' registers, the console RAM, the RIOT RAM, the BIOS, the
// expansion module and the cartridge board. The bus also holds the input-control latch
// (console or 2600-compatible mode, BIOS mapping, lock), the open-bus value, and the extra
// clocks that slow devices cost the processor.
//
// Most accesses reach plain memory: console RAM, a board's ROM or RAM. For those the bus keeps
// a table of 64-byte blocks pointing straight at the memory, built from the console's map, the
// expansion module's windows and the board's page table; an access to any other block (chip
// registers, devices, undriven addresses, 2600-compatible mode, a mapped BIOS, the expansion
// module's RAM window where a board's memory would hear the same write) takes the full
// decoding below. The table is rebuilt whenever something it was built from changes.
#pragma once

#include "cart/CartBoard.h"
#include "common/Types.h"
#include "core/ControllerPorts.h"
#include "core/DebugHook.h"
#include "core/Maria.h"
#include "core/Riot.h"
#include "sound/Tia.h"
#include "sound/XBoard.h"

#include <cstdio>

class Bus {
public:
    Bus();

    void attach(Maria* maria, Tia* tia, Riot* riot, XBoard* xboard);
    /// The controller ports hear of the accesses to the jacks' pins while `live` (a device
    /// that answers within the frame is plugged in); with joysticks they are never called.
    void attachPorts(ControllerPorts* controllerPorts) { ports = controllerPorts; }
    void setPortsLive(bool live) { portsLive = live && ports != nullptr; }
    void reset();
    u8 read(bool isDma, u16 address);
    void write(u16 address, u8 value);
    /// Picks up page changes made outside the bus's own accesses: a board's loaded state or
    /// clock, the expansion module plugged in or out. Cheap when nothing changed.
    void syncPages() {
        if (cartAttached && board->hasPageChanges()) refreshBoardPages();
        if (xboardStale) [[unlikely]]
            refreshPages();
    }
    /// Rebuilds the whole block table.
    void refreshPages();
    /// Maria starts a DMA pass that fetches: a board counting fetch bursts hears of it here,
    /// so that its fetches can be plain memory.
    void noteDmaPass() {
        if (dmaPassWatched) [[unlikely]]
            tellDmaPass();
    }

    /// Lazy clocking. The frame loop hands over the clocks and ticks of every processor step;
    /// the TIA, the RIOT, the expansion module and a board with a deferrable clock receive
    /// them just before an access that can see them (every access that is not plain memory),
    /// at the step after which one of their sound chips publishes, and at catchUpChips at the
    /// end of the line. The result is exactly that of clocking them after every step. The ticks
    /// are worked out at each catch-up from the clocks, less the slow-access clocks, and the
    /// remainder carried from the last: four clocks make a tick however they are grouped.
    /// Only boards with a deferrable clock run this way (see CartBoard::hasDeferrableClock).
    void startLazyLine(u32 tickRemainder) {
        lazyRemainder = tickRemainder;
        lazyTicks = 0;
    }
    void addClocks(u32 clocks) {
        pendingClocks += clocks;
        if (pendingClocks >= clocksToEvent) catchUpChips();
    }
    /// Slow-access clocks within the clocks handed over: they are not counted as ticks.
    void addSlowClocks(u32 clocks) { pendingSlow += clocks; }
    /// Catches up and returns the line's ticks, with the remainder left over.
    u32 finishLazyLine(u32* tickRemainder) {
        catchUpChips();
        *tickRemainder = lazyRemainder;
        return lazyTicks;
    }
    /// Gives the chips every clock handed over so far.
    void catchUpChips();
    /// The extra clocks charged by slow accesses since the last call.
    u32 takeSlowClocks(bool clear) {
        const u32 v = slowClocks;
        if (clear) slowClocks = 0;
        return v;
    }
    bool loadBios(std::FILE* file);
    void disableBios();
    bool attachCart(CartBoard* board);
    bool hasCart() const { return cartAttached; }
    bool detachCart();
    bool saveState(std::FILE* file) const;
    bool loadState(std::FILE* file);

    /// Processor reads of the 64-byte block holding `address` reach plain memory at the
    /// returned pointer (byte n of the block), or take the full decoding of `read` when it is
    /// null. The pointer stays valid until an access that is not plain memory.
    static constexpr u32 mBLOCK_SIZE = 64;
    const u8* readBlock(u16 address) const { return readBlocks[address >> mBLOCK_SHIFT]; }
    /// Maria's display-list walk reads runs of bytes straight from memory through its own
    /// view: the same for Maria's fetches, which a board may show other memory than the
    /// processor (BankSet halves), and which are device accesses only where a device must
    /// see the fetch.
    const u8* dmaBlock(u16 address) const { return dmaBlocks[address >> mBLOCK_SHIFT]; }
    /// The 256-byte page at `page` × 256 of Maria's view when its four blocks are one stretch
    /// of plain memory, else null.
    const u8* dmaPage(u8 page) const {
        const u8* const* blocks = dmaBlocks + (page << (8 - mBLOCK_SHIFT));
        const u8* first = blocks[0];
        if (first == nullptr) return nullptr;
        for (u32 i = 1; i < (256u >> mBLOCK_SHIFT); ++i)
            if (blocks[i] != first + i * mBLOCK_SIZE) return nullptr;
        return first;
    }
    /// The value the bus carried last; every plain read moves it on as `read` does:
    /// a repeated value comes back with bits 0, 1, 3 and 4 set.
    u8 getOpenBus() const { return openBus; }
    void setOpenBus(u8 value) { openBus = value; }
    static u8 nextOpenBus(u8 open, u8 value) {
        return value == open ? static_cast<u8>(value | 0x1B) : value;
    }

    /// Watches for a debugger. The blocks holding a watched address leave the block table, so
    /// that their accesses of the watched kinds take the full decoding, which then tells the
    /// hook. Without a hook nothing is watched and the table is as before.
    static constexpr u8 mWATCH_READ = 1;
    static constexpr u8 mWATCH_WRITE = 2;
    static constexpr u8 mWATCH_DMA = 4;
    void setWatchHook(DebugHook* hook);
    /// Adds `kinds` (mWATCH_* bits) to the watches of first..last.
    void watchRange(u16 first, u16 last, u8 kinds);
    void clearWatches();

    /// What a read of `address` by the processor (or by Maria's fetches) would return now,
    /// without changing anything: no open-bus value, latch, timer flag, catch-up or device
    /// state moves.
    u8 peek(u16 address, bool isDma) const {
        if (const u8* block = (isDma ? dmaBlocks : readBlocks)[address >> mBLOCK_SHIFT])
            return block[address & mBLOCK_MASK];
        return peekDecoded(address, isDma);
    }
    /// Where a debugger's write lands.
    enum class PokeTarget_e : u8 { ConsoleRam, RiotRam, BoardMemory, Device, Nothing };
    /// Stores `value` at `address` for a debugger. RAM (the console's, the RIOT's, a board's
    /// or the expansion module's) is changed in place with no side effect; any other address
    /// gets an ordinary processor write, whose device may react. Returns what it reached.
    PokeTarget_e poke(u16 address, u8 value);

    /// Console mode with Maria (true) or 2600-compatible mode.
    bool isMariaEnabled() const { return mariaEnabled; }
    bool isBiosMapped() const { return biosLoaded && !biosHidden; }
    bool isLocked() const { return locked; }
    /// The console's 4 KB of RAM, for tools and tests.
    const u8* getRam() const { return ram; }

private:
    static bool isRiotRegister(u16 a) { return (a & 0xFEFF) >= 0x0280 && (a & 0xFEFF) < 0x0300; }
    static bool isRiotRam(u16 a) { return (a & 0xFEFF) >= 0x0480 && (a & 0xFEFF) < 0x0500; }
    static bool isPageZeroOrOneRam(u16 a) {
        return (a >= 0x0040 && a < 0x0100) || (a >= 0x0140 && a < 0x0200);
    }
    /// While the BIOS is mapped the board sees only addresses below 0x3000.
    u16 cartAddress(u16 a) const { return biosHidden ? a : static_cast<u16>(a & 0x2FFF); }
    void latchWrite(u8 value);
    /// An access to Maria's registers that no other chip or device sees: the lazily clocked
    /// chips need not be caught up for it.
    bool reachesOnlyMaria(u16 a, bool write) const {
        if (!mariaEnabled || (a & 0xFCFF) < 0x20 || (a & 0xFCFF) >= 0x40) return false;
        if (!cartAttached) return true;
        const CartPage_s& page = board->getPage(a >> 8);
        return (write ? page.writeKind : page.readKind) != mPAGE_DEVICE &&
               (write || page.dmaReadKind != mPAGE_DEVICE);
    }
    u8 readDecoded(bool isDma, u16 address);
    void writeDecoded(u16 address, u8 value);
    u8 readWatched(bool isDma, u16 address);
    void writeWatched(u16 address, u8 value);
    u8 peekConsole(u16 address, u8 busValue) const;
    u8 peekDecoded(u16 address, bool isDma) const;
    void refreshBlocks(u32 first, u32 last);
    /// Sets block `b` of the expansion module's RAM window while reads or writes reach it.
    void mapXboardBlock(u32 b, const u8* xboardRead, u8* xboardWrite);
    void refreshBoardPages();
    void tellDmaPass();
    u8* consoleMemory(u32 base, bool* device);

    static constexpr u32 mBLOCK_SHIFT = 6;
    static_assert(mBLOCK_SIZE == 1u << mBLOCK_SHIFT);
    static constexpr u32 mBLOCKS = 65536 >> mBLOCK_SHIFT;
    static constexpr u32 mBLOCK_MASK = (1u << mBLOCK_SHIFT) - 1;

    Maria* maria = nullptr;
    Tia* tia = nullptr;
    Riot* riot = nullptr;
    XBoard* xboard = nullptr;
    ControllerPorts* ports = nullptr;
    bool portsLive = false;
    bool tiaEnabled = false;
    bool biosHidden = true;
    bool mariaEnabled = true;
    bool locked = false;
    bool latchWritten = true;
    bool latchWrittenBefore = true;
    u8 openBus = 0xFF;
    u32 slowClocks = 0;
    u8 ram[4096];
    bool biosLoaded = false;
    u8 bios[32768];
    bool cartAttached = false;
    CartBoard* board = nullptr;

    // The block table: where reads and writes of each 64-byte block go when they reach plain
    // memory (byte n of the block), or null for the full decoding.
    const u8* readBlocks[mBLOCKS] = {};
    u8* writeBlocks[mBLOCKS] = {};
    const u8* dmaBlocks[mBLOCKS] = {};     ///< Maria's fetches
    const u8* watchedBlocks[mBLOCKS] = {}; ///< the processor's, while its reads are watched

    bool dmaPassWatched = false; ///< the board wants `dmaPass`
    /// The board watches every processor read: its memory blocks for the processor are in
    /// `watchedBlocks`, not `readBlocks`, and the decoding marks each read for it.
    bool readsWatched = false;
    /// Set by the expansion module when its windows change; the block table is rebuilt then.
    bool xboardStale = false;
    /// Reads of Maria's registers reach nothing else: console mode, and a cartridge that
    /// leaves their pages open. No other chip, window or device then sees them (a program
    /// waiting for vertical blank reads MSTAT thousands of times a frame), so nothing is
    /// caught up and the full decoding is not needed. Set with the block table.
    bool mariaReadsOnly = false;
    u8 ignoredWrites[1u << mBLOCK_SHIFT] = {}; ///< where writes that reach nothing land

    u32 pendingClocks = 0;
    u32 pendingSlow = 0;
    u32 lazyRemainder = 0;
    u32 lazyTicks = 0;
    u32 clocksToEvent = 0; ///< pending clocks at which a sound chip publishes
    bool boardDeferred = true;

    DebugHook* watchHook = nullptr;
    u8 watchKinds[mBLOCKS] = {}; ///< mWATCH_* bits per block
};

inline u8 Bus::read(bool isDma, u16 a) {
    if (const u8* block = (isDma ? dmaBlocks : readBlocks)[a >> mBLOCK_SHIFT]) {
        const u8 v = block[a & mBLOCK_MASK];
        openBus = nextOpenBus(openBus, v);
        return v;
    }
    if (mariaReadsOnly && static_cast<u16>((a & 0xFCFF) - 0x20) < 0x20) {
        const u8 v = maria->readRegister(isDma, a, openBus);
        openBus = nextOpenBus(openBus, v);
        return v;
    }
    if (watchHook != nullptr) [[unlikely]]
        return readWatched(isDma, a);
    if (readsWatched && !isDma) {
        // A board's memory that it must know the processor read (see markProcessorRead).
        if (const u8* block = watchedBlocks[a >> mBLOCK_SHIFT]) {
            board->markProcessorRead();
            const u8 v = block[a & mBLOCK_MASK];
            openBus = nextOpenBus(openBus, v);
            return v;
        }
    }
    return readDecoded(isDma, a);
}

inline void Bus::write(u16 a, u8 x) {
    if (u8* block = writeBlocks[a >> mBLOCK_SHIFT]) {
        block[a & mBLOCK_MASK] = x;
        openBus = x;
        return;
    }
    if (watchHook != nullptr) [[unlikely]]
        return writeWatched(a, x);
    writeDecoded(a, x);
}

// A cartridge board: the ROM, RAM, bank-switching logic and devices inside a cartridge.
//
// The Console owns at most one board; the Bus offers it every access of the address space,
// the frame loop clocks it after every processor step, and the sound thread lets it mix its
// own sound chip into the host block. Boards are the one family of the emulation hot path
// reached through virtual calls.
#pragma once

#include "cart/CartPokey.h"
#include "common/ClockRates.h"
#include "common/SallyFwd.h"
#include "common/Types.h"

#include <cstddef>
#include <cstdio>

class Maria;

// How a board answers the accesses to one 256-byte page of the address space.
inline constexpr u8 mPAGE_DEVICE = 0; ///< read or write decides each access
inline constexpr u8 mPAGE_OPEN = 1;   ///< reads return the bus value, writes are ignored
inline constexpr u8 mPAGE_MEMORY = 2; ///< reads and writes reach the page's memory

/// One page of a board's page table: what `read` and `write` do there, and the memory they
/// reach when they reach memory (byte n of the page is `read[n]` or `write[n]`). Maria's
/// fetches have their own view (`dmaRead`, `dmaReadKind`: what `read` with isDma true does),
/// which equals the processor's unless the board shows Maria other memory there.
struct CartPage_s {
    const u8* read = nullptr;
    u8* write = nullptr;
    const u8* dmaRead = nullptr;
    u8 readKind = mPAGE_DEVICE;
    u8 writeKind = mPAGE_DEVICE;
    u8 dmaReadKind = mPAGE_DEVICE;
};

/// One register of a board as a debugger shows it: a static name and a value of `digits` hex
/// digits.
struct BoardField_s {
    const char* name = "";
    u32 value = 0;
    u8 digits = 2;
};

class CartBoard {
public:
    /// The most fields `describe` gives.
    static constexpr u32 mMAX_FIELDS = 48;

    virtual ~CartBoard() = default;

    /// Reads the board's further descriptor-file lines; `folder` ends in a separator.
    virtual bool loadCdf(const char* folder, std::FILE* cdf) = 0;
    /// Reads the ROM after a 128-byte image header (the file is positioned after it).
    virtual bool loadA78(std::FILE* file, const u8 header[128], u32 romSize) = 0;
    /// Reads a raw ROM image (the board measures the file itself).
    virtual bool loadBin(std::FILE* file) = 0;
    /// Frees devices and loaded files and writes back persistent storage before deletion.
    virtual void unload() = 0;
    /// Lets a board that carries sound-library data replace the Console's two bank pointers.
    virtual void getSoundBanks(const u8** samples, const u8** instruments) {
        (void)samples;
        (void)instruments;
    }
    /// Adds the board's own sound into a host block (sound thread).
    virtual void renderAudio(void* block, unsigned frameRate, unsigned frameCount, int paused) {
        (void)block;
        (void)frameRate;
        (void)frameCount;
        (void)paused;
    }
    virtual void reset() = 0;
    /// Called after every processor step with the master clocks and 1.79 MHz ticks it took.
    virtual void clock(u32 masterClocks, u32 ticks) = 0;
    /// Returns the byte on the data bus; `busValue` for every address the board does not drive.
    virtual u8 read(bool isDma, u16 address, u8 busValue) = 0;
    virtual void write(u16 address, u8 value) = 0;
    /// What `read` would return, without changing anything (for a debugger). Memory and open
    /// pages answer from the page table; a board with devices that can be read answers for
    /// its device pages, and the others give `busValue` there.
    virtual u8 peek(bool isDma, u16 address, u8 busValue) const {
        const CartPage_s& page = pageTable[address >> 8];
        const u8 kind = isDma ? page.dmaReadKind : page.readKind;
        if (kind != mPAGE_MEMORY) return busValue;
        return (isDma ? page.dmaRead : page.read)[address & 0xFF];
    }
    virtual bool saveState(std::FILE* file) = 0;
    virtual bool loadState(std::FILE* file) = 0;
    /// Memory the cartridge program rewrites and a player keeps between sessions, which a
    /// front end may store itself (a flash that the program reprograms); null with no such
    /// memory. Changing it changes what the board reads from then on.
    virtual u8* persistentMemory(std::size_t* size) {
        *size = 0;
        return nullptr;
    }
    /// A board that sets `watchesDmaPasses` hears of every DMA pass in which Maria fetches,
    /// once, before its first fetch, whether the fetches reach its memory pages or its
    /// devices. The processor is halted for the whole pass: no access of its comes between.
    virtual void dmaPass() {}

    /// Lists the board's registers for a debugger (bank registers, window offsets, flash and
    /// serial state) into `fields` (mMAX_FIELDS of them) and returns how many. Reads only.
    virtual u32 describe(BoardField_s* fields) const {
        (void)fields;
        return 0;
    }
    /// Names the board memory that `at` (a pointer of the page table) points into: writes a
    /// region such as "ROM bank 3" into `region` and the byte's offset in it into `offset`.
    /// False when `at` is none of the board's memory.
    virtual bool nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const {
        (void)at;
        (void)region;
        (void)size;
        (void)offset;
        return false;
    }

    /// The cartridge title (NUL-terminated, at most 255 characters).
    const char* getName() const { return name; }
    /// Sizes in bytes of the banks that getSoundBanks hands out; 0 when it hands out none.
    std::size_t getSampleBankSize() const { return sampleBankSize; }
    std::size_t getInstrumentBankSize() const { return instrumentBankSize; }
    /// The storage image that `unload` could not write back (a player's saved data, which the
    /// user must be told about), or null when every write-back succeeded.
    const char* getWriteBackFailure() const {
        return writeBackFailure[0] != '\0' ? writeBackFailure : nullptr;
    }
    /// Gives the board the processor (for interrupts) and the graphics chip.
    void connect(Sally* processor, Maria* graphics) {
        sally = processor;
        maria = graphics;
    }
    /// The board's page table: the bus reads and writes memory pages directly and calls
    /// `read` and `write` only for device pages. It always agrees with `read` and `write`.
    const CartPage_s& getPage(u32 page) const { return pageTable[page]; }
    /// Pages changed since the last takePageChanges (a bank switch, a reset, a loaded state).
    bool hasPageChanges() const { return changedFirst <= changedLast; }
    /// The first and last page changed since the last call, then forgets them.
    void takePageChanges(u32* first, u32* last) {
        *first = changedFirst;
        *last = changedLast;
        changedFirst = 256;
        changedLast = 0;
    }
    /// True when the bus must call `dmaPass` (the board counts Maria's fetch bursts).
    bool watchesDmaPasses() const { return dmaPassWatcher; }
    /// True when the board must know of every processor read, though it declares memory and
    /// open pages for them: the bus then reads those pages itself and only marks the read
    /// (markProcessorRead), without a call.
    bool watchesProcessorReads() const { return processorReadWatcher; }
    void markProcessorRead() { processorRead = true; }
    /// True when `clock` only feeds the board's POKEY (or does nothing), so that the console
    /// may hand it the clocks of several steps at once before the board is next accessed or
    /// its POKEY publishes; other boards are clocked after every step.
    bool hasDeferrableClock() const { return deferrableClock; }
    /// True when the board may hold the processor's interrupt line (setSallyIrqLine): the
    /// console then samples the line after every step.
    bool drivesIrqLine() const { return irqLineDriver; }
    /// The fewest clocks after which `clock` makes the board's POKEY publish its progress.
    u32 clocksToPublish() const {
        const u32 first = cartPokey != nullptr ? cartPokey->clocksToPublish() : 0xFFFFFFFFu;
        const u32 second = secondPokey != nullptr ? secondPokey->clocksToPublish() : 0xFFFFFFFFu;
        return first < second ? first : second;
    }
    /// The board's first (n = 0) or second POKEY, or null.
    Pokey* getPokey(u32 n) {
        CartPokey* p = n == 0 ? cartPokey : secondPokey;
        return p != nullptr ? p->get() : nullptr;
    }
    const Pokey* getPokey(u32 n) const {
        const CartPokey* p = n == 0 ? cartPokey : secondPokey;
        return p != nullptr ? p->get() : nullptr;
    }
    /// Live play: the board's POKEYs (if any) publish progress up to now.
    void handOverSound(u64 lag) {
        if (cartPokey != nullptr) cartPokey->handOverSound(lag);
        if (secondPokey != nullptr) secondPokey->handOverSound(lag);
    }
    /// Hands the board the console's clock record, which its POKEYs (if any) read.
    void attachClock(const ClockRates_s* rates) {
        if (cartPokey != nullptr) cartPokey->attachClock(rates);
        if (secondPokey != nullptr) secondPokey->attachClock(rates);
    }

protected:
    // Page-table updates for `size` bytes from `address` (both multiples of 256). A board
    // declares its pages when it is loaded and refreshes them whenever what `read` or `write`
    // reaches there changes. Pages it never declares stay device pages.

    /// Reads of the window return `memory[address offset]`, for the processor and for
    /// Maria's fetches alike.
    void mapRead(u32 address, u32 size, const u8* memory) {
        setPages(address, size, [memory, address](CartPage_s& p, u32 at) {
            p.readKind = p.dmaReadKind = mPAGE_MEMORY;
            p.read = p.dmaRead = memory + (at - address);
        });
    }
    /// Maria's fetches from the window return `memory[address offset]`; the processor's view
    /// is left as it is (so call this after mapRead or mapReadKind, which set both).
    void mapDmaRead(u32 address, u32 size, const u8* memory) {
        setPages(address, size, [memory, address](CartPage_s& p, u32 at) {
            p.dmaReadKind = mPAGE_MEMORY;
            p.dmaRead = memory + (at - address);
        });
    }
    void mapDmaReadKind(u32 address, u32 size, u8 kind) {
        setPages(address, size, [kind](CartPage_s& p, u32) {
            p.dmaReadKind = kind;
            p.dmaRead = nullptr;
        });
    }
    /// Writes to the window store into `memory[address offset]`.
    void mapWrite(u32 address, u32 size, u8* memory) {
        setPages(address, size, [memory, address](CartPage_s& p, u32 at) {
            p.writeKind = mPAGE_MEMORY;
            p.write = memory + (at - address);
        });
    }
    void mapReadKind(u32 address, u32 size, u8 kind) {
        setPages(address, size, [kind](CartPage_s& p, u32) {
            p.readKind = p.dmaReadKind = kind;
            p.read = p.dmaRead = nullptr;
        });
    }
    void mapWriteKind(u32 address, u32 size, u8 kind) {
        setPages(address, size, [kind](CartPage_s& p, u32) {
            p.writeKind = kind;
            p.write = nullptr;
        });
    }

    /// nameMemory for one block of memory: `memory` of `size` bytes, in banks of `bankSize`
    /// bytes (0: one region without banks) named `what`.
    static bool nameIn(const u8* at, const u8* memory, u32 size, u32 bankSize, const char* what,
                       char* region, std::size_t length, u32* offset) {
        if (memory == nullptr || at < memory || at >= memory + size) return false;
        const u32 index = static_cast<u32>(at - memory);
        if (bankSize == 0) {
            std::snprintf(region, length, "%s", what);
            *offset = index;
        } else {
            std::snprintf(region, length, "%s bank %u", what, index / bankSize);
            *offset = index % bankSize;
        }
        return true;
    }
    /// Adds a field in describe.
    static void field(BoardField_s* fields, u32& n, const char* name, u32 value, u8 digits = 2) {
        if (n < mMAX_FIELDS) fields[n++] = {name, value, digits};
    }

    Sally* sally = nullptr;
    Maria* maria = nullptr;
    char name[256] = {};
    /// A board that can carry a POKEY points this at its CartPokey member at construction.
    CartPokey* cartPokey = nullptr;
    /// A board that can carry two POKEYs points this at the other one.
    CartPokey* secondPokey = nullptr;
    std::size_t sampleBankSize = 0;
    std::size_t instrumentBankSize = 0;
    /// Set by `unload` to the path of the first image it could not write back.
    char writeBackFailure[256] = {};
    /// Set by boards whose `clock` only feeds their POKEY (see hasDeferrableClock).
    bool deferrableClock = false;
    /// Set by boards that call setSallyIrqLine (see drivesIrqLine).
    bool irqLineDriver = false;
    /// Set by boards that count Maria's fetch bursts (see dmaPass).
    bool dmaPassWatcher = false;
    /// Set by boards that watch every processor read (see watchesProcessorReads).
    bool processorReadWatcher = false;
    /// A processor read has happened since the board last cleared this.
    bool processorRead = false;

private:
    template <typename Set> void setPages(u32 address, u32 size, Set set) {
        const u32 first = address >> 8;
        const u32 end = (address + size) >> 8;
        for (u32 page = first; page < end && page < 256; ++page) set(pageTable[page], page << 8);
        if (first < changedFirst) changedFirst = first;
        if (end - 1 > changedLast) changedLast = end - 1;
    }

    CartPage_s pageTable[256];
    u32 changedFirst = 0;
    u32 changedLast = 255;
};

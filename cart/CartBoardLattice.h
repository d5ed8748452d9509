// The LATTICE cartridge: 256 KB of RAM and a 2 MB AS29CF160 flash seen through windows that
// the program places with its registers, a second set of windows for Maria's fetches, a
// bit-serial port with up to two serial memories, a scanline interrupt counted from Maria's
// fetch bursts, and an optional sound-library device that plays the cartridge's songs.
//
// Every window keeps its byte offset into RAM or flash, worked out when its register is
// written, so a read is a range test and one array access.
//
// The burst counter must see each of Maria's fetch bursts and whether the processor read or
// wrote between them. The processor's reads of the RAM and flash windows are memory pages all
// the same: the bus marks every processor read for the board (markProcessorRead). Maria's
// fetches are memory pages wherever a window shows 256 bytes of RAM or flash in a row (see
// mapDmaReads): the processor is halted through a whole DMA pass, so a pass is one burst,
// which the board hears of once (dmaPass). Only the processor's writes into the RAM windows
// are memory pages (see mapWrites); its other writes are device accesses.
#pragma once

#include "cart/CartBoard.h"
#include "cart/FlashAS29CF160.h"
#include "cart/FlashUnlock.h"
#include "cart/SerialDevice.h"
#include "cart/SongLibrary.h"

#include <memory>

class CartBoardLattice : public CartBoard {
public:
    static constexpr u32 mRAM_SIZE = 262144;
    static constexpr std::size_t mSTATE_SIZE = 196;
    static constexpr u32 mMAX_SONGS = 128;
    static constexpr u32 mSLOTS = 2;
    /// Ticks without a Maria fetch after which the burst count starts again.
    static constexpr u32 mBURST_TIMEOUT = 256;

    CartBoardLattice();
    ~CartBoardLattice() override;

    bool loadCdf(const char* folder, std::FILE* cdf) override;
    bool loadA78(std::FILE* file, const u8 header[128], u32 romSize) override;
    bool loadBin(std::FILE* file) override;
    void unload() override;
    void getSoundBanks(const u8** samples, const u8** instruments) override;
    void reset() override;
    void clock(u32 masterClocks, u32 ticks) override;
    u8 read(bool isDma, u16 address, u8 busValue) override;
    /// What `read` returns, without counting a fetch burst.
    u8 peek(bool isDma, u16 address, u8 busValue) const override {
        if (address < 0x4000) return busValue;
        return isDma && dmaMap ? readDma(address, busValue) : readCpu(address, busValue);
    }
    void dmaPass() override;
    void write(u16 address, u8 value) override;
    bool saveState(std::FILE* file) override;
    bool loadState(std::FILE* file) override;
    u32 describe(BoardField_s* fields) const override;
    bool nameMemory(const u8* at, char* region, std::size_t size, u32* offset) const override;

    // For tests and tools.
    const FlashAS29CF160& getFlash() const { return flash; }
    SerialDevice* getSerialDevice(u32 slot) const {
        return slot < mSLOTS ? slots[slot].device.get() : nullptr;
    }
    /// The interrupt is enabled and not yet acknowledged: `clock` requests it.
    bool isIrqRequested() const { return irqEnable && irqFlag != irqAck; }
    bool isMusicPlaying() const { return music.playing; }
    bool isMusicPaused() const { return music.paused; }
    u32 getSongCount() const { return music.songCount; }

private:
    struct Slot {
        std::unique_ptr<SerialDevice> device;
        bool present = false;
        bool persistent = false;
        std::FILE* image = nullptr;
        char path[256] = {};
        /// The image's folder takes no replacement file: it is rewritten through `image`.
        bool inPlace = false;
    };

    /// Page-table update of the windows the processor writes.
    void mapWrites();
    /// Page-table update of the processor's and Maria's views of pages [first, end).
    void mapReads(u32 first, u32 end);
    /// Maria's view alone (the processor's sets both).
    void mapDmaReads(u32 first, u32 end);
    /// Where Maria's fetch from `address` reads plain memory, else null (an open bus or a
    /// device: the split windows, the serial port, the flash answering identification reads).
    const u8* dmaSource(u16 address) const;
    /// Sets a register, then Maria's pages that it moves.
    void writeRegister(u8 reg, u8 v);
    void setRegister(u8 reg, u8 v);
    void soundCommand(u8 v);
    void resetRegisters();
    /// Works out every window offset from the raw register copies.
    void deriveOffsets();
    u8 readSplit(u16 address) const;
    u8 readCpu(u16 address, u8 busValue) const;
    u8 readDma(u16 address, u8 busValue) const;
    void countBurst();
    /// Tells the processor whether the interrupt is requested (see isIrqRequested): it then
    /// asks after every step until the request is acknowledged or disabled.
    void updateIrqLine() { setSallyIrqLine(sally, isIrqRequested()); }
    /// A fetch of Maria's: a burst starts when the access before was not one.
    void noteFetch() {
        if (!lastWasDma || processorRead) {
            countBurst();
            updateIrqLine();
        }
        lastDmaTick = tick;
        lastWasDma = true;
        processorRead = false;
    }
    void shiftSerialBit();
    bool loadSerialDevice(const char* folder, std::FILE* cdf, u32 kind);
    /// Writes a persistent device's contents back to its image; false when that failed.
    static bool writeBack(Slot& s);

    FlashAS29CF160 flash{false};
    std::unique_ptr<u8[]> ram;

    // Raw register copies by register number (only the numbers the board keeps are used).
    u8 reg[41] = {};
    u8 reg130 = 0xFF;

    // Window offsets into RAM (or flash for R0, R16, R18, R20 and R130).
    u32 R0 = 0, R1 = 0, P4 = 0, P5 = 0, P6 = 0, P7 = 0, R8 = 0, R10 = 0, R11 = 0;
    u32 R16 = 0, R18 = 0, R20 = 0, R24 = 0, R25 = 0, R28 = 0, R29 = 0, R30 = 0, R31 = 0;
    u32 R32 = 0, R33 = 0, R36 = 0, R37 = 0, R38 = 0, R39 = 0, R40 = 0;
    u32 R130 = 0x1FE000;

    bool dmaMap = false;
    bool splitMode = false;
    bool irqEnable = false;
    bool serialMode = false;
    bool select0 = false;
    bool select1 = false;
    FlashUnlock_s unlock;

    bool lastWasDma = false;
    bool irqFlag = false;
    bool irqAck = false;
    u32 burstState = 0;
    u32 burstCount = 0;
    u32 lastDmaTick = 0;
    u32 tick = 0;

    bool serialBusy = false;
    u8 shiftReg = 0;
    u8 bitCount = 0;
    Slot slots[mSLOTS];

    SongLibrary_s music{63};
};

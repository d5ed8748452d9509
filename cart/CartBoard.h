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

class CartBoard {
public:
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
    virtual bool saveState(std::FILE* file) = 0;
    virtual bool loadState(std::FILE* file) = 0;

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
    /// Hands the board the console's clock record, which its POKEY (if any) reads.
    void attachClock(const ClockRates_s* rates) {
        if (cartPokey != nullptr) cartPokey->attachClock(rates);
    }

protected:
    Sally* sally = nullptr;
    Maria* maria = nullptr;
    char name[256] = {};
    /// A board that can carry a POKEY points this at its CartPokey member at construction.
    CartPokey* cartPokey = nullptr;
    std::size_t sampleBankSize = 0;
    std::size_t instrumentBankSize = 0;
    /// Set by `unload` to the path of the first image it could not write back.
    char writeBackFailure[256] = {};
};

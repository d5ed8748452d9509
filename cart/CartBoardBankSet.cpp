#include "cart/CartBoardBankSet.h"

#include "cart/BoardImage.h"
#include "cart/CdfReader.h"
#include "common/Memory.h"
#include "common/Record.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr u16 mPOKEY_4000 = 0x4000;
constexpr u8 mLAST_BANK = 255;

/// Base addresses of the POKEY locations, in the order of the mA78_POKEY_* bits.
constexpr u16 mPOKEY_BASES[] = {0x0440, 0x0450, 0x0800, mPOKEY_4000};

// Descriptor keyword lines after the ROM file line, any number, in any order.
constexpr const char* mCDF_KEYWORDS[] = {
    "SUPERGAME",    "EXRAM",        "EXRAM/A8",     "HALT RAM", "EXFIX",
    "POKEY ($440)", "POKEY ($450)", "POKEY ($800)", "POKEY",    "BANK RAM",
};
constexpr u32 mCDF_KEYWORD_COUNT = std::size(mCDF_KEYWORDS);

} // namespace

CartBoardBankSet::CartBoardBankSet(bool sets) : twoSets(sets) {
    cartPokey = &pokeys[0];
    secondPokey = &pokeys[1];
    deferrableClock = true;
    fillPowerOnPattern(ram, sizeof ram);
    mapPages();
}

CartBoardBankSet::~CartBoardBankSet() = default;

bool CartBoardBankSet::configure(bool isBanked, A78Area_e what, u8 pokeyLocations) {
    banked = isBanked;
    area = what;
    // Halt-banked RAM splits by Maria's fetches: only a BankSet board has them apart. Which
    // half Maria sees of anything else at $4000 on a BankSet board the sources do not say:
    // RAM is shared, an EXFIX copy comes from each side's own image, an EXROM is refused.
    if (what == A78Area_e::HaltRam && !twoSets) return false;
    if (what == A78Area_e::BankedRam && !isBanked) return false;
    if (what == A78Area_e::Exrom && (twoSets || !banked)) return false;
    if (what == A78Area_e::Exfix && !banked) return false;
    if ((pokeyLocations & mA78_POKEY_4000) && what != A78Area_e::None) return false;
    u32 count = 0;
    for (u32 i = 0; i < std::size(mPOKEY_BASES); ++i) {
        if (!(pokeyLocations & (1u << i))) continue;
        if (count == 2) return false;
        pokeyBase[count] = mPOKEY_BASES[i];
        if (!pokeys[count].create()) return false;
        ++count;
    }
    return true;
}

const CartPokey* CartBoardBankSet::pokeyFor(u16 address) const {
    for (u32 i = 0; i < 2; ++i) {
        if (!pokeys[i].isPresent()) continue;
        if (pokeyBase[i] == mPOKEY_4000 ? (address & 0xC000) == 0x4000
                                        : (address & 0xFFF0) == pokeyBase[i])
            return &pokeys[i];
    }
    return nullptr;
}

bool CartBoardBankSet::loadRom(std::FILE* file, u32 size) {
    const u32 sets = twoSets ? 2 : 1;
    if (area == A78Area_e::Exrom) {
        // The separate ROM comes first in the image, before the banks.
        if (size <= mAREA_SIZE || !readImage(file, areaRom[0], mAREA_SIZE)) return false;
        size -= mAREA_SIZE;
    }
    if (size == 0 || size % sets != 0) return false;
    const u32 each = size / sets;
    u32 at = 0; // where a set's bytes start within its stored copy
    if (banked) {
        if (each > (area == A78Area_e::BankedRam ? mBANKED_RAM_SET_MAX : mSET_MAX)) return false;
        setSize = mAREA_SIZE; // the mirror period: a power of two, at least one bank
        while (setSize < each) setSize <<= 1;
    } else if (each <= mLINEAR_MIRROR) {
        setSize = mLINEAR_MIRROR;
        linearBase = 0x8000;
    } else {
        // Such an image fills $4000-$7FFF itself: nothing else may answer there.
        if (each > mLINEAR_MAX || area != A78Area_e::None || pokeyFor(0x4000) != nullptr)
            return false;
        // The image ends at $FFFF; a size that is not whole pages starts inside a page.
        setSize = (each + 0xFF) & ~0xFFu;
        at = setSize - each;
        linearBase = 0x10000 - setSize;
    }
    rom.reset(new (std::nothrow) u8[static_cast<std::size_t>(setSize) * sets]);
    if (!rom) return false;
    std::memset(rom.get(), 0xFF, static_cast<std::size_t>(setSize) * sets);
    for (u32 set = 0; set < sets; ++set) {
        u8* target = rom.get() + set * setSize;
        if (!readImage(file, target + at, each)) return false;
        if (banked || each <= mLINEAR_MIRROR) mirrorImage(target, each, setSize);
    }
    const u32 mask = setSize - 1;
    fixedBase = (mLAST_BANK * mAREA_SIZE) & mask;
    bankBase = 0;
    if (area == A78Area_e::Exfix)
        for (u32 set = 0; set < sets; ++set)
            std::memcpy(areaRom[set], setRom(set) + (((mLAST_BANK - 1) * mAREA_SIZE) & mask),
                        mAREA_SIZE);
    mapPages();
    return true;
}

bool CartBoardBankSet::loadA78(std::FILE* file, const u8 header[128], u32 romSize) {
    copyHeaderTitle(name, header);
    A78Header_s h;
    if (parseA78Header(header, &h) != A78Refusal_e::None) return false;
    if (h.mapper != A78Mapper_e::Linear && h.mapper != A78Mapper_e::SuperGame) return false;
    if (h.bankSet != twoSets) return false;
    if (!configure(h.mapper == A78Mapper_e::SuperGame, h.area, h.pokeys)) return false;
    return loadRom(file, romSize);
}

bool CartBoardBankSet::loadCdf(const char* folder, std::FILE* cdf) {
    if (!cdfReadTitle(cdf, name)) return false;
    std::FILE* file = nullptr;
    if (!cdfOpenReference(folder, cdf, &file, "rb")) return false;
    bool isBanked = false;
    A78Area_e what = A78Area_e::None;
    u8 pokeyLocations = 0;
    u32 index = 0;
    int found = 0;
    while ((found = cdfMatchKeyword(cdf, mCDF_KEYWORDS, mCDF_KEYWORD_COUNT, &index)) == 0) {
        switch (index) {
        case 0: isBanked = true; break;
        case 1: what = A78Area_e::Exram; break;
        case 2: what = A78Area_e::ExramA8; break;
        case 3: what = A78Area_e::HaltRam; break;
        case 4: what = A78Area_e::Exfix; break;
        case 5: pokeyLocations |= mA78_POKEY_440; break;
        case 6: pokeyLocations |= mA78_POKEY_450; break;
        case 7: pokeyLocations |= mA78_POKEY_800; break;
        case 8: pokeyLocations |= mA78_POKEY_4000; break;
        default: what = A78Area_e::BankedRam; break;
        }
    }
    const long length = measureImage(file);
    const bool loaded = found < 0 && length > 0 && configure(isBanked, what, pokeyLocations) &&
                        loadRom(file, static_cast<u32>(std::min<long>(length, 2 * mSET_MAX)));
    std::fclose(file);
    return loaded;
}

bool CartBoardBankSet::loadBin(std::FILE* file) {
    (void)file;
    return false; // a raw image cannot say how it is laid out
}

void CartBoardBankSet::unload() {
    pokeys[0].destroy();
    pokeys[1].destroy();
    mapPages();
}

void CartBoardBankSet::renderAudio(void* block, unsigned frameRate, unsigned frameCount,
                                   int paused) {
    pokeys[0].render(block, frameRate, frameCount, paused);
    pokeys[1].render(block, frameRate, frameCount, paused);
}

void CartBoardBankSet::reset() {
    bank = 0;
    bankBase = 0;
    pokeys[0].reset();
    pokeys[1].reset();
    fillPowerOnPattern(ram, sizeof ram);
    mapPages();
}

void CartBoardBankSet::clock(u32 masterClocks, u32 ticks) {
    (void)ticks;
    pokeys[0].clock(masterClocks);
    pokeys[1].clock(masterClocks);
}

void CartBoardBankSet::mapPages() {
    mapReadKind(0, 0x10000, mPAGE_OPEN);
    mapWriteKind(0, 0x10000, mPAGE_OPEN);
    if (!rom) return;
    const u32 sets = twoSets ? 2 : 1;
    const auto both = [this, sets](u32 address, u32 size, u32 offset) {
        mapRead(address, size, setRom(0) + offset);
        if (sets == 2) mapDmaRead(address, size, setRom(1) + offset);
    };
    if (banked) {
        both(0x8000, mAREA_SIZE, bankBase);
        both(0xC000, mAREA_SIZE, fixedBase);
        mapWriteKind(0x8000, mAREA_SIZE, mPAGE_DEVICE); // the bank register
    } else {
        both(linearBase, 0x10000 - linearBase, 0);
    }
    mapArea();
    for (const CartPokey& chip : pokeys) {
        if (!chip.isPresent()) continue;
        const u32 base = pokeyBase[&chip - pokeys];
        const u32 page = base == mPOKEY_4000 ? 0x4000 : base & 0xFF00;
        const u32 size = base == mPOKEY_4000 ? mAREA_SIZE : 0x100;
        mapReadKind(page, size, mPAGE_DEVICE);
        mapWriteKind(page, size, mPAGE_DEVICE);
    }
}

void CartBoardBankSet::mapArea() {
    switch (area) {
    case A78Area_e::Exram:
    case A78Area_e::ExramA8:
    case A78Area_e::BankedRam:
        for (u32 page = 0x4000; page < 0x8000; page += 0x100) {
            u8* cells = ram + ramIndex(static_cast<u16>(page));
            mapRead(page, 0x100, cells);
            mapWrite(page, 0x100, cells);
        }
        break;
    case A78Area_e::HaltRam:
        // The processor reads and writes its half at $4000, Maria reads hers there, and the
        // processor writes Maria's half through $C000-$FFFF, where it still reads ROM. The
        // sources only name this RAM; this is the reading the library's own addressing
        // (display address plus $8000 for the program's writes) needs.
        mapRead(0x4000, mAREA_SIZE, ram);
        mapDmaRead(0x4000, mAREA_SIZE, ram + mAREA_SIZE);
        mapWrite(0x4000, mAREA_SIZE, ram);
        mapWrite(0xC000, mAREA_SIZE, ram + mAREA_SIZE);
        break;
    case A78Area_e::Exfix:
    case A78Area_e::Exrom:
        mapRead(0x4000, mAREA_SIZE, areaRom[0]);
        if (twoSets) mapDmaRead(0x4000, mAREA_SIZE, areaRom[1]);
        break;
    default: break;
    }
}

u8 CartBoardBankSet::peek(bool isDma, u16 address, u8 busValue) const {
    if (const CartPokey* chip = pokeyFor(address)) return chip->read(address, busValue);
    if (!rom) return busValue;
    const u32 set = setOf(isDma);
    if (address >= 0x8000 || (!banked && address >= linearBase)) {
        if (!banked) return setRom(set)[address - linearBase];
        return setRom(set)[(address < 0xC000 ? bankBase : fixedBase) + (address & 0x3FFF)];
    }
    if (address < 0x4000) return busValue;
    switch (area) {
    case A78Area_e::Exram:
    case A78Area_e::ExramA8:
    case A78Area_e::BankedRam: return ram[ramIndex(address)];
    case A78Area_e::HaltRam: return ram[set * mAREA_SIZE + (address & 0x3FFF)];
    case A78Area_e::Exfix:
    case A78Area_e::Exrom: return areaRom[set][address & 0x3FFF];
    default: return busValue;
    }
}

u8 CartBoardBankSet::read(bool isDma, u16 address, u8 busValue) {
    return CartBoardBankSet::peek(isDma, address, busValue);
}

void CartBoardBankSet::write(u16 address, u8 value) {
    if (CartPokey* chip = pokeyFor(address)) {
        chip->write(address, value);
        return;
    }
    if (!rom) return;
    if (address >= 0xC000) {
        if (area == A78Area_e::HaltRam) ram[mAREA_SIZE + (address & 0x3FFF)] = value;
    } else if (address >= 0x8000) {
        if (!banked) return;
        bank = value;
        bankBase = (bank * mAREA_SIZE) & (setSize - 1);
        const u32 sets = twoSets ? 2 : 1;
        mapRead(0x8000, mAREA_SIZE, setRom(0) + bankBase);
        if (sets == 2) mapDmaRead(0x8000, mAREA_SIZE, setRom(1) + bankBase);
        // The same write picks the half of bank-switched RAM (see mRAM_BANK_BIT).
        if (area == A78Area_e::BankedRam) mapArea();
    } else if (address >= 0x4000 && (banked || address < linearBase)) {
        if (hasRam()) ram[ramIndex(address)] = value;
    }
}

bool CartBoardBankSet::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    w.put8(bank);
    w.skip(3);
    w.put32(bank * mAREA_SIZE);
    if (!w.complete() || !saveChunk(file, tag(), record, sizeof record)) return false;
    if (hasRam()) {
        const std::size_t size = hasLargeRam() ? mRAM_SIZE : mAREA_SIZE;
        if (std::fwrite(ram, 1, size, file) != size) return false;
    }
    return pokeys[0].saveState(file) && pokeys[1].saveState(file);
}

bool CartBoardBankSet::loadPokeys(std::FILE* file) {
    if (!pokeys[1].isPresent()) return pokeys[0].loadState(file);
    // The second chip's chunk can still be refused once the first chip has taken its own: the
    // first chip's state is kept beforehand and put back then, so a refusal changes nothing.
    u8 kept[128]; // the chunk's tag and its record
    static_assert(sizeof kept > 6 + Pokey::mSTATE_SIZE);
    std::FILE* keep = fmemopen(kept, sizeof kept, "w+b");
    if (keep == nullptr) return false;
    const bool kept0 = pokeys[0].saveState(keep) && std::fflush(keep) == 0;
    if (kept0 && pokeys[0].loadState(file)) {
        if (pokeys[1].loadState(file)) {
            std::fclose(keep);
            return true;
        }
        std::rewind(keep);
        pokeys[0].loadState(keep);
    }
    std::fclose(keep);
    return false;
}

bool CartBoardBankSet::loadState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    if (!loadChunk(file, tag(), record, sizeof record)) return false;
    RecordReader r(record);
    const u8 newBank = r.get8();
    r.skip(3);
    const u32 newOffset = r.get32();
    // A linear board has no bank register; an offset must match its bank number.
    if (!r.complete() || newOffset != newBank * mAREA_SIZE || (!banked && newBank != 0))
        return false;
    u8 saved[mRAM_SIZE];
    const std::size_t ramSize = !hasRam() ? 0 : hasLargeRam() ? mRAM_SIZE : mAREA_SIZE;
    if (ramSize != 0 && !readImage(file, saved, ramSize)) return false;
    if (!loadPokeys(file)) return false;
    if (ramSize != 0) std::memcpy(ram, saved, ramSize);
    bank = newBank;
    bankBase = rom ? (bank * mAREA_SIZE) & (setSize - 1) : 0;
    mapPages();
    return true;
}

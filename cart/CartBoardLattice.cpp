#include "cart/CartBoardLattice.h"

#include "cart/CdfReader.h"
#include "cart/SpiM95512.h"
#include "cart/SpiS25FL128P.h"
#include "common/FileReplacement.h"
#include "common/Memory.h"
#include "common/Record.h"
#include "common/SallyFwd.h"
#include "sound/MusicHost.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// The lines after the flash image, in the order of the keyword table.
enum class CdfLine { None, SpiEmpty, SpiS25FL128P, SpiM95512, Wavelore };
constexpr const char* mCDF_KEYWORDS[] = {
    "NONE", "SPI DEVICE (EMPTY)", "SPI DEVICE (S25FL128P)", "SPI DEVICE (M95512)", "WAVELORE",
};

// Registers (the low byte of a write to $8000-$BFFF).
constexpr u8 mREG_SERIAL = 2;
constexpr u8 mREG_CONTROL = 3;
constexpr u8 mREG_BURST_SKIP = 12;
constexpr u8 mREG_BURST_WINDOW = 13;
constexpr u8 mREG_BURST_IRQ = 14;
constexpr u8 mREG_SOUND = 15;
constexpr u8 mREG_UNLOCK = 128;
constexpr u8 mREG_LOCK = 129;
constexpr u8 mREG_WRITE_WINDOW = 130;

// The registers the state record keeps at their own offsets.
constexpr u8 mKEPT_REGISTERS[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 16,
                                  18, 20, 24, 25, 28, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40};

constexpr u32 mLOCKED_WINDOW = 0x1FE000; ///< register 130 = 0xFF

// Burst counter states.
constexpr u32 mBURST_COUNTING = 0;
constexpr u32 mBURST_WINDOW = 2;

/// The player's attenuation for a sound-library level (0-63).
signed char hostLevel(u8 level) {
    return static_cast<signed char>((level * 2) | (level & 1));
}

/// Appends what `from` holds from `offset` to its end (as far as it reached when asked, so
/// that a device that never ends adds nothing) to `to`.
bool copyFrom(std::FILE* from, long offset, std::FILE* to) {
    if (offset < 0 || std::fseek(from, 0, SEEK_END) != 0) return false;
    long left = std::ftell(from) - offset;
    if (left <= 0) return true;
    if (std::fseek(from, offset, SEEK_SET) != 0) return false;
    char buffer[4096];
    while (left > 0) {
        const std::size_t n =
            std::fread(buffer, 1, std::min<std::size_t>(sizeof buffer, left), from);
        if (n == 0 || std::fwrite(buffer, 1, n, to) != n) return false;
        left -= static_cast<long>(n);
    }
    return true;
}

u32 pageOffset(u8 v) { // registers 4, 5
    return ((v & 0x0Fu) << 8) | ((v & 0xE0u) << 7) | ((v & 0x10u) << 3);
}
u32 halfPageOffset(u8 v) { // registers 6, 7
    return ((v & 0x0Eu) << 11) | ((v & 0x01u) << 7);
}
u32 dmaHalfOffset(u8 v) { // registers 16, 18
    return ((v & 0xFEu) << 11) | ((v & 0x01u) << 7);
}
u32 dmaPairOffset(u8 v) { // registers 24, 25, 32, 33
    return ((v & 0x7Eu) << 11) | ((v & 0x01u) << 7);
}
u32 dmaQuarterOffset(u8 v) { // registers 28-31, 36-39
    return ((v & 0xFCu) << 10) | ((v & 0x03u) << 6);
}

/// The pages of Maria's view [first, end) that register n can change.
void dmaPagesOf(u8 n, u32* first, u32* end) {
    u32 f = 0, e = 0;
    switch (n) {
    case 0: f = 0xC0, e = 0x100; break;
    case mREG_SERIAL:
    case 11: f = 0x60, e = 0x80; break;
    case mREG_CONTROL: f = 0x40, e = 0x100; break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: f = 0x40, e = 0x50; break;
    case 10:
    case 36:
    case 37:
    case 38:
    case 39: f = 0x50, e = 0x60; break;
    case 16:
    case 18: f = 0xE0, e = 0x100; break;
    case 20: f = 0x80, e = 0xA0; break;
    case 24:
    case 25: f = 0xC0, e = 0xE0; break;
    case 28:
    case 29:
    case 30:
    case 31: f = 0xA0, e = 0xC0; break;
    case 32:
    case 33: f = 0x60, e = 0x70; break;
    case 40: f = 0x70, e = 0x80; break;
    default: break;
    }
    *first = f;
    *end = e;
}

} // namespace

CartBoardLattice::CartBoardLattice() : ram(new (std::nothrow) u8[mRAM_SIZE]) {
    if (ram) fillPowerOnPattern(ram.get(), mRAM_SIZE);
    dmaPassWatcher = processorReadWatcher = true;
    // The clock runs the serial port and the burst timeout, which nothing sees before the
    // board's next access; the interrupt is the processor's line (updateIrqLine).
    deferrableClock = irqLineDriver = true;
    mapWrites();
    mapReads(0x00, 0x100);
}

// The burst counter sees every access but the writes into the RAM windows at $4000-$7FFF:
// such a write is never the only board access of its processor step, since every instruction
// body that stores there first reads its operand (a read, which the board sees), and Maria
// never writes. The stack pushes of PHA, PHP and interrupt entries, which read nothing, land
// below $4000, which stays a device area.
void CartBoardLattice::mapWrites() {
    mapWriteKind(0x0000, 0x4000, mPAGE_DEVICE);
    if (ram && !splitMode)
        mapWrite(0x4000, 0x1000, ram.get() + R8);
    else
        mapWriteKind(0x4000, 0x1000, mPAGE_DEVICE); // 128-byte windows share the pages
    if (ram) mapWrite(0x5000, 0x1000, ram.get() + R10);
    if (ram && !serialMode)
        mapWrite(0x6000, 0x2000, ram.get() + R11);
    else
        mapWriteKind(0x6000, 0x2000, mPAGE_DEVICE);
    mapWriteKind(0x8000, 0x8000, mPAGE_DEVICE);
}

// The processor's view: RAM and flash windows are memory, the split windows, the serial port
// and the flash answering identification reads devices, the rest open. The bus marks every
// processor read for the burst counter (markProcessorRead) all the same.
void CartBoardLattice::mapReads(u32 first, u32 end) {
    const u32 from = first << 8;
    const u32 to = end << 8;
    const auto area = [&](u32 at, u32 size, const u8* memory) {
        const u32 a = std::max(at, from);
        const u32 b = std::min(at + size, to);
        if (a >= b) return;
        if (memory != nullptr)
            mapRead(a, b - a, memory + (a - at));
        else
            mapReadKind(a, b - a, mPAGE_DEVICE);
    };
    const bool plain = ram && flash.isValid();
    const u8* rom = plain && !flash.isIdentifying() ? flash.getMemory() + R0 : nullptr;
    if (from < 0x4000) mapReadKind(from, std::min(to, 0x4000u) - from, mPAGE_OPEN);
    area(0x4000, 0x1000, plain && !splitMode ? ram.get() + R8 : nullptr);
    area(0x5000, 0x1000, plain ? ram.get() + R10 : nullptr);
    area(0x6000, 0x2000, plain && !serialMode ? ram.get() + R11 : nullptr);
    if (from < 0xC000 && to > 0x8000)
        mapReadKind(std::max(from, 0x8000u), std::min(to, 0xC000u) - std::max(from, 0x8000u),
                    mPAGE_OPEN);
    area(0xC000, 0x4000, rom);
    mapDmaReads(first, end); // after the processor's, which set both views
}

// Maria's view, page by page: a page whose four blocks lie one after the other in RAM or
// flash is a memory page (the halved and quartered windows only when their registers place
// the pieces so), any other page a device page. Below $4000, and at $8000-$BFFF while Maria
// sees the processor's windows, the board drives nothing.
void CartBoardLattice::mapDmaReads(u32 first, u32 end) {
    for (u32 page = first; page < end; ++page) {
        const u32 at = page << 8;
        if (at < 0x4000 || (!dmaMap && at >= 0x8000 && at < 0xC000)) {
            mapDmaReadKind(at, 0x100, mPAGE_OPEN);
            continue;
        }
        const u8* start = dmaSource(static_cast<u16>(at));
        bool plain = start != nullptr;
        for (u32 block = 64; block < 256 && plain; block += 64)
            plain = dmaSource(static_cast<u16>(at + block)) == start + block;
        if (plain)
            mapDmaRead(at, 0x100, start);
        else
            mapDmaReadKind(at, 0x100, mPAGE_DEVICE);
    }
}

const u8* CartBoardLattice::dmaSource(u16 address) const {
    if (!ram || !flash.isValid()) return nullptr;
    const u8* rom = flash.isIdentifying() ? nullptr : flash.getMemory();
    const u8* mem = ram.get();
    const u32 area = address >> 12;
    if (area == 0x4) return splitMode ? nullptr : mem + R8 + (address - 0x4000);
    if (!dmaMap) {
        // The processor's windows.
        if (area == 0x5) return mem + R10 + (address & 0xFFF);
        if (area < 0x8) return serialMode ? nullptr : mem + R11 + (address & 0x1FFF);
        if (area < 0xC || rom == nullptr) return nullptr;
        return rom + R0 + (address & 0x3FFF);
    }
    // Maria's own windows: a7 and a6 pick one of four in the quartered areas, a7 one of two in
    // the halved.
    const u32 quarters[2][4] = {{R36, R37, R38, R39}, {R28, R29, R30, R31}};
    const u32 quarter = (address >> 6) & 3;
    const bool a7 = address & 0x80;
    switch (area) {
    case 0x5: return mem + ((address & 0xF3F) | quarters[0][quarter]);
    case 0x6: return mem + ((address & 0xF7F) | (a7 ? R33 : R32));
    case 0x7: return mem + R40 + (address & 0xFFF);
    case 0x8:
    case 0x9: return rom != nullptr ? rom + R20 + (address & 0xFFF) : nullptr;
    case 0xA:
    case 0xB: return mem + ((address & 0xF3F) | quarters[1][quarter]);
    case 0xC:
    case 0xD: return mem + ((address & 0xF7F) | (a7 ? R25 : R24));
    default: return rom != nullptr ? rom + ((address & 0xF7F) | (a7 ? R18 : R16)) : nullptr;
    }
}

CartBoardLattice::~CartBoardLattice() {
    unload();
}

bool CartBoardLattice::loadA78(std::FILE*, const u8*, u32) {
    return false;
}

bool CartBoardLattice::loadBin(std::FILE*) {
    return false;
}

bool CartBoardLattice::loadCdf(const char* folder, std::FILE* cdf) {
    if (!ram || !flash.isValid() || !cdfReadTitle(cdf, name)) return false;
    if (!cdfLoadChipImage(folder, cdf, flash)) return false;

    u32 serialLines = 0;
    while (true) {
        u32 index = 0;
        const int match = cdfMatchKeyword(cdf, mCDF_KEYWORDS, std::size(mCDF_KEYWORDS), &index);
        if (match < 0) return true;
        if (match > 0) return false;
        switch (static_cast<CdfLine>(index)) {
        case CdfLine::None: return true;
        case CdfLine::SpiEmpty:
        case CdfLine::SpiS25FL128P:
        case CdfLine::SpiM95512:
            if (serialLines == mSLOTS || !loadSerialDevice(folder, cdf, index)) return false;
            ++serialLines;
            break;
        case CdfLine::Wavelore:
            return music.load(folder, cdf, mMAX_SONGS, &sampleBankSize, &instrumentBankSize);
        }
    }
}

bool CartBoardLattice::loadSerialDevice(const char* folder, std::FILE* cdf, u32 kind) {
    u32 slot = 0;
    while (slot < mSLOTS && (slots[slot].present || slots[slot].device)) ++slot;
    if (slot == mSLOTS) return false;
    Slot& s = slots[slot];
    const CdfLine line = static_cast<CdfLine>(kind);
    if (line == CdfLine::SpiEmpty) {
        s.present = true;
        return true;
    }
    if (line == CdfLine::SpiS25FL128P) {
        auto chip = std::unique_ptr<SpiS25FL128P>(new (std::nothrow) SpiS25FL128P);
        if (!chip || !chip->isValid()) return false;
        s.device = std::move(chip);
    } else {
        auto chip = std::unique_ptr<SpiM95512>(new (std::nothrow) SpiM95512);
        if (!chip || !chip->isValid()) return false;
        s.device = std::move(chip);
        s.persistent = true;
    }
    if (!cdfOpenReference(folder, cdf, &s.image, s.persistent ? "rb+" : "rb", s.path)) {
        s.device.reset();
        s.persistent = false;
        return false;
    }
    // A new or short EEPROM image is accepted: it is written back whole at unload.
    if (!s.device->loadImage(s.image) && !s.persistent) return false;
    if (!s.persistent) {
        std::fclose(s.image); // the flash image is only read
        s.image = nullptr;
    }
    // An image that may be written in a folder that may not (a file of the player's in a
    // folder of someone else's) cannot be replaced at unload: it is rewritten in place.
    s.inPlace = s.persistent && !FileReplacement::canReplace(s.path);
    s.present = true;
    return true;
}

bool CartBoardLattice::writeBack(Slot& s) {
    if (s.image == nullptr) return false;
    if (s.inPlace) return s.device->saveImage(s.image) && flushToDisk(s.image);
    // Through a temporary file, so that a failed write keeps the previous image. Whatever the
    // image holds past the chip's bytes comes along unchanged.
    FileReplacement out(s.path);
    if (out.get() == nullptr || !s.device->saveImage(out.get()) ||
        !copyFrom(s.image, std::ftell(out.get()), out.get()))
        return false;
    std::fclose(s.image); // closed before the rename, which some systems refuse otherwise
    s.image = nullptr;
    return out.commit();
}

void CartBoardLattice::unload() {
    for (Slot& s : slots) {
        if (s.present && s.persistent && s.device && !writeBack(s) && writeBackFailure[0] == '\0')
            std::strncpy(writeBackFailure, s.path, sizeof writeBackFailure - 1);
        if (s.image != nullptr) std::fclose(s.image);
        s = Slot{};
    }
    music.unload();
    sampleBankSize = instrumentBankSize = 0;
}

void CartBoardLattice::getSoundBanks(const u8** samples, const u8** instruments) {
    music.getBanks(samples, instruments);
}

void CartBoardLattice::resetRegisters() {
    std::memset(reg, 0, sizeof reg);
    reg130 = 0xFF;
    deriveOffsets();
    dmaMap = splitMode = irqEnable = serialMode = select0 = select1 = false;
    unlock.reset();
    lastWasDma = irqFlag = irqAck = processorRead = false;
    burstState = burstCount = lastDmaTick = tick = 0;
    serialBusy = false;
    shiftReg = bitCount = 0;
    updateIrqLine();
}

void CartBoardLattice::reset() {
    resetRegisters();
    mapWrites();
    mapReads(0x00, 0x100);
    if (ram) fillPowerOnPattern(ram.get(), mRAM_SIZE);
    if (music.present) music.reset(63);
}

void CartBoardLattice::deriveOffsets() {
    R0 = static_cast<u32>(reg[0] & 0x7F) << 14;
    R1 = static_cast<u32>(reg[1]) << 13;
    P4 = pageOffset(reg[4]);
    P5 = pageOffset(reg[5]);
    P6 = halfPageOffset(reg[6]);
    P7 = halfPageOffset(reg[7]);
    R8 = static_cast<u32>(reg[8] & 0x3F) << 12;
    R10 = static_cast<u32>(reg[10] & 0x3F) << 12;
    R11 = static_cast<u32>(reg[11] & 0x1F) << 13;
    R16 = dmaHalfOffset(reg[16]);
    R18 = dmaHalfOffset(reg[18]);
    R20 = static_cast<u32>(reg[20] & 0x7F) << 12;
    R24 = dmaPairOffset(reg[24]);
    R25 = dmaPairOffset(reg[25]);
    R28 = dmaQuarterOffset(reg[28]);
    R29 = dmaQuarterOffset(reg[29]);
    R30 = dmaQuarterOffset(reg[30]);
    R31 = dmaQuarterOffset(reg[31]);
    R32 = dmaPairOffset(reg[32]);
    R33 = dmaPairOffset(reg[33]);
    R36 = dmaQuarterOffset(reg[36]);
    R37 = dmaQuarterOffset(reg[37]);
    R38 = dmaQuarterOffset(reg[38]);
    R39 = dmaQuarterOffset(reg[39]);
    R40 = static_cast<u32>(reg[40] & 0x3F) << 12;
    R130 = static_cast<u32>(reg130) << 13;
    serialMode = reg[mREG_SERIAL] & 0x80;
    select0 = reg[mREG_SERIAL] & 0x01;
    select1 = reg[mREG_SERIAL] & 0x02;
    irqEnable = reg[mREG_CONTROL] & 0x80;
    splitMode = reg[mREG_CONTROL] & 0x02;
    dmaMap = reg[mREG_CONTROL] & 0x01;
}

void CartBoardLattice::writeRegister(u8 n, u8 v) {
    setRegister(n, v);
    u32 first, end;
    dmaPagesOf(n, &first, &end);
    if (first < end) mapReads(first, end);
}

void CartBoardLattice::setRegister(u8 n, u8 v) {
    switch (n) {
    case 0: reg[0] = v & 0x7F; break;
    case 1:
    case 4:
    case 5:
    case 12:
    case 13:
    case 16:
    case 18:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 37:
    case 38:
    case 39: reg[n] = v; break;
    case mREG_SERIAL:
        reg[n] = v & 0x83;
        if (slots[0].device) slots[0].device->select(v & 0x01);
        if (slots[1].device) slots[1].device->select(v & 0x02);
        deriveOffsets();
        mapWrites();
        return;
    case mREG_CONTROL:
    case 8:
    case 10:
    case 11:
        reg[n] = n == mREG_CONTROL ? v & 0x83 : n == 11 ? v & 0x1F : v & 0x3F;
        deriveOffsets();
        mapWrites();
        if (n == mREG_CONTROL) updateIrqLine();
        return;
    case 6:
    case 7: reg[n] = v & 0x0F; break;
    case 40: reg[n] = v & 0x3F; break;
    case mREG_BURST_IRQ:
        reg[n] = v;
        irqAck = irqFlag;
        updateIrqLine();
        break;
    case mREG_SOUND:
        if (music.present) soundCommand(v);
        return;
    case 20:
    case 24:
    case 25:
    case 32:
    case 33: reg[n] = v & 0x7F; break;
    case mREG_UNLOCK: unlock.write(v); return;
    case mREG_LOCK:
        unlock.lock();
        reg130 = 0xFF;
        R130 = mLOCKED_WINDOW;
        return;
    case mREG_WRITE_WINDOW:
        if (!unlock.unlocked) return;
        reg130 = v;
        R130 = static_cast<u32>(v) << 13;
        return;
    default: return;
    }
    deriveOffsets();
}

void CartBoardLattice::soundCommand(u8 v) {
    music.lastCommand = v;
    if (v >= 0x80) {
        music.play(v & 0x7F);
    } else if (v >= 0x40) {
        music.level = v & 0x3F;
        musicAttenuate(hostLevel(music.level));
    } else if (v == 4) {
        music.stop();
    } else {
        music.transport(v);
    }
}

u8 CartBoardLattice::readSplit(u16 address) const {
    if (address < 0x4100) return ram[(address & 0x7F) | ((address & 0x80) ? P5 : P4)];
    return ram[(address & 0x1F7F) | ((address & 0x80) ? P7 : P6)];
}

u8 CartBoardLattice::readCpu(u16 address, u8 busValue) const {
    switch (address >> 12) {
    case 0x4: return splitMode ? readSplit(address) : ram[R8 + (address - 0x4000)];
    case 0x5: return ram[R10 + (address & 0xFFF)];
    case 0x6:
    case 0x7: return serialMode ? shiftReg : ram[R11 + (address & 0x1FFF)];
    case 0xC:
    case 0xD:
    case 0xE:
    case 0xF: return flash.read(R0 + (address & 0x3FFF));
    default: return busValue;
    }
}

u8 CartBoardLattice::readDma(u16 address, u8 busValue) const {
    // a7 and a6 pick one of four windows in the quartered areas, a7 one of two in the halved.
    const u32 quarter = (address >> 6) & 3;
    const bool a7 = address & 0x80;
    switch (address >> 12) {
    case 0x4: return splitMode ? readSplit(address) : ram[R8 + (address - 0x4000)];
    case 0x5: {
        const u32 base[4] = {R36, R37, R38, R39};
        return ram[(address & 0xF3F) | base[quarter]];
    }
    case 0x6: return ram[(address & 0xF7F) | (a7 ? R33 : R32)];
    case 0x7: return ram[R40 + (address & 0xFFF)];
    case 0x8:
    case 0x9: return flash.read(R20 + (address & 0xFFF));
    case 0xA:
    case 0xB: {
        const u32 base[4] = {R28, R29, R30, R31};
        return ram[(address & 0xF3F) | base[quarter]];
    }
    case 0xC:
    case 0xD: return ram[(address & 0xF7F) | (a7 ? R25 : R24)];
    case 0xE:
    case 0xF: return flash.read((address & 0xF7F) | (a7 ? R18 : R16));
    default: return busValue;
    }
}

u8 CartBoardLattice::read(bool isDma, u16 address, u8 busValue) {
    if (!isDma) {
        lastWasDma = false;
        return address >= 0x4000 ? readCpu(address, busValue) : busValue;
    }
    const u8 value = address < 0x4000 ? busValue
                     : dmaMap         ? readDma(address, busValue)
                                      : readCpu(address, busValue);
    noteFetch();
    return value;
}

void CartBoardLattice::dmaPass() {
    noteFetch();
}

void CartBoardLattice::countBurst() {
    if (burstState == mBURST_COUNTING) {
        if (burstCount == reg[mREG_BURST_SKIP]) {
            burstState = mBURST_WINDOW;
            burstCount = 0;
        } else {
            ++burstCount;
        }
    } else if (burstState == mBURST_WINDOW) {
        if (burstCount == reg[mREG_BURST_WINDOW]) {
            burstState = 3;
            burstCount = 0;
        } else {
            if (burstCount == reg[mREG_BURST_IRQ] && irqFlag == irqAck) irqFlag = !irqFlag;
            ++burstCount;
        }
    } else {
        burstCount = 0;
    }
}

void CartBoardLattice::write(u16 address, u8 value) {
    lastWasDma = false;
    switch (address >> 12) {
    case 0x4:
        if (!splitMode)
            ram[R8 + (address - 0x4000)] = value;
        else if (address < 0x4100)
            ram[(address & 0x7F) | ((address & 0x80) ? P5 : P4)] = value;
        else
            ram[(address & 0x1F7F) | ((address & 0x80) ? P7 : P6)] = value;
        break;
    case 0x5: ram[R10 + (address & 0xFFF)] = value; break;
    case 0x6:
    case 0x7:
        if (!serialMode) {
            ram[R11 + (address & 0x1FFF)] = value;
        } else if (!serialBusy) {
            shiftReg = value;
            bitCount = 0;
            serialBusy = true;
        }
        break;
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB: writeRegister(static_cast<u8>(address), value); break;
    case 0xE:
    case 0xF:
        if (unlock.unlocked) {
            const bool identifying = flash.isIdentifying();
            flash.write(R130 + (address & 0x3FFF), value);
            if (flash.isIdentifying() != identifying) mapReads(0x80, 0x100);
        }
        break;
    default: break;
    }
}

void CartBoardLattice::shiftSerialBit() {
    const bool out = shiftReg & 0x80;
    bool in = true;
    // A chip that pulls the line low keeps the one after it from being clocked.
    for (const Slot& s : slots)
        if (s.device && in) in = s.device->exchange(out);
    shiftReg = static_cast<u8>((shiftReg << 1) | (in ? 1 : 0));
    if (++bitCount >= 8) {
        serialBusy = false;
        bitCount = 0;
    }
}

void CartBoardLattice::clock(u32 masterClocks, u32 ticks) {
    (void)masterClocks;
    for (; ticks > 0 && serialBusy; --ticks) {
        shiftSerialBit();
        if (burstState != mBURST_COUNTING && tick - lastDmaTick >= mBURST_TIMEOUT)
            burstState = burstCount = 0;
        ++tick;
    }
    if (ticks > 0) {
        // Without a transfer, only the last tick of the run can be the first past the timeout.
        if (burstState != mBURST_COUNTING && tick + ticks - 1 - lastDmaTick >= mBURST_TIMEOUT)
            burstState = burstCount = 0;
        tick += ticks;
    }
}

bool CartBoardLattice::saveState(std::FILE* file) {
    u8 record[mSTATE_SIZE];
    RecordWriter w(record);
    u8 raw[41] = {};
    for (u8 n : mKEPT_REGISTERS) raw[n] = reg[n];
    raw[mREG_SOUND] = music.lastCommand;
    w.putBytes(raw, sizeof raw);
    w.skip(2);
    w.put8(reg130);
    w.put8(serialBusy ? 1 : 0);
    w.put8(static_cast<u8>((irqFlag ? 0x01 : 0) | (irqAck ? 0x02 : 0) |
                           (lastWasDma && !processorRead ? 0x80 : 0)));
    w.put8(shiftReg);
    w.put8(bitCount);
    w.put32(burstState);
    w.put32(burstCount);
    w.put32(lastDmaTick);
    w.put32(tick);
    w.put32(R0);
    w.put32(R1);
    w.put8(static_cast<u8>(0x80 | (unlock.unlocked ? 0x01 : 0)));
    unlock.putCode(w);
    for (u32 offset : {R130, P4,  P5,  P6,  P7, R10, R11, 0u,  R8,  R16, R18, 0u,  R20, R24, R25,
                       R28,  R29, R30, R31, 0u, 0u,  R32, R33, R36, R37, R38, R39, 0u,  R40})
        w.put32(offset);
    w.put8(music.stateFlags());
    w.skip(1);
    w.put8(music.lastSong);
    w.put8(music.level);
    if (!w.complete() || !writeChunkTag("LATTICE", file) ||
        std::fwrite(ram.get(), 1, mRAM_SIZE, file) != mRAM_SIZE ||
        std::fwrite(record, 1, sizeof record, file) != sizeof record)
        return false;
    for (const Slot& s : slots)
        if (s.device && !s.device->saveState(file)) return false;
    return flash.saveState(file);
}

bool CartBoardLattice::loadState(std::FILE* file) {
    if (!ram || !readChunkTag("LATTICE", file)) return false;
    std::unique_ptr<u8[]> contents(new (std::nothrow) u8[mRAM_SIZE]);
    u8 record[mSTATE_SIZE];
    if (!contents || std::fread(contents.get(), 1, mRAM_SIZE, file) != mRAM_SIZE ||
        std::fread(record, 1, sizeof record, file) != sizeof record)
        return false;

    // The registers come first; every offset must be the one its register gives.
    u8 savedReg[41];
    std::memcpy(savedReg, reg, sizeof reg);
    const u8 savedReg130 = reg130;
    RecordReader r(record);
    u8 raw[41];
    r.getBytes(raw, sizeof raw);
    r.skip(2);
    const u8 newReg130 = r.get8();
    const u8 newSerialBusy = r.get8();
    const u8 irqBits = r.get8();
    const u8 newShift = r.get8();
    const u8 newBitCount = r.get8();
    const u32 newBurstState = r.get32();
    const u32 newBurstCount = r.get32();
    const u32 newLastDmaTick = r.get32();
    const u32 newTick = r.get32();
    const u32 stored0 = r.get32();
    const u32 stored1 = r.get32();
    const u8 unlockBits = r.get8();
    FlashUnlock_s newUnlock;
    newUnlock.unlocked = unlockBits & 0x01;
    newUnlock.getCode(r);
    u32 stored[29];
    for (u32& offset : stored) offset = r.get32();
    const u8 musicBits = r.get8();
    r.skip(1);
    const u8 newLastSong = r.get8();
    const u8 newLevel = r.get8();
    if (!r.complete() || newUnlock.index > 1 || newBitCount >= 8) return false;

    for (u8 n : mKEPT_REGISTERS) reg[n] = raw[n];
    reg130 = newReg130;
    deriveOffsets();
    const u32 derived[29] = {R130, P4,  P5,  P6,  P7,  R10, R11, 0,   R8,  R16,
                             R18,  0,   R20, R24, R25, R28, R29, R30, R31, 0,
                             0,    R32, R33, R36, R37, R38, R39, 0,   R40};
    bool consistent = stored0 == R0 && stored1 == R1;
    for (u32 i = 0; i < 29; ++i) consistent = consistent && stored[i] == derived[i];
    // Raw copies hold only the bits their registers keep.
    consistent = consistent && reg[0] < 0x80 && (reg[2] & ~0x83) == 0 && (reg[3] & ~0x83) == 0;
    if (consistent) {
        for (u32 i = 0; i < mSLOTS && consistent; ++i)
            if (slots[i].device) consistent = slots[i].device->loadState(file);
        consistent = consistent && flash.loadState(file);
    }
    if (!consistent) {
        std::memcpy(reg, savedReg, sizeof reg);
        reg130 = savedReg130;
        deriveOffsets();
        updateIrqLine();
        return false;
    }
    mapWrites();
    mapReads(0x00, 0x100);

    std::memcpy(ram.get(), contents.get(), mRAM_SIZE);
    serialBusy = newSerialBusy != 0;
    irqFlag = irqBits & 0x01;
    irqAck = irqBits & 0x02;
    lastWasDma = irqBits & 0x80;
    processorRead = false;
    shiftReg = newShift;
    bitCount = newBitCount;
    burstState = newBurstState;
    burstCount = newBurstCount;
    lastDmaTick = newLastDmaTick;
    tick = newTick;
    unlock = newUnlock;
    music.lastCommand = raw[mREG_SOUND];
    if (music.present) music.restore(musicBits, newLastSong, newLevel, hostLevel(newLevel));
    updateIrqLine();
    return true;
}

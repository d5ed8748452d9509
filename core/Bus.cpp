/*
 * Decodes every processor and Maria DMA access: console RAM, the TIA, Maria and RIOT registers,
 * the BIOS, the expansion module and the cartridge board. It handles both Maria mode and the
 * 2600-compatible mode chosen through the input-control latch. Per-block pointer tables let plain
 * memory be reached directly; refreshBlocks rebuilds them whenever the latch, BIOS, board pages,
 * module window or watches change, and a null entry leaves the access to readDecoded or
 * writeDecoded. Chip time owed in pendingClocks is paid by catchUpChips before any access that
 * could observe it.
 */
#include "core/Bus.h"

#include "common/Memory.h"
#include "common/Record.h"

#include <algorithm>
#include <cstring>

u8 Bus::readDecoded(bool isDma, u16 a) {
    // With a board watching processor reads, every read comes here. The board is told of the read
    // first, and blocks that the table would have served are then read directly from
    // watchedBlocks.
    if (!isDma && readsWatched) {
        board->markProcessorRead();
        if (const u8* block = watchedBlocks[a >> mBLOCK_SHIFT]) {
            const u8 v = block[a & mBLOCK_MASK];
            openBus = nextOpenBus(openBus, v);
            return v;
        }
        // Maria's registers, where the board leaves the bus open, reach nothing else.
        if (reachesOnlyMaria(a, false)) {
            const u8 v = maria->readRegister(false, a, openBus);
            openBus = nextOpenBus(openBus, v);
            return v;
        }
    }
    // Chips are caught up before every access except one that reaches only Maria's registers, so
    // TIA, RIOT, module and board values are current.
    if (pendingClocks != 0 && !reachesOnlyMaria(a, false)) catchUpChips();
    u8 v = openBus;
    if (mariaEnabled) {
        // The 0xFCFF mask drops address bits 8 and 9. So 0x0105, 0x0205 and 0x0305 decode as TIA
        // like 0x0005, and 0x20-0x3F in those pages reach Maria.
        if (a < 0x2800) {
            if (a >= 0x1800) {
                v = ram[a - 0x1800];
            } else if ((a & 0xFCFF) < 0x20) {
                if (portsLive) ports->beforePinRead();
                v = tia->readRegister(a, v);
                // Processor accesses to the TIA and RIOT cost two extra slow clocks; DMA reads
                // cost none.
                if (!isDma) slowClocks += 2;
            } else if ((a & 0xFCFF) < 0x40) {
                v = maria->readRegister(isDma, a, v);
            } else if (isPageZeroOrOneRam(a)) {
                // Pages 0 and 1 show console RAM 0x2040-0x20FF and 0x2140-0x21FF.
                v = ram[0x800 + (a & 0x1FF)];
            } else if (isRiotRegister(a)) {
                if (portsLive && (a & 7) == 0) ports->beforePortRead();
                v = riot->readRegister(a, v);
                if (!isDma) slowClocks += 2;
            } else if (isRiotRam(a)) {
                v = riot->readRam(a);
                if (!isDma) slowClocks += 2;
            }
        }
    } else {
        // In 2600 mode the chips answer only while A12 is clear, and b keeps A9, A8 and A0-A7. For
        // example, 0x0181 gives b = 0x0081, which is RIOT RAM, and 0x0380 gives 0x0280, a RIOT
        // register.
        if ((a & 0x1FFF) < 0x1000) {
            const u16 b = a & 0x02FF;
            if (portsLive && b < 0x80) ports->beforePinRead();
            if (portsLive && b >= 0x280 && b < 0x300 && (a & 7) == 0) ports->beforePortRead();
            if (b < 0x80)
                v = tia->readRegister(a, v);
            else if (b < 0x100)
                v = riot->readRam(a);
            else if (b >= 0x280 && b < 0x300)
                v = riot->readRegister(a, v);
        }
        // In 2600-compatible mode every access runs at the slow rate.
        slowClocks += 2;
    }
    // A visible BIOS overrides the console's value in the upper 32 KB; the module and the board
    // then see that value and may replace it.
    if (biosLoaded && !biosHidden && a >= 0x8000) v = bios[a & 0x7FFF];
    if (mariaEnabled) v = xboard->readByte(a, v);
    // A page the board leaves open would return v: the call is saved.
    const CartPage_s* page = cartAttached ? &board->getPage(cartAddress(a) >> 8) : nullptr;
    if (page != nullptr && (isDma ? page->dmaReadKind : page->readKind) != mPAGE_OPEN) {
        // A read can switch the board's banks, so its page changes are applied at once, before any
        // later access uses stale blocks.
        v = board->read(isDma, cartAddress(a), v);
        if (board->hasPageChanges()) [[unlikely]]
            refreshBoardPages();
    }
    // An undriven bus drifts: a repeated value comes back with bits 0, 1, 3 and 4 set.
    openBus = nextOpenBus(openBus, v);
    return v;
}

void Bus::writeDecoded(u16 a, u8 x) {
    if (pendingClocks != 0 && !reachesOnlyMaria(a, true)) catchUpChips();
    bool toTia = false;
    if (mariaEnabled) {
        if (a < 0x2800) {
            if (a >= 0x1800) {
                ram[a - 0x1800] = x;
            } else if ((a & 0xFCFF) < 0x20) {
                tia->writeRegister(a, x);
                slowClocks += 2;
                toTia = true;
            } else if ((a & 0xFCFF) < 0x40) {
                maria->writeRegister(a, x);
            } else if (isPageZeroOrOneRam(a)) {
                ram[0x800 + (a & 0x1FF)] = x;
            } else if (isRiotRegister(a)) {
                riot->writeRegister(a, x);
                if (portsLive && (a & 0x1E) == 0) ports->afterPortWrite();
                slowClocks += 2;
            } else if (isRiotRam(a)) {
                riot->writeRam(a, x);
                slowClocks += 2;
            }
        }
    } else {
        if ((a & 0x1FFF) < 0x1000) {
            const u16 b = a & 0x02FF;
            if (b < 0x80) {
                tia->writeRegister(a, x);
                toTia = true;
            } else if (b < 0x100) {
                riot->writeRam(a, x);
            } else if (b >= 0x280 && b < 0x300) {
                riot->writeRegister(a, x);
                if (portsLive && (a & 0x1E) == 0) ports->afterPortWrite();
            }
        }
        slowClocks += 2;
    }
    // The VBLANK hook fires after the TIA write, matched on the low six address bits.
    if (toTia && portsLive && (a & 0x3F) == Tia::mVBLANK) ports->afterVblankWrite();
    // The input-control latch shares the TIA's addresses.
    if (toTia && !locked) latchWrite(x);
    if (mariaEnabled) {
        // The module can move its window on a write. It flags that through xboardStale, and a
        // flagged write rebuilds every block.
        xboard->writeByte(a, x);
        if (xboardStale) [[unlikely]]
            refreshPages();
    }
    if (cartAttached && board->getPage(cartAddress(a) >> 8).writeKind != mPAGE_OPEN) {
        board->write(cartAddress(a), x);
        if (board->hasPageChanges()) [[unlikely]]
            refreshBoardPages();
    }
    // A write leaves its value on the bus for the next open read.
    openBus = x;
}

Bus::Bus() {
    reset();
}

void Bus::attach(Maria* m, Tia* t, Riot* r, XBoard* x) {
    maria = m;
    tia = t;
    riot = r;
    xboard = x;
    // The module gets the address of xboardStale so that a change to its window marks the tables
    // stale.
    if (xboard != nullptr) xboard->setWindowNotice(&xboardStale);
    refreshPages();
}

void Bus::reset() {
    locked = false;
    tiaEnabled = false;
    // Without a BIOS the machine starts as if the BIOS had already handed over to the
    // cartridge: Maria on and the cartridge fully visible.
    mariaEnabled = biosHidden = latchWritten = latchWrittenBefore = !biosLoaded;
    openBus = 0xFF;
    slowClocks = 0;
    pendingClocks = pendingSlow = 0;
    // tia and maria are still null when the constructor calls reset before attach.
    if (tia != nullptr) tia->setControlBit(false);
    if (maria != nullptr) maria->setEnabled(mariaEnabled);
    // Console RAM is refilled with the power-on pattern on every reset.
    fillPowerOnPattern(ram, sizeof ram);
    refreshPages();
}

void Bus::latchWrite(u8 value) {
    const bool wasHidden = biosHidden;
    const bool wasMaria = mariaEnabled;
    latchWrittenBefore = latchWritten;
    latchWritten = true;
    // The value's bits are: 3 for TIA control, 2 to hide the BIOS, 1 for Maria mode and 0 for the
    // lock. For example, 0x07 locks in Maria mode with the BIOS hidden. Once locked, writeDecoded
    // stops calling this until reset.
    tiaEnabled = (value & 0x08) != 0;
    tia->setControlBit(tiaEnabled);
    biosHidden = (value & 0x04) != 0;
    mariaEnabled = (value & 0x02) != 0;
    maria->setEnabled(mariaEnabled);
    locked = (value & 0x01) != 0;
    // Only BIOS visibility and Maria mode enter the block tables, so only a change to one of them
    // rebuilds.
    if (biosHidden != wasHidden || mariaEnabled != wasMaria) refreshPages();
}

// Returns the console RAM behind the block at base, or null. device is set for TIA, Maria and RIOT
// blocks, which must always be decoded; the pointer must not be null.
u8* Bus::consoleMemory(u32 base, bool* device) {
    *device = false;
    if (base >= 0x2800) return nullptr;
    if (base >= 0x1800) return ram + (base - 0x1800);
    if ((base & 0xFCFF) < 0x40 || isRiotRegister(static_cast<u16>(base)) ||
        isRiotRam(static_cast<u16>(base))) {
        *device = true; // TIA, Maria or RIOT
        return nullptr;
    }
    // For example, 0x0140 maps to ram[0x940], the same byte as 0x2140.
    if (isPageZeroOrOneRam(static_cast<u16>(base))) return ram + 0x800 + (base & 0x1FF);
    return nullptr;
}

void Bus::refreshBlocks(u32 first, u32 last) {
    // Only console mode with the whole cartridge visible runs from the table.
    const bool direct = mariaEnabled && !(biosLoaded && !biosHidden);
    // The expansion module's register block takes the full decoding while the module is
    // plugged in. Its RAM window shows the selected bank where the board leaves the bus open
    // (the board's own memory answers reads over it), and only while the window is on.
    const bool xboardPresent = xboard != nullptr && xboard->isPresent();
    const u8* xboardRead = xboard != nullptr ? xboard->getReadWindow() : nullptr;
    u8* xboardWrite = xboard != nullptr ? xboard->getWriteWindow() : nullptr;
    // Every block starts cleared, and any path that leaves an entry null sends that access to
    // decoding.
    for (u32 b = first; b <= last; ++b) {
        readBlocks[b] = nullptr;
        writeBlocks[b] = nullptr;
        dmaBlocks[b] = nullptr;
        if (!direct) continue;
        const u32 base = b << mBLOCK_SHIFT;
        // While the module is plugged in, its register blocks at 0x0440-0x047F stay null.
        if (xboardPresent && base >= 0x0440 && base < 0x0480) continue;
        if ((xboardRead != nullptr || xboardWrite != nullptr) && base >= 0x4000 && base < 0x8000) {
            mapXboardBlock(b, xboardRead, xboardWrite);
            continue;
        }
        bool device = false;
        u8* own = consoleMemory(base, &device);
        if (device) continue;
        // Without a cartridge, RAM blocks map directly and other writes go to the ignoredWrites
        // sink, while reads there stay null.
        if (!cartAttached) {
            readBlocks[b] = dmaBlocks[b] = own;
            writeBlocks[b] = own != nullptr ? own : ignoredWrites;
            continue;
        }
        const CartPage_s& page = board->getPage(base >> 8);
        const u32 inPage = base & 0xFF;
        // Open pages show console memory, memory pages point into the board, and device pages stay
        // null so they are decoded.
        if (page.readKind == mPAGE_OPEN)
            readBlocks[b] = own;
        else if (page.readKind == mPAGE_MEMORY)
            readBlocks[b] = page.read + inPage;
        if (page.dmaReadKind == mPAGE_OPEN)
            dmaBlocks[b] = own;
        else if (page.dmaReadKind == mPAGE_MEMORY)
            dmaBlocks[b] = page.dmaRead + inPage;
        // A memory page over console RAM gets no write block, because the write must reach both
        // RAM and the board, which only writeDecoded does.
        if (page.writeKind == mPAGE_OPEN)
            writeBlocks[b] = own != nullptr ? own : ignoredWrites;
        else if (page.writeKind == mPAGE_MEMORY && own == nullptr)
            writeBlocks[b] = page.write + inPage;
    }
    // A board watching the processor's reads sees them all through the decoding.
    for (u32 b = first; b <= last; ++b) {
        // Watched reads move to watchedBlocks so that readDecoded can tell the board and still
        // read those blocks directly.
        watchedBlocks[b] = readsWatched ? readBlocks[b] : nullptr;
        if (readsWatched) readBlocks[b] = nullptr;
    }
    // Maria's registers and their mirrors lie in pages 0-3.
    mariaReadsOnly = mariaEnabled && !readsWatched;
    // Watched blocks stay null in every table, so those accesses are decoded.
    if (watchHook != nullptr) {
        for (u32 b = first; b <= last; ++b) {
            if (watchKinds[b] & mWATCH_READ) readBlocks[b] = nullptr;
            if (watchKinds[b] & mWATCH_WRITE) writeBlocks[b] = nullptr;
            if (watchKinds[b] & mWATCH_DMA) dmaBlocks[b] = nullptr;
        }
    }
    // Maria's registers and their mirrors lie in the first block of pages 0-3, which a watch
    // there must see read.
    for (u32 page = 0; page < 4 && watchHook != nullptr; ++page)
        if (watchKinds[page << (8 - mBLOCK_SHIFT)] & (mWATCH_READ | mWATCH_DMA))
            mariaReadsOnly = false;
    // mariaReadsOnly also needs the board to leave pages 0-3 open to both kinds of read.
    for (u32 page = 0; page < 4 && cartAttached; ++page)
        if (board->getPage(page).readKind != mPAGE_OPEN ||
            board->getPage(page).dmaReadKind != mPAGE_OPEN)
            mariaReadsOnly = false;
}

void Bus::mapXboardBlock(u32 b, const u8* xboardRead, u8* xboardWrite) {
    // inWindow is the block's offset in the 16 KB window: a block starting at 0x6000 gives 0x2000.
    const u32 inWindow = (b << mBLOCK_SHIFT) & 0x3FFF;
    const u8* readOpen = xboardRead != nullptr ? xboardRead + inWindow : nullptr;
    if (!cartAttached) {
        readBlocks[b] = dmaBlocks[b] = readOpen;
        writeBlocks[b] = xboardWrite != nullptr ? xboardWrite + inWindow : ignoredWrites;
        return;
    }
    const CartPage_s& page = board->getPage(b >> (8 - mBLOCK_SHIFT));
    const u32 inPage = (b << mBLOCK_SHIFT) & 0xFF;
    // A board that drives the bus overrides the module's value; a device page decodes.
    if (page.readKind == mPAGE_OPEN)
        readBlocks[b] = readOpen;
    else if (page.readKind == mPAGE_MEMORY)
        readBlocks[b] = page.read + inPage;
    if (page.dmaReadKind == mPAGE_OPEN)
        dmaBlocks[b] = readOpen;
    else if (page.dmaReadKind == mPAGE_MEMORY)
        dmaBlocks[b] = page.dmaRead + inPage;
    // A write reaches the module and the board alike: a block only when the board ignores it.
    if (page.writeKind == mPAGE_OPEN)
        writeBlocks[b] = xboardWrite != nullptr ? xboardWrite + inWindow : ignoredWrites;
}

void Bus::catchUpChips() {
    const u32 clocks = pendingClocks;
    // The RIOT gets a quarter of the pending clocks minus pendingSlow, and the remainder carries
    // over. For example, lazyRemainder 1, 12 clocks and pendingSlow 2 give n = 11, 2 ticks and a
    // remainder of 3.
    const u32 n = lazyRemainder + clocks - pendingSlow;
    const u32 ticks = n >> 2;
    lazyRemainder = n & 3;
    lazyTicks += ticks;
    pendingClocks = pendingSlow = 0;
    if (clocks != 0) {
        tia->clock(clocks);
        riot->clock(ticks);
        xboard->clock(clocks);
        // The board is clocked here only while it defers its clock.
        if (cartAttached && boardDeferred) {
            board->clock(clocks, ticks);
            if (board->hasPageChanges()) refreshBoardPages();
        }
    }
    // clocksToEvent becomes the soonest point at which a publishing chip needs a catch-up;
    // boardDeferred is read again because the board may change whether it can defer.
    u32 next = tia != nullptr ? tia->clocksToPublish() : 0;
    if (xboard != nullptr) next = std::min(next, xboard->clocksToPublish());
    boardDeferred = !cartAttached || board->hasDeferrableClock();
    if (cartAttached && boardDeferred) next = std::min(next, board->clocksToPublish());
    clocksToEvent = next;
}

void Bus::refreshPages() {
    if (cartAttached) {
        u32 first, last;
        // Page changes are taken only to clear them, since every block is rebuilt anyway.
        board->takePageChanges(&first, &last);
    }
    xboardStale = false;
    refreshBlocks(0, mBLOCKS - 1);
    catchUpChips(); // the chips that publish may have changed
}

void Bus::refreshBoardPages() {
    u32 first, last;
    board->takePageChanges(&first, &last);
    // first > last means nothing changed; pages first to last cover blocks from
    // first*blocksPerPage up to the last block of page last.
    if (first > last) return;
    const u32 blocksPerPage = 256 >> mBLOCK_SHIFT;
    refreshBlocks(first * blocksPerPage, (last + 1) * blocksPerPage - 1);
}

bool Bus::loadBios(std::FILE* file) {
    if (file == nullptr) return false;
    // biosLoaded is cleared first, so any failure leaves it false.
    biosLoaded = false;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    // A file larger than the BIOS area loads only its first sizeof bios bytes.
    const std::size_t n =
        size < static_cast<long>(sizeof bios) ? static_cast<std::size_t>(size) : sizeof bios;
    u8 image[sizeof bios];
    std::memset(image, 0xFF, sizeof image);
    // The image is staged in a local array prefilled with 0xFF, so a failed read leaves bios
    // unchanged.
    if (std::fread(image, 1, n, file) != n) return false;
    // A short image answers at every multiple of its size rounded up to a power of two, so
    // its vectors appear at the top of the address space.
    mirrorImage(image, n, sizeof image);
    std::memcpy(bios, image, sizeof bios);
    biosLoaded = true;
    refreshPages();
    return true;
}

void Bus::disableBios() {
    if (!biosLoaded) return;
    biosLoaded = false;
    // The BIOS is both unloaded and marked hidden, so a later reset starts as if there were none.
    biosHidden = true;
    refreshPages();
}

void Bus::tellDmaPass() {
    // The board sees the pass as it would its first fetch: with its clock brought up to date.
    if (pendingClocks != 0) catchUpChips();
    board->dmaPass();
    if (board->hasPageChanges()) [[unlikely]]
        refreshBoardPages();
}

bool Bus::attachCart(CartBoard* b) {
    // A second board is refused until detachCart, and the board's watch preferences are read once,
    // here.
    if (cartAttached || b == nullptr) return false;
    board = b;
    cartAttached = true;
    dmaPassWatched = b->watchesDmaPasses();
    readsWatched = b->watchesProcessorReads();
    refreshPages();
    return true;
}

bool Bus::detachCart() {
    if (!cartAttached) return false;
    // Clearing the watch flags returns reads to the plain tables.
    board = nullptr;
    cartAttached = false;
    dmaPassWatched = false;
    readsWatched = false;
    refreshPages();
    return true;
}

bool Bus::saveState(std::FILE* file) const {
    if (!cartAttached) return false;
    // The record is 4104 bytes: the RAM (complete() needs it to fill 4096), openBus, the latch
    // flags (bit 0 lock, 1 Maria, 2 BIOS hidden, 3 TIA, 4-5 latch history), two zero bytes and
    // slowClocks.
    u8 record[4096 + 8];
    RecordWriter w(record);
    w.putBytes(ram, sizeof ram);
    w.put8(openBus);
    w.put8(static_cast<u8>(locked | mariaEnabled << 1 | biosHidden << 2 | tiaEnabled << 3 |
                           latchWrittenBefore << 4 | latchWritten << 5));
    w.put16(0);
    w.put32(slowClocks);
    return w.complete() && saveChunk(file, "BUS", record, sizeof record);
}

bool Bus::loadState(std::FILE* file) {
    if (!cartAttached) return false;
    u8 record[4096 + 8];
    // The chunk is read whole before any field is applied, so a short file changes nothing.
    if (!loadChunk(file, "BUS", record, sizeof record)) return false;
    RecordReader r(record);
    r.getBytes(ram, sizeof ram);
    openBus = r.get8();
    const u8 flags = r.get8();
    locked = flags & 0x01;
    mariaEnabled = flags & 0x02;
    biosHidden = flags & 0x04;
    tiaEnabled = flags & 0x08;
    latchWrittenBefore = flags & 0x10;
    latchWritten = flags & 0x20;
    r.skip(2);
    slowClocks = r.get32();
    // Restored Maria and BIOS flags can change the mapping, so every block is rebuilt.
    refreshPages();
    return true;
}

void Bus::setWatchHook(DebugHook* hook) {
    watchHook = hook;
    // Removing the hook also forgets every watched range.
    if (hook == nullptr) std::memset(watchKinds, 0, sizeof watchKinds);
    refreshPages();
}

void Bus::watchRange(u16 first, u16 last, u8 kinds) {
    if (first > last) return;
    // Watches mark whole blocks, so the hook hears about every address in a marked block, not only
    // first to last.
    for (u32 b = first >> mBLOCK_SHIFT; b <= (last >> mBLOCK_SHIFT); ++b) watchKinds[b] |= kinds;
    refreshPages();
}

void Bus::clearWatches() {
    std::memset(watchKinds, 0, sizeof watchKinds);
    refreshPages();
}

u8 Bus::readWatched(bool isDma, u16 a) {
    // The read is decoded before the hook is called, so the hook sees the value that is returned.
    const u8 v = readDecoded(isDma, a);
    if (watchKinds[a >> mBLOCK_SHIFT] & (isDma ? mWATCH_DMA : mWATCH_READ))
        watchHook->onAccess(a, v, isDma ? DebugAccess_e::Dma : DebugAccess_e::Read);
    return v;
}

void Bus::writeWatched(u16 a, u8 x) {
    writeDecoded(a, x);
    // The hook may be gone: a write can end the run that installed it only at a boundary.
    if (watchHook != nullptr && (watchKinds[a >> mBLOCK_SHIFT] & mWATCH_WRITE))
        watchHook->onAccess(a, x, DebugAccess_e::Write);
}

// The console's own part of a read, as readDecoded decodes it, with the chips' side-effect
// free reads.
u8 Bus::peekConsole(u16 a, u8 v) const {
    // Decodes as readDecoded does, but charges no slow clocks, runs no port hooks, catches up no
    // chips, and reads RIOT registers through peekRegister.
    if (mariaEnabled) {
        if (a >= 0x2800) return v;
        if (a >= 0x1800) return ram[a - 0x1800];
        if ((a & 0xFCFF) < 0x20) return tia->readRegister(a, v);
        if ((a & 0xFCFF) < 0x40) return maria->readRegister(false, a, v);
        if (isPageZeroOrOneRam(a)) return ram[0x800 + (a & 0x1FF)];
        if (isRiotRegister(a)) return riot->peekRegister(a, v);
        if (isRiotRam(a)) return riot->readRam(a);
        return v;
    }
    if ((a & 0x1FFF) >= 0x1000) return v;
    const u16 b = a & 0x02FF;
    if (b < 0x80) return tia->readRegister(a, v);
    if (b < 0x100) return riot->readRam(a);
    if (b >= 0x280 && b < 0x300) return riot->peekRegister(a, v);
    return v;
}

u8 Bus::peekDecoded(u16 a, bool isDma) const {
    // Starts from openBus and never updates it, so a peek does not change what the next open read
    // returns.
    u8 v = peekConsole(a, openBus);
    if (biosLoaded && !biosHidden && a >= 0x8000) v = bios[a & 0x7FFF];
    if (mariaEnabled) v = xboard->peekByte(a, v);
    if (cartAttached) v = board->peek(isDma, cartAddress(a), v);
    return v;
}

Bus::PokeTarget_e Bus::poke(u16 a, u8 x) {
    // Plain memory takes the byte directly, with no side effect. In 2600 mode, or at 0x8000 and up
    // with the BIOS visible, the write is made as the processor would make it.
    if (mariaEnabled && !(biosLoaded && !biosHidden && a >= 0x8000)) {
        if (a >= 0x1800 && a < 0x2800) {
            ram[a - 0x1800] = x;
            return PokeTarget_e::ConsoleRam;
        }
        if (isPageZeroOrOneRam(a)) {
            ram[0x800 + (a & 0x1FF)] = x;
            return PokeTarget_e::ConsoleRam;
        }
        if (isRiotRam(a)) {
            riot->writeRam(a, x);
            return PokeTarget_e::RiotRam;
        }
        if (cartAttached) {
            const CartPage_s& page = board->getPage(cartAddress(a) >> 8);
            if (page.writeKind == mPAGE_MEMORY) {
                page.write[cartAddress(a) & 0xFF] = x;
                return PokeTarget_e::BoardMemory;
            }
        }
        // The module window takes the byte only where the board leaves writes open, the same rule
        // mapXboardBlock uses.
        if (u8* window = xboard->getWriteWindow(); window != nullptr && a >= 0x4000 && a < 0x8000 &&
                                                   cartAttached &&
                                                   board->getPage(a >> 8).writeKind == mPAGE_OPEN) {
            window[a & 0x3FFF] = x;
            return PokeTarget_e::BoardMemory;
        }
    }
    // Registers, bank switches and device windows: the write the processor would make.
    const u8 open = openBus;
    const u32 slow = slowClocks;
    // openBus and slowClocks are put back afterwards so a poke does not move the processor's
    // timing or the open-bus value; chips may still be caught up and the board may still switch
    // banks.
    writeDecoded(a, x);
    openBus = open;
    slowClocks = slow;
    return PokeTarget_e::Device;
}

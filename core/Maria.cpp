#include "core/Maria.h"

#include "common/Record.h"
#include "core/Bus.h"
#include "core/Sally.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr u8 mREG_BACKGRND = 0x00;
constexpr u8 mREG_WSYNC = 0x04;
constexpr u8 mREG_MSTAT = 0x08;
constexpr u8 mREG_DPPH = 0x0C;
constexpr u8 mREG_DPPL = 0x10;
constexpr u8 mREG_CHBASE = 0x14;
constexpr u8 mREG_OFFSET = 0x18;
constexpr u8 mREG_CTRL = 0x1C;
constexpr std::size_t mRECORD_SIZE = 68;

// CTRL bits.
constexpr u8 mCTRL_COLOUR_KILL = 0x80;
constexpr u8 mCTRL_DMA_MODE = 0x60;
constexpr u8 mCTRL_DMA_NORMAL = 0x40;
constexpr u8 mCTRL_WIDE_CHARS = 0x10;
constexpr u8 mCTRL_BORDER_BACKGROUND = 0x08;
constexpr u8 mCTRL_KANGAROO = 0x04;
constexpr u8 mCTRL_READ_MODE = 0x03;

/// Clocks charged for a graphic byte that falls in a hole, whatever the bandwidth.
constexpr u32 mHOLE_COST = 3;
/// First frame-buffer column of the picture; each line-buffer entry covers two columns.
constexpr u32 mPICTURE_FIRST_COLUMN = 134;
constexpr u32 mLINE_BUFFER_SIZE = 160;
} // namespace

Maria::Maria() {
    reset();
}

void Maria::attach(Bus* busIn, Sally* sallyIn, u8* frameBufferIn) {
    bus = busIn;
    sally = sallyIn;
    frameBuffer = frameBufferIn;
}

void Maria::reset() {
    ctrl = 0x60;
    dpph = dppl = chbase = offset = 0;
    vblank = true;
    enabled = inVisibleWindow = wsyncPending = dmaDone = dliPending = writeMode = dmaActive = false;
    updateWorkClock();
    dllPointer = dlPointer = 0;
    zoneControl = offsetCounter = 0;
    holeyMask = 0;
    line = dmaCycles = renderX = renderDue = 0;
    dmaBuffer = 0;
    displayBuffer = 1;
    std::memset(lineBuffer, 0, sizeof lineBuffer);
    std::memset(paletteTable, 0, sizeof paletteTable);
    std::fill(std::begin(dmaLines), std::end(dmaLines), MariaDmaLine_s{});
    lastDmaLine = 0;
    dmaEndLine = region ? 308 : 258;
    visibleEndLine = region ? 309 : 259;
    linesPerFrame = region ? mPAL_LINES : mNTSC_LINES;
    coloursStale = true;
}

bool Maria::setDmaCosts(u32 header, u32 graphics) {
    if (header == 0 || graphics == 0) return false;
    headerCost = header;
    graphicsCost = graphics;
    return true;
}

u32 Maria::runDmaPass(u32 clock) {
    if (wsyncPending) {
        clock = std::max(clock, mDMA_START_CLOCK);
    } else if (clock < mDMA_START_CLOCK) {
        return clock;
    }
    if (!dmaDone) {
        flushRender(); // the pass moves the line counter, which picks the row
        clock = dmaPass(clock);
    }
    if (wsyncPending) {
        clock = std::max(clock, mLINE_CLOCKS);
        wsyncPending = false;
    }
    updateWorkClock();
    return clock;
}

u32 Maria::dmaPass(u32 clock) {
    const u32 started = clock;
    const bool active = enabled && (ctrl & mCTRL_DMA_MODE) == mCTRL_DMA_NORMAL && bus != nullptr;
    const bool zoneLine = line >= mDMA_FIRST_LINE && line < dmaEndLine;
    const bool dmaLine = line == mDLL_LOAD_LINE || zoneLine;
    const bool timed = active && dmaLine;

    // The pass is timed from clock 32; the lateness beyond it, in whole processor cycles, is
    // added back at the end.
    u32 late = 0;
    if (timed) {
        bus->noteDmaPass(); // a timed pass always fetches
        late = clock - mDMA_START_CLOCK;
        clock = mDMA_START_CLOCK;
        const u32 r = late & 3;
        if (r != 0) {
            clock += 4 - r;
            late -= r;
        }
    }
    if (line == mDLL_LOAD_LINE) {
        dllPointer = static_cast<u16>(dpph << 8 | dppl);
        if (active) {
            fetchZone();
            clock += 5 + 3 * headerCost;
        }
    }
    // The line's record, kept in registers and stored once at the end of the pass.
    MariaDmaLine_s record;
    if (line == mDLL_LOAD_LINE && active) record.flags = mDMA_ZONE_FETCHED;
    if (active && zoneLine) {
        if (line != mDLL_LOAD_LINE) clock += 1;
        bool listEnded = false;
        record.walkStart = static_cast<u16>(clock);
        clock = walkDisplayList(clock, listEnded);
        record.walkEnd = static_cast<u16>(clock);
        record.flags |= mDMA_WALKED | (listEnded ? 0 : mDMA_RAN_OUT) | (holeyMask ? mDMA_HOLES : 0);
        clock += 4;
        if (offsetCounter == 0) {
            fetchZone();
            clock += 3 * headerCost;
            record.flags |= mDMA_ZONE_FETCHED;
        } else {
            --offsetCounter;
        }
    }
    if (timed) {
        clock = (clock + 3) & ~3u;
        if (clock < mLINE_CLOCKS - 1) clock += 2;
        clock += late;
    }
    if (dliPending) {
        if (sally != nullptr) sally->setNmi();
        dliPending = false;
        record.flags |= mDMA_DLI;
    }
    dmaCycles = clock - started;
    record.passClocks = static_cast<u16>(dmaCycles);
    dmaLines[line] = record;
    lastDmaLine = line;
    dmaDone = true;
    line = line >= linesPerFrame - 1 ? mFIRST_LINE : line + 1;
    dmaActive = active;
    vblank = !(line >= mDMA_FIRST_LINE && line < dmaEndLine);
    inVisibleWindow = line >= mVISIBLE_FIRST_LINE && line < visibleEndLine;
    return clock;
}

void Maria::fetchZone() {
    const u8 control = bus->read(true, dllPointer);
    const u8 low = bus->read(true, static_cast<u16>(dllPointer + 2));
    const u8 high = bus->read(true, static_cast<u16>(dllPointer + 1));
    dllPointer = static_cast<u16>(dllPointer + 3);
    zoneControl = control;
    dlPointer = static_cast<u16>(high << 8 | low);
    offsetCounter = control & 0x0F;
    // Bits 6-5 select the holes: none, A15+A11 (8 lines), A15+A12 (16 lines) or all three.
    const u8 holes = control & 0x60;
    holeyMask = holes == 0 ? 0 : static_cast<u16>((holes | 0x200) << 6);
    if (control & 0x80) dliPending = true;
}

namespace {

/// Each graphic byte's pixels as line-buffer entries without the palette bits, in position
/// order, with a mask of the opaque ones (colour 0 is transparent): four 2-bit pixels in
/// write mode 0, two 4-bit pixels in write mode 1 (two colour bits, two palette bits).
struct BytePixels_s {
    u32 narrow[256];
    u32 narrowOpaque[256];
    u16 wide[256];
    u16 wideOpaque[256];
};

constexpr BytePixels_s makeBytePixels() {
    BytePixels_s t{};
    for (u32 b = 0; b < 256; ++b) {
        for (u32 i = 0; i < 4; ++i) {
            const u32 colour = (b >> (6 - 2 * i)) & 3;
            t.narrow[b] |= colour << (8 * i);
            t.narrowOpaque[b] |= (colour != 0 ? 0xFFu : 0u) << (8 * i);
        }
        const u32 first = b >> 6;
        const u32 second = (b >> 4) & 3;
        t.wide[b] = static_cast<u16>(((b & 0x0C) | first) | (((b & 3) << 2 | second) << 8));
        t.wideOpaque[b] = static_cast<u16>((first != 0 ? 0xFF : 0) | (second != 0 ? 0xFF00 : 0));
    }
    return t;
}

constexpr BytePixels_s mBYTE_PIXELS = makeBytePixels();

/// How a display-list object paints its bytes: the line buffer, the palette bits, the write
/// mode and kangaroo mode.
struct Painter {
    u8* buffer;
    u8 palette;
    bool wide;
    bool kangaroo;

    /// Paints one graphic byte at position h (wrapping at 256; positions 160 and up are not
    /// painted) and returns the next position.
    u8 paint(u8 h, u8 byte) const {
        if (!wide) {
            const u32 opaque = kangaroo ? ~0u : mBYTE_PIXELS.narrowOpaque[byte];
            if (opaque == 0) return static_cast<u8>(h + 4);
            const u32 colours = mBYTE_PIXELS.narrow[byte] | (palette << 2) * 0x01010101u;
            if (h <= mLINE_BUFFER_SIZE - 4) {
                merge(buffer + h, colours, opaque);
                return static_cast<u8>(h + 4);
            }
            return paintEdge(h, colours, opaque, 4);
        }
        // Only bit 2 of the header palette counts in write mode 1.
        const u32 opaque = kangaroo ? 0xFFFFu : mBYTE_PIXELS.wideOpaque[byte];
        const u32 colours = mBYTE_PIXELS.wide[byte] | ((palette & 4) << 2) * 0x0101u;
        if (h <= mLINE_BUFFER_SIZE - 2) {
            u16 old;
            std::memcpy(&old, buffer + h, 2);
            old = static_cast<u16>((old & ~opaque) | (colours & opaque));
            std::memcpy(buffer + h, &old, 2);
            return static_cast<u8>(h + 2);
        }
        return paintEdge(h, colours, opaque, 2);
    }

    /// Pixels one by one near the end of the buffer, where the position wraps at 256 and
    /// positions 160 and up are not painted.
    u8 paintEdge(u8 h, u32 colours, u32 opaque, u32 pixels) const {
        for (u32 i = 0; i < pixels; ++i, ++h)
            if (h < mLINE_BUFFER_SIZE && ((opaque >> (8 * i)) & 0xFF))
                buffer[h] = static_cast<u8>(colours >> (8 * i));
        return h;
    }

    /// Paints n consecutive graphic bytes from h on and returns the next position.
    u8 paintRun(u8 h, const u8* bytes, u32 n) const {
        if (wide)
            return kangaroo ? paintRun<true, true>(h, bytes, n)
                            : paintRun<true, false>(h, bytes, n);
        return kangaroo ? paintRun<false, true>(h, bytes, n) : paintRun<false, false>(h, bytes, n);
    }

    template <bool Wide, bool Kangaroo> u8 paintRun(u8 h, const u8* bytes, u32 n) const {
        constexpr u32 pixels = Wide ? 2 : 4;
        const u32 base = Wide ? ((palette & 4) << 2) * 0x0101u : (palette << 2) * 0x01010101u;
        while (n > 0) {
            if (h >= mLINE_BUFFER_SIZE) {
                // Past the buffer: bytes whose pixels all end before the position wraps paint
                // nothing.
                const u32 skip = std::min(n, (256u - h) / pixels);
                if (skip > 0) {
                    h = static_cast<u8>(h + skip * pixels);
                    bytes += skip;
                    n -= skip;
                    continue;
                }
            }
            if (h > mLINE_BUFFER_SIZE - pixels) {
                // Near the end of the buffer, or across the wrap.
                h = paint(h, *bytes++);
                --n;
                continue;
            }
            // Bytes whose pixels all lie inside the buffer.
            const u32 fit = std::min(n, (mLINE_BUFFER_SIZE - h) / pixels);
            u8* at = buffer + h;
            for (u32 k = 0; k < fit; ++k, at += pixels) {
                const u8 byte = bytes[k];
                if constexpr (Wide) {
                    const u32 opaque = Kangaroo ? 0xFFFFu : mBYTE_PIXELS.wideOpaque[byte];
                    u16 old;
                    std::memcpy(&old, at, 2);
                    old = static_cast<u16>((old & ~opaque) |
                                           ((mBYTE_PIXELS.wide[byte] | base) & opaque));
                    std::memcpy(at, &old, 2);
                } else {
                    const u32 opaque = Kangaroo ? ~0u : mBYTE_PIXELS.narrowOpaque[byte];
                    if (!Kangaroo && byte == 0) continue; // four transparent pixels
                    merge(at, mBYTE_PIXELS.narrow[byte] | base, opaque);
                }
            }
            h = static_cast<u8>(h + fit * pixels);
            bytes += fit;
            n -= fit;
        }
        return h;
    }

    static void merge(u8* at, u32 colours, u32 opaque) {
        u32 old;
        std::memcpy(&old, at, 4);
        old = (old & ~opaque) | (colours & opaque);
        std::memcpy(at, &old, 4);
    }
};

/// Maria's reads through the bus, with the open-bus value kept at hand while the walk runs
/// and handed back to the bus around every read that is not plain memory and at the end.
class DmaReader {
public:
    explicit DmaReader(Bus& b) : bus(b), open(b.getOpenBus()) {}
    ~DmaReader() { bus.setOpenBus(open); }
    DmaReader(const DmaReader&) = delete;
    DmaReader& operator=(const DmaReader&) = delete;

    u8 read(u16 address) {
        if (const u8* block = bus.dmaBlock(address))
            return take(block[address & (Bus::mBLOCK_SIZE - 1)]);
        return readDecoded(address);
    }
    /// A byte read straight from plain memory.
    u8 take(u8 value) {
        open = Bus::nextOpenBus(open, value);
        return value;
    }
    /// Bytes read straight from plain memory in a run. Only the end of the run decides the
    /// open-bus value: going back from the last byte to one that settles it, the rest
    /// follows. A byte settles it when it differs from the one before (the bus then held that
    /// byte or that byte with bits 0, 1, 3 and 4 set, which it can equal only when it has
    /// those bits set itself) or when those bits are set (matching changes nothing).
    void takeRun(const u8* bytes, u32 n) {
        if (n == 0) return;
        u32 from = n - 1;
        while (from > 0 && (bytes[from] | 0x1B) != bytes[from] && bytes[from] == bytes[from - 1])
            --from;
        u8 o = from == 0 ? Bus::nextOpenBus(open, bytes[0]) : bytes[from];
        for (u32 k = from + 1; k < n; ++k) o = Bus::nextOpenBus(o, bytes[k]);
        open = o;
    }
    [[gnu::noinline]] u8 readDecoded(u16 address) {
        bus.setOpenBus(open);
        const u8 value = bus.read(true, address);
        open = bus.getOpenBus();
        return value;
    }

    Bus& bus;

private:
    u8 open;
};

} // namespace

u32 Maria::walkDisplayList(u32 clock, bool& listEnded) {
    DmaReader memory(*bus);
    const u32 header = headerCost;
    const u32 graphic = graphicsCost;
    const u16 holes = holeyMask;
    const u32 charBytes = (ctrl & mCTRL_WIDE_CHARS) ? 2 : 1;
    Painter painter{lineBuffer[dmaBuffer], 0, false, static_cast<bool>(ctrl & mCTRL_KANGAROO)};
    u16 dl = dlPointer;
    // Each read is one step of the walk: it completes once begun, and the clock is tested
    // before the next one.
    while (clock < mDMA_CUTOFF) {
        u8 low, kind, high, paletteWidth, h;
        bool indirect = false;
        const u32 at = dl & (Bus::mBLOCK_SIZE - 1);
        const u8* block = at <= Bus::mBLOCK_SIZE - 5 && clock + 4 * header < mDMA_CUTOFF
                              ? memory.bus.dmaBlock(dl)
                              : nullptr;
        if (block != nullptr) {
            // A header within one block of plain memory, all of whose reads begin before the
            // cut-off, is read in place.
            const u8* bytes = block + at;
            low = memory.take(bytes[0]);
            kind = memory.take(bytes[1]);
            if ((kind & 0x5F) == 0) { // end of the list
                clock += 2 * header;
                listEnded = true;
                break;
            }
            high = memory.take(bytes[2]);
            u32 size = 4;
            paletteWidth = kind;
            if ((kind & 0x5F) == 0x40) {
                writeMode = kind & 0x80;
                indirect = kind & 0x20;
                paletteWidth = memory.take(bytes[3]);
                size = 5;
            }
            h = memory.take(bytes[size - 1]);
            dl = static_cast<u16>(dl + size);
            clock += size * header;
        } else {
            low = memory.read(dl++);
            clock += header;
            if (clock >= mDMA_CUTOFF) break;
            kind = memory.read(dl++);
            clock += header;
            if ((kind & 0x5F) == 0) { // end of the list
                listEnded = true;
                break;
            }
            if (clock >= mDMA_CUTOFF) break;
            high = memory.read(dl++);
            clock += header;
            paletteWidth = kind;
            if ((kind & 0x5F) == 0x40) {
                // Extended header: write mode, indirect mode, then palette and width.
                writeMode = kind & 0x80;
                indirect = kind & 0x20;
                if (clock >= mDMA_CUTOFF) break;
                paletteWidth = memory.read(dl++);
                clock += header;
            }
            if (clock >= mDMA_CUTOFF) break;
            h = memory.read(dl++);
            clock += header;
        }

        const u32 count = 32 - (paletteWidth & 0x1F);
        painter.palette = paletteWidth >> 5;
        painter.wide = writeMode;
        if (!indirect) {
            u16 source = static_cast<u16>(((high + offsetCounter) & 0xFF) << 8 | low);
            u32 n = 0;
            while (n < count) {
                if (clock >= mDMA_CUTOFF) return clock;
                // Holes depend on address bits above the page, so a run within one page is
                // either all in a hole or not at all; the bytes of a run all begin before the
                // cut-off.
                if (holes != 0 && (source & holes) == holes) {
                    clock += mHOLE_COST;
                    break;
                }
                u32 run = std::min(count - n, 0x100u - (source & 0xFF));
                run = std::min(run, (mDMA_CUTOFF - clock + graphic - 1) / graphic);
                clock += run * graphic;
                n += run;
                // Block by block: plain memory is read in place, anything else through the bus.
                while (run > 0) {
                    const u32 offset = source & (Bus::mBLOCK_SIZE - 1);
                    const u32 chunk = std::min(run, Bus::mBLOCK_SIZE - offset);
                    if (const u8* block = memory.bus.dmaBlock(source)) {
                        memory.takeRun(block + offset, chunk);
                        h = painter.paintRun(h, block + offset, chunk);
                    } else {
                        for (u32 k = 0; k < chunk; ++k)
                            h = painter.paint(h, memory.readDecoded(static_cast<u16>(source + k)));
                    }
                    source = static_cast<u16>(source + chunk);
                    run -= chunk;
                }
            }
            continue;
        }
        // Indirect mode: each character index selects one or two bytes of the character page.
        u16 pointer = static_cast<u16>(high << 8 | low);
        const u8 page = static_cast<u8>(chbase + offsetCounter);
        // The hole bits lie above the page bits: the whole page is in a hole or none of it.
        const bool pageInHole = holes != 0 && ((page << 8) & holes) == holes;
        const u32 charCost = (1 + charBytes) * graphic;
        for (u32 n = 0; n < count;) {
            if (clock >= mDMA_CUTOFF) return clock;
            // Whole characters whose every step begins before the cut-off, with the pointers
            // and the character page in plain memory, are read in place.
            const u8* pointers = memory.bus.dmaBlock(pointer);
            const u8* characters = pageInHole ? nullptr : memory.bus.dmaPage(page);
            if (pointers != nullptr && characters != nullptr) {
                const u32 offset = pointer & (Bus::mBLOCK_SIZE - 1);
                const u32 last = charBytes * graphic; // the last step's start, from the first's
                u32 whole = clock + last < mDMA_CUTOFF
                                ? (mDMA_CUTOFF - clock - last - 1) / charCost + 1
                                : 0;
                whole = std::min({whole, count - n, Bus::mBLOCK_SIZE - offset});
                if (whole > 0) {
                    for (u32 k = 0; k < whole; ++k) {
                        const u8 index = memory.take(pointers[offset + k]);
                        h = painter.paint(h, memory.take(characters[index]));
                        if (charBytes == 2)
                            h = painter.paint(h,
                                              memory.take(characters[static_cast<u8>(index + 1)]));
                    }
                    pointer = static_cast<u16>(pointer + whole);
                    clock += whole * charCost;
                    n += whole;
                    continue;
                }
            }
            // One character, step by step.
            const u8 index = memory.read(pointer++);
            clock += graphic;
            ++n;
            bool inHole = false;
            for (u32 k = 0; k < charBytes; ++k) {
                if (clock >= mDMA_CUTOFF) return clock;
                if (pageInHole) {
                    clock += mHOLE_COST;
                    inHole = true;
                    break;
                }
                const u8 byte =
                    memory.read(static_cast<u16>(page << 8 | static_cast<u8>(index + k)));
                clock += graphic;
                h = painter.paint(h, byte);
            }
            if (inHole) break;
        }
    }
    return clock;
}

void Maria::refreshColours() {
    const u8 mask = (ctrl & mCTRL_COLOUR_KILL) ? 0x0F : 0xFF;
    for (u32 e = 0; e < 32; ++e) {
        u32 even = e;
        u32 odd = e;
        switch (ctrl & mCTRL_READ_MODE) {
        case 2:
            even = (e & 0x12) | ((e >> 3) & 1);
            odd = ((e & 1) << 1) | ((e >> 2) & 1) | (e & 0x10);
            break;
        case 3:
            even = e & 0x1E;
            odd = ((e & 1) << 1) | (e & 0x1C);
            break;
        default: break; // read modes 00 and 01 (black) take the entry as it is
        }
        const bool blank = (ctrl & mCTRL_READ_MODE) == 1;
        entryColours[e][0] = blank ? 0 : static_cast<u8>(paletteTable[even] & mask);
        entryColours[e][1] = blank ? 0 : static_cast<u8>(paletteTable[odd] & mask);
        std::memcpy(&entryPairs[e], entryColours[e], 2);
    }
    backgroundColour = static_cast<u8>(paletteTable[0] & mask);
    borderColour = (ctrl & mCTRL_BORDER_BACKGROUND) ? backgroundColour : 0;
    coloursStale = false;
}

namespace {

/// Sets n bytes to v with word stores (the last one may overlap the one before). Most calls
/// cover the few clocks of one processor step.
inline void fillColumns(u8* p, u8 v, u32 n) {
    const u64 word = v * 0x0101010101010101ull;
    if (n >= 8) {
        for (u32 i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
    } else if (n >= 4) {
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
    } else {
        for (u32 i = 0; i < n; ++i) p[i] = v;
    }
}

} // namespace

void Maria::renderSpan(u32 clock) {
    const u32 end = std::min(clock, mLINE_CLOCKS);
    u32 x = renderX;
    renderX = end;
    if (frameBuffer == nullptr) return;
    u8* row = frameBuffer + line * mLINE_CLOCKS;
    if (line < mVISIBLE_FIRST_LINE || line >= visibleEndLine || !enabled) {
        fillColumns(row + x, 0, end - x);
        return;
    }
    if (coloursStale) refreshColours();
    if (x < mPICTURE_FIRST_COLUMN) {
        const u32 stop = std::min(end, mPICTURE_FIRST_COLUMN);
        fillColumns(row + x, borderColour, stop - x);
        x = stop;
        if (x == end) return;
    }
    if (!dmaActive) {
        fillColumns(row + x, backgroundColour, end - x);
        return;
    }
    renderPicture(row, x, end);
}

void Maria::renderPicture(u8* row, u32 x, u32 end) const {
    const u8* entries = lineBuffer[displayBuffer];
    u32 e = (x - mPICTURE_FIRST_COLUMN) >> 1; // each entry covers an even and an odd column
    if ((x - mPICTURE_FIRST_COLUMN) & 1) row[x++] = entryColours[entries[e++] & 31][1];
    u8* out = row + x;
    const u32 pairs = (end - x) >> 1;
    u32 n = 0;
    // Eight entries at a time: stretches with nothing painted are common and take the
    // background colour in two stores.
    const u64 background = entryPairs[0] * 0x0001000100010001ull;
    for (; n + 8 <= pairs; n += 8, out += 16) {
        u64 eight;
        std::memcpy(&eight, entries + e + n, 8);
        if (eight == 0) {
            std::memcpy(out, &background, 8);
            std::memcpy(out + 8, &background, 8);
            continue;
        }
        // Every entry is below 32: painting writes five bits and restoring masks them.
        for (u32 k = 0; k < 8; ++k) std::memcpy(out + 2 * k, &entryPairs[entries[e + n + k]], 2);
    }
    for (; n < pairs; ++n, out += 2) std::memcpy(out, &entryPairs[entries[e + n]], 2);
    e += pairs;
    x += 2 * pairs;
    if (x < end) row[x] = entryColours[entries[e] & 31][0];
}

void Maria::endLine() {
    flushRender();
    std::swap(dmaBuffer, displayBuffer);
    dmaCycles = 0;
    renderX = renderDue = 0;
    dmaDone = false;
    updateWorkClock();
    if (dmaActive) std::memset(lineBuffer[dmaBuffer], 0, sizeof lineBuffer[dmaBuffer]);
}

u8 Maria::readRegister(bool isDma, u16 address, u8 busValue) const {
    (void)isDma;
    if ((address & 0x1F) == mREG_MSTAT) return vblank ? 0x80 : 0x00;
    return busValue;
}

void Maria::writeRegister(u16 address, u8 value) {
    flushRender(); // columns up to the end of the previous step keep the old values
    const u8 reg = address & 0x1F;
    switch (reg) {
    case mREG_BACKGRND:
        for (int p = 0; p < 8; ++p) paletteTable[4 * p] = value;
        coloursStale = true;
        return;
    case mREG_WSYNC:
        wsyncPending = true;
        updateWorkClock();
        return;
    case mREG_MSTAT: return;
    case mREG_DPPH: dpph = value; return;
    case mREG_DPPL: dppl = value; return;
    case mREG_CHBASE: chbase = value; return;
    case mREG_OFFSET: offset = value; return;
    case mREG_CTRL:
        ctrl = value;
        coloursStale = true;
        return;
    default:
        // The other registers are palette colours 1-3: palette = reg / 4, colour = reg % 4.
        paletteTable[reg] = value;
        coloursStale = true;
        return;
    }
}

void Maria::getLineBuffers(u8* out) const {
    static_assert(sizeof lineBuffer == mLINE_BUFFERS_SIZE);
    std::memcpy(out, lineBuffer, sizeof lineBuffer);
}

void Maria::setLineBuffers(const u8* in) {
    // Entries are five bits (palette and colour): the pixel output indexes by them unmasked.
    for (u32 b = 0; b < 2; ++b)
        for (u32 i = 0; i < mLINE_BUFFER_SIZE; ++i)
            lineBuffer[b][i] = in[b * mLINE_BUFFER_SIZE + i] & 31;
}

bool Maria::saveState(std::FILE* file) {
    flushRender();
    u8 record[mRECORD_SIZE];
    RecordWriter w(record);
    w.putBytes(paletteTable, sizeof paletteTable);
    w.put8(dpph);
    w.put8(dppl);
    w.put8(chbase);
    w.put8(offset);
    w.put8(ctrl);
    w.put8(static_cast<u8>(vblank | inVisibleWindow << 1 | wsyncPending << 2 | dmaDone << 3 |
                           writeMode << 4 | dmaActive << 5 | region << 6 | dliPending << 7));
    w.put16(dllPointer);
    w.put16(dlPointer);
    w.put8(zoneControl);
    w.put8(offsetCounter);
    w.put16(holeyMask);
    w.put8(enabled ? 1 : 0);
    w.put8(0);
    w.put32(dmaBuffer);
    w.put32(displayBuffer);
    w.put32(line);
    w.put32(dmaCycles);
    w.put32(renderX);
    return w.complete() && saveChunk(file, "MARIA", record, sizeof record);
}

bool Maria::loadState(std::FILE* file) {
    u8 record[mRECORD_SIZE];
    if (!loadChunk(file, "MARIA", record, sizeof record)) return false;
    RecordReader r(record);
    u8 palette[32];
    r.getBytes(palette, sizeof palette);
    const u8 regs[5] = {r.get8(), r.get8(), r.get8(), r.get8(), r.get8()};
    const u8 flags = r.get8();
    const u16 dll = r.get16();
    const u16 dl = r.get16();
    const u8 zone = r.get8();
    const u8 counter = r.get8();
    const u16 holes = r.get16();
    const u8 on = r.get8();
    r.skip(1);
    const u32 dmaBuf = r.get32();
    const u32 displayBuf = r.get32();
    const u32 savedLine = r.get32();
    const u32 cycles = r.get32();
    const u32 column = r.get32();
    // A state made under the other region, or whose buffer indexes, line or column lie
    // outside the chip's ranges, is refused before anything is changed. The two buffers are
    // always distinct: one is painted while the other is shown.
    if (((flags >> 6) & 1) != region) return false;
    if (dmaBuf > 1 || displayBuf > 1 || dmaBuf == displayBuf) return false;
    if (savedLine >= linesPerFrame || column > mLINE_CLOCKS) return false;
    std::memcpy(paletteTable, palette, sizeof palette);
    dpph = regs[0];
    dppl = regs[1];
    chbase = regs[2];
    offset = regs[3];
    ctrl = regs[4];
    vblank = flags & 0x01;
    inVisibleWindow = flags & 0x02;
    wsyncPending = flags & 0x04;
    dmaDone = flags & 0x08;
    updateWorkClock();
    writeMode = flags & 0x10;
    dmaActive = flags & 0x20;
    dliPending = flags & 0x80;
    dllPointer = dll;
    dlPointer = dl;
    zoneControl = zone;
    offsetCounter = counter;
    holeyMask = holes;
    enabled = on != 0;
    dmaBuffer = dmaBuf;
    displayBuffer = displayBuf;
    line = savedLine;
    dmaCycles = cycles;
    renderX = renderDue = column;
    coloursStale = true;
    return true;
}

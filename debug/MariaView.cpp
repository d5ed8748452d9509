/*
 * Walks Maria's display-list list from the address in DPPH and DPPL. For each zone it reads the
 * entry and then the headers of that zone's display list, using bus peeks flagged as
 * side-effect-free. From Maria's header and graphics costs it estimates the DMA clocks of every
 * object and zone. read fills the zone list and must run before toText, which formats that list;
 * describeDisplayLists does both for one console.
 */
#include "debug/MariaView.h"

#include "core/Console.h"

#include <cstdio>

namespace {

/// More headers than any line has time for: a list that runs on is shown this far.
constexpr u32 mMAX_HEADERS = 64;
/// Lines from the display-list-list load to the last line with DMA, NTSC and PAL.
constexpr u32 mFIRST_DMA_LINE = 16;

// Gives $ and at least `digits` upper-case hex digits, so hex(0x1F, 4) is "$001F"; the buffer
// holds the $, eight digits and the terminator.
std::string hex(u32 value, int digits) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "$%0*X", digits, value);
    return buffer;
}

} // namespace

void MariaView::read(const Console& console) {
    const Bus& bus = console.getBus();
    const Maria& maria = console.getMaria();
    auto peek = [&bus](u16 a) { return bus.peek(a, true); };
    zones.clear();
    ctrl = maria.getCtrl();
    // DMA counts as on only when Maria is enabled and bits 6-5 of CTRL read binary 10.
    dmaOn = maria.isEnabled() && (ctrl & 0x60) == 0x40;
    dll = static_cast<u16>(maria.getDpph() << 8 | maria.getDppl());
    const u32 header = maria.getHeaderCost();
    const u32 graphic = maria.getGraphicsCost();
    const u8 charWidth = (ctrl & 0x10) ? 2 : 1;
    const u32 endLine = maria.getLinesPerFrame() - 5; // the first line without DMA
    u32 line = mFIRST_DMA_LINE;
    u16 at = dll;
    bool writeMode = false;
    // Every zone adds at least one line, so the walk reaches endLine; the cap on the zone count is
    // a further bound.
    while (line < endLine && zones.size() < maria.getLinesPerFrame()) {
        MariaZone_s z;
        z.entry = at;
        z.control = peek(at);
        z.list =
            static_cast<u16>(peek(static_cast<u16>(at + 1)) << 8 | peek(static_cast<u16>(at + 2)));
        at = static_cast<u16>(at + 3);
        // The low four bits hold the line count minus one, so 0x0F gives 16 lines.
        z.lines = (z.control & 0x0F) + 1u;
        z.firstLine = line;
        z.dli = z.control & 0x80;
        const u8 holes = z.control & 0x60;
        // The hole bits become an address mask: 0x20 gives 0x220 << 6 = 0x8800, 0x40 gives 0x9000
        // and 0x60 gives 0x9800, the three masks toText names.
        z.holeMask = holes == 0 ? 0 : static_cast<u16>((holes | 0x200) << 6);
        u16 p = z.list;
        z.ended = false;
        for (u32 n = 0; n < mMAX_HEADERS; ++n) {
            const u16 start = p;
            const u8 low = peek(p++);
            const u8 kind = peek(p++);
            // A second header byte with none of the 0x5F bits set ends the list, and reading that
            // end marker costs two header slots.
            if ((kind & 0x5F) == 0) {
                z.clocks += 2 * header;
                z.ended = true;
                break;
            }
            MariaObject_s o;
            o.header = start;
            const u8 high = peek(p++);
            u8 paletteWidth = kind;
            // 0x40 in those bits marks a 5-byte header: write mode and indirect come from this
            // byte and palette and width from an extra one. writeMode lives outside the zone loop,
            // so a 4-byte header shows the last mode set by any earlier header, even in an earlier
            // zone.
            if ((kind & 0x5F) == 0x40) {
                o.extended = true;
                writeMode = kind & 0x80;
                o.indirect = kind & 0x20;
                paletteWidth = peek(p++);
            }
            o.horizontal = peek(p++);
            o.writeMode = writeMode;
            o.palette = paletteWidth >> 5;
            // Width counts down from 32, so low bits 0x1E give width 2; the palette is the top
            // three bits.
            o.width = static_cast<u8>(32 - (paletteWidth & 0x1F));
            o.address = static_cast<u16>(high << 8 | low);
            o.charWidth = o.indirect ? charWidth : 1;
            // For example, a 5-byte indirect header of width 2 with 2-byte characters costs 5
            // header units plus 2 * 3 graphics units, and a 4-byte direct one of width 2 costs 4
            // header units plus 2 graphics units.
            o.clocks = (o.extended ? 5 : 4) * header +
                       o.width * (o.indirect ? 1u + charWidth : 1u) * graphic;
            z.clocks += o.clocks;
            z.objects.push_back(o);
        }
        zones.push_back(std::move(z));
        line += zones.back().lines;
    }
}

std::string MariaView::toText() const {
    char text[200];
    std::snprintf(text, sizeof text, "display-list list at %s, CTRL %s (DMA %s, characters %s)\n",
                  hex(dll, 4).c_str(), hex(ctrl, 2).c_str(), dmaOn ? "on" : "off",
                  (ctrl & 0x10) ? "2 bytes" : "1 byte");
    std::string out = text;
    u32 index = 0;
    for (const MariaZone_s& z : zones) {
        const char* holes = z.holeMask == 0x8800   ? "holes 8 lines (A15, A11), "
                            : z.holeMask == 0x9000 ? "holes 16 lines (A15, A12), "
                            : z.holeMask == 0x9800 ? "holes (A15, A12, A11), "
                                                   : "";
        // The line range is inclusive, so firstLine 16 with 2 lines shows 16-17; a zone whose
        // clocks exceed mLINE_BUDGET is marked as running out.
        std::snprintf(text, sizeof text,
                      "zone %u at %s: lines %u-%u (%u), %s%slist %s, %u clocks of %u%s\n", index++,
                      hex(z.entry, 4).c_str(), z.firstLine, z.firstLine + z.lines - 1, z.lines,
                      z.dli ? "DLI, " : "", holes, hex(z.list, 4).c_str(), z.clocks, mLINE_BUDGET,
                      z.clocks > mLINE_BUDGET ? " (runs out)" : "");
        out += text;
        for (const MariaObject_s& o : z.objects) {
            std::snprintf(
                text, sizeof text,
                "  %s %s %-8s x=%-3u width %-2u palette %u write mode %u %s %s%s, %u "
                "clocks\n",
                hex(o.header, 4).c_str(), o.extended ? "5-byte" : "4-byte",
                o.indirect ? "indirect" : "direct", o.horizontal, o.width, o.palette,
                o.writeMode ? 1 : 0, o.indirect ? "chars" : "graphics", hex(o.address, 4).c_str(),
                o.indirect ? (o.charWidth == 2 ? " (2-byte characters)" : " (1-byte characters)")
                           : "",
                o.clocks);
            out += text;
        }
        // A list that reached mMAX_HEADERS headers without an end marker gets this note.
        if (!z.ended) out += "  (no end marker within 64 headers)\n";
    }
    return out;
}

std::string describeDisplayLists(const Console& console) {
    MariaView view;
    view.read(console);
    return view.toText();
}

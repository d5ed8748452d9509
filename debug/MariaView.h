// Maria's display lists as the program left them in memory: the display-list list with every
// zone (lines, holes, interrupt flag, where its list lies) and every zone's list decoded into
// objects. Everything is read through the bus's peek, so looking changes nothing.
#pragma once

#include "common/Types.h"

#include <string>
#include <vector>

class Console;

struct MariaObject_s {
    u16 header = 0;         ///< address of the object's header
    bool extended = false;  ///< a 5-byte header
    bool indirect = false;  ///< character mode: the address points at character indexes
    bool writeMode = false; ///< two 4-bit pixels per byte (else four 2-bit pixels)
    u8 palette = 0;
    u8 width = 0;      ///< bytes, or characters in indirect mode (1 to 32)
    u8 horizontal = 0; ///< position of the first pixel
    u16 address = 0;   ///< graphics (direct) or character indexes (indirect)
    u8 charWidth = 1;  ///< bytes per character (indirect only; CTRL bit 4)
    u32 clocks = 0;    ///< the header and graphic fetches, with no hole met
};

struct MariaZone_s {
    u16 entry = 0;     ///< address of the display-list-list entry
    u8 control = 0;    ///< its first byte
    u32 lines = 1;     ///< offset + 1
    u32 firstLine = 0; ///< Maria's line counter during the zone's first pass
    bool dli = false;  ///< the interrupt raised at the end of the previous zone's last pass
    u16 holeMask = 0;  ///< 0, or the address bits that make a hole: 0x8800, 0x9000, 0x9800
    u16 list = 0;      ///< address of the zone's display list
    std::vector<MariaObject_s> objects;
    bool ended = true; ///< the list ends within the headers a line can hold
    u32 clocks = 0;    ///< the list's walk with no hole met, the end marker included
};

class MariaView {
public:
    /// Reads the display-list list from DPPH/DPPL onward, zone by zone, until the zones cover
    /// the lines with display-list DMA.
    void read(const Console& console);
    const std::vector<MariaZone_s>& getZones() const { return zones; }
    /// Clocks a line's walk has before the cut-off (from clock 33).
    static constexpr u32 mLINE_BUDGET = 450 - 33;
    std::string toText() const;

private:
    std::vector<MariaZone_s> zones;
    u16 dll = 0;
    u8 ctrl = 0;
    bool dmaOn = false;
};

/// The display lists as text, for the prompt's `dl` command.
std::string describeDisplayLists(const Console& console);

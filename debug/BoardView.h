// The chips' and the cartridge board's registers, and the bank map: what each range of the
// address space reaches, as the processor and as Maria's fetches see it. Reading them changes
// nothing in the machine.
#pragma once

#include "common/Types.h"

#include <string>
#include <vector>

class Console;

/// One register of the chip view.
struct ChipField_s {
    std::string group; ///< "RIOT", "TIA", "Maria", "POKEY", "Cart POKEY 1", "Board"...
    std::string name;
    std::string value; ///< "$1F"
};

/// The RIOT's, the TIA's and Maria's registers, the expansion module's POKEY, the board's
/// POKEYs and the board's own registers.
std::vector<ChipField_s> describeChips(Console& console);
/// The chip view as prompt text: one line per group.
std::string chipsText(Console& console);

/// A range of addresses that reaches one stretch of one memory or device.
struct BankRange_s {
    u16 first = 0;
    u16 last = 0;
    std::string processor; ///< e.g. "ROM bank 3 +$0000", "console RAM +$0840", "TIA"
    std::string dma;       ///< what Maria's fetches reach there (equal to `processor` mostly)
};

/// The whole address space in ranges.
std::vector<BankRange_s> describeBanks(const Console& console);
/// What the processor (or Maria's fetches) reach at one address, e.g. "ROM bank 3 +$1000".
std::string bankAt(const Console& console, u16 address, bool isDma = false);
/// The bank map as prompt text: one line per range, Maria's view after it where it differs.
std::string banksText(const Console& console);

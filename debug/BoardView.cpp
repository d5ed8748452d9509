/*
 * Builds the debugger's text views of the console. describeChips collects register values: RIOT
 * and TIA input registers through the bus's peek, TIA sound registers, Maria's display registers,
 * any POKEYs and the cartridge board's own fields. chipsText joins them into one line per group.
 * describeBanks walks the 64 KB address space in 32-byte units and asks reachOf what the processor
 * and Maria's DMA each reach there. It merges neighbouring units into ranges, and banksText prints
 * those ranges.
 */
#include "debug/BoardView.h"

#include "core/Console.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Upper-case hex after a '$', zero-padded to `digits`: hex(0x2A, 4) gives "$002A".
std::string hex(u32 value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

/// The chip registers that can be read without touching the chip: the RIOT's and the TIA's
/// input registers through the bus's peek.
struct PeekRegister {
    const char* group;
    const char* name;
    u16 address;
};
constexpr PeekRegister mPEEKED[] = {
    {"RIOT", "SWCHA", 0x280},  {"RIOT", "SWACNT", 0x281}, {"RIOT", "SWCHB", 0x282},
    {"RIOT", "SWBCNT", 0x283}, {"RIOT", "INTIM", 0x284},  {"RIOT", "TIMINT", 0x285},
    {"TIA", "INPT0", 0x08},    {"TIA", "INPT1", 0x09},    {"TIA", "INPT2", 0x0A},
    {"TIA", "INPT3", 0x0B},    {"TIA", "INPT4", 0x0C},    {"TIA", "INPT5", 0x0D},
    {"Maria", "MSTAT", 0x28},
};

// These addresses are handed to the TIA's getAudioRegister, not read through the bus.
constexpr std::pair<const char*, u16> mTIA_SOUND[] = {
    {"AUDC0", 0x15}, {"AUDC1", 0x16}, {"AUDF0", 0x17},
    {"AUDF1", 0x18}, {"AUDV0", 0x19}, {"AUDV1", 0x1A},
};

// Offsets given to Pokey::getRegister: 0 to 8 and then 15, so offsets 9 to 14 are not shown.
constexpr std::pair<const char*, u16> mPOKEY_REGISTERS[] = {
    {"AUDF1", 0}, {"AUDC1", 1}, {"AUDF2", 2}, {"AUDC2", 3},  {"AUDF3", 4},
    {"AUDC3", 5}, {"AUDF4", 6}, {"AUDC4", 7}, {"AUDCTL", 8}, {"SKCTL", 15},
};

// A null chip adds no fields, so an absent POKEY leaves no group.
void addPokey(std::vector<ChipField_s>& out, const char* group, const Pokey* pokey) {
    if (pokey == nullptr) return;
    for (const auto& [name, address] : mPOKEY_REGISTERS)
        out.push_back({group, name, hex(pokey->getRegister(address), 2)});
}

/// What one 32-byte unit of the address space reaches: a name and, for memory, the offset of
/// its first byte (-1 for registers and devices).
struct Reach {
    std::string name;
    s64 offset = -1;
    // Memory shows its offset, e.g. "console RAM +$0040"; a register or device shows its name
    // alone.
    std::string text() const {
        return offset < 0 ? name : name + " +" + hex(static_cast<u32>(offset), 4);
    }
};

// Each unit is judged by its first address only, so a mapping change inside a unit does not show.
constexpr u32 mUNIT = 32;

// The checks run in order, so the TIA and Maria windows win over the RAM windows. Example with
// Maria: $0140 masks to $0040, which passes both register tests. It falls in the $0140-$01FF
// window and gives console RAM +$0940.
Reach consoleReach(const Bus& bus, u16 a) {
    if (bus.isMariaEnabled()) {
        if (a >= 0x2800) return {"nothing"};
        if (a >= 0x1800) return {"console RAM", a - 0x1800};
        if ((a & 0xFCFF) < 0x20) return {"TIA"};
        if ((a & 0xFCFF) < 0x40) return {"Maria"};
        if ((a >= 0x0040 && a < 0x0100) || (a >= 0x0140 && a < 0x0200))
            return {"console RAM", 0x800 + (a & 0x1FF)};
        if ((a & 0xFEFF) >= 0x0280 && (a & 0xFEFF) < 0x0300) return {"RIOT"};
        if ((a & 0xFEFF) >= 0x0480 && (a & 0xFEFF) < 0x0500) return {"RIOT RAM", a & 0x7F};
        return {"nothing"};
    }
    // The map without Maria: $02FF folds the mirrors. For example, $0480 gives b = $0080, which is
    // RIOT RAM at offset 0.
    if ((a & 0x1FFF) >= 0x1000) return {"nothing"};
    const u16 b = a & 0x02FF;
    if (b < 0x80) return {"TIA"};
    if (b < 0x100) return {"RIOT RAM", a & 0x7F};
    if (b >= 0x280 && b < 0x300) return {"RIOT"};
    return {"nothing"};
}

// The console's view comes first, then the BIOS above $8000, then the cartridge page when a board
// and a cart are present.
Reach reachOf(const Console& console, u16 a, bool isDma) {
    const Bus& bus = console.getBus();
    Reach r = consoleReach(bus, a);
    if (bus.isBiosMapped() && a >= 0x8000) r = {"BIOS", a & 0x7FFF};
    const CartBoard* board = console.getBoard();
    if (board == nullptr || !bus.hasCart()) return r;
    // With the BIOS mapped, the board is looked up at the address masked with $2FFF, e.g. $4123
    // looks up page $01.
    const u16 cart = bus.isBiosMapped() ? static_cast<u16>(a & 0x2FFF) : a;
    const CartPage_s& page = board->getPage(cart >> 8);
    const u8 kind = isDma ? page.dmaReadKind : page.readKind;
    if (kind == mPAGE_MEMORY) {
        const u8* at = (isDma ? page.dmaRead : page.read) + (cart & 0xFF);
        char region[64];
        u32 offset = 0;
        if (board->nameMemory(at, region, sizeof region, &offset)) return {region, offset};
        return {"cart memory"};
    }
    // Boards leave the console's own addresses to the console unless a page is theirs.
    if (kind == mPAGE_DEVICE && cart >= 0x4000) return {"cart registers"};
    // Registers that are only written leave reads open.
    if (kind == mPAGE_OPEN && page.writeKind == mPAGE_DEVICE && cart >= 0x4000)
        return {"cart registers (write-only)"};
    // Other page kinds, and device pages below $4000, keep the console or BIOS view.
    return r;
}

} // namespace

std::vector<ChipField_s> describeChips(Console& console) {
    std::vector<ChipField_s> out;
    const Bus& bus = console.getBus();
    for (const PeekRegister& p : mPEEKED)
        out.push_back({p.group, p.name, hex(bus.peek(p.address, false), 2)});
    for (const auto& [name, address] : mTIA_SOUND)
        out.push_back({"TIA", name, hex(console.getTia().getAudioRegister(address), 2)});
    const Maria& maria = console.getMaria();
    out.push_back({"Maria", "DPPH", hex(maria.getDpph(), 2)});
    out.push_back({"Maria", "DPPL", hex(maria.getDppl(), 2)});
    out.push_back({"Maria", "CHBASE", hex(maria.getChbase(), 2)});
    out.push_back({"Maria", "CTRL", hex(maria.getCtrl(), 2)});
    addPokey(out, "POKEY", console.getXBoard().getPokey());
    if (const CartBoard* board = console.getBoard()) {
        addPokey(out, "Cart POKEY 1", board->getPokey(0));
        addPokey(out, "Cart POKEY 2", board->getPokey(1));
        BoardField_s fields[CartBoard::mMAX_FIELDS];
        const u32 n = board->describe(fields);
        for (u32 i = 0; i < n; ++i)
            out.push_back({"Board", fields[i].name, hex(fields[i].value, fields[i].digits)});
    }
    return out;
}

std::string chipsText(Console& console) {
    // One line per group, in the order the groups first appear.
    std::vector<std::pair<std::string, std::string>> lines;
    for (const ChipField_s& f : describeChips(console)) {
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const auto& l) { return l.first == f.group; });
        // The first field of a group starts its line, e.g. "RIOT:", and later fields append "
        // SWCHA=$FF".
        if (line == lines.end()) line = lines.insert(lines.end(), {f.group, f.group + ":"});
        line->second += " " + f.name + "=" + f.value;
    }
    std::string text;
    for (const auto& line : lines) text += line.second + "\n";
    return text;
}

std::vector<BankRange_s> describeBanks(const Console& console) {
    std::vector<BankRange_s> out;
    Reach lastCpu, lastDma;
    // The counter is u32 so that it can reach $10000 and end the loop; a u16 would wrap to 0.
    for (u32 a = 0; a < 0x10000; a += mUNIT) {
        const Reach cpu = reachOf(console, static_cast<u16>(a), false);
        const Reach dma = reachOf(console, static_cast<u16>(a), true);
        // A unit continues the range when the names match, and either neither has an offset or the
        // offset grew by exactly 32. For example, "console RAM +$0000" then "+$0020" continues the
        // range, while a jump in offset starts a new one.
        const auto continues = [](const Reach& before, const Reach& now) {
            return before.name == now.name &&
                   (now.offset < 0 ? before.offset < 0
                                   : before.offset >= 0 && before.offset + mUNIT == now.offset);
        };
        // Both the processor view and the DMA view must continue; the range keeps the text of its
        // first unit.
        if (!out.empty() && continues(lastCpu, cpu) && continues(lastDma, dma)) {
            out.back().last = static_cast<u16>(a + mUNIT - 1);
        } else {
            out.push_back(
                {static_cast<u16>(a), static_cast<u16>(a + mUNIT - 1), cpu.text(), dma.text()});
        }
        lastCpu = cpu;
        lastDma = dma;
    }
    return out;
}

std::string bankAt(const Console& console, u16 address, bool isDma) {
    return reachOf(console, address, isDma).text();
}

std::string banksText(const Console& console) {
    std::string text;
    for (const BankRange_s& r : describeBanks(console)) {
        text += hex(r.first, 4) + "-" + hex(r.last, 4) + "  " + r.processor;
        // Maria's view is shown only where it differs from the processor's.
        if (r.dma != r.processor) text += "  (Maria: " + r.dma + ")";
        text += "\n";
    }
    return text;
}

#include "cart/BoardTable.h"

#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
#include "cart/CartBoardBankSet.h"
#include "cart/CartBoardEmpty.h"
#include "cart/CartBoardGalleon.h"
#include "cart/CartBoardLattice.h"
#include "cart/CartBoardSuper.h"

#include <cstring>
#include <new>

namespace {

template <typename Board, auto... args> std::unique_ptr<CartBoard> make() {
    return std::unique_ptr<CartBoard>(new (std::nothrow) Board(args...));
}

constexpr BoardEntry_s mBOARDS[] = {
    {"EMPTY", make<CartBoardEmpty>},
    {"16K", make<CartBoard32K>},
    {"32K", make<CartBoard32K>},
    {"48K", make<CartBoard48K>},
    {"SUPER", make<CartBoardSuper>},
    {"GALLEON", make<CartBoardGalleon, false>},
    {"GALLEY", make<CartBoardGalleon, false>},
    {"GALLERY", make<CartBoardGalleon, true>},
    {"LATTICE", make<CartBoardLattice>},
    {"ABSOLUTE", make<CartBoardAbsolute>},
    {"ACTIVISION", make<CartBoardActivision>},
    {"BANKSET", make<CartBoardBankSet, true>},
    {"SUPERGAME", make<CartBoardBankSet, false>},
};

// Image header: the high type byte picks the family, bit 1 of the low byte the banked board.
constexpr u8 mTYPE_HIGH_PLAIN = 0;
constexpr u8 mTYPE_HIGH_ACTIVISION = 1;
constexpr u8 mTYPE_HIGH_ABSOLUTE = 2;
constexpr u8 mTYPE_LOW_BANKED = 0x02;

} // namespace

const BoardEntry_s* boardTable() {
    return mBOARDS;
}

u32 boardTableSize() {
    return sizeof mBOARDS / sizeof mBOARDS[0];
}

const BoardEntry_s* findBoard(const char* line) {
    if (line == nullptr) return nullptr;
    for (const BoardEntry_s& entry : mBOARDS)
        if (std::strcmp(entry.line, line) == 0) return &entry;
    return nullptr;
}

const char* imageBoardLine(u8 typeHigh, u8 typeLow, u32 romSize) {
    switch (typeHigh) {
    case mTYPE_HIGH_PLAIN: break;
    case mTYPE_HIGH_ACTIVISION: return "ACTIVISION";
    case mTYPE_HIGH_ABSOLUTE: return "ABSOLUTE";
    default: return nullptr;
    }
    if (typeLow & mTYPE_LOW_BANKED) return "SUPER";
    if (romSize == CartBoard48K::mROM_SIZE) return "48K";
    if (romSize <= CartBoard32K::mROM_SIZE) return "32K";
    return nullptr;
}

namespace {

/// The device byte of the older boards for a $4000 area and a POKEY there; false when they
/// cannot show it.
bool olderDeviceCode(const A78Header_s& h, u8* code) {
    const bool banked = h.mapper == A78Mapper_e::SuperGame;
    const bool pokey = h.pokeys & mA78_POKEY_4000;
    // The older loader never saw the EXFIX and bank-RAM bits of the type word: an image read
    // by it keeps its board (a linear one ignores both, a SuperGame one gets its fixed bank
    // copy, or its POKEY). RAM banked through the bank register comes from the version-4
    // options byte, which 7800basic's images carry, and needs the newer board.
    if (h.area == A78Area_e::BankedRam && banked && h.fromV4) return false;
    const A78Area_e area =
        h.area == A78Area_e::Exfix || h.area == A78Area_e::BankedRam ? A78Area_e::None : h.area;
    if (pokey && area != A78Area_e::None) return false;
    switch (area) {
    case A78Area_e::None:
        *code = banked ? (pokey ? 0x03 : 0x02) : (pokey ? 0x01 : 0x00);
        return true;
    case A78Area_e::Exram: *code = banked ? 0x06 : 0x04; return true;
    case A78Area_e::ExramA8: *code = 0x80; return !banked;
    case A78Area_e::Exrom: *code = 0x0A; return banked;
    default: return false;
    }
}

constexpr u32 mLINEAR_MAX = 0xD800; // down to $2800
constexpr u32 mBANKED_RAM_SET_MAX = CartBoardBankSet::mBANKED_RAM_SET_MAX;

} // namespace

const char* headerBoardLine(const A78Header_s& h, u8* deviceCode, A78Refusal_e* refusal) {
    A78Refusal_e dummy;
    if (refusal == nullptr) refusal = &dummy;
    *refusal = A78Refusal_e::None;
    *deviceCode = h.legacyLow;
    if (h.legacy) {
        const char* line = imageBoardLine(static_cast<u8>(h.typeWord >> 8), h.legacyLow, h.romSize);
        if (line == nullptr) *refusal = A78Refusal_e::Type;
        return line;
    }
    const bool lowPokeys = (h.pokeys & ~mA78_POKEY_4000) != 0;
    switch (h.mapper) {
    case A78Mapper_e::Souper: *refusal = A78Refusal_e::Souper; return nullptr;
    case A78Mapper_e::Activision:
    case A78Mapper_e::Absolute:
        if (h.bankSet || h.pokeys != 0 || h.area != A78Area_e::None) {
            *refusal = A78Refusal_e::OtherMapper;
            return nullptr;
        }
        *deviceCode = 0;
        return h.mapper == A78Mapper_e::Activision ? "ACTIVISION" : "ABSOLUTE";
    case A78Mapper_e::Linear:
    case A78Mapper_e::SuperGame: break;
    }
    const bool banked = h.mapper == A78Mapper_e::SuperGame;
    u8 code = 0;
    const bool older = !h.bankSet && !lowPokeys && !h.areaConflict && olderDeviceCode(h, &code);
    if (older && banked) {
        *deviceCode = code;
        return "SUPER";
    }
    if (older && h.romSize <= CartBoard32K::mROM_SIZE) {
        *deviceCode = code;
        return "32K";
    }
    // The older loader gave a 48 KB image the 48K board whatever its device byte said.
    if (!h.bankSet && !lowPokeys && h.romSize == CartBoard48K::mROM_SIZE && !banked) {
        *deviceCode = 0;
        return "48K";
    }
    if (h.areaConflict) {
        *refusal = A78Refusal_e::Type;
        return nullptr;
    }
    // What the newer boards carry: HaltRam needs the halves of a BankSet image; a linear
    // image that reaches below $8000 leaves no room for anything at $4000.
    const u32 half = h.bankSet ? h.romSize / 2 : h.romSize;
    const bool area4000 = h.area != A78Area_e::None || (h.pokeys & mA78_POKEY_4000);
    bool fits = (h.area != A78Area_e::HaltRam || h.bankSet) &&
                (h.area != A78Area_e::BankedRam || (banked && half <= mBANKED_RAM_SET_MAX)) &&
                !((h.pokeys & mA78_POKEY_4000) && h.area != A78Area_e::None) &&
                (!h.bankSet || h.romSize % 2 == 0);
    if (!banked) {
        fits = fits && half <= mLINEAR_MAX && (half <= CartBoard32K::mROM_SIZE || !area4000) &&
               (h.area == A78Area_e::None || h.area == A78Area_e::Exram ||
                h.area == A78Area_e::ExramA8 || h.area == A78Area_e::HaltRam);
    } else {
        fits = fits && half <= CartBoardSuper::mROM_SIZE &&
               (h.area != A78Area_e::Exrom || half > CartBoardSuper::mAREA_SIZE);
    }
    if (!fits) {
        *refusal = A78Refusal_e::Type;
        return nullptr;
    }
    return h.bankSet ? "BANKSET" : "SUPERGAME";
}

const char* rawBoardLine(long length) {
    if (length <= 0) return nullptr;
    if (length <= static_cast<long>(CartBoard32K::mROM_SIZE)) return "32K";
    if (length == static_cast<long>(CartBoard48K::mROM_SIZE)) return "48K";
    if (length > static_cast<long>(CartBoard48K::mROM_SIZE)) return "SUPER";
    return nullptr;
}

std::unique_ptr<CartBoard> makeBoard(const char* line) {
    const BoardEntry_s* entry = findBoard(line);
    return entry != nullptr ? entry->make() : nullptr;
}

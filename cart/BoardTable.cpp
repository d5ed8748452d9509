#include "cart/BoardTable.h"

#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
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

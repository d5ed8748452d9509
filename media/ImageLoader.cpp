// Loading ".a78" images (a 128-byte header, then the ROM) and raw ROM images: the board is
// chosen from the header or from the image's length.
#include "cart/BoardImage.h"
#include "cart/CartBoard32K.h"
#include "cart/CartBoard48K.h"
#include "cart/CartBoardAbsolute.h"
#include "cart/CartBoardActivision.h"
#include "cart/CartBoardSuper.h"
#include "core/Console.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr char mSIGNATURE[] = "ATARI7800";
constexpr std::size_t mSIGNATURE_OFFSET = 1;
constexpr char mEND_MARKER[] = "ACTUAL CART DATA STARTS HERE";
constexpr std::size_t mEND_MARKER_OFFSET = 100;
constexpr std::size_t mROM_SIZE_OFFSET = 49;
constexpr std::size_t mTYPE_HIGH = 53;
// Bits 4-6 of the low type byte are cleared before any board reads the byte.
constexpr u8 mTYPE_LOW_MASK = 0x8F;
constexpr u8 mTYPE_BANKED = 0x02;

constexpr u32 mPLAIN_SIZE = 32768;
constexpr u32 mLARGE_SIZE = 49152;

template <typename Board> std::unique_ptr<CartBoard> makeBoard() {
    return std::unique_ptr<CartBoard>(new (std::nothrow) Board);
}

/// The board an image header names, or null when it names none.
std::unique_ptr<CartBoard> chooseImageBoard(const u8* header, u32 romSize) {
    switch (header[mTYPE_HIGH]) {
    case 0: break;
    case 1: return makeBoard<CartBoardActivision>();
    case 2: return makeBoard<CartBoardAbsolute>();
    default: return nullptr;
    }
    if (header[mHEADER_DEVICE] & mTYPE_BANKED) return makeBoard<CartBoardSuper>();
    if (romSize == mLARGE_SIZE) return makeBoard<CartBoard48K>();
    if (romSize <= mPLAIN_SIZE) return makeBoard<CartBoard32K>();
    return nullptr;
}

/// The board a raw image of this length needs, or null when none fits it.
std::unique_ptr<CartBoard> chooseRawBoard(long length) {
    if (length <= 0) return nullptr;
    if (length <= static_cast<long>(mPLAIN_SIZE)) return makeBoard<CartBoard32K>();
    if (length == static_cast<long>(mLARGE_SIZE)) return makeBoard<CartBoard48K>();
    if (length > static_cast<long>(mLARGE_SIZE)) return makeBoard<CartBoardSuper>();
    return nullptr;
}

bool readHeader(std::FILE* file, u8* header) {
    if (file == nullptr || std::fread(header, 1, mHEADER_SIZE, file) != mHEADER_SIZE) return false;
    return std::memcmp(header + mSIGNATURE_OFFSET, mSIGNATURE, sizeof mSIGNATURE - 1) == 0 &&
           std::memcmp(header + mEND_MARKER_OFFSET, mEND_MARKER, sizeof mEND_MARKER - 1) == 0;
}

u32 headerRomSize(const u8* header) {
    const u8* p = header + mROM_SIZE_OFFSET;
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 |
           static_cast<u32>(p[2]) << 8 | p[3];
}

/// Reads an image's header, chooses its board and lets the board read the ROM. Null when
/// the header is refused or the board cannot be built or loaded.
std::unique_ptr<CartBoard> loadImageBoard(std::FILE* file) {
    u8 header[mHEADER_SIZE];
    if (!readHeader(file, header)) return nullptr;
    const u32 romSize = headerRomSize(header);
    if (romSize == 0) return nullptr;
    header[mHEADER_DEVICE] &= mTYPE_LOW_MASK;
    std::unique_ptr<CartBoard> board = chooseImageBoard(header, romSize);
    if (board && !board->loadA78(file, header, romSize)) {
        board->unload();
        board.reset();
    }
    return board;
}

/// Chooses a raw image's board by the image's length and lets it read the ROM.
std::unique_ptr<CartBoard> loadRawBoard(std::FILE* file) {
    if (file == nullptr) return nullptr;
    std::unique_ptr<CartBoard> board = chooseRawBoard(measureImage(file));
    if (board && !board->loadBin(file)) {
        board->unload();
        board.reset();
    }
    return board;
}

} // namespace

bool Console::loadA78(std::FILE* file) {
    closeCart();
    if (std::unique_ptr<CartBoard> newBoard = loadImageBoard(file))
        return insertBoard(std::move(newBoard), true);
    reset();
    return bus->hasCart();
}

bool Console::loadBin(std::FILE* file) {
    closeCart();
    // A raw image carries no interrupting or sound device: its board is not connected.
    if (std::unique_ptr<CartBoard> newBoard = loadRawBoard(file))
        return insertBoard(std::move(newBoard), false);
    reset();
    return bus->hasCart();
}

#include "media/ImageLoader.h"

#include "cart/BoardImage.h"
#include "cart/BoardTable.h"
#include "core/Console.h"

#include <cstring>
#include <memory>

namespace {

constexpr char mSIGNATURE[] = "ATARI7800";
constexpr std::size_t mSIGNATURE_OFFSET = 1;
constexpr char mEND_MARKER[] = "ACTUAL CART DATA STARTS HERE";
constexpr std::size_t mEND_MARKER_OFFSET = 100;
constexpr std::size_t mROM_SIZE_OFFSET = 49;
constexpr std::size_t mTYPE_HIGH = 53;
// Bits 4-6 of the low type byte are cleared before any board reads the byte.
constexpr u8 mTYPE_LOW_MASK = 0x8F;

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
    std::unique_ptr<CartBoard> board =
        makeBoard(imageBoardLine(header[mTYPE_HIGH], header[mHEADER_DEVICE], romSize));
    if (board && !board->loadA78(file, header, romSize)) {
        board->unload();
        board.reset();
    }
    return board;
}

/// Chooses a raw image's board by the image's length and lets it read the ROM.
std::unique_ptr<CartBoard> loadRawBoard(std::FILE* file) {
    if (file == nullptr) return nullptr;
    std::unique_ptr<CartBoard> board = makeBoard(rawBoardLine(measureImage(file)));
    if (board && !board->loadBin(file)) {
        board->unload();
        board.reset();
    }
    return board;
}

} // namespace

bool loadA78(Console& console, std::FILE* file) {
    console.closeCart();
    return console.insertBoard(loadImageBoard(file), true);
}

bool loadBin(Console& console, std::FILE* file) {
    console.closeCart();
    return console.insertBoard(loadRawBoard(file), false);
}

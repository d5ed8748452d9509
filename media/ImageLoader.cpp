#include "media/ImageLoader.h"

#include "cart/BoardImage.h"
#include "cart/BoardTable.h"
#include "core/Console.h"

#include <cstring>
#include <memory>

namespace {

/// Reads an image's header, chooses its board and lets the board read the ROM. Null when
/// the header is refused or the board cannot be built or loaded.
std::unique_ptr<CartBoard> loadImageBoard(std::FILE* file, A78Header_s* parsed,
                                          A78Refusal_e* refusal) {
    *refusal = A78Refusal_e::Damaged;
    u8 header[mHEADER_SIZE];
    if (file == nullptr || std::fread(header, 1, mHEADER_SIZE, file) != mHEADER_SIZE)
        return nullptr;
    *refusal = parseA78Header(header, parsed);
    if (*refusal != A78Refusal_e::None) return nullptr;
    u8 deviceCode = 0;
    const char* line = headerBoardLine(*parsed, &deviceCode, refusal);
    if (line == nullptr) return nullptr;
    // The older boards read their device from byte 54 as the older loader left it; the
    // newer ones read the whole header.
    if (std::strcmp(line, "BANKSET") != 0 && std::strcmp(line, "SUPERGAME") != 0)
        header[mHEADER_DEVICE] = deviceCode;
    std::unique_ptr<CartBoard> board = makeBoard(line);
    if (board && !board->loadA78(file, header, parsed->romSize)) {
        board->unload();
        board.reset();
    }
    if (!board) *refusal = A78Refusal_e::Damaged;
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

bool loadA78(Console& console, std::FILE* file, A78Refusal_e* refusal) {
    console.closeCart();
    A78Header_s header;
    A78Refusal_e why = A78Refusal_e::None;
    const bool loaded = console.insertBoard(loadImageBoard(file, &header, &why), true);
    if (loaded) console.setImageHeader(header);
    if (refusal != nullptr) *refusal = loaded ? A78Refusal_e::None : why;
    return loaded;
}

bool loadBin(Console& console, std::FILE* file) {
    console.closeCart();
    return console.insertBoard(loadRawBoard(file), false);
}

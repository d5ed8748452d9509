// Feeds arbitrary 128-byte headers to the header reader and the board choice: every field
// must come out in range, and a header the board table accepts names a board it has.
#include "cart/A78Header.h"
#include "cart/BoardTable.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    u8 raw[mA78_HEADER_SIZE] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    A78Header_s h;
    const A78Refusal_e refusal = parseA78Header(raw, &h);
    if (h.title[sizeof h.title - 1] != '\0' || h.irq > 7 || h.pokeys > 15 ||
        static_cast<u8>(h.mapper) > static_cast<u8>(A78Mapper_e::Souper) ||
        static_cast<u8>(h.area) > static_cast<u8>(A78Area_e::BankedRam))
        __builtin_trap();
    if (refusal != A78Refusal_e::None) return 0;
    u8 code = 0;
    A78Refusal_e why = A78Refusal_e::None;
    const char* line = headerBoardLine(h, &code, &why);
    if ((line == nullptr) == (why == A78Refusal_e::None)) __builtin_trap();
    if (line != nullptr && findBoard(line) == nullptr) __builtin_trap();
    return 0;
}

#include "cart/CartBoardEmpty.h"

#include "common/ChunkTag.h"

bool CartBoardEmpty::loadCdf(const char* folder, std::FILE* cdf) {
    (void)folder;
    (void)cdf;
    return false;
}

bool CartBoardEmpty::saveState(std::FILE* file) {
    return writeChunkTag("EMPTY", file);
}

bool CartBoardEmpty::loadState(std::FILE* file) {
    return readChunkTag("EMPTY", file);
}

/*
 * Loads only a title from the description file; its saved state is just the EMPTY chunk tag, with
 * nothing else checked.
 */
#include "cart/CartBoardEmpty.h"

#include "cart/CdfReader.h"
#include "common/ChunkTag.h"

bool CartBoardEmpty::loadCdf(const char* folder, std::FILE* cdf) {
    (void)folder;
    return cdfReadTitle(cdf, name);
}

bool CartBoardEmpty::saveState(std::FILE* file) {
    return writeChunkTag("EMPTY", file);
}

bool CartBoardEmpty::loadState(std::FILE* file) {
    return readChunkTag("EMPTY", file);
}

// Loading Cartridge Descriptor Files: the magic word, the board line, then the board reads
// its own lines.
#include "media/DescriptorFile.h"

#include "cart/BoardTable.h"
#include "cart/CdfReader.h"
#include "core/Console.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* mMAGIC = "DarUzuvad";

/// Reads the first two lines, builds the board they name and lets it read the rest. Null
/// when the descriptor is refused or the board cannot be built or loaded.
std::unique_ptr<CartBoard> loadDescriptorBoard(const char* folder, std::FILE* cdf) {
    if (folder == nullptr || cdf == nullptr) return nullptr;
    char buffer[mCDF_LINE_SIZE];
    const char* magic = cdfNextToken(cdf, buffer);
    if (magic == nullptr || std::strcmp(magic, mMAGIC) != 0) return nullptr;
    const char* boardName = cdfNextToken(cdf, buffer);
    if (boardName == nullptr) return nullptr;
    std::unique_ptr<CartBoard> board = makeBoard(boardName);
    if (board && !board->loadCdf(folder, cdf)) {
        board->unload();
        board.reset();
    }
    return board;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool loadCdf(Console& console, const char* folder, std::FILE* cdf) {
    console.closeCart();
    return console.insertBoard(loadDescriptorBoard(folder, cdf), true);
}

std::string descriptorFolder(const std::string& path) {
#ifdef _WIN32
    const std::size_t end = path.find_last_of("\\/:");
#else
    const std::size_t end = path.find_last_of('/');
#endif
    return end == std::string::npos ? std::string("./") : path.substr(0, end + 1);
}

bool loadDescriptorFile(Console& console, const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file) {
        console.closeCart(); // a failed load leaves no cartridge, whatever the cause
        return false;
    }
    return loadCdf(console, descriptorFolder(path).c_str(), file.get());
}

// Feeds arbitrary descriptor files to Console::loadCdf, with a small folder of files that
// they may name, then runs a frame of whatever was loaded: no descriptor may crash the
// console, read outside a board's arrays, hang, or reach a file outside its folder.
#include "core/Console.h"
#include "media/DescriptorFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The files a descriptor may name: ROMs of the sizes the boards care about, an empty file
/// and a subfolder. Removed at exit.
struct Folder {
    Folder() {
        std::random_device random;
        root = fs::temp_directory_path() / ("quill-cdf-fuzz-" + std::to_string(random()));
        fs::create_directories(root / "sub");
        const std::pair<const char*, std::size_t> files[] = {
            {"rom.bin", 32768},   {"8k.bin", 8192},   {"48k.bin", 49152}, {"64k.bin", 65536},
            {"128k.bin", 131072}, {"16k.bin", 16384}, {"odd.bin", 3000},  {"sub/rom.bin", 24576},
            {"sub/a.bin", 1},     {"empty.bin", 0},
        };
        for (auto [name, size] : files) {
            std::vector<unsigned char> bytes(size);
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<unsigned char>(i * 13 + (i >> 8));
            std::FILE* f = std::fopen((root / name).c_str(), "wb");
            if (f == nullptr || std::fwrite(bytes.data(), 1, size, f) != size) std::abort();
            std::fclose(f);
        }
        path = root.string() + "/";
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path root;
    std::string path;
};

const Folder& folder() {
    static const Folder instance;
    return instance;
}

Console& console() {
    static std::unique_ptr<Console> instance = std::make_unique<Console>();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    Console& c = console();
    std::FILE* cdf = std::tmpfile();
    if (cdf == nullptr) return 0;
    if (size > 0 && std::fwrite(data, 1, size, cdf) != size) {
        std::fclose(cdf);
        return 0;
    }
    std::rewind(cdf);
    const bool loaded = loadCdf(c, folder().path.c_str(), cdf);
    std::fclose(cdf);
    if (loaded != c.isLoaded()) __builtin_trap();
    c.runFrame();
    c.runFrame();
    return 0;
}

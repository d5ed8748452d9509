/*
 * Turns a path chosen by the host into a loaded cartridge, or into a message code saying why it
 * could not load. The file's extension picks the loader through fileTypeOf. Descriptor files also
 * set the folder their named files are read from, and the folder where storage images go. Any type
 * without a loader of its own is tried as a raw ROM. FilePtr closes every opened file on every
 * return path.
 */
#include "host/CartLoader.h"

#include "cart/CdfReader.h"
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "host/Messages.h"
#include "media/DescriptorFile.h"
#include "media/ImageLoader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Only a is lowercased, so b must already be lowercase: "CDF" matches "cdf", but "cdf" never
// matches "CDF".
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

/// Where the storage images of cartridges in read-only folders go: the user's data folder.
std::string userStorageFolder() {
    // Each variable counts only when it holds an absolute path. If neither does, the empty string
    // means there is no user storage folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/quillmark/storage/";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/quillmark/storage/";
    return "";
}

} // namespace

std::string saveKeyFile() {
    std::string folder = userStorageFolder();
    if (folder.empty()) return "";
    // Strips the trailing "storage/", so the key file sits beside the storage folder, as in
    // $HOME/.local/share/quillmark/savekey.eep.
    folder.resize(folder.size() - std::string_view("storage/").size());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder + "savekey.eep";
}

FileType_e fileTypeOf(std::string_view path) {
    // A dot before the last separator ('/', '\\', ':' or '>') belongs to a folder name, so "a.b/c"
    // has no type.
    if (path.size() < 2) return FileType_e::None;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\:>");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return FileType_e::None;
    const std::string_view extension = path.substr(dot + 1);
    if (equalsNoCase(extension, "cdf")) return FileType_e::Cdf;
    if (equalsNoCase(extension, "a78")) return FileType_e::A78;
    if (equalsNoCase(extension, "bin")) return FileType_e::Bin;
    if (equalsNoCase(extension, "sav")) return FileType_e::State;
    return FileType_e::Other;
}

std::string folderOf(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\:>");
    // A separator at position 0, as in "/x.cdf", gives an empty folder rather than "/".
    if (separator == std::string_view::npos || separator == 0) return "";
    return std::string(path.substr(0, separator + 1));
}

int loadCartridgeFile(Console& console, const std::string& path, std::string& folder,
                      const std::string& storageFolder) {
    // The old cartridge is closed before any check, so even a path with no type leaves the console
    // empty.
    console.closeCart();
    switch (fileTypeOf(path)) {
    case FileType_e::None: return mMSG_LOAD_TARGET;
    case FileType_e::Cdf: {
        folder = folderOf(path);
        // An empty storage folder from the caller falls back to the user's data folder.
        if (storageFolder.empty())
            cdfSetStorageFolder(userStorageFolder().c_str());
        else
            cdfSetStorageFolder(storageFolder.c_str(), true);
        FilePtr file(std::fopen(path.c_str(), "r"));
        return file && loadCdf(console, descriptorFolder(path).c_str(), file.get()) ? 0
                                                                                    : mMSG_LOAD_CDF;
    }
    case FileType_e::A78: {
        FilePtr file(std::fopen(path.c_str(), "rb"));
        // The refusal starts as Damaged, so a file that cannot be opened reports mMSG_LOAD_A78.
        // Only a Souper refusal gets its own message.
        A78Refusal_e refusal = A78Refusal_e::Damaged;
        if (file && loadA78(console, file.get(), &refusal)) return 0;
        return refusal == A78Refusal_e::Souper ? mMSG_LOAD_SOUPER : mMSG_LOAD_A78;
    }
    case FileType_e::Bin: {
        FilePtr file(std::fopen(path.c_str(), "rb"));
        return file && loadBin(console, file.get()) ? 0 : mMSG_LOAD_BIN;
    }
    // Save states and unknown extensions fall through to the raw ROM loader, which reports
    // mMSG_LOAD_TARGET on failure.
    case FileType_e::State:
    case FileType_e::Other: break;
    }
    FilePtr file(std::fopen(path.c_str(), "rb"));
    return file && loadBin(console, file.get()) ? 0 : mMSG_LOAD_TARGET;
}

int cartridgeNotice(const Console& console) {
    const A78Header_s* header = console.getImageHeader();
    // Gives a notice only for images whose header names other sound chips.
    return header != nullptr && header->otherSound != 0 ? mMSG_SILENT_CHIPS : 0;
}

// The loaders take files: the demo goes through a temporary one.
bool loadDemoCartridge(Console& console) {
    const DemoImage_s demo = demoCartridge();
    FilePtr file(std::tmpfile());
    // A short write returns false without loading anything.
    if (!file || std::fwrite(demo.data, 1, demo.size, file.get()) != demo.size) return false;
    std::rewind(file.get());
    return loadA78(console, file.get());
}

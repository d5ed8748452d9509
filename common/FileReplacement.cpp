#include "common/FileReplacement.h"

#include <cstdio>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

FileReplacement::FileReplacement(std::string path)
    : target(std::move(path)), temporary(target + ".part") {
    if (!target.empty()) file = std::fopen(temporary.c_str(), "wb");
    created = file != nullptr;
}

FileReplacement::~FileReplacement() {
    if (file != nullptr) std::fclose(file);
    // Only a temporary file of its own: whatever else stands at that name stays.
    if (created && !committed) std::remove(temporary.c_str());
}

bool flushToDisk(std::FILE* file) {
    if (file == nullptr || std::fflush(file) != 0 || std::ferror(file)) return false;
#if defined(__unix__) || defined(__APPLE__)
    return fsync(fileno(file)) == 0;
#else
    return true;
#endif
}

bool FileReplacement::canReplace(const std::string& path) {
    if (path.empty()) return false;
    const std::string temporary = path + ".part";
    // "x": only a file that this call creates, so that nothing else is ever removed.
    std::FILE* probe = std::fopen(temporary.c_str(), "wbx");
    if (probe == nullptr) return false;
    std::fclose(probe);
    std::remove(temporary.c_str());
    return true;
}

bool FileReplacement::commit() {
    if (file == nullptr) return false;
    // On disk before the rename, so that a power cut cannot leave an empty file behind.
    bool ok = flushToDisk(file);
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
#if defined(_WIN32)
    // The system's rename does not replace an existing file.
    if (ok) std::remove(target.c_str());
#endif
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    committed = ok;
    return ok;
}

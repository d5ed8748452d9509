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

bool FileReplacement::commit() {
    if (file == nullptr) return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
#if defined(__unix__) || defined(__APPLE__)
    // On disk before the rename, so that a power cut cannot leave an empty file behind.
    ok = ok && fsync(fileno(file)) == 0;
#endif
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

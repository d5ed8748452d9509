#include "cart/CdfReader.h"

#include "cart/BoardImage.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

namespace {

constexpr const char* mSEPARATORS = "\r\n\t;";

/// Reads one line of at most 255 characters; false at the end of the file.
bool readLine(std::FILE* cdf, char* buffer) {
    return cdf != nullptr && std::fgets(buffer, mCDF_LINE_SIZE, cdf) != nullptr;
}

/// The line's token, cut off at its first following separator; null for a blank line.
char* lineToken(char* buffer) {
    char* start = buffer + std::strspn(buffer, mSEPARATORS);
    if (*start == '\0') return nullptr;
    start[std::strcspn(start, mSEPARATORS)] = '\0';
    return start;
}

/// Skips blank lines; the next line's token, or null at the end of the file.
char* nextNonBlank(std::FILE* cdf, char* buffer) {
    while (readLine(cdf, buffer))
        if (char* token = lineToken(buffer)) return token;
    return nullptr;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Whether a file name stays inside the descriptor's folder: no part of it may lead to the
/// parent folder, and without a folder the name may not start at the root.
bool staysInFolder(const char* folder, const char* name) {
    if (folder[0] == '\0' && isSeparator(name[0])) return false;
    const char* part = name;
    while (true) {
        const char* end = part;
        while (*end != '\0' && !isSeparator(*end)) ++end;
        // ".." climbs; a part of dots alone is refused with it, as some systems read
        // "..." the same way.
        const std::size_t length = static_cast<std::size_t>(end - part);
        if (length >= 2 && std::strspn(part, ".") >= length) return false;
        if (*end == '\0') return true;
        part = end + 1;
    }
}

std::string& storageFolder() {
    static std::string folder;
    return folder;
}

bool& storageFirst() {
    static bool first = false;
    return first;
}

/// Opens a storage image for reading and writing, creating it empty when it does not exist.
std::FILE* openStorage(const char* path) {
    std::FILE* existing = std::fopen(path, "rb");
    if (existing == nullptr) existing = std::fopen(path, "wb");
    if (existing != nullptr) std::fclose(existing);
    return std::fopen(path, "rb+");
}

/// The storage folder's stand-in for `path`: its file name, marked with a hash of the whole
/// path so that cartridges in different folders keep different images. Empty when there is
/// no storage folder or the name would be too long.
std::string storageStandIn(const char* path) {
    if (storageFolder().empty()) return "";
    u64 hash = 0xCBF29CE484222325ull; // FNV-1a
    for (const char* c = path; *c != '\0'; ++c)
        hash = (hash ^ static_cast<u8>(*c)) * 0x100000001B3ull;
    const char* slash = std::strrchr(path, '/');
    char mark[24];
    std::snprintf(mark, sizeof mark, "%016llx-", static_cast<unsigned long long>(hash));
    std::string standIn = storageFolder() + mark + (slash != nullptr ? slash + 1 : path);
    return standIn.size() < mCDF_LINE_SIZE ? standIn : "";
}

/// Seeds a new stand-in with the read-only image beside the descriptor, when there is one.
void seedStandIn(const char* original, const std::string& standIn) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(standIn).parent_path(), error);
    if (std::filesystem::exists(standIn, error) || !std::filesystem::exists(original, error))
        return;
    std::filesystem::copy_file(original, standIn, error);
    std::filesystem::permissions(
        standIn, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::add, error);
}

} // namespace

void cdfSetStorageFolder(const char* folder, bool always) {
    storageFolder() = folder != nullptr ? folder : "";
    storageFirst() = always;
}

char* cdfNextToken(std::FILE* cdf, char buffer[mCDF_LINE_SIZE]) {
    if (buffer == nullptr || !readLine(cdf, buffer)) return nullptr;
    return lineToken(buffer);
}

int cdfMatchKeyword(std::FILE* cdf, const char* const* table, u32 count, u32* index) {
    char buffer[mCDF_LINE_SIZE];
    const char* token = nextNonBlank(cdf, buffer);
    if (token == nullptr) return -1;
    if (table == nullptr) return 1;
    for (u32 i = 0; i < count; ++i) {
        if (table[i] != nullptr && std::strcmp(token, table[i]) == 0) {
            if (index != nullptr) *index = i;
            return 0;
        }
    }
    return 1;
}

bool cdfOpenReference(const char* folder, std::FILE* cdf, std::FILE** file, const char* mode) {
    char path[mCDF_LINE_SIZE];
    return cdfOpenReference(folder, cdf, file, mode, path);
}

bool cdfOpenReference(const char* folder, std::FILE* cdf, std::FILE** file, const char* mode,
                      char* path) {
    if (folder == nullptr || cdf == nullptr || file == nullptr || mode == nullptr ||
        path == nullptr)
        return false;
    char buffer[mCDF_LINE_SIZE];
    const char* name = nextNonBlank(cdf, buffer);
    if (name == nullptr) return false;
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameLength = std::strlen(name);
    if (folderLength + nameLength + 1 > mCDF_LINE_SIZE) return false;
    if (!staysInFolder(folder, name)) return false;
    std::memcpy(path, folder, folderLength);
    for (std::size_t i = 0; i <= nameLength; ++i)
        path[folderLength + i] = name[i] == '\\' ? '/' : name[i];
    if (std::strcmp(mode, "rb+") == 0) {
        // A storage image that does not exist yet starts out empty. One that cannot be
        // written beside the descriptor (or every one, when asked) lives in the storage folder.
        if (!storageFirst() || storageFolder().empty()) {
            *file = openStorage(path);
            if (*file != nullptr) return true;
        }
        const std::string standIn = storageStandIn(path);
        if (standIn.empty()) return false;
        seedStandIn(path, standIn);
        *file = openStorage(standIn.c_str());
        if (*file != nullptr) std::memcpy(path, standIn.c_str(), standIn.size() + 1);
        return *file != nullptr;
    }
    *file = std::fopen(path, mode);
    return *file != nullptr;
}

bool cdfLoadReference(const char* folder, std::FILE* cdf, u8** buffer, u32* size, u32 limit) {
    if (folder == nullptr || cdf == nullptr || buffer == nullptr) return false;
    std::FILE* file = nullptr;
    if (!cdfOpenReference(folder, cdf, &file, "rb")) return false;
    const long length = measureImage(file);
    bool ok = length > 0 && static_cast<unsigned long>(length) <= 0xFFFFFFFFul;
    u32 amount = ok ? static_cast<u32>(length) : 0;
    if (limit != 0 && amount > limit) amount = limit;
    u8* target = *buffer;
    u8* allocated = nullptr;
    if (ok && target == nullptr) target = allocated = new (std::nothrow) u8[amount];
    ok = ok && target != nullptr && readImage(file, target, amount);
    std::fclose(file);
    if (!ok) {
        delete[] allocated;
        return false;
    }
    *buffer = target;
    if (size != nullptr) *size = amount;
    return true;
}

bool cdfReadTitle(std::FILE* cdf, char name[mCDF_LINE_SIZE]) {
    char buffer[mCDF_LINE_SIZE];
    const char* title = cdfNextToken(cdf, buffer);
    if (title == nullptr) return false;
    setBoardTitle(name, title);
    return true;
}

#pragma once
// A small reader and writer for initialisation-style text files: "[section]" lines, then
// "key=value" lines; lines whose first visible character is ';' are comments. It behaves like
// the classic private-profile functions: section and key names match without regard to case,
// a missing key gives the caller's default, and a write replaces the key's line where it
// stands, adds the key at the end of its section, or adds the section at the end of the file.
// Every other line, comments and unknown keys included, is kept as it was.
//
// Files are replaced whole: a save writes a temporary file beside the target and renames it
// over the target, so an interrupted or failed save leaves the previous file intact.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
public:
    // The largest file that is read; anything larger is refused rather than half-read.
    static constexpr std::size_t mMAX_FILE_BYTES = 8u << 20;

    enum class Load { mOK, mMISSING, mUNREADABLE };

    // Reads `path`. A missing file leaves the object empty; an unreadable one (or one larger
    // than the limit) also leaves it empty and reports it, so a caller can refuse to write.
    Load load(const std::string& path);
    void parse(std::string_view text);

    bool has(std::string_view section, std::string_view key) const;
    // The value with surrounding blanks removed, and one pair of matching quotes around it.
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view fallback) const;
    // Leading decimal digits with an optional sign; a value that is no number reads as 0 and a
    // negative one as 0. A missing key gives `fallback`.
    int getInt(std::string_view section, std::string_view key, int fallback) const;

    void setString(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    std::string text() const;
    bool save(const std::string& path) const;

private:
    struct Found {
        std::size_t sectionLine; // the "[section]" line, or npos
        std::size_t keyLine;     // the key's line, or npos
        std::size_t endLine;     // where a new key of the section goes
    };
    Found find(std::string_view section, std::string_view key) const;

    std::vector<std::string> lines;
};

// Reads a whole file into `text`; false when it cannot be opened or read, or is larger than
// `limit` bytes.
bool readWholeFile(const char* path, std::string& text, std::size_t limit);

// One-call forms for callers that read or write a single key of a file.
std::string profileGetString(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view fallback,
                             std::size_t maxLength = 255);
int profileGetInt(const std::string& path, std::string_view section, std::string_view key,
                  int fallback);
// False when the file exists but cannot be read, or when the new file cannot be written.
bool profileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

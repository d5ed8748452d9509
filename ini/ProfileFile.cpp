/*
 * Keeps a profile file as a vector of its lines, without line ends, and answers every query by
 * rescanning them. load reads the file whole and parse splits it; find locates a section and key;
 * the getters and setters then work on the line find reports. A write replaces one line or inserts
 * one, so the other lines keep their bytes, apart from a dropped trailing carriage return and the
 * newline that text adds after each line. The one-call functions build a fresh object each time,
 * so each call rereads the file.
 */
#include "ini/ProfileFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Strips spaces, tabs and carriage returns from both ends, so " a = 1\r" gives "a = 1" and an
// all-blank line gives an empty view.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Lengths must match first; letters are then folded with std::tolower of the current C locale.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The section a "[name]" line opens, or false for any other line.
bool sectionName(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return false;
    const std::size_t close = line.find(']');
    // Without a closing bracket the rest of the line is the name, so "[video" opens section
    // "video"; anything after "]" is ignored.
    name = trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
    return true;
}

// Splits at the first '=' and trims both sides, so "a = b = c" gives key "a" and value "b = c".
// Blank lines, ';' comments and lines without '=' give false. A section line holding '=' would
// also parse, which is why find tests sectionName first.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') return false;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

} // namespace

// Appends to text rather than replacing it; load passes an empty string, so text.empty() after a
// failure means nothing was read.
bool readWholeFile(const char* path, std::string& text, std::size_t limit) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, n);
        // Checked after each block, so at most limit plus one buffer is held before giving up; a
        // file of exactly limit bytes is accepted.
        if (text.size() > limit) {
            ok = false;
            break;
        }
        // A short read means end of file or an error, and ferror tells them apart.
        if (n < sizeof buffer) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

ProfileFile::Load ProfileFile::load(const std::string& path) {
    lines.clear();
    std::string text;
    // Cleared so that an earlier ENOENT is not mistaken for this open's failure. Only ENOENT with
    // nothing read counts as missing; every other failure is unreadable. In both cases lines stays
    // empty.
    errno = 0;
    if (!readWholeFile(path.c_str(), text, mMAX_FILE_BYTES))
        return errno == ENOENT && text.empty() ? Load::mMISSING : Load::mUNREADABLE;
    parse(text);
    return Load::mOK;
}

void ProfileFile::parse(std::string_view text) {
    lines.clear();
    std::size_t start = 0;
    // A final newline ends the loop without adding an empty line, so "a\nb\n" and "a\nb" both give
    // two lines, and empty text gives none.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // One trailing carriage return is removed, so CRLF files are saved back with LF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
}

ProfileFile::Found ProfileFile::find(std::string_view section, std::string_view key) const {
    // Only the first section whose name matches is searched. A key in a later section of the same
    // name is never seen, and a new key goes into the first such section.
    Found found{npos, npos, npos};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (!sectionName(lines[i], name) || !sameName(name, section)) continue;
        found.sectionLine = i;
        found.endLine = i + 1;
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            std::string_view k, v;
            if (sectionName(lines[j], name)) break;
            // endLine follows the section's last non-blank line, so a new key lands before the
            // blank lines that come ahead of the next section; for example, lines "[s]", "a=1",
            // "", "[t]" give endLine 2.
            if (!trim(lines[j]).empty()) found.endLine = j + 1;
            // keyValue is false on ';' lines, so a commented-out key is never matched.
            if (keyValue(lines[j], k, v) && sameName(k, key)) {
                found.keyLine = j;
                return found;
            }
        }
        return found;
    }
    return found;
}

bool ProfileFile::has(std::string_view section, std::string_view key) const {
    return find(section, key).keyLine != npos;
}

std::string ProfileFile::getString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    const Found found = find(section, key);
    if (found.keyLine == npos) return std::string(fallback);
    std::string_view k, v;
    keyValue(lines[found.keyLine], k, v);
    // One pair is stripped only when both ends carry the same quote, so "'x\"" and a lone quote
    // stay as they are, and "\"\"" becomes empty.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

int ProfileFile::getInt(std::string_view section, std::string_view key, int fallback) const {
    if (!has(section, key)) return fallback;
    // Goes through getString, so quotes are removed first and "\"12\"" gives 12. Parsing stops at
    // the first non-digit, so "12ab" gives 12 and "ab" gives 0.
    const std::string value = getString(section, key, "");
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        // Clamping after each digit keeps a long run of digits from overflowing long long and caps
        // the result at INT_MAX.
        if (number > INT_MAX) number = INT_MAX;
    }
    return negative ? 0 : static_cast<int>(number);
}

void ProfileFile::setString(std::string_view section, std::string_view key,
                            std::string_view value) {
    std::string line;
    // The value is written as given, without quotes, under the caller's spelling of the key. A
    // replaced line loses any blanks it had around '='.
    line.append(key).append("=").append(value);
    const Found found = find(section, key);
    if (found.keyLine != npos) {
        lines[found.keyLine] = std::move(line);
    } else if (found.sectionLine != npos) {
        // Inserting at endLine puts the key right after the section's last non-blank line.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(found.endLine), std::move(line));
    } else {
        // No section of that name exists, so the section and the key are appended at the end of
        // the file.
        std::string head;
        head.append("[").append(section).append("]");
        lines.push_back(std::move(head));
        lines.push_back(std::move(line));
    }
}

void ProfileFile::remove(std::string_view section, std::string_view key) {
    const Found found = find(section, key);
    // Only the first match is removed; the section line stays even when the section is left empty.
    if (found.keyLine != npos)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found.keyLine));
}

std::string ProfileFile::text() const {
    std::string out;
    // Every line, the last included, gets a newline, so a file without a final newline gains one.
    for (const std::string& line : lines) out.append(line).append("\n");
    return out;
}

bool ProfileFile::save(const std::string& path) const {
    // The temporary sits beside the target, so the rename stays within one directory; an existing
    // ".new" file is overwritten.
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const std::string out = text();
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // ok stays false once any step fails, but fflush and fclose still run, so the file is always
    // closed.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

std::string profileGetString(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view fallback,
                             std::size_t maxLength) {
    ProfileFile file;
    // The load result is ignored: a missing or unreadable file leaves no lines, so the fallback is
    // returned.
    file.load(path);
    std::string value = file.getString(section, key, fallback);
    // Truncation counts bytes, so with the default of 255 only the first 255 bytes are kept, which
    // may split a multi-byte character.
    if (value.size() > maxLength) value.resize(maxLength);
    return value;
}

int profileGetInt(const std::string& path, std::string_view section, std::string_view key,
                  int fallback) {
    ProfileFile file;
    file.load(path);
    return file.getInt(section, key, fallback);
}

bool profileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    ProfileFile file;
    // An unreadable file is not overwritten, because the object would hold none of its lines; a
    // missing file is created with just the section and the key.
    if (file.load(path) == ProfileFile::Load::mUNREADABLE) return false;
    file.setString(section, key, value);
    return file.save(path);
}

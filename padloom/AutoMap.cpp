/*
 * Parses the text of an auto-map file into an AutoMap_s in two passes over the same split lines.
 * The first pass (count) only gathers the .KSIZE and .GSIZE values and counts .GROUP and .JOY
 * lines, so those sizes are known wherever they appear. The second pass (read) requires every
 * non-blank top-level line to be a keyword and reads each one's block, checking its size against
 * the first pass. block() moves the shared line cursor past the block's closing line, so read()
 * resumes after it. Any failure makes parseAutoMap clear the map, and only full success sets
 * ready.
 */
#include "padloom/AutoMap.h"

#include <cstring>
#include <string>

using namespace padloom;

// Returns the map to its empty, not-ready state; parseAutoMap calls it before parsing and again
// after a failure, so a half-filled map is never left behind.
void Padloom::AutoMap_s::clear() {
    ready = 0;
    std::memset(name, 0, sizeof name);
    keys.clear();
    groups.clear();
    groupCapacity = 0;
    groupSize = 0;
    joyMaps.clear();
    joyMapCapacity = 0;
}

namespace {

// The most characters in one split piece, newline included: a 600-character line plus its newline
// becomes pieces of 511 and 90 characters.
constexpr std::size_t mLINE_CHARS = 511;
constexpr unsigned mSIZE_LIMIT = 128;

// Lines as a reader with a 512-character buffer sees them: a longer line goes on as the
// next one.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && end - pos < mLINE_CHARS) {
            // A newline reached within the limit stays at the end of its piece; tokenize treats it
            // as a separator.
            if (text[end++] == '\n') break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

bool isSeparator(char c) {
    // Space is not a separator, so a token such as Player 1 keeps its inner blanks.
    return c == '"' || c == '\t' || c == '\r' || c == '\n';
}

// The line's first two tokens; the content ends at ';' (or a NUL).
struct Tokens {
    std::string_view first, second;
    bool blank() const { return first.empty(); }
};

Tokens tokenize(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != '\0') ++end;
    // Everything from the first ';' or NUL on is dropped, so a line starting with ';' tokenizes as
    // blank.
    line = line.substr(0, end);
    Tokens tokens;
    std::string_view* out[2] = {&tokens.first, &tokens.second};
    std::size_t pos = 0;
    // Each token skips leading separators, then runs to the next separator; a missing token stays
    // empty, so blank() holds for lines of only separators or comment.
    for (std::string_view* token : out) {
        while (pos < line.size() && isSeparator(line[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !isSeparator(line[pos])) ++pos;
        *token = line.substr(start, pos - start);
    }
    return tokens;
}

// A decimal count from 0 to the limit, with blanks around it allowed.
bool readSize(std::string_view token, unsigned& value) {
    std::size_t pos = 0;
    while (pos < token.size() && token[pos] == ' ') ++pos;
    unsigned v = 0;
    std::size_t digits = 0;
    while (pos < token.size() && token[pos] >= '0' && token[pos] <= '9') {
        v = v * 10 + static_cast<unsigned>(token[pos++] - '0');
        // Checked after each digit, so the value never passes 128 before failing: 129 fails on its
        // third digit, and no long run of digits can overflow.
        if (v > mSIZE_LIMIT) return false;
        ++digits;
    }
    while (pos < token.size() && token[pos] == ' ') ++pos;
    // An empty or blank-only token, or any other character such as a sign, is refused; 0 passes
    // here and is refused for .KSIZE by count().
    if (digits == 0 || pos != token.size()) return false;
    value = v;
    return true;
}

// The enumerators double as indices into read()'s seen array, hence its seven entries.
enum class Keyword { mNONE, mNAME, mKSIZE, mKEYS, mGSIZE, mGROUP, mJOY };

Keyword keyword(std::string_view token) {
    if (token == ".NAME") return Keyword::mNAME;
    if (token == ".KSIZE") return Keyword::mKSIZE;
    if (token == ".KEYS") return Keyword::mKEYS;
    if (token == ".GSIZE") return Keyword::mGSIZE;
    if (token == ".GROUP") return Keyword::mGROUP;
    if (token == ".JOY") return Keyword::mJOY;
    return Keyword::mNONE;
}

class Reader {
public:
    Reader(std::string_view text, const char* const* names, unsigned nameCount,
           Padloom::AutoMap_s& map)
        : lines(splitLines(text)), names(names), nameCount(nameCount), map(map) {}

    // count() must run first: it sets keyCount and groupSize and sizes map.keys, and read() checks
    // every block against them.
    bool run() { return count() && read(); }

private:
    // First pass: the sizes and how many groups and maps there are.
    bool count() {
        bool keysSeen = false;
        for (std::string_view line : lines) {
            const Tokens t = tokenize(line);
            switch (keyword(t.first)) {
            // A repeated .KSIZE or .GSIZE just overwrites here; read() refuses the repeat.
            case Keyword::mKSIZE:
                if (!readSize(t.second, keyCount)) return false;
                break;
            case Keyword::mGSIZE:
                if (!readSize(t.second, groupSize)) return false;
                break;
            case Keyword::mKEYS: keysSeen = true; break;
            // Capacities are the raw keyword-line counts, so groups and joyMaps can never hold
            // more entries than there are such lines.
            case Keyword::mGROUP: ++map.groupCapacity; break;
            case Keyword::mJOY: ++map.joyMapCapacity; break;
            default: break;
            }
        }
        if (!keysSeen || keyCount == 0) return false;
        // Every key starts as mTOTAL_KEYSCANS, one past the scan table, until readKeys fills it.
        map.keys.assign(keyCount, static_cast<uint8_t>(mTOTAL_KEYSCANS));
        map.groupSize = groupSize;
        return true;
    }

    // Second pass: every line a keyword, each handled in turn.
    bool read() {
        bool seen[7] = {};
        // line is a member so that block() can advance it; after a block, the loop's ++line steps
        // past the closing "}".
        for (line = 0; line < lines.size(); ++line) {
            const Tokens t = tokenize(lines[line]);
            if (t.blank()) continue;
            const Keyword k = keyword(t.first);
            if (k == Keyword::mNONE) return false;
            // .GROUP and .JOY may repeat; any other keyword appearing twice refuses the file.
            if (k != Keyword::mGROUP && k != Keyword::mJOY && seen[static_cast<int>(k)])
                return false;
            seen[static_cast<int>(k)] = true;
            bool ok = false;
            unsigned value = 0;
            switch (k) {
            case Keyword::mNAME:
                // At most 510 characters, so the zeroed 512-byte name keeps a terminating NUL.
                ok = !t.second.empty() && t.second.size() <= 510;
                if (ok) std::memcpy(map.name, t.second.data(), t.second.size());
                break;
            // count() already stored the value; here it is only checked again.
            case Keyword::mKSIZE: ok = readSize(t.second, value) && value == keyCount; break;
            case Keyword::mGSIZE: ok = readSize(t.second, value) && value == groupSize; break;
            case Keyword::mKEYS: ok = readKeys(); break;
            case Keyword::mGROUP: ok = readGroup(t.second); break;
            case Keyword::mJOY: ok = readJoy(t.second); break;
            case Keyword::mNONE: break;
            }
            if (!ok) return false;
        }
        return true;
    }

    // The first tokens of the block that follows the current line; false when the file
    // ends before the block does.
    bool block(std::vector<std::string_view>& entries) {
        // Entries are views into the parsed text, valid only while that text lives, and hold only
        // the first token of each line.
        entries.clear();
        // The "{" is searched for from the line after the keyword, and any lines before it are
        // skipped.
        for (++line; line < lines.size(); ++line)
            if (tokenize(lines[line]).first == "{") break;
        if (line >= lines.size()) return false;
        for (++line; line < lines.size(); ++line) {
            const Tokens t = tokenize(lines[line]);
            if (t.blank()) continue;
            if (t.first == "}") return true;
            entries.push_back(t.first);
        }
        // Reaching the end without a "}" fails, as does a missing "{".
        return false;
    }

    bool readKeys() {
        std::vector<std::string_view> entries;
        if (!block(entries) || entries.size() != keyCount) return false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const KeyAction_s* key = nullptr;
            // There is no break, so when several rows share a name, the last one wins.
            for (const KeyAction_s& row : aKeyScans)
                if (entries[i] == row.name) key = &row;
            if (!key) return false;
            map.keys[i] = key->scan;
        }
        return true;
    }

    bool readGroup(std::string_view groupName) {
        if (groupSize == 0) return false;
        std::vector<std::string_view> entries;
        if (!block(entries) || entries.size() != groupSize) return false;
        Padloom::AutoMap_s::Group group{};
        for (std::string_view entry : entries) {
            unsigned found = keyCount;
            // Only the first keyCount host names are candidates, null ones skipped, and the first
            // match wins; e.g. with K 17 and 20 host actions, actions 17 to 19 can't appear in a
            // group.
            for (unsigned a = 0; a < keyCount && a < nameCount && found == keyCount; ++a)
                if (names[a] && entry == names[a]) found = a;
            if (found == keyCount) return false;
            group.actions.push_back(found);
        }
        // Checked only after every entry has resolved; the 510 limit keeps the name NUL-terminated
        // in the zeroed Group.
        if (groupName.size() > 510) return false;
        std::memcpy(group.name, groupName.data(), groupName.size());
        if (map.groups.size() >= map.groupCapacity) return true;
        // A later group with an earlier group's name is read and checked, then dropped without
        // failing.
        for (const auto& earlier : map.groups)
            if (groupName == earlier.name) return true;
        map.groups.push_back(std::move(group));
        return true;
    }

    bool readJoy(std::string_view model) {
        if (groupSize == 0) return false;
        const JoyAlias_s* alias = nullptr;
        // The first matching row wins; an unknown model name leaves alias null.
        for (const JoyAlias_s& row : aJoyTypes)
            if (!alias && model == row.name) alias = &row;
        if (alias && alias->id == mTYPE_UNKNOWN) return false;
        std::vector<std::string_view> entries;
        if (!block(entries) || entries.size() != groupSize) return false;
        Padloom::AutoMap_s::JoyMap joyMap{};
        for (std::string_view entry : entries) {
            const JoyAction_s* input = nullptr;
            for (const JoyAction_s& row : aJoyScans)
                if (entry == row.name) input = &row;
            if (!input) return false;
            joyMap.inputs.push_back(input->code);
        }
        if (!alias) return true; // a model this library does not know: checked, not kept
        // Unlike groups, a second map for the same known model refuses the whole file.
        for (const auto& earlier : map.joyMaps)
            if (earlier.type == alias->id) return false;
        if (map.joyMaps.size() >= map.joyMapCapacity) return true;
        joyMap.type = alias->id;
        map.joyMaps.push_back(std::move(joyMap));
        return true;
    }

    std::vector<std::string_view> lines;
    const char* const* names;
    unsigned nameCount;
    Padloom::AutoMap_s& map;
    // The cursor into lines, shared by read() and block().
    std::size_t line = 0;
    // Both are set by count() and stay fixed during the second pass; a groupSize of 0 means there
    // was no .GSIZE, which readGroup and readJoy refuse.
    unsigned keyCount = 0;
    unsigned groupSize = 0;
};

} // namespace

namespace padloom {

bool parseAutoMap(std::string_view text, const char* const* actionNames, unsigned actionCount,
                  Padloom::AutoMap_s& map) {
    // Cleared first because count() adds to groupCapacity and joyMapCapacity rather than setting
    // them.
    map.clear();
    Reader reader(text, actionNames, actionCount, map);
    if (!reader.run()) {
        map.clear();
        return false;
    }
    map.ready = 1;
    return true;
}

} // namespace padloom

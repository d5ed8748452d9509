// The bindings in the settings file, the device history file and the auto-map file.
#include "ini/ProfileFile.h"
#include "padloom/AutoMap.h"
#include "padloom/Internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace padloom;

namespace {

// Records read before this limit is hit have already been added to the history.
constexpr unsigned mHISTORY_RECORD_LIMIT = 1024;
// The largest stored name length, counting its terminating NUL.
constexpr uint32_t mNAME_LIMIT = 512;

// The put and get helpers write and read little-endian, the history file's byte order.
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint16_t get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Space, tab, CR, LF and comma all split, and runs of them collapse, so "joy, a, 5" gives three
// tokens.
std::vector<std::string> splitValue(const std::string& value) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : value) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ',') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}

// Only a is folded to lower case, so b must be passed in lower case.
bool sameNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char ca = static_cast<char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i]);
        if (ca != b[i]) return false;
    }
    return true;
}

// Decimal digits only, up to limit.
bool readDecimal(const std::string& token, unsigned long limit, unsigned& value) {
    // At most ten digits, with no sign or blanks; e.g. "256" with limit 255 fails and leaves value
    // unchanged.
    if (token.empty() || token.size() > 10) return false;
    unsigned long v = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v > limit) return false;
    value = static_cast<unsigned>(v);
    return true;
}

// Reads exactly digits hex digits from pos, in either case, and advances pos only on success.
bool readHex(const std::string& token, std::size_t& pos, std::size_t digits, uint32_t& value) {
    if (pos + digits > token.size()) return false;
    uint32_t v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = token[pos + i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        v = v << 4 | d;
    }
    pos += digits;
    value = v;
    return true;
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in either case.
bool readGuid(const std::string& token, GUID& guid) {
    if (token.size() != 36) return false;
    std::size_t pos = 0;
    uint32_t v = 0;
    // Each dash position lies inside the 36 characters, after hex groups already read within them.
    auto dash = [&]() { return token[pos++] == '-'; };
    if (!readHex(token, pos, 8, v)) return false;
    guid.Data1 = v;
    if (!dash() || !readHex(token, pos, 4, v)) return false;
    guid.Data2 = static_cast<uint16_t>(v);
    if (!dash() || !readHex(token, pos, 4, v)) return false;
    guid.Data3 = static_cast<uint16_t>(v);
    if (!dash()) return false;
    // The last 16 hex digits fill Data4, with the fourth dash before its third byte, giving groups
    // of 8-4-4-4-12.
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !dash()) return false;
        if (!readHex(token, pos, 2, v)) return false;
        guid.Data4[i] = static_cast<uint8_t>(v);
    }
    return pos == token.size();
}

} // namespace

// 40 bytes hold the 36 characters and the NUL.
std::string padloom::formatGuid(const GUID& g, bool upper) {
    char text[40];
    std::snprintf(text, sizeof text,
                  upper ? "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                        : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

int Padloom::saveMap(const char* path) {
    if (!started || !path) return 0;
    ProfileFile file;
    // Only an unreadable file stops the save here.
    if (file.load(path) == ProfileFile::Load::mUNREADABLE) return 0;
    unsigned written = 0;
    for (; written < actionCount; ++written) {
        const ActionMap_s& a = actions[written];
        // Stops at the first unmapped or unnamed action; earlier ones are still saved, but the
        // result is 0: with 10 actions and action 3 unmapped, actions 0 to 2 are written and 0 is
        // returned.
        if (!a.mapped || !a.name[0]) break;
        std::string value;
        if (a.isKey) {
            // A key is saved as its scan code, not its table index; an index out of range saves 0.
            value =
                "key, " + std::to_string(a.input < mTOTAL_KEYSCANS ? aKeyScans[a.input].scan : 0);
        } else {
            // Joy entries use the lower-case GUID form, which readGuid accepts back.
            value = "joy, " + formatGuid(a.device, false) + ", " + std::to_string(a.input);
        }
        file.setString(mSECTION, a.name, value);
    }
    // Nothing is written when the loop stopped at the first action.
    if (written > 0 && !file.save(path)) return 0;
    return written == actionCount ? 1 : 0;
}

int Padloom::loadMap(const char* path) {
    if (!started || !path) return 0;
    ProfileFile file;
    if (file.load(path) == ProfileFile::Load::mUNREADABLE) return 0;
    bool all = true;
    for (unsigned i = 0; i < actionCount; ++i) {
        // Unnamed actions have no settings key and are skipped without counting as failures.
        if (!actions[i].name[0]) continue;
        std::string value = file.getString(mSECTION, actions[i].name, "");
        // Truncated to 511 characters before splitting.
        if (value.size() > 511) value.resize(511);
        const std::vector<std::string> tokens = splitValue(value);
        bool ok = false;
        unsigned number = 0;
        // The type word matches in any case; tokens after the needed ones are ignored.
        if (tokens.size() >= 2 && sameNoCase(tokens[0], "key")) {
            ok = readDecimal(tokens[1], 255, number) &&
                 setKey(i, static_cast<unsigned char>(number));
        } else if (tokens.size() >= 3 && sameNoCase(tokens[0], "joy")) {
            GUID guid{};
            ok = readGuid(tokens[1], guid) && readDecimal(tokens[2], 0xFFFFFFFFul, number) &&
                 setJoy(i, guid, number);
        }
        // A failure doesn't stop the loop: every action is tried, and any single failure makes the
        // result 0.
        all = all && ok;
    }
    return all ? 1 : 0;
}

int Padloom::saveHistory(const char* path) {
    if (!started || !path || historyCount == 0) return 0;
    std::string out;
    // A 16-byte header of "CJDL", a zero word, "ANSI" and the record count; readHistory requires
    // the same.
    out.append("CJDL", 4);
    put32(out, 0);
    out.append("ANSI", 4);
    put32(out, historyCount);
    // Records go from the last history entry to the first.
    for (unsigned i = historyCount; i-- > 0;) {
        const JoyDevice_s& d = history[i];
        put32(out, d.guid.Data1);
        put16(out, d.guid.Data2);
        put16(out, d.guid.Data3);
        out.append(reinterpret_cast<const char*>(d.guid.Data4), 8);
        put16(out, d.vid);
        put16(out, d.pid);
        // The length counts the NUL, and the name is capped at sizeof name - 1 characters; e.g.
        // "Pad" is stored as length 4, then its 3 characters and a NUL.
        const uint32_t length = static_cast<uint32_t>(strnlen(d.name, sizeof d.name - 1)) + 1;
        put32(out, length);
        out.append(d.name, length - 1);
        out.push_back('\0');
    }
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

int Padloom::loadHistory(const char* path) {
    if (!started || !path) return 0;
    int result = 0;
    if (std::FILE* file = std::fopen(path, "rb")) {
        result = readHistory(file);
        std::fclose(file);
    }
    // The joysticks are set up again whether or not the history was read.
    setupJoys();
    return result;
}

int Padloom::readHistory(std::FILE* file) {
    unsigned char header[16];
    if (std::fread(header, 1, 16, file) != 16) return 0;
    if (std::memcmp(header, "CJDL", 4) != 0 || get32(header + 4) != 0 ||
        std::memcmp(header + 8, "ANSI", 4) != 0)
        return 0;
    const uint32_t count = get32(header + 12);
    // A file with no records counts as a failure.
    if (count == 0) return 0;
    for (uint32_t r = 0; r < count; ++r) {
        // A history keeps 64 devices; a file with very many records is not read to its end.
        if (r >= mHISTORY_RECORD_LIMIT) return 0;
        unsigned char fixed[24];
        if (std::fread(fixed, 1, 24, file) != 24) return 0;
        // The fixed part holds the GUID in bytes 0 to 15, vid at 16, pid at 18 and the name length
        // at 20.
        const uint32_t length = get32(fixed + 20);
        if (length == 0 || length > mNAME_LIMIT) return 0;
        char name[mNAME_LIMIT];
        // The name must end with the NUL its length counts, so it is always terminated when passed
        // to addHistory.
        if (std::fread(name, 1, length, file) != length || name[length - 1] != '\0') return 0;
        GUID guid;
        guid.Data1 = get32(fixed);
        guid.Data2 = get16(fixed + 4);
        guid.Data3 = get16(fixed + 6);
        std::memcpy(guid.Data4, fixed + 8, 8);
        addHistory(guid, get16(fixed + 16), get16(fixed + 18), name);
    }
    return 1;
}

int Padloom::autoLoad(const char* path) {
    if (!started || !path) return 0;
    // Cleared before reading, so a missing, oversized or bad file leaves ready at 0.
    autoMap->clear();
    std::string text;
    if (!readWholeFile(path, text, mAUTOMAP_MAX_BYTES)) return 0;
    std::vector<const char*> names(actionCount);
    // Unnamed actions become null, which parseAutoMap skips when matching group entries.
    for (unsigned i = 0; i < actionCount; ++i)
        names[i] = actions[i].name[0] ? actions[i].name : nullptr;
    return parseAutoMap(text, names.data(), actionCount, *autoMap) ? 1 : 0;
}

int Padloom::autoReady() {
    // Reads the flag without checking started.
    return autoMap->ready;
}

int Padloom::autoSet() {
    if (!started || !autoMap->ready) return 0;
    // Default keys are set for actions 0 to K-1 first, whatever pads are attached.
    for (unsigned a = 0; a < autoMap->keys.size(); ++a) setKey(a, autoMap->keys[a]);
    Joystick_s* list = nullptr;
    unsigned count = 0;
    if (!peekJoys(&list, &count)) return 0;
    std::size_t g = 0;
    // Present joysticks with a map for their model take the groups in list order: the first such
    // joystick gets group 0, the next group 1, and so on, until the groups run out.
    for (unsigned i = 0; i < count && g < autoMap->groups.size(); ++i) {
        const Joystick_s& joystick = list[i];
        if (!joystick.present) continue;
        const AutoMap_s::JoyMap* joyMap = nullptr;
        for (const AutoMap_s::JoyMap& m : autoMap->joyMaps)
            if (m.type == joystick.type) joyMap = &m;
        if (!joyMap) continue;
        unsigned slotBits = 0;
        // Types 1 to 3 above mTYPE_XINPUT put their slot number into bits 12 and 13 of each input,
        // e.g. mTYPE_XINPUT + 2 adds 0x2000; any other type adds nothing.
        if (joystick.type >= mTYPE_XINPUT + 1 && joystick.type <= mTYPE_XINPUT + 3)
            slotBits = (joystick.type - mTYPE_XINPUT) << 12;
        const AutoMap_s::Group& group = autoMap->groups[g];
        for (unsigned j = 0; j < autoMap->groupSize; ++j)
            setJoy(group.actions[j], joystick.guid, joyMap->inputs[j] | slotBits);
        ++g;
    }
    // 1 only when every group found a joystick.
    return g == autoMap->groups.size() ? 1 : 0;
}

/*
 * Turns instrument or track statements into opcode bytes, all appended to one byte buffer for the
 * whole region. statement looks each word up in the table for the program kind, then writes the
 * opcode and each operand through emit. A wait only adds to pendingWait_, and mark writes it out
 * before the next opcode, label or end. Label operands are written as four zero bytes and recorded
 * as fixups. finish fills them in once every label position is known, so it must come after the
 * last statement.
 */
#include "tools/wavelore/assembler.h"

#include <cctype>
#include <cstring>

namespace wltools {

namespace {

// Operand types: b u8, c s8, w u16, s s16, f s32 or 16.16, m 32-bit, n note, i instrument,
// l label.
struct OpInfo {
    const char* name;
    uint8_t code;
    // One type letter per operand, in order; the string's length is the operand count that
    // statement demands.
    const char* operands;
};

const OpInfo instrumentOps[] = {
    {"end", 0, ""},     {"play", 1, ""},    {"loop", 2, "ww"}, {"volume", 3, "bs"},
    {"pitch", 4, "ff"}, {"repeat", 5, "c"}, {"next", 6, ""},   {"nop", 7, ""},
};

// Both spellings of return-all share code 10; the lookup stops at the first entry whose name
// matches.
const OpInfo trackOps[] = {
    {"priority", 0, "b"}, {"pan", 1, "cc"},  {"instrument", 2, "i"}, {"note", 3, "n"},
    {"release", 4, ""},   {"bend", 5, "ff"}, {"repeat", 6, "c"},     {"next", 7, ""},
    {"call", 8, "l"},     {"return", 9, ""}, {"returnall", 10, ""},  {"return_all", 10, ""},
    {"nop", 11, ""},      {"mood", 12, "m"},
};

// The largest part that fits in four seven-bit wait bytes; a longer wait is split into parts of
// this size.
constexpr uint64_t mMAX_WAIT = (1u << 28) - 1;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string at(int line) {
    return "line " + std::to_string(line) + ": ";
}

bool inRange(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

} // namespace

void Assembler::emit(uint64_t v, int n) {
    // Writes v little-endian, lowest byte first, so emit(0x1234, 2) gives 34 12.
    for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    // Any byte emitted after a wait separates it from the next one, so mark needs no NOP then.
    lastWasWait_ = false;
}

uint32_t Assembler::mark() {
    // A wait is at most four bytes of seven bits; a longer one continues after a NOP, and
    // so does a wait that would otherwise run on from the bytes of the one before it.
    const uint8_t nop = kind_ == ProgramKind::Track ? 11 : 7;
    // Two waits written back to back would read as one longer wait, so a NOP goes between them.
    if (pendingWait_ > 0 && lastWasWait_) bytes_.push_back(nop);
    while (pendingWait_ > 0) {
        uint64_t part = pendingWait_ > mMAX_WAIT ? mMAX_WAIT : pendingWait_;
        pendingWait_ -= part;
        do {
            // Each byte carries seven bits of the count, lowest first, with the top bit set; 300
            // ticks becomes AC 82.
            bytes_.push_back(uint8_t(0x80 | (part & 0x7F)));
            part >>= 7;
        } while (part != 0);
        if (pendingWait_ > 0) bytes_.push_back(nop);
        lastWasWait_ = true;
    }
    // This is the position after any flushed wait, so a label or entry starting now points here.
    return uint32_t(bytes_.size());
}

bool Assembler::operand(const Token& t, char type, std::string& error) {
    int64_t v = 0;
    switch (type) {
    case 'b':
        // A failed parse or range check breaks out of the switch to the generic error after it.
        if (!parseInteger(t.text, v) || !inRange(v, 0, 255)) break;
        emit(uint64_t(v), 1);
        return true;
    case 'c':
        if (!parseInteger(t.text, v) || !inRange(v, -128, 127)) break;
        emit(uint64_t(v), 1);
        return true;
    case 'w':
        if (!parseInteger(t.text, v) || !inRange(v, 0, 65535)) break;
        emit(uint64_t(v), 2);
        return true;
    case 's':
        if (!parseInteger(t.text, v) || !inRange(v, -32768, 32767)) break;
        emit(uint64_t(v), 2);
        return true;
    case 'f':
        // Integers pass through unscaled; only a number with a point is turned into 16.16 by
        // parseFixed.
        if (!parseFixed(t.text, v) || !inRange(v, INT32_MIN, INT32_MAX)) break;
        emit(uint64_t(v), 4);
        return true;
    case 'm':
        // Signed and unsigned 32-bit values are both accepted; -1 and 4294967295 give the same
        // four bytes.
        if (!parseInteger(t.text, v) || !inRange(v, INT32_MIN, UINT32_MAX)) break;
        emit(uint64_t(v), 4);
        return true;
    case 'n':
        if (!parseNote(t.text, v)) {
            error = "'" + t.text + "' is not a note (0 to 127, or a name such as C4 or F#3)";
            return false;
        }
        emit(uint64_t(v), 1);
        return true;
    case 'i': {
        // A name in the instrument map wins over reading the text as a number.
        const bool named = instruments_ != nullptr && instruments_->count(t.text) != 0;
        if (named)
            v = instruments_->at(t.text);
        else if (!parseInteger(t.text, v)) {
            error = "unknown instrument '" + t.text + "'";
            return false;
        }
        if (!inRange(v, 0, 255)) {
            error = "instrument " + t.text + " is beyond the 256 a track can choose";
            return false;
        }
        emit(uint64_t(v), 1);
        return true;
    }
    case 'l':
        // The offset stays zero until finish, and statement fills in the fixup's line after this
        // returns.
        fixups_.push_back(Fixup{uint32_t(bytes_.size()), t.text, 0});
        emit(0, 4);
        return true;
    }
    error = "'" + t.text + "' is not a valid operand here";
    return false;
}

bool Assembler::statement(const Line& line, std::string& error) {
    // Copied so that "return all" can be rewritten without touching the caller's line.
    std::vector<Token> tokens = line.tokens;
    // Only the statement word is lowered; labels and operands keep their case.
    std::string name = lower(tokens[0].text);
    // A label: a single word ending in a colon.
    if (tokens.size() == 1 && name.size() > 1 && name.back() == ':') {
        const std::string label = tokens[0].text.substr(0, tokens[0].text.size() - 1);
        // mark flushes any pending wait first, so the label points past it; emplace fails on a
        // name already taken.
        if (!labels_.emplace(label, mark()).second) {
            error = at(line.number) + "label '" + label + "' is defined twice";
            return false;
        }
        return true;
    }
    if (name == "return" && tokens.size() == 2 && lower(tokens[1].text) == "all") {
        name = "returnall";
        tokens.pop_back();
    }
    if (name == "wait") {
        int64_t v;
        if (tokens.size() != 2 || !parseInteger(tokens[1].text, v) || v < 0) {
            error = at(line.number) + "wait takes a number of ticks";
            return false;
        }
        pendingWait_ += uint64_t(v);
        // The cap is checked after adding, so it limits the total of a run of consecutive waits.
        if (pendingWait_ > (uint64_t(1) << 40)) {
            error = at(line.number) + "wait is too long";
            return false;
        }
        return true;
    }
    // Flushes pending waits so they come before this statement's bytes.
    mark();
    if (name == "bytes") {
        for (size_t i = 1; i < tokens.size(); ++i) {
            int64_t v;
            // Signed and unsigned bytes are both allowed, so -1 and 255 give the same byte.
            if (!parseInteger(tokens[i].text, v) || !inRange(v, -128, 255)) {
                error = at(line.number) + "'" + tokens[i].text + "' is not a byte";
                return false;
            }
            emit(uint64_t(v), 1);
        }
        return true;
    }
    const OpInfo* table = kind_ == ProgramKind::Track ? trackOps : instrumentOps;
    const size_t count =
        kind_ == ProgramKind::Track ? std::size(trackOps) : std::size(instrumentOps);
    for (size_t k = 0; k < count; ++k) {
        if (name != table[k].name) continue;
        const size_t want = std::strlen(table[k].operands);
        // This is checked before the opcode is emitted, so a wrong operand count writes nothing.
        if (tokens.size() - 1 != want) {
            error = at(line.number) + name + " takes " + std::to_string(want) + " operand" +
                    (want == 1 ? "" : "s");
            return false;
        }
        emit(table[k].code, 1);
        for (size_t o = 0; o < want; ++o) {
            if (!operand(tokens[o + 1], table[k].operands[o], error)) {
                error = at(line.number) + name + ": " + error;
                return false;
            }
            // Gives the fixup that operand just added this line, for finish's error message.
            if (table[k].operands[o] == 'l') fixups_.back().line = line.number;
        }
        return true;
    }
    error = at(line.number) + "unknown " + (kind_ == ProgramKind::Track ? "track" : "instrument") +
            " statement '" + tokens[0].text + "'";
    return false;
}

bool Assembler::finish(std::string& error) {
    mark();
    for (const Fixup& f : fixups_) {
        const auto found = labels_.find(f.label);
        if (found == labels_.end()) {
            error = at(f.line) + "no label '" + f.label + "'";
            return false;
        }
        // Offsets count from the byte after the operand and wrap as unsigned 32-bit. An operand at
        // 10 calling a label at 4 gives 4 - 14 = -10, stored as F6 FF FF FF.
        const uint32_t offset = found->second - (f.at + 4);
        for (int i = 0; i < 4; ++i) bytes_[f.at + i] = uint8_t(offset >> (8 * i));
    }
    return true;
}

} // namespace wltools

// Assembling instrument and track program statements into program bytes.
#pragma once

#include "tools/wavelore/text.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wltools {

enum class ProgramKind { Instrument, Track };

using Names = std::map<std::string, uint32_t>;

// One region of program bytes (all instruments of a bank, all tracks of a song, all parts
// of an effect). Labels are shared by the whole region; CALL offsets are relative, so the
// region may sit anywhere in its block.
class Assembler {
public:
    Assembler(ProgramKind kind, const Names* instruments)
        : kind_(kind), instruments_(instruments) {}

    // Assembles one statement; false with error set when it is not one.
    bool statement(const Line& line, std::string& error);

    // Ends any wait in progress and returns the position of the next byte.
    uint32_t mark();

    // Resolves the calls; false with error set when a label is missing.
    bool finish(std::string& error);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    struct Fixup {
        uint32_t at; // position of the operand
        std::string label;
        int line;
    };
    bool operand(const Token& t, char type, std::string& error);
    void emit(uint64_t v, int bytes);

    ProgramKind kind_;
    const Names* instruments_;
    std::vector<uint8_t> bytes_;
    uint64_t pendingWait_ = 0;
    bool lastWasWait_ = false;
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;
};

} // namespace wltools

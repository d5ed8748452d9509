// The disassembler on a table of instructions: every addressing mode, undocumented opcodes,
// branch targets and operands named from the program's labels.
#include "debug/Disassembler.h"
#include "debug/SymbolTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    std::vector<u8> bytes; ///< placed at 0x8000
    const char* text;
    u8 length;
};

const Case cases[] = {
    {{0xEA}, "NOP", 1},
    {{0x0A}, "ASL A", 1},
    {{0xA9, 0x7F}, "LDA #$7F", 2},
    {{0xA5, 0x40}, "LDA $40", 2},
    {{0xB5, 0x40}, "LDA $40,X", 2},
    {{0xB6, 0x40}, "LDX $40,Y", 2},
    {{0xA1, 0x40}, "LDA ($40,X)", 2},
    {{0xB1, 0x40}, "LDA ($40),Y", 2},
    {{0xAD, 0x34, 0x12}, "LDA $1234", 3},
    {{0xBD, 0x34, 0x12}, "LDA $1234,X", 3},
    {{0xB9, 0x34, 0x12}, "LDA $1234,Y", 3},
    {{0x6C, 0xFF, 0x10}, "JMP ($10FF)", 3},
    {{0x20, 0x00, 0x90}, "JSR $9000", 3},
    {{0xD0, 0xFE}, "BNE $8000", 2}, // a branch to itself
    {{0x10, 0x10}, "BPL $8012", 2},
    {{0x00, 0x55}, "BRK #$55", 2}, // the processor skips the byte after BRK
    {{0x40}, "RTI", 1},
    // Undocumented opcodes the processor runs.
    {{0x02}, "JAM", 1},
    {{0xA7, 0x40}, "LAX $40", 2},
    {{0x87, 0x40}, "SAX $40", 2},
    {{0xC7, 0x40}, "DCP $40", 2},
    {{0xFF, 0x00, 0x20}, "ISC $2000,X", 3},
    {{0x03, 0x40}, "SLO ($40,X)", 2},
    {{0x33, 0x40}, "RLA ($40),Y", 2},
    {{0x4B, 0x0F}, "ALR #$0F", 2},
    {{0x0B, 0x0F}, "ANC #$0F", 2},
    {{0x6B, 0x0F}, "ARR #$0F", 2},
    {{0xCB, 0x0F}, "SBX #$0F", 2},
    {{0xEB, 0x0F}, "SBC #$0F", 2},
    {{0x8B, 0x0F}, "ANE #$0F", 2},
    {{0xAB, 0x0F}, "LXA #$0F", 2},
    {{0xBB, 0x00, 0x20}, "LAS $2000,Y", 3},
    {{0x9B, 0x00, 0x20}, "TAS $2000,Y", 3},
    {{0x9C, 0x00, 0x20}, "SHY $2000,X", 3},
    {{0x9E, 0x00, 0x20}, "SHX $2000,Y", 3},
    {{0x9F, 0x00, 0x20}, "SHA $2000,Y", 3},
    {{0x93, 0x40}, "SHA ($40),Y", 2},
    {{0x1A}, "NOP", 1},
    {{0x80, 0x01}, "NOP #$01", 2},
    {{0x14, 0x40}, "NOP $40,X", 2},
    {{0x0C, 0x00, 0x20}, "NOP $2000", 3},
    {{0xFC, 0x00, 0x20}, "NOP $2000,X", 3},
};

TEST(Disassembler, EveryAddressingModeAndUndocumentedOpcodes) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<u8> memory(0x10000, 0);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) memory[0x8000 + i] = c.bytes[i];
        const DisassembledLine line =
            disassemble([&memory](u16 a) { return memory[a]; }, 0x8000, nullptr);
        EXPECT_EQ(line.address, 0x8000);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.length, c.length);
    }
}

TEST(Disassembler, OperandsTakeTheProgramsNames) {
    SymbolTable symbols;
    std::string error;
    ASSERT_TRUE(
        symbols.loadText("al 000040 .counter\nal 00FFFE .top\nal 009000 .sub\n", "t", error));
    // Branch targets, absolute, indexed, indirect and zero-page operands; never immediates.
    const std::vector<std::pair<std::vector<u8>, const char*>> named = {
        {{0x20, 0x00, 0x90}, "JSR sub"},   {{0xE6, 0x40}, "INC counter"},
        {{0xB1, 0x40}, "LDA (counter),Y"}, {{0xA9, 0x40}, "LDA #$40"},
        {{0x6C, 0xFE, 0xFF}, "JMP (top)"}, {{0xF0, 0x7F}, "BEQ $FF83"}, // a target without a name
    };
    std::vector<u8> memory(0x10000, 0);
    for (const auto& [bytes, text] : named) {
        SCOPED_TRACE(text);
        for (std::size_t i = 0; i < bytes.size(); ++i) memory[0xFF02 + i] = bytes[i];
        EXPECT_EQ(disassemble([&memory](u16 a) { return memory[a]; }, 0xFF02, &symbols).text, text);
    }
    // An instruction whose operand runs past 0xFFFF reads it from the start of memory.
    memory[0xFFFF] = 0x4C;
    memory[0x0000] = 0x00;
    memory[0x0001] = 0x90;
    const DisassembledLine wrap =
        disassemble([&memory](u16 a) { return memory[a]; }, 0xFFFF, &symbols);
    EXPECT_EQ(wrap.text, "JMP sub");
    EXPECT_EQ(wrap.length, 3);
}

} // namespace

#include "debug/Disassembler.h"

#include "debug/SymbolTable.h"

#include <cstdio>

namespace {

enum Mode_e : u8 {
    mIMP, ///< no operand
    mACC, ///< the accumulator
    mIMM, ///< #$nn
    mZP,
    mZPX,
    mZPY,
    mIZX, ///< ($nn,X)
    mIZY, ///< ($nn),Y
    mABS,
    mABX,
    mABY,
    mIND, ///< ($nnnn)
    mREL, ///< a branch
    mBRK, ///< BRK: the processor skips the byte after it
};

struct Opcode_s {
    const char* mnemonic;
    Mode_e mode;
    bool undocumented;
};

constexpr u8 mOPERAND_BYTES[] = {0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1};

// clang-format off
#define D(m, mode) {m, mode, false}
#define U(m, mode) {m, mode, true}
constexpr Opcode_s mOPCODES[256] = {
    // 0x00
    D("BRK", mBRK), D("ORA", mIZX), U("JAM", mIMP), U("SLO", mIZX), U("NOP", mZP),  D("ORA", mZP),  D("ASL", mZP),  U("SLO", mZP),
    D("PHP", mIMP), D("ORA", mIMM), D("ASL", mACC), U("ANC", mIMM), U("NOP", mABS), D("ORA", mABS), D("ASL", mABS), U("SLO", mABS),
    // 0x10
    D("BPL", mREL), D("ORA", mIZY), U("JAM", mIMP), U("SLO", mIZY), U("NOP", mZPX), D("ORA", mZPX), D("ASL", mZPX), U("SLO", mZPX),
    D("CLC", mIMP), D("ORA", mABY), U("NOP", mIMP), U("SLO", mABY), U("NOP", mABX), D("ORA", mABX), D("ASL", mABX), U("SLO", mABX),
    // 0x20
    D("JSR", mABS), D("AND", mIZX), U("JAM", mIMP), U("RLA", mIZX), D("BIT", mZP),  D("AND", mZP),  D("ROL", mZP),  U("RLA", mZP),
    D("PLP", mIMP), D("AND", mIMM), D("ROL", mACC), U("ANC", mIMM), D("BIT", mABS), D("AND", mABS), D("ROL", mABS), U("RLA", mABS),
    // 0x30
    D("BMI", mREL), D("AND", mIZY), U("JAM", mIMP), U("RLA", mIZY), U("NOP", mZPX), D("AND", mZPX), D("ROL", mZPX), U("RLA", mZPX),
    D("SEC", mIMP), D("AND", mABY), U("NOP", mIMP), U("RLA", mABY), U("NOP", mABX), D("AND", mABX), D("ROL", mABX), U("RLA", mABX),
    // 0x40
    D("RTI", mIMP), D("EOR", mIZX), U("JAM", mIMP), U("SRE", mIZX), U("NOP", mZP),  D("EOR", mZP),  D("LSR", mZP),  U("SRE", mZP),
    D("PHA", mIMP), D("EOR", mIMM), D("LSR", mACC), U("ALR", mIMM), D("JMP", mABS), D("EOR", mABS), D("LSR", mABS), U("SRE", mABS),
    // 0x50
    D("BVC", mREL), D("EOR", mIZY), U("JAM", mIMP), U("SRE", mIZY), U("NOP", mZPX), D("EOR", mZPX), D("LSR", mZPX), U("SRE", mZPX),
    D("CLI", mIMP), D("EOR", mABY), U("NOP", mIMP), U("SRE", mABY), U("NOP", mABX), D("EOR", mABX), D("LSR", mABX), U("SRE", mABX),
    // 0x60
    D("RTS", mIMP), D("ADC", mIZX), U("JAM", mIMP), U("RRA", mIZX), U("NOP", mZP),  D("ADC", mZP),  D("ROR", mZP),  U("RRA", mZP),
    D("PLA", mIMP), D("ADC", mIMM), D("ROR", mACC), U("ARR", mIMM), D("JMP", mIND), D("ADC", mABS), D("ROR", mABS), U("RRA", mABS),
    // 0x70
    D("BVS", mREL), D("ADC", mIZY), U("JAM", mIMP), U("RRA", mIZY), U("NOP", mZPX), D("ADC", mZPX), D("ROR", mZPX), U("RRA", mZPX),
    D("SEI", mIMP), D("ADC", mABY), U("NOP", mIMP), U("RRA", mABY), U("NOP", mABX), D("ADC", mABX), D("ROR", mABX), U("RRA", mABX),
    // 0x80
    U("NOP", mIMM), D("STA", mIZX), U("NOP", mIMM), U("SAX", mIZX), D("STY", mZP),  D("STA", mZP),  D("STX", mZP),  U("SAX", mZP),
    D("DEY", mIMP), U("NOP", mIMM), D("TXA", mIMP), U("ANE", mIMM), D("STY", mABS), D("STA", mABS), D("STX", mABS), U("SAX", mABS),
    // 0x90
    D("BCC", mREL), D("STA", mIZY), U("JAM", mIMP), U("SHA", mIZY), D("STY", mZPX), D("STA", mZPX), D("STX", mZPY), U("SAX", mZPY),
    D("TYA", mIMP), D("STA", mABY), D("TXS", mIMP), U("TAS", mABY), U("SHY", mABX), D("STA", mABX), U("SHX", mABY), U("SHA", mABY),
    // 0xA0
    D("LDY", mIMM), D("LDA", mIZX), D("LDX", mIMM), U("LAX", mIZX), D("LDY", mZP),  D("LDA", mZP),  D("LDX", mZP),  U("LAX", mZP),
    D("TAY", mIMP), D("LDA", mIMM), D("TAX", mIMP), U("LXA", mIMM), D("LDY", mABS), D("LDA", mABS), D("LDX", mABS), U("LAX", mABS),
    // 0xB0
    D("BCS", mREL), D("LDA", mIZY), U("JAM", mIMP), U("LAX", mIZY), D("LDY", mZPX), D("LDA", mZPX), D("LDX", mZPY), U("LAX", mZPY),
    D("CLV", mIMP), D("LDA", mABY), D("TSX", mIMP), U("LAS", mABY), D("LDY", mABX), D("LDA", mABX), D("LDX", mABY), U("LAX", mABY),
    // 0xC0
    D("CPY", mIMM), D("CMP", mIZX), U("NOP", mIMM), U("DCP", mIZX), D("CPY", mZP),  D("CMP", mZP),  D("DEC", mZP),  U("DCP", mZP),
    D("INY", mIMP), D("CMP", mIMM), D("DEX", mIMP), U("SBX", mIMM), D("CPY", mABS), D("CMP", mABS), D("DEC", mABS), U("DCP", mABS),
    // 0xD0
    D("BNE", mREL), D("CMP", mIZY), U("JAM", mIMP), U("DCP", mIZY), U("NOP", mZPX), D("CMP", mZPX), D("DEC", mZPX), U("DCP", mZPX),
    D("CLD", mIMP), D("CMP", mABY), U("NOP", mIMP), U("DCP", mABY), U("NOP", mABX), D("CMP", mABX), D("DEC", mABX), U("DCP", mABX),
    // 0xE0
    D("CPX", mIMM), D("SBC", mIZX), U("NOP", mIMM), U("ISC", mIZX), D("CPX", mZP),  D("SBC", mZP),  D("INC", mZP),  U("ISC", mZP),
    D("INX", mIMP), D("SBC", mIMM), D("NOP", mIMP), U("SBC", mIMM), D("CPX", mABS), D("SBC", mABS), D("INC", mABS), U("ISC", mABS),
    // 0xF0
    D("BEQ", mREL), D("SBC", mIZY), U("JAM", mIMP), U("ISC", mIZY), U("NOP", mZPX), D("SBC", mZPX), D("INC", mZPX), U("ISC", mZPX),
    D("SED", mIMP), D("SBC", mABY), U("NOP", mIMP), U("ISC", mABY), U("NOP", mABX), D("SBC", mABX), D("INC", mABX), U("ISC", mABX),
};
#undef D
#undef U
// clang-format on

std::string hex(u32 value, int digits) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "$%0*X", digits, value);
    return buffer;
}

/// An operand address: the program's name for it when there is one.
std::string address(u16 value, int digits, const SymbolTable* symbols) {
    if (symbols != nullptr)
        if (const std::string* name = symbols->nameAt(value)) return *name;
    return hex(value, digits);
}

} // namespace

bool isUndocumentedOpcode(u8 opcode) {
    return mOPCODES[opcode].undocumented;
}

DisassembledLine disassemble(const std::function<u8(u16)>& peek, u16 at,
                             const SymbolTable* symbols) {
    const u8 opcode = peek(at);
    const Opcode_s& op = mOPCODES[opcode];
    const u8 operandBytes = mOPERAND_BYTES[op.mode];
    const u8 low = operandBytes >= 1 ? peek(static_cast<u16>(at + 1)) : 0;
    const u8 high = operandBytes >= 2 ? peek(static_cast<u16>(at + 2)) : 0;
    const u16 word = static_cast<u16>(high << 8 | low);
    std::string text = op.mnemonic;
    auto operand = [&text](const char* before, const std::string& value, const char* after) {
        text += before;
        text += value;
        text += after;
    };
    switch (op.mode) {
    case mIMP: break;
    case mACC: text += " A"; break;
    case mIMM:
    case mBRK: operand(" #", hex(low, 2), ""); break;
    case mZP: operand(" ", address(low, 2, symbols), ""); break;
    case mZPX: operand(" ", address(low, 2, symbols), ",X"); break;
    case mZPY: operand(" ", address(low, 2, symbols), ",Y"); break;
    case mIZX: operand(" (", address(low, 2, symbols), ",X)"); break;
    case mIZY: operand(" (", address(low, 2, symbols), "),Y"); break;
    case mABS: operand(" ", address(word, 4, symbols), ""); break;
    case mABX: operand(" ", address(word, 4, symbols), ",X"); break;
    case mABY: operand(" ", address(word, 4, symbols), ",Y"); break;
    case mIND: operand(" (", address(word, 4, symbols), ")"); break;
    case mREL:
        operand(" ", address(static_cast<u16>(at + 2 + static_cast<int8_t>(low)), 4, symbols), "");
        break;
    }
    return {at, static_cast<u8>(1 + operandBytes), std::move(text)};
}

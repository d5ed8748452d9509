// The 6502 instruction at an address, as text: every opcode the processor runs, the
// undocumented ones included, with the program's own names for operand addresses.
#pragma once

#include "common/Types.h"

#include <functional>
#include <string>

class SymbolTable;

struct DisassembledLine {
    u16 address;
    u8 length; ///< bytes of the instruction (1 to 3)
    std::string text;
};

/// Reads the instruction at `address` through `peek` (which must not change the machine) and
/// writes it as "MNEMONIC operand", the operand's address named from `symbols` when given.
DisassembledLine disassemble(const std::function<u8(u16)>& peek, u16 address,
                             const SymbolTable* symbols);

/// Whether the opcode is one of the undocumented ones (the processor runs them all).
bool isUndocumentedOpcode(u8 opcode);

// One instruction of 6502 code as text.
#pragma once

#include "common/Types.h"

#include <functional>
#include <string>

class SymbolTable;

// address is where the instruction starts, length its byte count, which callers advance by, and
// text its printable form.
struct DisassembledLine {
    u16 address;
    u8 length;
    std::string text;
};

DisassembledLine disassemble(const std::function<u8(u16)>& peek, u16 address,
                             const SymbolTable* symbols);

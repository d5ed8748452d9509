/*
 * Renders the byte at the address as a one-byte ".byte" line; the symbol table does not change the
 * result.
 */
#include "debug/Disassembler.h"

#include <cstdio>

DisassembledLine disassemble(const std::function<u8(u16)>& peek, u16 address,
                             const SymbolTable* symbols) {
    (void)symbols;
    char text[16];
    std::snprintf(text, sizeof text, ".byte $%02X", peek(address));
    return {address, 1, text};
}

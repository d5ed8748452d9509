// The debugger's expressions: numbers, registers, flags, memory, the beam and labels, with
// C's operators. They are parsed once (labels become their addresses then) and evaluated at
// every boundary that needs them, without allocating.
#pragma once

#include "common/Types.h"

#include <string>
#include <string_view>
#include <vector>

class SymbolTable;

/// The names an expression can read.
enum class ExprVariable_e : u8 {
    A,
    X,
    Y,
    Sp,
    P,
    Pc,
    FlagN,
    FlagV,
    FlagB,
    FlagD,
    FlagI,
    FlagZ,
    FlagC,
    Line,   ///< Maria's line counter
    Frame,  ///< frames run since the reset
    Clock,  ///< the clock within the line
    Clocks, ///< the clocks run since the reset
};

/// What an expression reads from: the debugger.
class ExpressionScope {
public:
    virtual ~ExpressionScope() = default;
    virtual s64 variable(ExprVariable_e name) const = 0;
    /// A side-effect-free read of memory as the processor sees it.
    virtual u8 peekByte(u16 address) const = 0;
};

class Expression {
public:
    /// Parses `text`; false with a message (and the expression left as it was) when it is not
    /// an expression.
    bool parse(std::string_view text, const SymbolTable* symbols, std::string& error);
    s64 evaluate(const ExpressionScope& scope) const;
    bool empty() const { return code.empty(); }
    const std::string& text() const { return source; }

    /// The names of the registers, flags and counters, for completion and help.
    static const std::vector<std::string>& variableNames();

private:
    enum class Op : u8 {
        Number,
        Variable,
        PeekByte,
        PeekWord,
        Negate,
        Not,
        Complement,
        Mul,
        Div,
        Mod,
        Add,
        Sub,
        Shl,
        Shr,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Equal,
        NotEqual,
        BitAnd,
        BitXor,
        BitOr,
        And,
        Or,
    };
    struct Instruction {
        Op op;
        s64 value;
    };
    std::vector<Instruction> code; ///< postfix order
    std::string source;

    friend class ExpressionParser;
};

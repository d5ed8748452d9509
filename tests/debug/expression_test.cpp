/*
 * Parses expression strings against a symbol table and evaluates them through a fake scope,
 * checking the values, the text kept and the reasons for refusal. FakeScope answers each variable
 * with a fixed value and each memory read with a byte derived from its address, so every case has
 * a predictable result. symbols() writes a two-label file into the test temporary directory and
 * loads it, so the names work and counter resolve. A refused parse must leave the expression's
 * earlier parse in effect.
 */
#include "debug/Expression.h"
#include "debug/SymbolTable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Registers and memory that the expressions read.
class FakeScope : public ExpressionScope {
public:
    // Variables not listed read as 0; the values chosen make the comparisons in the cases come out
    // true, for example a == $12 and x < 4.
    s64 variable(ExprVariable_e name) const override {
        switch (name) {
        case ExprVariable_e::A: return 0x12;
        case ExprVariable_e::X: return 3;
        case ExprVariable_e::Pc: return 0x8042;
        case ExprVariable_e::P: return 0x81; // N and C
        case ExprVariable_e::FlagN: return 1;
        case ExprVariable_e::FlagC: return 1;
        case ExprVariable_e::Line: return 100;
        default: return 0;
        }
    }
    // Each byte is its address times three, kept to the low 8 bits: [counter] reads $40 * 3 = $C0
    // and [x + 1] reads 4 * 3 = 12.
    u8 peekByte(u16 address) const override { return static_cast<u8>(address * 3); }
};

SymbolTable symbols() {
    const std::string path = ::testing::TempDir() + "expression_labels.lbl";
    // The temporary ofstream is flushed and closed at the end of this statement, before load opens
    // the same file.
    std::ofstream(path) << "al 008042 .work\nal 000040 .counter\n";
    SymbolTable table;
    std::string error;
    EXPECT_TRUE(table.load(path, error)) << error;
    return table;
}

} // namespace

TEST(Expression, Evaluates) {
    const SymbolTable table = symbols();
    const FakeScope scope;
    struct Case {
        const char* text;
        s64 value;
    };
    // Braces read a 16-bit word low byte first: {$10} takes $30 from $10 and $33 from $11. "$F0 >>
    // 4 ^ 1" gives $0F ^ 1 = $0E, so the shift binds tighter than the xor, and division by zero
    // yields 0.
    const Case cases[] = {
        {"$1F", 0x1F},
        {"0x1f + %101", 0x24},
        {"10 - 2 * 3", 4},
        {"(10 - 2) * 3", 24},
        {"-1", -1},
        {"~0 & $FF", 0xFF},
        {"!0 + !5", 1},
        {"1 << 4 | 1", 17},
        {"$F0 >> 4 ^ 1", 0x0E},
        {"7 / 2 + 7 % 2", 4},
        {"5 / 0", 0},
        {"a == $12 && x < 4", 1},
        {"a != $12 || pc >= work", 1},
        {"pc == work", 1},
        {"n + c", 2},
        {"line > 99", 1},
        {"[counter]", 0xC0},
        {"{$10}", 0x30 | (0x33 << 8)},
        {"[x + 1]", 12},
        {"  a  ", 0x12},
        {"$FFFFFFFF * $FFFFFFFF", static_cast<s64>(0xFFFFFFFE00000001ull)},
    };
    for (const Case& c : cases) {
        Expression e;
        std::string error;
        ASSERT_TRUE(e.parse(c.text, &table, error)) << c.text << ": " << error;
        EXPECT_EQ(e.evaluate(scope), c.value) << c.text;
        // text() must give back the input exactly as typed, including the spaces around "  a  ".
        EXPECT_EQ(e.text(), c.text);
    }
}

// Text that is not an expression is refused with a reason, and the expression keeps its old
// meaning.
TEST(Expression, RefusesWithAReason) {
    const SymbolTable table = symbols();
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "ends too soon"},
        {"1 +", "ends too soon"},
        {"nowhere", "unknown name 'nowhere'"},
        {"(1", "missing ')'"},
        {"[1", "missing ']'"},
        {"$", "bad number"},
        {"%102", "bad number"},
        {"12ab", "bad number"},
        {"$123456789", "too large"},
        {"1 2", "unexpected '2'"},
        {"#1", "unexpected '#'"},
        {"((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))"
         "))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
         "nested too deeply"},
    };
    Expression e;
    std::string error;
    // The expression starts as 2 + 2 so that each refused parse can be checked to leave it
    // evaluating to 4.
    ASSERT_TRUE(e.parse("2 + 2", &table, error));
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(e.parse(c.text, &table, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(e.evaluate(FakeScope{}), 4);
    }
}

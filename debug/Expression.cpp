/*
 * Parses a debugger expression once into postfix code and evaluates that code against a scope on
 * each use. ExpressionParser climbs precedence over the text, turning register and flag names into
 * Variable instructions and symbols into Number constants fixed at parse time. Expression::parse
 * keeps the result only on success, and evaluate runs it on a fixed stack, with brackets reading a
 * byte and braces a little-endian word through the scope.
 */
#include "debug/Expression.h"

#include "debug/SymbolTable.h"

#include <array>
#include <cctype>

namespace {

struct Named {
    const char* name;
    ExprVariable_e variable;
};

// "sp" and "s" both name the stack pointer; these names are tried before symbols, so a symbol
// named "a" or "line" cannot be reached by name.
constexpr std::array<Named, 18> mVARIABLES = {{
    {"a", ExprVariable_e::A},
    {"x", ExprVariable_e::X},
    {"y", ExprVariable_e::Y},
    {"sp", ExprVariable_e::Sp},
    {"s", ExprVariable_e::Sp},
    {"p", ExprVariable_e::P},
    {"pc", ExprVariable_e::Pc},
    {"n", ExprVariable_e::FlagN},
    {"v", ExprVariable_e::FlagV},
    {"b", ExprVariable_e::FlagB},
    {"d", ExprVariable_e::FlagD},
    {"i", ExprVariable_e::FlagI},
    {"z", ExprVariable_e::FlagZ},
    {"c", ExprVariable_e::FlagC},
    {"line", ExprVariable_e::Line},
    {"frame", ExprVariable_e::Frame},
    {"clock", ExprVariable_e::Clock},
    {"clocks", ExprVariable_e::Clocks},
}};

// '.' and '@' may start a name, so symbols spelt with them parse as names.
bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@';
}
// Arithmetic wraps around, as the machine's own does, rather than overflowing.
s64 wrap(u64 v) {
    return static_cast<s64>(v);
}

bool isNameChar(char c) {
    return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

} // namespace

// Precedence climbing over the text, writing postfix code.
class ExpressionParser {
public:
    // Appends to the caller's vector, which is left partial on failure; Expression::parse
    // therefore parses into a local vector.
    ExpressionParser(std::string_view t, const SymbolTable* s,
                     std::vector<Expression::Instruction>& c)
        : text(t), symbols(s), code(c) {}

    // Any text left after a whole expression fails with a 1-based column: "a == 1)" gives
    // "unexpected ')' at column 7".
    bool parse(std::string& message) {
        if (!expression(1)) {
            message = error;
            return false;
        }
        skipSpace();
        if (at < text.size()) {
            message = "unexpected '" + std::string(text.substr(at, 1)) + "' at column " +
                      std::to_string(at + 1);
            return false;
        }
        return true;
    }

private:
    using Op = Expression::Op;
    struct Binary {
        const char* symbol;
        int precedence;
        Op op;
    };
    // Longer symbols first, so that "<=" is not taken for "<".
    static constexpr std::array<Binary, 18> mBINARY = {{
        {"||", 1, Op::Or},
        {"&&", 2, Op::And},
        {"==", 6, Op::Equal},
        {"!=", 6, Op::NotEqual},
        {"<=", 7, Op::LessEqual},
        {">=", 7, Op::GreaterEqual},
        {"<<", 8, Op::Shl},
        {">>", 8, Op::Shr},
        {"|", 3, Op::BitOr},
        {"^", 4, Op::BitXor},
        {"&", 5, Op::BitAnd},
        {"<", 7, Op::Less},
        {">", 7, Op::Greater},
        {"+", 9, Op::Add},
        {"-", 9, Op::Sub},
        {"*", 10, Op::Mul},
        {"/", 10, Op::Div},
        {"%", 10, Op::Mod},
    }};

    void skipSpace() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    // Keeps only the first error, the one nearest its cause.
    bool fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }
    // Skips spaces and returns the operator at `at` without consuming it.
    const Binary* peekBinary() {
        skipSpace();
        for (const Binary& b : mBINARY)
            if (text.substr(at).starts_with(b.symbol)) return &b;
        return nullptr;
    }

    // A right operand is parsed with precedence + 1, so a tighter operator binds first and equal
    // ones go left to right: "1+2*3" gives 1 2 3 * +, and "1-2-3" gives (1-2)-3.
    bool expression(int minimum) {
        if (++depth > 64) return fail("expression nested too deeply");
        if (!unary()) return false;
        while (const Binary* b = peekBinary()) {
            if (b->precedence < minimum) break;
            at += std::string_view(b->symbol).size();
            if (!expression(b->precedence + 1)) return false;
            code.push_back({b->op, 0});
        }
        --depth;
        return true;
    }

    // Prefix operators bind tighter than any binary one. Here '%' starts a binary number, while
    // after an operand peekBinary reads it as modulo.
    bool unary() {
        skipSpace();
        if (at >= text.size()) return fail("expression ends too soon");
        const char c = text[at];
        if (c == '-' || c == '!' || c == '~') {
            ++at;
            if (!unary()) return false;
            code.push_back({c == '-' ? Op::Negate : c == '!' ? Op::Not : Op::Complement, 0});
            return true;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++at;
            if (!expression(1)) return false;
            skipSpace();
            const char close = c == '(' ? ')' : c == '[' ? ']' : '}';
            if (at >= text.size() || text[at] != close)
                return fail(std::string("missing '") + close + "'");
            ++at;
            // '(' only groups; '[' and '{' apply a byte or word read to the inner value.
            if (c != '(') code.push_back({c == '[' ? Op::PeekByte : Op::PeekWord, 0});
            return true;
        }
        if (c == '$' || c == '%' || std::isdigit(static_cast<unsigned char>(c))) return number();
        if (isNameStart(c)) return name();
        return fail("unexpected '" + std::string(1, c) + "' at column " + std::to_string(at + 1));
    }

    // "$1F" gives 31, "%101" gives 5 and "0x10" gives 16; values above $FFFFFFFF fail.
    bool number() {
        int base = 10;
        if (text[at] == '$') {
            base = 16;
            ++at;
        } else if (text[at] == '%') {
            base = 2;
            ++at;
        } else if (text.substr(at).starts_with("0x") || text.substr(at).starts_with("0X")) {
            base = 16;
            at += 2;
        }
        const std::size_t first = at;
        s64 value = 0;
        while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
            const int digit = d <= '9' ? d - '0' : d - 'a' + 10;
            if (digit >= base) break;
            value = value * base + digit;
            if (value > 0xFFFFFFFFll) return fail("number too large");
            ++at;
        }
        // A prefix with no digits fails, and so does a number running into a name character: in
        // "12a", 'a' is not a base-10 digit, so digits stop and the trailing 'a' fails.
        if (at == first || (at < text.size() && isNameChar(text[at])))
            return fail("bad number at column " + std::to_string(first + 1));
        code.push_back({Op::Number, value});
        return true;
    }

    bool name() {
        const std::size_t first = at;
        while (at < text.size() && isNameChar(text[at])) ++at;
        const std::string_view word = text.substr(first, at - first);
        for (const Named& v : mVARIABLES) {
            if (word == v.name) {
                code.push_back({Op::Variable, static_cast<s64>(v.variable)});
                return true;
            }
        }
        if (symbols != nullptr) {
            if (const auto address = symbols->find(word)) {
                // The symbol's address becomes a constant, so later changes to the table do not
                // reach an expression already parsed.
                code.push_back({Op::Number, *address});
                return true;
            }
        }
        return fail("unknown name '" + std::string(word) + "'");
    }

    std::string_view text;
    const SymbolTable* symbols;
    std::vector<Expression::Instruction>& code;
    std::size_t at = 0;
    int depth = 0;
    std::string error;
};

// On failure the previous code and source are kept unchanged.
bool Expression::parse(std::string_view text, const SymbolTable* symbols, std::string& error) {
    std::vector<Instruction> parsed;
    ExpressionParser parser(text, symbols, parsed);
    if (!parser.parse(error)) return false;
    code = std::move(parsed);
    source = std::string(text);
    return true;
}

s64 Expression::evaluate(const ExpressionScope& scope) const {
    // The parser nests at most 64 levels deep, and each level leaves at most two values.
    s64 stack[160];
    int top = 0;
    for (const Instruction& in : code) {
        // Returns 0 rather than writing past the stack.
        if (top >= 158) return 0;
        switch (in.op) {
        case Op::Number: stack[top++] = in.value; continue;
        case Op::Variable:
            stack[top++] = scope.variable(static_cast<ExprVariable_e>(in.value));
            continue;
        case Op::PeekByte:
            // Addresses wrap to 16 bits, so [$10080] reads $0080.
            stack[top - 1] = scope.peekByte(static_cast<u16>(stack[top - 1]));
            continue;
        case Op::PeekWord: {
            const u16 at = static_cast<u16>(stack[top - 1]);
            // Low byte first: with $34 at $80 and $12 at $81, {$80} is $1234; at $FFFF the high
            // byte comes from $0000.
            stack[top - 1] = scope.peekByte(at) | scope.peekByte(static_cast<u16>(at + 1)) << 8;
            continue;
        }
        case Op::Negate: stack[top - 1] = wrap(0u - static_cast<u64>(stack[top - 1])); continue;
        case Op::Not: stack[top - 1] = !stack[top - 1]; continue;
        case Op::Complement: stack[top - 1] = ~stack[top - 1]; continue;
        default: break;
        }
        // Binary operators pop the right operand and overwrite the left with the result.
        const s64 r = stack[--top];
        s64& l = stack[top - 1];
        switch (in.op) {
        case Op::Mul: l = wrap(static_cast<u64>(l) * static_cast<u64>(r)); break;
        case Op::Div:
            // Dividing by 0 gives 0; dividing by -1 negates with wraparound, which avoids the
            // overflow of the most negative value divided by -1.
            l = (r == 0 || r == -1) ? wrap(0u - static_cast<u64>(l)) * (r != 0) : l / r;
            break;
        case Op::Mod: l = (r == 0 || r == -1) ? 0 : l % r; break;
        case Op::Add: l = wrap(static_cast<u64>(l) + static_cast<u64>(r)); break;
        case Op::Sub: l = wrap(static_cast<u64>(l) - static_cast<u64>(r)); break;
        // Shift counts below 0 or above 62 give 0.
        case Op::Shl: l = (r < 0 || r > 62) ? 0 : static_cast<s64>(static_cast<u64>(l) << r); break;
        case Op::Shr: l = (r < 0 || r > 62) ? 0 : l >> r; break;
        case Op::Less: l = l < r; break;
        case Op::LessEqual: l = l <= r; break;
        case Op::Greater: l = l > r; break;
        case Op::GreaterEqual: l = l >= r; break;
        case Op::Equal: l = l == r; break;
        case Op::NotEqual: l = l != r; break;
        case Op::BitAnd: l &= r; break;
        case Op::BitXor: l ^= r; break;
        case Op::BitOr: l |= r; break;
        // Both operands have always been evaluated already; && and || only reduce them to 0 or 1.
        case Op::And: l = l && r; break;
        case Op::Or: l = l || r; break;
        default: break;
        }
    }
    // Empty code evaluates to 0.
    return top > 0 ? stack[top - 1] : 0;
}

// Built once, in table order, with both "sp" and "s" listed.
const std::vector<std::string>& Expression::variableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Named& n : mVARIABLES) v.emplace_back(n.name);
        return v;
    }();
    return names;
}

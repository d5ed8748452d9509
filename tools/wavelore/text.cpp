/*
 * Splits the packer's text into lines of tokens and reads the number and note forms that
 * statements use. splitLines drops blank lines and comments but numbers each line by its place in
 * the text. The parse functions return false on bad input and leave reporting to the caller.
 */
#include "tools/wavelore/text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace wltools {

bool splitLines(const std::string& text, std::vector<Line>& lines, std::string& error) {
    Line line;
    line.number = 1;
    size_t i = 0;
    auto endLine = [&]() {
        if (!line.tokens.empty()) lines.push_back(line);
        line.tokens.clear();
        // Every newline advances the count, including blank and comment lines, so line numbers
        // match the text.
        ++line.number;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            endLine();
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"') {
            // A newline before the closing quote makes the quote unterminated; quoted text has no
            // escapes.
            const size_t close = text.find_first_of("\"\n", i + 1);
            if (close == std::string::npos || text[close] != '"') {
                error = "line " + std::to_string(line.number) + ": unterminated quote";
                return false;
            }
            line.tokens.push_back(Token{text.substr(i + 1, close - i - 1), true});
            i = close + 1;
        } else {
            // '#' is not a delimiter, so it starts a comment only where a token would begin. A
            // quote ends a word, so a"b" gives a word and a quoted token.
            const size_t end = text.find_first_of(" \t\r\n\"", i); // F#3 is one word
            const size_t stop = end == std::string::npos ? text.size() : end;
            line.tokens.push_back(Token{text.substr(i, stop - i), false});
            i = stop;
        }
    }
    // Keeps a last line that has no newline after it.
    endLine();
    return true;
}

bool parseInteger(const std::string& s, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    // A digit must follow 0x; "0x" alone is read as decimal and fails on the x.
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // At most 15 digits, and 16^15 = 2^60 fits in int64; an empty number or a bare sign is also
    // rejected here.
    if (i >= s.size() || s.size() - i > 15) return false; // no overflow
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(s[i]));
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        v = v * base + digit;
    }
    value = negative ? -v : v;
    return true;
}

bool parseFixed(const std::string& s, int64_t& value) {
    // Without a point the integer is taken as it is, not scaled: "1" gives 1, while "1.0" gives
    // 65536.
    if (s.find('.') == std::string::npos) return parseInteger(s, value);
    double d;
    // The sign is stripped because parseHertz accepts only digits and points, so -0.5 gives
    // -32768.
    if (!parseHertz(s[0] == '-' ? s.substr(1) : s, d)) return false;
    if (d > 65536.0) return false;
    value = int64_t(std::llround(d * 65536.0)) * (s[0] == '-' ? -1 : 1);
    return true;
}

bool parseHertz(const std::string& s, double& value) {
    // Only digits and points pass, so signs, exponents and spaces never reach strtod.
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    // Fails when strtod stops early, as on "1.2.3" or ".".
    return end == s.c_str() + s.size() && std::isfinite(value) && value >= 0.0;
}

bool parseNote(const std::string& s, int64_t& value) {
    // A plain number is tried first, so "0x40" is note 64.
    if (parseInteger(s, value)) return value >= 0 && value <= 127;
    if (s.empty()) return false;
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    const int letter = std::toupper(static_cast<unsigned char>(s[0]));
    if (letter < 'A' || letter > 'G') return false;
    int64_t note = steps[letter - 'A'];
    size_t i = 1;
    if (i < s.size() && s[i] == '#') {
        ++note;
        ++i;
    } else if (i < s.size() && s[i] == 'b') {
        // Only a lowercase b is read as a flat.
        --note;
        ++i;
    }
    int64_t octave;
    if (!parseInteger(s.substr(i), octave) || octave < -1 || octave > 9) return false;
    // C4 gives 5 × 12 + 0 = 60. Cb-1 comes to -1 and G#9 to 128, and both are rejected.
    value = (octave + 1) * 12 + note;
    return value >= 0 && value <= 127;
}

} // namespace wltools

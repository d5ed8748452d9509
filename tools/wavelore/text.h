// Splitting the packer's text into lines of tokens, and reading numbers and notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wltools {

struct Token {
    std::string text;
    bool quoted = false;
};

struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

// Splits text into its non-empty lines. A word that begins with # starts a comment; a quoted
// token may hold spaces. False with error set on an unterminated quote.
bool splitLines(const std::string& text, std::vector<Line>& lines, std::string& error);

// Reads an integer: decimal with an optional sign, or hexadecimal after 0x.
bool parseInteger(const std::string& s, int64_t& value);

// Reads an integer, or a decimal number with a point as 16.16 fixed point (1.5 = 98304).
bool parseFixed(const std::string& s, int64_t& value);

// Reads a positive decimal number (frequencies in hertz).
bool parseHertz(const std::string& s, double& value);

// Reads a note: a number 0 to 127 or a name such as C4, F#3 or Bb5 (A4 is 69).
bool parseNote(const std::string& s, int64_t& value);

} // namespace wltools

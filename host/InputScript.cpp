/*
 * Parses an input script of lines "frame control value(s)" into Line_s records sorted by frame,
 * then replays them onto the two jacks' PortInput_s as frames arrive. parse and load fill lines
 * and reset next. apply moves next forward past every line whose frame has come, so calls must
 * come in nondecreasing frame order and each line is written exactly once. Any parse error leaves
 * the script empty.
 */
#include "host/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Stored in Line_s.control as a u8 and cast back in apply.
enum Control : u8 { Paddle, PaddleButton, Wheel, Mouse, MouseButton, Keypad, Pad };

struct ControlName_s {
    const char* name;
    Control control;
    u32 count; ///< numbered 1 to count
};
// Each control is written as its name plus one digit from 1 to count; the four paddles and paddle
// buttons span both jacks, two per jack.
constexpr ControlName_s mCONTROLS[] = {{"paddlebutton", PaddleButton, 4},
                                       {"paddle", Paddle, 4},
                                       {"wheel", Wheel, 2},
                                       {"mousebutton", MouseButton, 2},
                                       {"mouse", Mouse, 2},
                                       {"keypad", Keypad, 2},
                                       {"pad", Pad, 2}};

struct PadName_s {
    const char* name;
    u32 bit;
};
constexpr PadName_s mPAD_NAMES[] = {
    {"up", mPAD_UP},       {"down", mPAD_DOWN},     {"left", mPAD_LEFT}, {"right", mPAD_RIGHT},
    {"a", mPAD_A},         {"b", mPAD_B},           {"c", mPAD_C},       {"x", mPAD_X},
    {"y", mPAD_Y},         {"z", mPAD_Z},           {"l", mPAD_L},       {"r", mPAD_R},
    {"start", mPAD_START}, {"select", mPAD_SELECT}, {"mode", mPAD_MODE}};

// Keypad keys row by row, as PortInput_s numbers them.
constexpr std::string_view mKEYPAD_KEYS = "123456789*0#";

// Allows a leading '+', which from_chars would reject, and requires the whole word to be consumed:
// "+12" gives 12, "-5" gives -5, "12x" and a lone "+" fail.
bool parseInt(std::string_view text, s32& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Returns the fraction scaled to the paddle range, rounded: "0.5" gives lround(0.5 * mPADDLE_MAX).
// A second '.' falls to the else branch and fails, "1.01" and "5" fail as above 1, and "." alone
// reads as 0.
bool parseFraction(std::string_view text, s32& value) {
    // 0.0 to 1.0, by hand so that the locale plays no part.
    if (text.empty() || text.size() > 16) return false;
    double v = 0;
    double scale = 0;
    for (char c : text) {
        if (c == '.' && scale == 0) {
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            if (scale == 0) {
                v = v * 10 + (c - '0');
            } else {
                scale /= 10;
                v += (c - '0') * scale;
            }
        } else {
            return false;
        }
    }
    if (v > 1.0) return false;
    value = static_cast<s32>(std::lround(v * mPADDLE_MAX));
    return true;
}

// Splits on runs of spaces, tabs and carriage returns, so files with CRLF endings split the same
// way; empty words are never produced.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

// number counts every line, blank and comment lines included, so error messages point at the line
// in the file.
bool InputScript::parse(std::string_view text, std::string& error) {
    lines.clear();
    next = 0;
    u32 number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        const std::vector<std::string_view> w = words(line);
        // A line whose first word starts with '#' is a comment; w[0] is never empty, so w[0][0] is
        // always readable.
        if (w.empty() || w[0][0] == '#') continue;
        // Clears lines so a failed parse never leaves part of a script in place.
        const auto fail = [&](const char* what) {
            error = "input line " + std::to_string(number) + ": " + what;
            lines.clear();
            return false;
        };
        s32 frame = 0;
        if (!parseInt(w[0], frame) || frame < 0) return fail("the frame must be a whole number");
        if (w.size() < 2) return fail("a control must follow the frame");
        const ControlName_s* control = nullptr;
        u32 n = 0;
        for (const ControlName_s& c : mCONTROLS) {
            const std::string_view name = c.name;
            // Matches only the name plus exactly one digit within count, so "paddle0" and "wheel3"
            // are rejected; n is the zero-based number, e.g. "paddle3" gives 2.
            if (w[1].size() == name.size() + 1 && w[1].substr(0, name.size()) == name &&
                w[1].back() >= '1' && static_cast<u32>(w[1].back() - '0') <= c.count) {
                control = &c;
                n = static_cast<u32>(w[1].back() - '1');
                break;
            }
        }
        if (control == nullptr) return fail("unknown control");
        Line_s l{static_cast<u32>(frame), 0, control->control, 0, 0, 0};
        // With four numbered per kind, n / 2 picks the jack and n % 2 the paddle: "paddle4" gives
        // n 3, jack 1, paddle 1.
        if (control->count == 4) {
            l.port = static_cast<u8>(n / 2);
            l.index = static_cast<u8>(n % 2);
        } else {
            l.port = static_cast<u8>(n);
        }
        // A mouse line takes DX and DY; every other control takes one value.
        const std::size_t values = control->control == Mouse ? 3 : 2;
        if (w.size() != values + 1) return fail("wrong number of values");
        const std::string_view v = w[2];
        switch (control->control) {
        case Paddle:
            if (!parseFraction(v, l.a)) return fail("a paddle takes a value from 0.0 to 1.0");
            break;
        case PaddleButton:
            if (v != "0" && v != "1") return fail("a button takes 0 or 1");
            l.a = v == "1";
            break;
        case MouseButton:
            // Bit 0 is the left button and bit 1 adds the right one.
            if (!parseInt(v, l.a) || l.a < 0 || l.a > 3)
                return fail("a mouse button takes 0 or 1 (2 and 3 add the right button)");
            break;
        case Wheel:
            if (!parseInt(v, l.a) || std::abs(l.a) > 255)
                return fail("a wheel takes whole steps per frame, -255 to 255");
            break;
        case Mouse:
            if (!parseInt(v, l.a) || !parseInt(w[3], l.b) || std::abs(l.a) > 255 ||
                std::abs(l.b) > 255)
                return fail("a mouse takes DX DY, whole counts per frame from -255 to 255");
            break;
        case Keypad:
            // '-' means no key held; otherwise the position in mKEYPAD_KEYS, so '*' gives 9 and
            // '#' gives 11.
            if (v == "-") {
                l.a = mKEYPAD_NONE;
            } else if (v.size() == 1 && mKEYPAD_KEYS.find(v[0]) != std::string_view::npos) {
                l.a = static_cast<s32>(mKEYPAD_KEYS.find(v[0]));
            } else {
                return fail("a keypad takes 0-9, *, # or -");
            }
            break;
        case Pad:
            // A comma-separated list of button names whose bits are ORed into a, e.g. "up,a" gives
            // mPAD_UP | mPAD_A; '-' leaves a at 0, no buttons. An empty name, as in "up,,a", fails
            // as unknown.
            if (v != "-") {
                std::string_view rest = v;
                while (true) {
                    const std::size_t comma = rest.find(',');
                    const std::string_view name = rest.substr(0, comma);
                    const auto* found =
                        std::find_if(std::begin(mPAD_NAMES), std::end(mPAD_NAMES),
                                     [&](const PadName_s& p) { return name == p.name; });
                    if (found == std::end(mPAD_NAMES)) return fail("unknown pad button");
                    l.a |= static_cast<s32>(found->bit);
                    if (comma == std::string_view::npos) break;
                    rest = rest.substr(comma + 1);
                }
            }
            break;
        }
        lines.push_back(l);
    }
    // Stable, so lines for the same frame keep their file order and the later one wins when apply
    // writes the same field.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line_s& x, const Line_s& y) { return x.frame < y.frame; });
    return true;
}

// Reads the whole file in binary, 4096 bytes at a time; an open failure and a read error give the
// same message.
bool InputScript::load(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return parse(text, error);
}

// When frames are skipped, every line that has fallen due is applied in sorted order, each
// overwriting the fields of earlier ones. A line is written only on the call that reaches its
// frame, so its values last only as long as the caller keeps inputs.
void InputScript::apply(u32 frame, PortInput_s inputs[2]) {
    for (; next < lines.size() && lines[next].frame <= frame; ++next) {
        const Line_s& l = lines[next];
        PortInput_s& in = inputs[l.port];
        switch (static_cast<Control>(l.control)) {
        case Paddle: in.paddle[l.index] = static_cast<u16>(l.a); break;
        case PaddleButton:
            // Only this paddle's button bit changes: index 1 with a 1 sets bit value 2 and leaves
            // bit 0 as it was.
            in.paddleButtons =
                static_cast<u8>((in.paddleButtons & ~(1u << l.index)) | (l.a ? 1u << l.index : 0u));
            break;
        case Wheel: in.wheel = l.a; break;
        case Mouse:
            in.mouseX = l.a;
            in.mouseY = l.b;
            break;
        case MouseButton: in.mouseButtons = static_cast<u8>(l.a); break;
        case Keypad: in.keypadKey = static_cast<u8>(l.a); break;
        case Pad: in.padButtons = static_cast<u32>(l.a); break;
        }
    }
}

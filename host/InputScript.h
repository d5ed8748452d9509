// A script of controller input for quillrun: lines "FRAME CONTROL VALUE...", each value
// holding from its frame until a later line changes it. Blank lines and lines starting with
// '#' are skipped. Controls: paddle1-4 (0.0 to 1.0; 1-2 the left jack's, 3-4 the right's),
// paddlebutton1-4 (0 or 1), wheel1/2 (steps per frame, positive clockwise), mouse1/2 (DX DY
// counts per frame), mousebutton1/2 (0 or 1; 2 and 3 add the right button), keypad1/2 (0-9,
// '*', '#' or '-' for none) and pad1/2 (a comma list of up, down, left, right, a, b, c, x, y,
// z, l, r, start, select, mode, or '-').
#pragma once

#include "common/Types.h"
#include "core/PortInput.h"

#include <string>
#include <string_view>
#include <vector>

class InputScript {
public:
    /// Parses a whole script; on failure returns false with a message naming the line.
    bool parse(std::string_view text, std::string& error);
    /// Reads and parses a file.
    bool load(const std::string& path, std::string& error);

    /// Applies every line up to and including `frame` (counted from 1) to the two jacks'
    /// inputs, which hold the values of the lines before.
    void apply(u32 frame, PortInput_s inputs[2]);
    bool empty() const { return lines.empty(); }

private:
    struct Line_s {
        u32 frame;
        u8 port;    ///< 0 left, 1 right
        u8 control; ///< which field
        u8 index;   ///< paddle within the jack
        s32 a, b;   ///< the values, scaled to the field
    };
    std::vector<Line_s> lines;
    std::size_t next = 0;
};

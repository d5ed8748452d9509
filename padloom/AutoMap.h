#pragma once
// The auto-map file: default keys for the host's actions and, per controller model, the
// inputs that drive each slot of a group of actions (one group per player).
//
//   ; comment                          tokens are separated by '"', tab, CR and LF only
//   .NAME   "Quillmark"
//   .KSIZE  17                         default keys, one per action 0 to K-1
//   .KEYS   { W ... }                  K aKeyScans names, one per line
//   .GSIZE  7                          slots per group
//   .GROUP  "Player 1" { p1up ... }    G action names
//   .JOY    "Generic GameJoy" { Y AXIS,- ... }   G aJoyScans names for a model of aJoyTypes
//
// Blocks open at the first following line whose first token is "{" and close at a line
// whose first token is "}". Any error refuses the whole file.
#include "padloom/Internal.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct Padloom::AutoMap_s {
    struct Group {
        char name[512];
        std::vector<uint32_t> actions; ///< G action indices
    };
    struct JoyMap {
        uint32_t type;                ///< an aJoyTypes id
        std::vector<uint32_t> inputs; ///< G input codes
    };

    int32_t ready = 0;
    char name[512] = {};
    std::vector<uint8_t> keys; ///< K scan codes
    std::vector<Group> groups;
    unsigned groupCapacity = 0; ///< ".GROUP" lines in the file
    unsigned groupSize = 0;     ///< G
    std::vector<JoyMap> joyMaps;
    unsigned joyMapCapacity = 0; ///< ".JOY" lines in the file

    void clear();
};

namespace padloom {

/// The largest auto-map file that is read.
inline constexpr std::size_t mAUTOMAP_MAX_BYTES = 1u << 20;

/// Parses an auto-map file's text. actionNames holds the host's action names (null for an
/// unnamed action). On failure the map is cleared and false returned.
bool parseAutoMap(std::string_view text, const char* const* actionNames, unsigned actionCount,
                  Padloom::AutoMap_s& map);

} // namespace padloom

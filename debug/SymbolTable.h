// The program's own names for addresses, read from the label files that the 6502 tool chains
// write: ld65's label file (-Ln), ld65's debug information (--dbgfile, which also gives source
// lines), dasm's symbol file (-s) and dasm's listing (-l, source lines only). The format is
// told from the file's contents; several files may be loaded into one table.
#pragma once

#include "common/Types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The source line that produced the code at an address.
struct SourceLine_s {
    std::string file;
    u32 line = 0;
};

class SymbolTable {
public:
    /// Reads a label file of any known format and adds its names. A file that cannot be read
    /// or does not parse sets `error` (with the line at fault) and adds nothing.
    bool load(const std::string& path, std::string& error);
    /// The same for a file's contents; `origin` names it in messages.
    bool loadText(std::string_view text, const std::string& origin, std::string& error);
    void clear();

    std::optional<u16> find(std::string_view name) const;
    /// The name shown for an address: a code or data label before an equate, then the
    /// shortest, then the first in alphabetical order. Null when none.
    const std::string* nameAt(u16 address) const;
    /// Every name that begins with `prefix`, in alphabetical order.
    std::vector<std::string> complete(std::string_view prefix) const;
    /// The source line whose code starts at `address`, when a file gave source lines.
    const SourceLine_s* sourceAt(u16 address) const;

    std::size_t size() const { return byName.size(); }
    std::size_t sourceLines() const { return sources.size(); }

    /// A symbol as the parsers deliver it.
    struct Symbol_s {
        u16 value = 0;
        bool label = true; ///< an address of code or data (false: an equate)
    };

private:
    void rebuildAddresses();

    std::map<std::string, Symbol_s, std::less<>> byName;
    std::map<u16, std::string> byAddress;
    std::map<u16, SourceLine_s> sources;
};

/// The label files looked for beside a cartridge, for `game.a78` (or `game.bin`, `game.cdf`):
/// game.dbg (ld65 --dbgfile), game.lbl and game.labels (ld65 -Ln), game.sym (dasm -s),
/// game.symbol.txt and game.list.txt (what 7800basic leaves beside game.bas.a78, where the
/// stem is game.bas), game.lst (dasm -l).
std::vector<std::string> labelFilesBeside(const std::string& cartridgePath);

/// Loads every label file of labelFilesBeside that exists. Returns the paths loaded; a file
/// that exists but does not parse adds a line to `errors` and nothing to the table.
std::vector<std::string> loadLabelsBeside(SymbolTable& table, const std::string& cartridgePath,
                                          std::string& errors);

/*
 * Loads ld65 label files into two maps, one from name to address and one from address to name,
 * which find, nameAt and complete query. A load first checks every line and merges into the table
 * only if all of them pass. Later loads can add names or change their addresses. An address that
 * already has a name keeps it.
 */
#include "debug/SymbolTable.h"

#include <fstream>
#include <sstream>

// ld65's label files: "al 00ADDR .name" per line.
bool SymbolTable::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // Lines are gathered here first, so a file refused partway adds nothing. A name repeated in
    // the file keeps its last address.
    std::map<std::string, u16, std::less<>> names;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string kind, value, name;
        if (!(fields >> kind)) continue;
        if (kind != "al" || !(fields >> value >> name) || name.size() < 2 || name[0] != '.' ||
            value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
            value.empty() || value.size() > 8) {
            error = path + ":" + std::to_string(number) + ": not a label line";
            return false;
        }
        // The cast keeps the low 16 bits, so "00C000" gives 0xC000.
        names[name.substr(1)] = static_cast<u16>(std::stoul(value, nullptr, 16));
    }
    for (const auto& [name, address] : names) {
        byName[name] = address;
        // emplace never replaces an entry, so an address keeps the name it got first: from an
        // earlier load, or else the first name in alphabetical order.
        byAddress.emplace(address, name);
    }
    return true;
}

std::optional<u16> SymbolTable::find(std::string_view name) const {
    const auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

const std::string* SymbolTable::nameAt(u16 address) const {
    const auto it = byAddress.find(address);
    return it == byAddress.end() ? nullptr : &it->second;
}

std::vector<std::string> SymbolTable::complete(std::string_view prefix) const {
    std::vector<std::string> names;
    // The names are sorted, so the matches form one run starting at lower_bound, and the first
    // name that doesn't match ends it.
    for (auto it = byName.lower_bound(prefix); it != byName.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        names.push_back(it->first);
    }
    return names;
}

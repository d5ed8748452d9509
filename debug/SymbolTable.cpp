#include "debug/SymbolTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace {

/// Label files are small; anything larger is not one.
constexpr std::size_t mMAX_FILE_SIZE = 64u << 20;

struct Parsed_s {
    std::map<std::string, SymbolTable::Symbol_s, std::less<>> symbols;
    std::map<u16, SourceLine_s> sources;
};

/// Splits text into lines, without their line ends.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

/// Whitespace-separated words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool parseNumber(std::string_view s, int base, u64& value) {
    if (s.empty() || s.size() > 16) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc() && end == s.data() + s.size();
}

/// A number as the debug information writes it: 0x-prefixed hexadecimal or decimal.
bool parseDbgNumber(std::string_view s, u64& value) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return parseNumber(s.substr(2), 16, value);
    return parseNumber(s, 10, value);
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == ':' || c == '@';
}

bool validName(std::string_view s) {
    if (s.empty() || s.size() > 255) return false;
    return std::all_of(s.begin(), s.end(), isNameChar);
}

std::string lineError(const std::string& origin, std::size_t line, const std::string& what) {
    return origin + ":" + std::to_string(line + 1) + ": " + what;
}

/// ld65 -Ln: "al 00C000 .name" on every line.
bool parseLabelFile(const std::vector<std::string_view>& lines, const std::string& origin,
                    Parsed_s& out, std::string& error) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto w = words(lines[i]);
        if (w.empty()) continue;
        u64 value = 0;
        if (w.size() != 3 || w[0] != "al" || !parseNumber(w[1], 16, value) || value > 0xFFFFFF ||
            w[2].size() < 2 || w[2][0] != '.' || !validName(w[2].substr(1))) {
            error = lineError(origin, i, "expected \"al ADDRESS .name\"");
            return false;
        }
        // Values past 16 bits are not addresses of this machine (a bank or a constant).
        if (value > 0xFFFF) continue;
        out.symbols[std::string(w[2].substr(1))] = {static_cast<u16>(value), true};
    }
    return true;
}

/// dasm -s: a header line, "name value [flags]" lines, an end line.
bool parseDasmSymbols(const std::vector<std::string_view>& lines, const std::string& origin,
                      Parsed_s& out, std::string& error) {
    bool ended = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trim(lines[i]);
        if (line.empty()) continue;
        if (line.starts_with("--- Symbol List")) continue;
        if (line.starts_with("--- End of Symbol List")) {
            ended = true;
            continue;
        }
        if (ended) {
            error = lineError(origin, i, "text after the end of the symbol list");
            return false;
        }
        const auto w = words(line);
        if (w.size() < 2 || !validName(w[0])) {
            error = lineError(origin, i, "expected \"name value\"");
            return false;
        }
        // A string symbol's value is quoted text: not an address.
        if (w[1].front() == '"') continue;
        u64 value = 0;
        if (!parseNumber(w[1], 16, value)) {
            error = lineError(origin, i, "the value is not a hexadecimal number");
            return false;
        }
        if (value > 0xFFFF) continue;
        // dasm does not tell labels from equates.
        out.symbols[std::string(w[0])] = {static_cast<u16>(value), true};
    }
    if (!ended) {
        error = origin + ": the symbol list has no end line";
        return false;
    }
    return true;
}

/// dasm -l: "------- FILE name LEVEL n PASS n" headers, then "line address bytes source".
/// Only lines that produced bytes at an address are kept, as source lines.
bool parseDasmListing(const std::vector<std::string_view>& lines, const std::string& origin,
                      Parsed_s& out, std::string& error) {
    std::string file;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (trim(line).empty()) continue;
        if (line.starts_with("------- FILE ")) {
            const auto w = words(line);
            if (w.size() < 3) {
                error = lineError(origin, i, "a file header without a name");
                return false;
            }
            file = std::string(w[2]);
            continue;
        }
        // The columns are tab-separated: "  line addr", "", "bytes", source...
        const std::size_t tab = line.find('\t');
        const auto head = words(line.substr(0, tab));
        u64 number = 0;
        if (head.empty() || !parseNumber(head[0], 10, number) || number > 0xFFFFFFFF) {
            // dasm ends a listing with messages and a summary; a line that is not a numbered
            // source line before any file header is not a listing.
            if (file.empty()) {
                error = lineError(origin, i, "expected a numbered listing line");
                return false;
            }
            continue;
        }
        if (head.size() < 2 || tab == std::string_view::npos) continue;
        std::string_view address = head[1];
        if (address.front() == 'U') continue; // an uninitialised segment makes no bytes
        u64 value = 0;
        if (!parseNumber(address, 16, value) || value > 0xFFFF) continue;
        // The bytes column: the first tab-separated field after the address that is not empty.
        std::string_view rest = line.substr(tab);
        while (!rest.empty() && rest.front() == '\t') rest.remove_prefix(1);
        const std::size_t end = rest.find('\t');
        const std::string_view bytes = trim(rest.substr(0, end));
        if (bytes.empty() || bytes == "????") continue;
        bool hex = true;
        for (const auto b : words(bytes)) {
            u64 x = 0;
            hex = hex && b.size() == 2 && parseNumber(b, 16, x);
        }
        if (!hex) continue;
        // An equate shows its value in the bytes column: it places nothing in memory.
        const auto source = words(rest.substr(std::min(end, rest.size())));
        if (source.size() >= 2 && (source[1] == "=" || source[1] == "equ" || source[1] == "EQU" ||
                                   source[1] == "set" || source[1] == "SET"))
            continue;
        out.sources.try_emplace(static_cast<u16>(value),
                                SourceLine_s{file, static_cast<u32>(number)});
    }
    if (file.empty()) {
        error = origin + ": no file header in the listing";
        return false;
    }
    return true;
}

/// One record of ld65's debug information: "keyword<TAB>key=value,key=value,...".
struct DbgRecord_s {
    std::string_view keyword;
    std::unordered_map<std::string_view, std::string_view> fields;

    bool number(std::string_view key, u64& value) const {
        const auto it = fields.find(key);
        return it != fields.end() && parseDbgNumber(it->second, value);
    }
    bool has(std::string_view key) const { return fields.count(key) != 0; }
};

bool splitDbgRecord(std::string_view line, DbgRecord_s& record) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) return false;
    record.keyword = line.substr(0, tab);
    record.fields.clear();
    std::string_view rest = line.substr(tab + 1);
    while (!rest.empty()) {
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos || eq == 0) return false;
        const std::string_view key = rest.substr(0, eq);
        rest.remove_prefix(eq + 1);
        std::size_t end = 0;
        if (!rest.empty() && rest.front() == '"') {
            end = rest.find('"', 1);
            if (end == std::string_view::npos) return false;
            ++end;
        } else {
            end = rest.find(',');
            if (end == std::string_view::npos) end = rest.size();
        }
        record.fields[key] = rest.substr(0, end);
        rest.remove_prefix(end);
        if (!rest.empty()) {
            if (rest.front() != ',') return false;
            rest.remove_prefix(1);
        }
    }
    return true;
}

/// ld65 --dbgfile: symbols with their scopes, and source lines through spans and segments.
bool parseDbgFile(const std::vector<std::string_view>& lines, const std::string& origin,
                  Parsed_s& out, std::string& error) {
    struct Sym_s {
        std::string name;
        u64 value;
        u64 scope;
        bool label;
    };
    struct Line_s {
        u64 file, line;
        std::string_view spans;
        std::size_t at;
    };
    std::unordered_map<u64, std::string> files;
    std::unordered_map<u64, u64> segStarts;
    std::unordered_map<u64, std::pair<u64, u64>> spans;          // id -> segment, start
    std::unordered_map<u64, std::pair<std::string, u64>> scopes; // id -> name, parent
    std::vector<Sym_s> syms;
    std::vector<Line_s> lineRecords;
    DbgRecord_s r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trim(lines[i]).empty()) continue;
        if (!splitDbgRecord(lines[i], r)) {
            error = lineError(origin, i, "expected \"keyword<TAB>key=value,...\"");
            return false;
        }
        u64 id = 0;
        const bool hasId = r.number("id", id);
        auto fail = [&](const char* what) {
            error = lineError(origin, i, std::string(r.keyword) + " record: " + what);
            return false;
        };
        if (r.keyword == "version") {
            u64 major = 0;
            if (!r.number("major", major)) return fail("no major version");
            if (major != 2) return fail("a version this program does not read");
        } else if (r.keyword == "file") {
            const auto name = r.fields.find("name");
            if (!hasId || name == r.fields.end() || name->second.size() < 2)
                return fail("no id or name");
            files[id] = std::string(name->second.substr(1, name->second.size() - 2));
        } else if (r.keyword == "seg") {
            u64 start = 0;
            if (!hasId || !r.number("start", start)) return fail("no id or start");
            segStarts[id] = start;
        } else if (r.keyword == "span") {
            u64 seg = 0, start = 0;
            if (!hasId || !r.number("seg", seg) || !r.number("start", start))
                return fail("no id, segment or start");
            spans[id] = {seg, start};
        } else if (r.keyword == "scope") {
            u64 parent = ~0ull;
            const auto name = r.fields.find("name");
            if (!hasId || name == r.fields.end() || name->second.size() < 2)
                return fail("no id or name");
            if (r.has("parent") && !r.number("parent", parent)) return fail("a bad parent");
            scopes[id] = {std::string(name->second.substr(1, name->second.size() - 2)), parent};
        } else if (r.keyword == "sym") {
            const auto name = r.fields.find("name");
            if (!hasId || name == r.fields.end() || name->second.size() < 2)
                return fail("no id or name");
            u64 value = 0, scope = 0;
            // Imports and symbols without a value name no address here.
            if (!r.has("val")) continue;
            // A negative constant is no address either.
            if (r.fields.at("val").starts_with('-')) continue;
            if (!r.number("val", value)) return fail("a value that is not a number");
            if (r.has("scope") && !r.number("scope", scope)) return fail("a bad scope");
            const auto type = r.fields.find("type");
            const bool label = type == r.fields.end() || type->second == "lab";
            if (type != r.fields.end() && type->second == "imp") continue;
            syms.push_back({std::string(name->second.substr(1, name->second.size() - 2)), value,
                            scope, label});
        } else if (r.keyword == "line") {
            u64 file = 0, number = 0;
            if (!hasId || !r.number("file", file) || !r.number("line", number))
                return fail("no id, file or line");
            u64 type = 0;
            // Macro expansions (type 2) would point every use at the macro's text.
            if (r.number("type", type) && type == 2) continue;
            const auto span = r.fields.find("span");
            if (span != r.fields.end()) lineRecords.push_back({file, number, span->second, i});
        }
        // Other records (info, mod, lib, type, csym) carry nothing the table keeps.
    }
    // Names of symbols in inner scopes are written scope::name, as the assembler reads them.
    for (const Sym_s& s : syms) {
        if (s.value > 0xFFFF) continue;
        std::string name = s.name;
        u64 scope = s.scope;
        for (int depth = 0; depth < 64; ++depth) {
            const auto it = scopes.find(scope);
            if (it == scopes.end() || it->second.first.empty()) break;
            name = it->second.first + "::" + name;
            scope = it->second.second;
        }
        if (!validName(name)) {
            error = origin + ": symbol \"" + s.name + "\" has a name this program does not read";
            return false;
        }
        out.symbols[name] = {static_cast<u16>(s.value), s.label};
    }
    for (const Line_s& l : lineRecords) {
        const auto file = files.find(l.file);
        if (file == files.end()) {
            error = lineError(origin, l.at, "line record of an unknown file");
            return false;
        }
        std::string_view list = l.spans;
        while (!list.empty()) {
            std::size_t plus = list.find('+');
            if (plus == std::string_view::npos) plus = list.size();
            u64 spanId = 0;
            if (!parseNumber(list.substr(0, plus), 10, spanId)) {
                error = lineError(origin, l.at, "line record: a bad span list");
                return false;
            }
            list.remove_prefix(std::min(plus + 1, list.size()));
            const auto span = spans.find(spanId);
            if (span == spans.end()) continue;
            const auto seg = segStarts.find(span->second.first);
            if (seg == segStarts.end()) continue;
            const u64 address = seg->second + span->second.second;
            if (address > 0xFFFF) continue;
            out.sources.try_emplace(static_cast<u16>(address),
                                    SourceLine_s{file->second, static_cast<u32>(l.line)});
        }
    }
    return true;
}

} // namespace

bool SymbolTable::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return loadText(text.str(), path, error);
}

bool SymbolTable::loadText(std::string_view text, const std::string& origin, std::string& error) {
    if (text.size() > mMAX_FILE_SIZE) {
        error = origin + ": too large for a label file";
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        error = origin + ": not a text file";
        return false;
    }
    const auto lines = splitLines(text);
    std::string_view first;
    for (const auto line : lines)
        if (!trim(line).empty()) {
            first = trim(line);
            break;
        }
    Parsed_s parsed;
    bool ok = false;
    if (first.starts_with("version\t") || first.starts_with("version "))
        ok = parseDbgFile(lines, origin, parsed, error);
    else if (first.starts_with("al "))
        ok = parseLabelFile(lines, origin, parsed, error);
    else if (first.starts_with("--- Symbol List"))
        ok = parseDasmSymbols(lines, origin, parsed, error);
    else if (first.starts_with("------- FILE "))
        ok = parseDasmListing(lines, origin, parsed, error);
    else
        error = origin + ": not a label file this program reads (ld65 -Ln or --dbgfile, "
                         "dasm -s or -l)";
    if (!ok) return false;
    for (auto& [name, symbol] : parsed.symbols) byName[name] = symbol;
    for (auto& [address, source] : parsed.sources) sources[address] = std::move(source);
    rebuildAddresses();
    return true;
}

void SymbolTable::clear() {
    byName.clear();
    byAddress.clear();
    sources.clear();
}

void SymbolTable::rebuildAddresses() {
    byAddress.clear();
    auto better = [this](const std::string& a, const std::string& b) {
        const Symbol_s& x = byName.find(a)->second;
        const Symbol_s& y = byName.find(b)->second;
        if (x.label != y.label) return x.label;
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    };
    for (const auto& [name, symbol] : byName) {
        const auto it = byAddress.find(symbol.value);
        if (it == byAddress.end())
            byAddress.emplace(symbol.value, name);
        else if (better(name, it->second))
            it->second = name;
    }
}

std::optional<u16> SymbolTable::find(std::string_view name) const {
    const auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return it->second.value;
}

const std::string* SymbolTable::nameAt(u16 address) const {
    const auto it = byAddress.find(address);
    return it == byAddress.end() ? nullptr : &it->second;
}

std::vector<std::string> SymbolTable::complete(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto it = byName.lower_bound(prefix); it != byName.end() && it->first.starts_with(prefix);
         ++it)
        out.push_back(it->first);
    return out;
}

const SourceLine_s* SymbolTable::sourceAt(u16 address) const {
    const auto it = sources.find(address);
    return it == sources.end() ? nullptr : &it->second;
}

std::vector<std::string> labelFilesBeside(const std::string& cartridgePath) {
    std::string stem = cartridgePath;
    const std::size_t slash = stem.find_last_of("/\\");
    const std::size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    std::vector<std::string> out;
    for (const char* suffix :
         {".dbg", ".lbl", ".labels", ".sym", ".symbol.txt", ".list.txt", ".lst"})
        out.push_back(stem + suffix);
    return out;
}

std::vector<std::string> loadLabelsBeside(SymbolTable& table, const std::string& cartridgePath,
                                          std::string& errors) {
    std::vector<std::string> loaded;
    for (const std::string& path : labelFilesBeside(cartridgePath)) {
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
        } else {
            continue;
        }
        std::string error;
        if (table.load(path, error))
            loaded.push_back(path);
        else
            errors += error + "\n";
    }
    return loaded;
}

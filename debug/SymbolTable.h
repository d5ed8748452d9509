// The program's labels: names and the addresses they stand for.
#pragma once

#include "common/Types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SymbolTable {
public:
    /// Adds the labels of a label file. False (nothing added) with a message on failure.
    bool load(const std::string& path, std::string& error);
    std::optional<u16> find(std::string_view name) const;
    /// The label at `address`, or null.
    const std::string* nameAt(u16 address) const;
    /// The labels that begin with `prefix`, in order.
    std::vector<std::string> complete(std::string_view prefix) const;

private:
    std::map<std::string, u16, std::less<>> byName;
    std::map<u16, std::string> byAddress;
};

// A console with a RamBoard inserted, for tests that run programs.
#pragma once

#include "core/Console.h"
#include "tests/core/RamBoard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        console = std::make_unique<Console>();
        auto owned = std::make_unique<RamBoard>();
        board = owned.get();
        board->setVector(0xFFFC, 0x8000);
        ASSERT_TRUE(console->insertBoard(std::move(owned), true));
    }

    /// Puts a program at 0x8000 (the reset vector's target) and power-cycles.
    void program(std::initializer_list<u8> bytes) {
        board->poke(0x8000, bytes);
        console->reset();
    }

    std::unique_ptr<Console> console;
    RamBoard* board = nullptr;
};

/// A temporary file in memory-backed storage, for state chunks.
class TempFile {
public:
    TempFile() : file(std::tmpfile()) {}
    ~TempFile() {
        if (file != nullptr) std::fclose(file);
    }
    std::FILE* get() const { return file; }
    void rewind() const { std::rewind(file); }
    std::vector<u8> bytes() const {
        std::fflush(file);
        const long end = (std::fseek(file, 0, SEEK_END), std::ftell(file));
        std::vector<u8> data(static_cast<std::size_t>(end));
        std::rewind(file);
        if (!data.empty() && std::fread(data.data(), 1, data.size(), file) != data.size())
            data.clear();
        return data;
    }
    /// A new file holding the first `n` bytes of `data`.
    static std::unique_ptr<TempFile> holding(const std::vector<u8>& data, std::size_t n) {
        auto t = std::make_unique<TempFile>();
        if (n > 0) std::fwrite(data.data(), 1, n, t->get());
        t->rewind();
        return t;
    }

private:
    std::FILE* file;
};

/// Saves a chip's chunk into bytes.
template <typename Chip> std::vector<u8> savedBytes(Chip& chip) {
    TempFile f;
    if (!chip.saveState(f.get())) return {};
    return f.bytes();
}

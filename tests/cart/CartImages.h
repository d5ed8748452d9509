// Cartridge images built in memory for the board and loader tests.
#pragma once

#include "cart/CartBoard.h"
#include "tests/core/ConsoleFixture.h"

#include <cstring>
#include <memory>
#include <vector>

/// A recognisable byte for every ROM offset, mixing in its page numbers so that a read from
/// the wrong bank or page shows.
inline u8 romMark(u32 offset) {
    return static_cast<u8>(offset ^ ((offset >> 8) * 3) ^ ((offset >> 13) * 0x35));
}

/// A ROM of `size` bytes holding romMark of every offset.
inline std::vector<u8> markedRom(u32 size) {
    std::vector<u8> rom(size);
    for (u32 i = 0; i < size; ++i) rom[i] = romMark(i);
    return rom;
}

/// A 128-byte image header; `typeLow` goes into byte 54 as given.
inline std::vector<u8> imageHeader(u32 romSize, u8 typeHigh, u8 typeLow,
                                   const char* title = "Test Cartridge") {
    std::vector<u8> h(128, 0);
    std::memcpy(&h[1], "ATARI7800", 9);
    std::memcpy(&h[17], title, std::min<std::size_t>(std::strlen(title), 32));
    h[49] = static_cast<u8>(romSize >> 24);
    h[50] = static_cast<u8>(romSize >> 16);
    h[51] = static_cast<u8>(romSize >> 8);
    h[52] = static_cast<u8>(romSize);
    h[53] = typeHigh;
    h[54] = typeLow;
    std::memcpy(&h[100], "ACTUAL CART DATA STARTS HERE", 28);
    return h;
}

/// A header followed by ROM data.
inline std::vector<u8> imageFile(std::vector<u8> header, const std::vector<u8>& rom) {
    header.insert(header.end(), rom.begin(), rom.end());
    return header;
}

/// A version-4 header: mapper, options (bit 7 BankSet) and audio bytes, with the type word the
/// header tool writes beside them left at zero (version 4 fields win).
inline std::vector<u8> v4Image(const std::vector<u8>& rom, u8 mapper, u8 options, u8 audio) {
    std::vector<u8> header = imageHeader(static_cast<u32>(rom.size()), 0, 0, "Homebrew");
    header[0] = 4;
    header[64] = mapper;
    header[65] = options;
    header[67] = audio;
    return imageFile(header, rom);
}

inline std::unique_ptr<TempFile> fileHolding(const std::vector<u8>& data) {
    return TempFile::holding(data, data.size());
}

/// Loads a board as the image loader does (header byte 54 masked, file after the header);
/// null when the board refuses the image.
template <typename Board>
std::unique_ptr<Board> boardFromImage(u32 romSize, u8 typeLow, const std::vector<u8>& rom) {
    std::vector<u8> header = imageHeader(romSize, 0, typeLow);
    auto file = fileHolding(rom);
    auto board = std::make_unique<Board>();
    header[54] &= 0x8F;
    if (!board->loadA78(file->get(), header.data(), romSize)) return nullptr;
    board->reset();
    return board;
}

template <typename Board> std::unique_ptr<Board> boardFromRaw(const std::vector<u8>& rom) {
    auto file = fileHolding(rom);
    auto board = std::make_unique<Board>();
    if (!board->loadBin(file->get())) return nullptr;
    board->reset();
    return board;
}

// Feeds whole save-state files to Console::loadState on every board, with and without the
// expansion module, then runs a frame. No file may crash the console, read outside its arrays
// or hang a frame, and a refused file must leave the machine exactly as it was. The first
// byte chooses the cartridge; the rest is the file.
//
// QUILL_FUZZ_SEEDS=folder writes one real state per cartridge there as seeds and exits.
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "media/DescriptorFile.h"
#include "media/ImageLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

Bytes slice(const Bytes& v, std::size_t from, std::size_t to) {
    return Bytes(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes times(const Bytes& part, int n) {
    Bytes all;
    for (int i = 0; i < n; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// An image of the demo's program laid out for a board, with the given type bytes.
Bytes image(u8 typeHigh, u8 typeLow, const Bytes& rom) {
    Bytes h(128, 0);
    std::memcpy(&h[1], "ATARI7800", 9);
    std::memcpy(&h[17], "Fuzz Cartridge", 14);
    const u32 size = static_cast<u32>(rom.size());
    h[49] = static_cast<u8>(size >> 24);
    h[50] = static_cast<u8>(size >> 16);
    h[51] = static_cast<u8>(size >> 8);
    h[52] = static_cast<u8>(size);
    h[53] = typeHigh;
    h[54] = typeLow;
    std::memcpy(&h[100], "ACTUAL CART DATA STARTS HERE", 28);
    return join({h, rom});
}

/// A version-4 image: the mapper, options and audio bytes name the board.
Bytes imageV4(u8 mapper, u8 options, u8 audio, const Bytes& rom) {
    Bytes i = image(0, 0, rom);
    i[0] = 4;
    i[64] = mapper;
    i[65] = options;
    i[67] = audio;
    return i;
}

std::FILE* fileHolding(const u8* data, std::size_t size) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::fclose(f);
        return nullptr;
    }
    std::rewind(f);
    return f;
}

Bytes fileBytes(std::FILE* f) {
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    Bytes bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    return bytes;
}

Bytes saved(Console& c) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    Bytes bytes = c.saveState(f) ? fileBytes(f) : Bytes{};
    std::fclose(f);
    return bytes;
}

std::vector<std::unique_ptr<Console>> makeConsoles() {
    const DemoImage_s demo = demoCartridge();
    const Bytes rom(demo.data + 128, demo.data + 128 + 0x8000);
    const Bytes low = slice(rom, 0, 0x4000);
    const Bytes high = slice(rom, 0x4000, 0x8000);
    const Bytes filler(0x4000, 0xEA);
    const Bytes super = join({times(low, 7), high});
    const Bytes images[] = {
        image(0, 0x00, rom),
        image(0, 0x04, rom),
        image(0, 0x80, rom),
        image(0, 0x01, rom),
        image(0, 0x00, join({filler, rom})),
        image(2, 0x00, join({filler, filler, rom})),
        image(1, 0x00,
              join({times(slice(rom, 0x2000, 0x6000), 7), slice(rom, 0x6000, 0x8000),
                    slice(rom, 0, 0x2000)})),
        image(0, 0x02, super),
        image(0, 0x06, super),
        image(0, 0x0A, join({filler, super})),
        image(0, 0x03, super),
        // The homebrew boards: BankSet on linear and SuperGame images (the display reads the
        // second set, here the same program), halt-banked RAM, RAM banked by bit 5 of the bank
        // register, and two POKEYs.
        imageV4(0, 0x80, 0x01, join({rom, rom})),
        imageV4(1, 0x83, 0x03, join({super, super})),
        imageV4(1, 0x06, 0x02, super),
        imageV4(0, 0x00, 0x04, join({slice(filler, 0, 0x1000), filler, rom})),
    };
    static const char mEMPTY[] = "DarUzuvad\nEMPTY\nFuzz Cartridge\n";
    std::vector<std::unique_ptr<Console>> consoles;
    for (bool xboard : {false, true}) {
        for (const Bytes& i : images) {
            auto c = std::make_unique<Console>();
            if (xboard) c->setControl(c->getControl() | mCTL_XBOARD);
            std::FILE* f = fileHolding(i.data(), i.size());
            if (f == nullptr || !loadA78(*c, f)) std::abort();
            std::fclose(f);
            consoles.push_back(std::move(c));
        }
        auto c = std::make_unique<Console>();
        if (xboard) c->setControl(c->getControl() | mCTL_XBOARD);
        std::FILE* f = fileHolding(reinterpret_cast<const u8*>(mEMPTY), sizeof mEMPTY - 1);
        if (f == nullptr || !loadCdf(*c, "./", f)) std::abort();
        std::fclose(f);
        consoles.push_back(std::move(c));
    }
    return consoles;
}

std::vector<std::unique_ptr<Console>>& consoles() {
    static std::vector<std::unique_ptr<Console>> all = makeConsoles();
    return all;
}

void writeSeeds(const std::string& folder) {
    auto& all = consoles();
    for (std::size_t i = 0; i < all.size(); ++i) {
        Console& c = *all[i];
        // Move the boards and the module away from power-on, as a game would.
        c.getBus().write(0x8000, 0x03);
        c.getBus().write(0x0470, 0x1A);
        c.getBus().write(0x4000, 0x55);
        c.getBus().write(0x0451, 0xA4);
        c.getBus().write(0x8000, 0x23); // bit 5 picks the banked RAM's other half
        c.getBus().write(0xC123, 0x5A); // the display's half of the halt-banked RAM
        c.getBus().write(0x0441, 0xA4);
        for (int f = 0; f < 30; ++f) c.runFrame();
        Bytes seed = saved(c);
        seed.insert(seed.begin(), static_cast<u8>(i));
        const std::string path = folder + "/seed" + std::to_string(i);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(seed.data(), 1, seed.size(), out) != seed.size())
            std::abort();
        std::fclose(out);
        c.reset();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("QUILL_FUZZ_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    auto& all = consoles();
    Console& c = *all[data[0] % all.size()];
    c.reset();
    const Bytes before = saved(c);
    std::FILE* file = fileHolding(data + 1, size - 1);
    if (file == nullptr) return 0;
    const bool restored = c.loadState(file);
    std::fclose(file);
    if (!restored && saved(c) != before) __builtin_trap(); // a refusal must change nothing
    c.runFrame();
    return 0;
}

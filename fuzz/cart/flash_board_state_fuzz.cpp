// Feeds damaged state chunks to the LATTICE and GALLEON boards, then reads every address of
// the cartridge space as the processor and as Maria, clocks the serial port and runs a
// frame: no state may make a board or a device index outside its arrays, and whatever a
// load leaves, the page table must agree with `read` and `write`.
//
// The memories of a chunk (RAM, flash, EEPROM) are large and their bytes are never checked,
// so the target keeps them from a real save and takes the records from the input: byte 0
// picks the board; the rest replaces, in order, the board's record and each device's record,
// and whatever remains follows the chunk. An input that ends early cuts the file there. With
// bit 7 of byte 0 set the input is the whole chunk instead, tags included.
#include "cart/BoardTable.h"
#include "core/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A folder with the images and sound files the descriptors name; removed at exit.
struct Folder {
    Folder() {
        std::random_device random;
        root = fs::temp_directory_path() / ("quill-flash-fuzz-" + std::to_string(random()));
        fs::create_directories(root);
        std::vector<u8> program(0x4000, 0xEA); // NOPs, then a jump back to $C000
        program[0x3FF0] = 0x4C;
        program[0x3FF1] = 0x00;
        program[0x3FF2] = 0xC0;
        program[0x3FFC] = 0x00;
        program[0x3FFD] = 0xC0;
        write("flash.bin", program);
        write("save.eep", std::vector<u8>(65537, 0x5A));
        write("samples.csmp", {'C', 'S', 'M', 'P', 0, 0, 0, 0});
        write("instruments.cins", {'C', 'I', 'N', 'S', 0, 0, 0, 0});
        write("song.cmus", {'C', 'M', 'U', 'S', 0, 0, 0, 0});
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    void write(const char* name, const std::vector<u8>& bytes) const {
        std::FILE* f = std::fopen((root / name).c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
    }
    fs::path root;
};

/// One board: its board line and further descriptor lines, and where its saved chunk has
/// records rather than memory.
struct Setup {
    const char* board;
    const char* lines;
    std::vector<std::pair<std::size_t, std::size_t>> records; ///< offset and size in the chunk
};

constexpr std::size_t mLATTICE_RECORD = 8 + 262144;
constexpr std::size_t mGALLEON_RECORD = 8 + 32768;

const Setup setups[] = {
    {"LATTICE",
     "T\nflash.bin\nSPI DEVICE (M95512)\nsave.eep\nSPI DEVICE (EMPTY)\n"
     "WAVELORE\nsamples.csmp\ninstruments.cins\nsong.cmus\n",
     {{mLATTICE_RECORD, 196},
      {mLATTICE_RECORD + 196 + 7 + 65536 + 128, 12},
      {mLATTICE_RECORD + 196 + 7 + 65536 + 128 + 12 + 10 + 2097152, 48}}},
    {"LATTICE",
     "T\nflash.bin\n",
     {{mLATTICE_RECORD, 196}, {mLATTICE_RECORD + 196 + 10 + 2097152, 48}}},
    {"GALLEON",
     "T\nflash.bin\nWAVELORE\nsamples.csmp\ninstruments.cins\nsong.cmus\n",
     {{mGALLEON_RECORD, 48}}},
    {"GALLERY", "T\nflash.bin\n", {{mGALLEON_RECORD, 48}, {mGALLEON_RECORD + 48 + 11 + 524288, 8}}},
};
constexpr std::size_t mSETUPS = sizeof setups / sizeof setups[0];

struct Machine {
    std::unique_ptr<Console> console;
    CartBoard* board = nullptr;
    std::vector<u8> chunk; ///< the board's chunk from a real save
};

Machine build(const Setup& setup) {
    static const Folder folder;
    Machine m{std::make_unique<Console>(), nullptr, {}};
    std::unique_ptr<CartBoard> board = makeBoard(setup.board);
    std::FILE* cdf = std::tmpfile();
    if (!board || cdf == nullptr) std::abort();
    std::fputs(setup.lines, cdf);
    std::rewind(cdf);
    const std::string path = folder.root.string() + "/";
    if (!board->loadCdf(path.c_str(), cdf)) std::abort();
    std::fclose(cdf);
    m.board = board.get();
    m.console->insertBoard(std::move(board), true);
    m.console->runFrame();
    std::FILE* out = std::tmpfile();
    if (out == nullptr || !m.board->saveState(out)) std::abort();
    m.chunk.resize(static_cast<std::size_t>(std::ftell(out)));
    std::rewind(out);
    if (std::fread(m.chunk.data(), 1, m.chunk.size(), out) != m.chunk.size()) std::abort();
    std::fclose(out);
    return m;
}

Machine& machine(std::size_t index) {
    static Machine machines[mSETUPS];
    if (!machines[index].console) machines[index] = build(setups[index]);
    return machines[index];
}

/// The saved chunk with its records replaced by the input, cut where the input ends.
std::vector<u8> damagedChunk(const Machine& m, const Setup& setup, const u8* data,
                             std::size_t size) {
    std::vector<u8> chunk;
    std::size_t from = 0;
    for (auto [offset, length] : setup.records) {
        chunk.insert(chunk.end(), m.chunk.begin() + static_cast<long>(from),
                     m.chunk.begin() + static_cast<long>(offset));
        const std::size_t n = length < size ? length : size;
        chunk.insert(chunk.end(), data, data + n);
        data += n;
        size -= n;
        from = offset + length;
        if (n < length) return chunk;
    }
    chunk.insert(chunk.end(), m.chunk.begin() + static_cast<long>(from), m.chunk.end());
    chunk.insert(chunk.end(), data, data + size);
    return chunk;
}

/// Aborts unless every memory page reads what `read` returns (the processor's view and
/// Maria's each) and takes writes where `write` stores them.
void checkPages(CartBoard& board) {
    for (u32 page = 0; page < 256; ++page) {
        const CartPage_s& p = board.getPage(page);
        for (u32 n : {0u, 0x7Fu, 0x80u, 0xFFu}) {
            const u16 a = static_cast<u16>(page << 8 | n);
            if (p.readKind == mPAGE_MEMORY && board.read(false, a, 0) != p.read[n]) std::abort();
            if (p.dmaReadKind == mPAGE_MEMORY && board.read(true, a, 0) != p.dmaRead[n])
                std::abort();
            if (p.readKind == mPAGE_OPEN && board.read(false, a, 0x33) != 0x33) std::abort();
            if (p.dmaReadKind == mPAGE_OPEN && board.read(true, a, 0x33) != 0x33) std::abort();
            if (p.writeKind == mPAGE_MEMORY) {
                const u8 old = p.write[n];
                board.write(a, static_cast<u8>(~old));
                if (p.write[n] != static_cast<u8>(~old)) std::abort();
                board.write(a, old);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const std::size_t index = (data[0] & 0x7F) % mSETUPS;
    Machine& m = machine(index);
    m.console->reset();
    const std::vector<u8> chunk = (data[0] & 0x80)
                                      ? std::vector<u8>(data + 1, data + size)
                                      : damagedChunk(m, setups[index], data + 1, size - 1);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return 0;
    if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
        std::fclose(file);
        return 0;
    }
    std::rewind(file);
    const bool restored = m.board->loadState(file);
    std::fclose(file);
    checkPages(*m.board);
    if (restored) {
        // Every window as both readers see it, a serial byte, and a frame.
        for (u32 a = 0; a < 0x10000; a += 3) {
            m.board->read(false, static_cast<u16>(a), 0);
            m.board->read(true, static_cast<u16>(a), 0);
        }
        m.board->write(0x6000, 0x9F);
        m.board->clock(40, 10);
        m.console->runFrame();
    }
    return 0;
}

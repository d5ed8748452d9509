// A LATTICE or GALLEON descriptor whose sample bank, instrument bank and songs are damaged:
// the board loads them whole, hands the banks to the sound engine and starts, pauses and
// attenuates the songs through the program's sound commands, with their sizes, while frames
// run and the engine ticks. No file may make the engine read outside it, loop for ever or
// crash.
//
// Input: byte 0 picks the board; bytes 1-6 are the 16-bit little-endian sizes of the sample
// bank, the instrument bank and the first song; byte 7 is a control byte; then the blocks,
// and what is left is a second song. Bit 0 of the control byte keeps the tags as they are;
// otherwise each block gets its own tag so that the engine looks past them. An empty block
// gives an empty file, which the board refuses (banks) or takes as the end of its song list.
#include "core/Console.h"
#include "media/DescriptorFile.h"
#include "sound/MusicHost.h"
#include "wavelore/wavelore.h"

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

struct Folder {
    Folder() {
        std::random_device random;
        root = fs::temp_directory_path() / ("quill-sound-fuzz-" + std::to_string(random()));
        fs::create_directories(root);
        std::vector<u8> program(0x4000, 0xEA); // NOPs and a jump back, at $C000 and $8000
        program[0x3FF0] = 0x4C;
        program[0x3FF1] = 0x00;
        program[0x3FF2] = 0xC0;
        program[0x3FFC] = 0x00;
        program[0x3FFD] = 0xC0;
        std::vector<u8> flash = program;
        flash.resize(0x80000, 0xFF);
        std::memcpy(&flash[0x7C000], program.data(), program.size());
        write("flash.bin", flash.data(), flash.size());
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    void write(const char* name, const u8* bytes, std::size_t size) const {
        std::FILE* f = std::fopen((root / name).c_str(), "wb");
        if (f == nullptr || (size > 0 && std::fwrite(bytes, 1, size, f) != size)) std::abort();
        std::fclose(f);
    }
    fs::path root;
};

const char* const mBOARDS[] = {"LATTICE", "GALLEON", "GALLERY"};

void writeBlock(const Folder& folder, const char* name, const u8*& data, std::size_t& left,
                std::size_t want, const char* tag, bool retag) {
    const std::size_t n = want < left ? want : left;
    std::vector<u8> bytes(data, data + n);
    if (retag && n >= 4) std::memcpy(bytes.data(), tag, 4);
    folder.write(name, bytes.data(), n);
    data += n;
    left -= n;
}

int silentCall(void*, unsigned, unsigned, int) {
    return 1;
}

const MusicHost_s mENGINE = {
    [](const u8* song, std::size_t size) { wl_playMusicSized(song, size); },
    [] { wl_stopMusic(); },
    [] { wl_stopAll(); },
    [] { wl_pause(); },
    [] { wl_resume(); },
    [](signed char level) { wl_attenMusic(level); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const Folder folder;
    static std::unique_ptr<Console> console = std::make_unique<Console>();
    if (size < 8) return 0;
    const bool lattice = data[0] % 3 == 0;
    const char* board = mBOARDS[data[0] % 3];
    const std::size_t sampleSize = data[1] | (data[2] << 8);
    const std::size_t instrumentSize = data[3] | (data[4] << 8);
    const std::size_t songSize = data[5] | (data[6] << 8);
    const bool retag = (data[7] & 1) == 0;
    data += 8;
    size -= 8;
    writeBlock(folder, "samples.csmp", data, size, sampleSize, "CSMP", retag);
    writeBlock(folder, "instruments.cins", data, size, instrumentSize, "CINS", retag);
    writeBlock(folder, "song0.cmus", data, size, songSize, "CMUS", retag);
    writeBlock(folder, "song1.cmus", data, size, size, "CMUS", retag);

    const std::string descriptor = std::string("DarUzuvad\n") + board +
                                   "\nSound\nflash.bin\nWAVELORE\nsamples.csmp\n"
                                   "instruments.cins\nsong0.cmus\nsong1.cmus\n";
    std::FILE* cdf = std::tmpfile();
    if (cdf == nullptr) return 0;
    std::fputs(descriptor.c_str(), cdf);
    std::rewind(cdf);
    const std::string path = folder.root.string() + "/";
    const bool loaded = loadCdf(*console, path.c_str(), cdf);
    std::fclose(cdf);
    if (!loaded) return 0;
    if (wl_initSized(console->getSampleBank(), console->getSampleBankSize(),
                     console->getInstrumentBank(), console->getInstrumentBankSize()) != 0)
        return 0;
    wl_setRenderCall(&silentCall);
    setMusicHost(&mENGINE);
    // The program's sound commands: songs 0 and 1, attenuation, pause and resume.
    const u8 commands[][2] = {{0x80, 0x80}, {0xC5, 0x45}, {0x81, 0x81}, {0x03, 0x03}, {0x02, 0x02}};
    Bus& bus = console->getBus();
    int16_t block[400];
    for (const auto& command : commands) {
        const u8 value = lattice ? command[1] : command[0];
        if (lattice) {
            bus.write(0x800F, value);
        } else {
            bus.write(0x8007, value); // two writes make a command
            bus.write(0x8007, value);
        }
        console->runFrame();
        for (int tick = 0; tick < 8; ++tick) wl_update(block);
    }
    setMusicHost(nullptr);
    wl_stopAll();
    wl_update(block);
    return 0;
}

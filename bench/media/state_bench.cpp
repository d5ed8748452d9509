// Saving and restoring the whole machine with a 4 MB SUPER cartridge: to an open file, by
// path (through the temporary file and the rename), and a refused restore that puts the
// machine back. The state's size is reported as a counter.
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "media/ImageLoader.h"
#include "media/StateFile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A 4 MB SUPER image with the given device byte: the demo's lower half in banks 0-254 and
/// its upper half in the last bank, so the demo runs.
std::unique_ptr<Console> superConsole(u8 device, bool xboard) {
    const DemoImage_s demo = demoCartridge();
    const u32 size = 4u << 20;
    std::vector<u8> image(128 + size);
    std::memcpy(image.data(), demo.data, 128);
    image[49] = static_cast<u8>(size >> 24);
    image[50] = static_cast<u8>(size >> 16);
    image[51] = static_cast<u8>(size >> 8);
    image[52] = static_cast<u8>(size);
    image[53] = 0;
    image[54] = device;
    for (u32 bank = 0; bank < 256; ++bank)
        std::memcpy(&image[128 + bank * 0x4000], demo.data + 128 + (bank == 255 ? 0x4000 : 0),
                    0x4000);
    std::FILE* file = std::tmpfile();
    std::fwrite(image.data(), 1, image.size(), file);
    std::rewind(file);
    auto console = std::make_unique<Console>();
    if (xboard) console->setControl(console->getControl() | mCTL_XBOARD);
    const bool ok = loadA78(*console, file);
    std::fclose(file);
    if (!ok) return nullptr;
    for (int i = 0; i < 30; ++i) console->runFrame();
    return console;
}

long fileSize(std::FILE* f) {
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    return std::ftell(f);
}

// Device bytes: 0x06 EXRAM (the largest SUPER chunk), 0x03 POKEY.
void saveToFile(benchmark::State& state) {
    auto console = superConsole(static_cast<u8>(state.range(0)), state.range(1) != 0);
    std::FILE* f = std::tmpfile();
    for (auto _ : state) {
        std::rewind(f);
        if (!console->saveState(f) || std::fflush(f) != 0) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = static_cast<double>(fileSize(f));
    std::fclose(f);
}
BENCHMARK(saveToFile)
    ->Args({0x06, 0})
    ->Args({0x03, 0})
    ->Args({0x06, 1})
    ->Unit(benchmark::kMicrosecond);

void loadFromFile(benchmark::State& state) {
    auto console = superConsole(static_cast<u8>(state.range(0)), state.range(1) != 0);
    std::FILE* f = std::tmpfile();
    console->saveState(f);
    for (auto _ : state) {
        std::rewind(f);
        if (!console->loadState(f)) state.SkipWithError("load failed");
    }
    state.counters["bytes"] = static_cast<double>(fileSize(f));
    std::fclose(f);
}
BENCHMARK(loadFromFile)
    ->Args({0x06, 0})
    ->Args({0x03, 0})
    ->Args({0x06, 1})
    ->Unit(benchmark::kMicrosecond);

// A file cut inside the board's chunk: every chip has been loaded before it fails, and the
// machine is put back from the snapshot.
void refusedLoad(benchmark::State& state) {
    auto console = superConsole(0x06, state.range(0) != 0);
    std::FILE* whole = std::tmpfile();
    console->saveState(whole);
    const long size = fileSize(whole);
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::rewind(whole);
    if (std::fread(bytes.data(), 1, bytes.size(), whole) != bytes.size())
        state.SkipWithError("read");
    std::fclose(whole);
    std::FILE* cut = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size() - 100, cut);
    for (auto _ : state) {
        std::rewind(cut);
        if (console->loadState(cut)) state.SkipWithError("a cut file was accepted");
    }
    std::fclose(cut);
}
BENCHMARK(refusedLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

std::string benchPath() {
    return (std::filesystem::temp_directory_path() / "quill-state-bench.sav").string();
}

void saveByPath(benchmark::State& state) {
    auto console = superConsole(0x06, false);
    const std::string path = benchPath();
    for (auto _ : state)
        if (!saveStateFile(*console, path)) state.SkipWithError("save failed");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(saveByPath)->Unit(benchmark::kMicrosecond);

void loadByPath(benchmark::State& state) {
    auto console = superConsole(0x06, false);
    const std::string path = benchPath();
    saveStateFile(*console, path);
    for (auto _ : state)
        if (!loadStateFile(*console, path)) state.SkipWithError("load failed");
    std::filesystem::remove(path);
}
BENCHMARK(loadByPath)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

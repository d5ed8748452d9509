// Rewind's cost while a game runs: a frame of the game alone, the snapshot that the history
// takes after each frame, and a step back. The counters give the share of a 60 frames/s
// frame's time that the snapshot takes (the budget is 15%), the memory a frame of history
// takes, and how many seconds of play the default 64 MB hold.
//
// The games: the demo with the expansion module (whose 128 KB of RAM every state carries)
// and the GALLEON and LATTICE board demos (flash and EEPROM in the state), with joystick input
// that changes every few frames.
#include "core/Console.h"
#include "host/CartLoader.h"
#include "host/FrameInput.h"
#include "host/Rewinder.h"
#include "media/StateBuffer.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const mGAMES[] = {"demo", "galleon.cdf", "lattice.cdf"};

std::unique_ptr<Console> startGame(int which) {
    auto console = std::make_unique<Console>();
    console->setControl(console->getControl() | mCTL_XBOARD);
    const std::string game = mGAMES[which];
    bool ok = false;
    if (game == "demo") {
        ok = loadDemoCartridge(*console);
    } else {
        // A scratch copy, so that the LATTICE demo's EEPROM image is written there.
        namespace fs = std::filesystem;
        const fs::path to = fs::temp_directory_path() / "quill-rewind-bench";
        fs::create_directories(to);
        for (const char* name : {"lattice.bin", "galleon.bin", "music.csmp", "music.cins",
                                 "tune.cmus", "jingle.cmus", game.c_str()})
            fs::copy_file(fs::path(QUILL_BOARD_DEMOS) / name, to / name,
                          fs::copy_options::overwrite_existing);
        std::string folder;
        ok = loadCartridgeFile(*console, (to / game).string(), folder) == 0;
    }
    return ok ? std::move(console) : nullptr;
}

/// The processor time this thread has used (the machines that run benchmarks are shared, so
/// wall time says little).
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void runInputFrame(Console& console, u32 f) {
    FrameInput_s input;
    input.player1 = (f / 9) & 0x0F;
    input.switches = (f / 200) & 1;
    applyFrameInput(console, input);
    console.runFrame();
}

void gameFrame(benchmark::State& state) {
    auto console = startGame(static_cast<int>(state.range(0)));
    if (!console) return state.SkipWithError("the game did not load");
    u32 f = 0;
    for (auto _ : state) runInputFrame(*console, ++f);
    state.SetLabel(mGAMES[state.range(0)]);
}

// A frame with its snapshot (the counters: its processor time); the history fills to its limit
// first, so the oldest frames are dropped as in a long session.
void gameFrameWithRewind(benchmark::State& state) {
    auto console = startGame(static_cast<int>(state.range(0)));
    if (!console) return state.SkipWithError("the game did not load");
    Rewinder rewinder;
    u32 f = 0;
    double pushSeconds = 0;
    for (auto _ : state) {
        runInputFrame(*console, ++f);
        const double start = threadSeconds();
        if (!rewinder.push(*console)) return state.SkipWithError("no snapshot");
        pushSeconds += threadSeconds() - start;
    }
    const double perFrame = pushSeconds / static_cast<double>(state.iterations());
    state.counters["snapshot_us"] = perFrame * 1e6;
    state.counters["cpu_at_60fps_pct"] = perFrame * 60.0 * 100.0;
    state.counters["depth_frames"] = static_cast<double>(rewinder.depth());
    state.counters["memory_MB"] = static_cast<double>(rewinder.memoryUsed()) / (1 << 20);
    const double perEntry = static_cast<double>(rewinder.memoryUsed()) /
                            static_cast<double>(rewinder.depth() > 0 ? rewinder.depth() : 1);
    state.counters["bytes_per_frame"] = perEntry;
    state.counters["seconds_in_64MB"] =
        static_cast<double>(Rewinder::mDEFAULT_LIMIT) / perEntry / 60.0;
    state.SetLabel(mGAMES[state.range(0)]);
}

// Stepping back through a filled history (refilled, outside the timing, when it runs dry).
void stepBack(benchmark::State& state) {
    auto console = startGame(static_cast<int>(state.range(0)));
    if (!console) return state.SkipWithError("the game did not load");
    Rewinder rewinder;
    u32 f = 0;
    for (auto _ : state) {
        if (rewinder.depth() == 0) {
            state.PauseTiming();
            for (int n = 0; n < 600; ++n) {
                runInputFrame(*console, ++f);
                rewinder.push(*console);
            }
            state.ResumeTiming();
        }
        if (!rewinder.stepBack(*console)) return state.SkipWithError("step back failed");
    }
    state.SetLabel(mGAMES[state.range(0)]);
}

// The parts of a snapshot: the state alone, and the picture with it.
void saveState(benchmark::State& state) {
    auto console = startGame(static_cast<int>(state.range(0)));
    if (!console) return state.SkipWithError("the game did not load");
    std::vector<u8> bytes;
    for (auto _ : state) saveStateToBuffer(*console, bytes);
    state.counters["state_bytes"] = static_cast<double>(bytes.size());
    state.SetLabel(mGAMES[state.range(0)]);
}

} // namespace

BENCHMARK(saveState)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(gameFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(gameFrameWithRewind)->DenseRange(0, 2)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(stepBack)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

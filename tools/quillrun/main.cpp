// quillrun: runs a cartridge without a window, for people who make and test 7800 games and
// for the project's own tests.
#include "core/Console.h"
#include "demos/DemoCartridge.h"
#include "host/InputActions.h"
#include "host/Messages.h"
#include "hostmix/hostmix.h"
#include "media/DescriptorFile.h"
#include "media/ImageLoader.h"
#include "media/StateFile.h"
#include "sound/SoundHost.h"
#include "tools/quillrun/RunnerOptions.h"
#include "tools/quillrun/Screenshot.h"
#include "video/Palette.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

/// Loads the cartridge the way the desktop program does: by the file's extension. On failure
/// returns the number of the message to show.
int loadCartridge(Console& console, const std::string& path) {
    const std::string ext = lowerExtension(path);
    const int failure = ext == ".a78"   ? mMSG_LOAD_A78
                        : ext == ".bin" ? mMSG_LOAD_BIN
                        : ext == ".cdf" ? mMSG_LOAD_CDF
                                        : mMSG_LOAD_TARGET;
    if (ext == ".cdf") return loadDescriptorFile(console, path) ? 0 : failure;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return failure;
    const bool ok = ext == ".a78" ? loadA78(console, file.get()) : loadBin(console, file.get());
    return ok ? 0 : failure;
}

/// Loads the built-in demo through a temporary file, as the loaders take files.
bool loadDemo(Console& console) {
    const DemoImage_s demo = demoCartridge();
    FilePtr file(std::tmpfile());
    if (!file || std::fwrite(demo.data, 1, demo.size, file.get()) != demo.size) return false;
    std::rewind(file.get());
    return loadA78(console, file.get());
}

/// The sound output on the manual device: after every frame the runner moves it on by one
/// frame's worth of audio, so the recording depends only on the cartridge and the inputs.
class SoundRecording {
public:
    bool start(const Console& console, const std::string& path, std::string& error) {
        if (hm_setDevice("manual") != 0) {
            error = messageText(mMSG_SOUND_INIT);
            return false;
        }
        const std::size_t samplesSize = console.getSampleBankSize();
        const std::size_t instrumentsSize = console.getInstrumentBankSize();
        const hm_HRESULT result =
            samplesSize && instrumentsSize
                ? hm_initSized(&windowToken, console.getSampleBank(), samplesSize,
                               console.getInstrumentBank(), instrumentsSize)
                : hm_init(&windowToken, console.getSampleBank(), console.getInstrumentBank());
        if (result < 0) {
            error = messageText(mMSG_SOUND_INIT);
            return false;
        }
        open = true;
        static constexpr SoundHost_s host = {
            [] { hm_getMutex(); },
            [] { hm_giveMutex(); },
            [](SoundRenderCall call) { hm_setRenderCall(call); },
            [] {
                hm_stopAll();
                hm_resume();
            },
        };
        setSoundHost(&host);
        if (hm_logOutput(path.c_str()) != 0) {
            error = "cannot create " + path;
            return false;
        }
        return true;
    }
    void frameDone(bool pal) { hm_advanceDevice(pal ? 960 : 800); }
    ~SoundRecording() {
        if (!open) return;
        hm_closeLog();
        hm_close();
        setSoundHost(nullptr);
    }

private:
    int windowToken = 0; // the sound output wants a window handle; a headless run has none
    bool open = false;
};

void applyHeld(Console& console, const RunnerOptions_s& options, u32 frame) {
    u32 words[3] = {};
    for (const HeldAction_s& held : options.held) {
        if (frame < held.first || frame > held.last) continue;
        const InputAction_s* action = findInputAction(held.name);
        words[static_cast<int>(action->word)] |= action->mask;
    }
    console.setInputs(words[0], words[1], words[2]);
}

} // namespace

int main(int argc, char** argv) {
    RunnerOptions_s options;
    std::string error;
    if (!parseRunnerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quillrun: %s\n%s", error.c_str(), runnerUsage());
        return 1;
    }
    if (options.help) {
        std::fputs(runnerUsage(), stdout);
        return 0;
    }

    auto console = std::make_unique<Console>();
    console->setRegion(options.pal ? 1 : 0);
    if (!options.bios.empty()) {
        FilePtr bios(std::fopen(options.bios.c_str(), "rb"));
        if (!bios || !console->loadBios(bios.get())) {
            std::fprintf(stderr, "%s\n", messageText(mMSG_LOAD_BIOS));
            return 2;
        }
    }
    u32 control = console->getControl() &
                  ~(mCTL_SPEED | mCTL_TRIPLE_BANDWIDTH | mCTL_SLOW_CYCLES | mCTL_COARSE_RENDER);
    control |= options.speedBits | mCTL_BANDWIDTH_SET;
    if (options.tripleBandwidth) control |= mCTL_TRIPLE_BANDWIDTH;
    if (options.slowCycles) control |= mCTL_SLOW_CYCLES;
    if (options.coarse) control |= mCTL_COARSE_RENDER;
    if (options.xboard) control |= mCTL_XBOARD;
    console->setControl(control);

    if (options.cartridge.empty()) {
        if (!loadDemo(*console)) {
            std::fprintf(stderr, "%s\n", messageText(mMSG_LOAD_A78));
            return 2;
        }
    } else if (const int failure = loadCartridge(*console, options.cartridge)) {
        std::fprintf(stderr, "%s\n", messageText(failure));
        return 2;
    }
    std::printf("%s\n", console->getTitle());
    if (!options.stateIn.empty() && !loadStateFile(*console, options.stateIn)) {
        std::fprintf(stderr, "%s\n", messageText(mMSG_RESTORE_STATE));
        return 2;
    }

    SoundRecording sound;
    if (!options.wav.empty()) {
        if (!sound.start(*console, options.wav, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        console->registerAudio();
    }

    const auto start = std::chrono::steady_clock::now();
    for (u32 frame = 1; frame <= options.frames; ++frame) {
        applyHeld(*console, options, frame);
        console->runFrame();
        if (!options.wav.empty()) sound.frameDone(options.pal);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (!options.stateOut.empty() && !saveStateFile(*console, options.stateOut)) {
        std::fprintf(stderr, "%s\n", messageText(mMSG_CREATE_STATE));
        return 2;
    }
    if (!options.screenshot.empty()) {
        u32 palette[256];
        buildPalette(ColorAdjustments_s{}, options.pal, palette);
        if (!writeScreenshot(options.screenshot, console->getFrameBuffer(), palette, options.pal,
                             options.aspect, error)) {
            std::fprintf(stderr, "quillrun: %s\n", error.c_str());
            return 1;
        }
    }
    if (options.bench) {
        const double fps = seconds > 0 ? options.frames / seconds : 0;
        std::printf("%u frames in %.3f s: %.0f frames/s, %.1f x real time\n", options.frames,
                    seconds, fps, fps / (options.pal ? 50.0 : 60.0));
    }
    return 0;
}

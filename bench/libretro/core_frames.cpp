// The libretro core's speed as a front end sees it: retro_run with the picture and the sound
// handed over, to compare with `quillrun --bench` on the same cartridge. A core always makes
// the sound, so the like-for-like run is `quillrun --bench --wav FILE`; a silent quillrun
// leaves out the sound chips' synthesis, which is most of the difference.
//   libretro_bench [--frames N] [CARTRIDGE]   (no cartridge: the built-in demo)
#include "tests/libretro/TestFrontend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int frames = 6000;
    std::string content;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else
            content = argv[i];
    }
    TestFrontend frontend(QUILL_CORE);
    if (!frontend.isOpen() || !frontend.load(content)) {
        std::fprintf(stderr, "libretro_bench: cannot load %s\n",
                     content.empty() ? "the demo" : content.c_str());
        return 1;
    }
    frontend.keepPictures = false;
    const auto start = std::chrono::steady_clock::now();
    frontend.run(frames);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double fps = seconds > 0 ? frames / seconds : 0;
    std::printf("%d frames in %.3f s: %.0f frames/s\n", frames, seconds, fps);
    return 0;
}

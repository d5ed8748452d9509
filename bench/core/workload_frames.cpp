// Runs a fixed number of frames of one of the benchmark workloads and nothing else, so that an
// instruction counter (valgrind's callgrind) measures the same work on every build:
//   workload_frames dma|mix [FRAMES]
// "dma" is the display that keeps the graphics chip busy, "mix" the processor-heavy loop.
#include "core/Console.h"
#include "tests/harness/Workloads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 ||
        (std::strcmp(argv[1], "dma") != 0 && std::strcmp(argv[1], "mix") != 0)) {
        std::fprintf(stderr, "usage: workload_frames dma|mix [FRAMES]\n");
        return 1;
    }
    const long frames = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 300;
    if (frames <= 0) {
        std::fprintf(stderr, "workload_frames: FRAMES must be a positive number\n");
        return 1;
    }
    std::unique_ptr<Console> console = std::strcmp(argv[1], "dma") == 0
                                           ? workloads::displayConsole(true, false)
                                           : workloads::mixConsole();
    for (long i = 0; i < frames; ++i) console->runFrame();
    std::printf("%ld frames\n", frames);
    return 0;
}

// Feeds arbitrary bytes to the chips' state loaders (the expansion module's with its POKEY,
// and the BIOS loader), then runs the machine: no input may crash it, read outside its arrays
// or hang a frame.
#include "core/Console.h"
#include "tests/core/RamBoard.h"

#include <cstdio>
#include <memory>

namespace {

Console& console() {
    static std::unique_ptr<Console> instance = [] {
        auto c = std::make_unique<Console>();
        auto board = std::make_unique<RamBoard>();
        board->setVector(0xFFFC, 0x8000);
        c->insertBoard(std::move(board), true);
        c->setControl(c->getControl() | mCTL_XBOARD); // its chunk and its POKEY's too
        return c;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    Console& c = console();
    c.reset();
    std::FILE* file = fmemopen(const_cast<unsigned char*>(data + 1), size - 1, "rb");
    if (file == nullptr) return 0;
    switch (data[0] % 7) {
    case 0: c.getBus().loadState(file); break;
    case 1: c.getSally().loadState(file); break;
    case 2: c.getMaria().loadState(file); break;
    case 3: c.getRiot().loadState(file); break;
    case 4: c.getTia().loadState(file); break;
    case 5: c.getXBoard().loadState(file); break;
    default: c.loadBios(file); break;
    }
    std::fclose(file);
    c.runFrame();
    return 0;
}

// Feeds arbitrary bytes to the controller ports' state chunk with a live device in each jack
// (the first byte picks the pair), then runs the machine with the devices answering: no input
// may crash it, read outside its arrays or hang a frame.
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
        return c;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    Console& c = console();
    c.setPortDevice(0, static_cast<PortDevice_e>(data[0] % mPORT_DEVICE_COUNT));
    c.setPortDevice(1,
                    static_cast<PortDevice_e>((data[0] / mPORT_DEVICE_COUNT) % mPORT_DEVICE_COUNT));
    c.reset();
    std::FILE* file = fmemopen(const_cast<unsigned char*>(data + 1), size - 1, "rb");
    if (file == nullptr) return 0;
    c.getControllerPorts().loadState(file);
    std::fclose(file);
    c.setInputs(0, 0, 0);
    c.runFrame();
    return 0;
}

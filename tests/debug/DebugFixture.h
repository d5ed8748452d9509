// A console running the debugger's test program (tests/debug/target.s) on the test cartridge,
// with the expansion module plugged in and the program's labels at hand.
#pragma once

#include "core/Console.h"
#include "debug/Debugger.h"
#include "media/StateBuffer.h"
#include "tests/core/RamBoard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline std::vector<u8> debugProgramImage() {
    std::vector<u8> bytes(0x8000);
    std::FILE* file = std::fopen(QUILL_DEBUG_PROGRAM, "rb");
    if (file == nullptr) return {};
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return n == bytes.size() ? bytes : std::vector<u8>{};
}

/// Loads the test program into a fresh console.
inline std::unique_ptr<Console> debugConsole() {
    auto console = std::make_unique<Console>();
    console->setControl(console->getControl() | mCTL_XBOARD);
    auto board = std::make_unique<RamBoard>();
    const std::vector<u8> image = debugProgramImage();
    if (image.empty()) return nullptr;
    std::copy(image.begin(), image.end(), board->memory + 0x4000);
    if (!console->insertBoard(std::move(board), true)) return nullptr;
    return console;
}

/// The whole machine as bytes: its state and its picture.
inline std::vector<u8> machineBytes(Console& console) {
    std::vector<u8> bytes;
    saveStateToBuffer(console, bytes);
    const u8* picture = console.getFrameBuffer();
    bytes.insert(bytes.end(), picture, picture + mFRAME_BUFFER_SIZE);
    return bytes;
}

class DebugFixture : public ::testing::Test {
protected:
    void SetUp() override {
        debugger.reset();
        console = debugConsole();
        ASSERT_NE(console, nullptr) << "the test program " << QUILL_DEBUG_PROGRAM;
        debugger = std::make_unique<Debugger>(*console);
        std::string error;
        ASSERT_TRUE(debugger->getSymbols().load(QUILL_DEBUG_LABELS, error)) << error;
    }
    u16 label(const char* name) const { return *debugger->getSymbols().find(name); }
    SallyRegisters_s regs() const { return console->getSally().getRegisters(); }
    /// Stops at a label's first instruction.
    void runTo(const char* name) {
        Breakpoint_s b;
        b.first = b.last = label(name);
        const int id = debugger->addBreakpoint(std::move(b));
        const StopInfo_s s = debugger->run(10);
        debugger->removeBreakpoint(id);
        ASSERT_EQ(s.reason, StopReason_e::Breakpoint) << name;
        ASSERT_EQ(regs().pc, label(name));
    }

    std::unique_ptr<Console> console;
    std::unique_ptr<Debugger> debugger;
};

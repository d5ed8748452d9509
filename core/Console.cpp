#include "core/Console.h"

#include "common/InputWords.h"
#include "sound/SoundHost.h"

#include <algorithm>
#include <cstring>

namespace {
// Sound banks with no entries, used whenever the cartridge brings none.
alignas(4) constexpr u8 mEMPTY_SAMPLE_BANK[8] = {'C', 'S', 'M', 'P', 0, 0, 0, 0};
alignas(4) constexpr u8 mEMPTY_INSTRUMENT_BANK[8] = {'C', 'I', 'N', 'S', 0, 0, 0, 0};

constexpr const char* mPROGRAM_NAME = "Quillmark";
// A frame ends after the line on which Maria's line counter became this value.
constexpr u32 mFRAME_END_LINE = 5;
// The light-pen sensor sees a target this many clocks after the beam lit it.
constexpr u32 mPEN_LIT_CLOCKS = 132;
} // namespace

std::atomic<Console*> Console::audioConsole{nullptr};

Console::Console()
    : bus(std::make_unique<Bus>()), sally(std::make_unique<Sally>()),
      maria(std::make_unique<Maria>()), tia(std::make_unique<Tia>()),
      riot(std::make_unique<Riot>()), xboard(std::make_unique<XBoard>()),
      frameBuffer(std::make_unique<u8[]>(mFRAME_BUFFER_SIZE)), sampleBank(mEMPTY_SAMPLE_BANK),
      instrumentBank(mEMPTY_INSTRUMENT_BANK) {
    tia->attachClock(&clockRates);
    xboard->attachClock(&clockRates);
    bus->attach(maria.get(), tia.get(), riot.get(), xboard.get());
    sally->attachBus(bus.get());
    maria->attach(bus.get(), sally.get(), frameBuffer.get());
    controllerPorts.attach(riot.get(), tia.get());
    bus->attachPorts(&controllerPorts);
    reset();
    audioConsole.store(this, std::memory_order_release);
}

Console::~Console() {
    {
        SoundLockGuard lock;
        Console* self = this;
        audioConsole.compare_exchange_strong(self, nullptr);
    }
    emptyConsole();
    // The chips go in reverse order of creation, the bus last: the member order does this.
}

void Console::reset() {
    frameCount = lineCount = 0;
    midFrame = resumeAtBoundary = false;
    std::memset(frameBuffer.get(), 0, mFRAME_BUFFER_SIZE);
    pens[0] = pens[1] = PenTarget_s{};
    totalClocks = lineClock = totalTicks = tickRemainder = 0;
    sally->reset();
    maria->reset();
    tia->reset();
    riot->reset();
    xboard->reset();
    controllerPorts.reset();
    if (bus->hasCart()) board->reset();
    bus->reset();
}

int Console::renderAudio(void* block, unsigned frameRate, unsigned frameCount, int paused) {
    Console* console = audioConsole.load(std::memory_order_acquire);
    if (console == nullptr) return -1;
    console->tia->render(block, frameRate, frameCount, paused);
    console->xboard->render(block, frameRate, frameCount, paused);
    if (CartBoard* b = console->audioBoard.load(std::memory_order_acquire))
        b->renderAudio(block, frameRate, frameCount, paused);
    return -1;
}

void Console::registerAudio() {
    registerRenderCall(&Console::renderAudio);
}

std::size_t Console::getSampleBankSize() const {
    return sampleBank == mEMPTY_SAMPLE_BANK ? sizeof mEMPTY_SAMPLE_BANK : boardSampleBankSize;
}

std::size_t Console::getInstrumentBankSize() const {
    return instrumentBank == mEMPTY_INSTRUMENT_BANK ? sizeof mEMPTY_INSTRUMENT_BANK
                                                    : boardInstrumentBankSize;
}

void Console::setRegion(u8 p) {
    if (p == pal) return;
    pal = p;
    {
        SoundLockGuard lock; // the sound thread reads the record while it renders
        clockRates = pal ? mCLOCKS_PAL : mCLOCKS_NTSC;
    }
    maria->setRegion(pal);
    reset();
}

bool Console::setControl(u32 v) {
    coarseRender = v & mCTL_COARSE_RENDER;
    if (!(v & mCTL_BIOS))
        bus->disableBios();
    else if (!(control & mCTL_BIOS))
        v &= ~mCTL_BIOS; // only a loaded BIOS sets this bit
    xboard->setPresent(v & mCTL_XBOARD);
    bus->syncPages();
    slowCycles = v & mCTL_SLOW_CYCLES;
    switch (v & (mCTL_SPEED_SET | mCTL_SPEED)) {
    case mCTL_SPEED_179: clocksPerCycle = 4; break;
    case mCTL_SPEED_358: clocksPerCycle = 2; break;
    case mCTL_SPEED_716: clocksPerCycle = 1; break;
    default: v = (v & ~mCTL_SPEED) | (control & mCTL_SPEED); break;
    }
    if (v & mCTL_BANDWIDTH_SET)
        maria->setDmaCosts(2, (v & mCTL_TRIPLE_BANDWIDTH) ? 1 : 3);
    else
        v = (v & ~mCTL_TRIPLE_BANDWIDTH) | (control & mCTL_TRIPLE_BANDWIDTH);
    control = v & mCTL_STORED;
    mergeButtons = v & mCTL_MERGE;
    return true;
}

void Console::runLine() {
    if (!loaded) return;
    bus->syncPages();
    stopped = false;
    if (debugHook != nullptr) [[unlikely]] {
        if (!runDebugLine()) return;
    } else if ((control & (mCTL_PEN1 | mCTL_PEN2)) || !board->hasDeferrableClock()) {
        runSteppedLine();
    } else if (board->drivesIrqLine()) {
        runPlainLine<true>();
    } else {
        runPlainLine<false>();
    }
    if (coarseRender) maria->renderTo(lineClock);
    maria->endLine();
    lineClock -= mLINE_CLOCKS;
    ++lineCount;
    if (debugHook != nullptr && debugHook->onEvent(DebugEvent_e::LineEnd)) [[unlikely]]
        stopped = true;
}

// The line without light pens: the counters live in locals, and the chips that only count
// time (the board too, when its clock only feeds its POKEY) are clocked lazily through the bus.
// The processor samples the interrupt line after each step only where a board may hold it.
template <bool IrqLine> void Console::runPlainLine() {
    Maria& m = *maria;
    Sally& cpu = *sally;
    Bus& b = *bus;
    const u32 perCycle = clocksPerCycle;
    const bool slowOn = slowCycles;
    const bool fine = !coarseRender;
    const u32 first = lineClock;
    u32 clock = first;
    b.startLazyLine(tickRemainder);
    while (clock < mLINE_CLOCKS) {
        const u32 start = clock;
        // Maria's DMA pass halts the processor; WSYNC makes it wait for the end of the line.
        clock = m.runDma(start);
        clock += (IrqLine ? cpu.stepWithLine() : cpu.step()) * perCycle;
        if (const u32 slow = b.takeSlowClocks(true); slow != 0 && slowOn) {
            // The extra clocks of slow accesses lengthen the line but are not ticks.
            clock += slow;
            b.addSlowClocks(slow);
        }
        if (clock == start) [[unlikely]] {
            // No DMA and a jammed processor: time still moves on.
            clock = idleUntil(start);
        }
        if (fine) m.renderTo(clock);
        b.addClocks(clock - start);
    }
    totalTicks += b.finishLazyLine(&tickRemainder);
    totalClocks += clock - first;
    lineClock = clock;
}

// The line step by step, as the frame loop is defined: with light pens (whose sensing between
// steps reads the counters) and with a board that must be clocked after every step.
// One processor step from `start`, and the clocks it took handed on to the line, the chips
// and the board: the plain stepped line and the debugger's share it.
[[gnu::always_inline]] inline void Console::stepAndClock(u32 start) {
    const u32 used = sally->stepWithLine() * clocksPerCycle;
    u32 slow = bus->takeSlowClocks(true);
    if (!slowCycles) slow = 0;
    lineClock += used + slow;
    totalClocks += used + slow;
    if (lineClock == start) [[unlikely]] {
        // No DMA and a jammed processor: time still moves on.
        const u32 next = idleUntil(start);
        totalClocks += next - start;
        lineClock = next;
    }
    if (!coarseRender) maria->renderTo(lineClock);
    // The extra clocks of slow accesses lengthen the line but are not counted as ticks.
    const u32 elapsed = lineClock - start;
    const u32 n = tickRemainder - slow + elapsed;
    const u32 ticks = n >> 2;
    tickRemainder = n & 3;
    totalTicks += ticks;
    tia->clock(elapsed);
    riot->clock(ticks);
    xboard->clock(elapsed);
    board->clock(elapsed, ticks);
    if (board->hasPageChanges()) bus->syncPages();
}

inline void Console::runSteppedDma(u32 start) {
    const u32 d = maria->runDma(start);
    totalClocks += d - start;
    lineClock = d;
    if (control & (mCTL_PEN1 | mCTL_PEN2)) sensePens(d);
}

void Console::runSteppedLine() {
    while (lineClock < mLINE_CLOCKS) {
        const u32 start = lineClock;
        runSteppedDma(start);
        stepAndClock(start);
    }
}

void Console::runFrame() {
    if (!loaded) return;
    if (!midFrame) {
        for (PenTarget_s& pen : pens) {
            pen.litClocks = 0;
            pen.passed = pen.lit = false;
        }
    }
    midFrame = true;
    do {
        const u32 lines = lineCount;
        runLine();
        if (stopped) [[unlikely]] {
            // Stopped within a line, or at the end of one that did not end the frame.
            if (lineCount == lines || maria->getLine() != mFRAME_END_LINE) return;
            break;
        }
    } while (maria->getLine() != mFRAME_END_LINE);
    ++frameCount;
    midFrame = false;
}

void Console::setDebugHook(DebugHook* hook) {
    debugHook = hook;
    resumeAtBoundary = false;
    bus->setWatchHook(hook);
}

bool Console::runDebugLine() {
    if ((control & (mCTL_PEN1 | mCTL_PEN2)) || !board->hasDeferrableClock())
        return runDebugSteppedLine();
    // As runPlainLine, with the hook at each boundary; a stop hands the chips their clocks and
    // keeps the counters as at a line's end, and the line goes on lazily from there.
    DebugHook& hook = *debugHook;
    Maria& m = *maria;
    Sally& cpu = *sally;
    Bus& b = *bus;
    const u32 perCycle = clocksPerCycle;
    const bool fine = !coarseRender;
    const u32 first = lineClock;
    const u32 firstTotal = totalClocks;
    u32 clock = first;
    b.startLazyLine(tickRemainder);
    const auto commit = [&] {
        totalTicks += b.finishLazyLine(&tickRemainder);
        totalClocks = firstTotal + (clock - first);
        lineClock = clock;
    };
    while (clock < mLINE_CLOCKS) {
        const u32 start = clock;
        clock = m.runDma(start);
        DebugEvent_e entry = DebugEvent_e::LineEnd; // none
        const bool wasJammed = cpu.isJammed();
        if (!cpu.isMidInstruction() && !wasJammed && !cpu.hasResetRequest()) {
            // The hook reads the counters of this moment.
            lineClock = clock;
            totalClocks = firstTotal + (clock - first);
            if (resumeAtBoundary) {
                resumeAtBoundary = false;
            } else if (hook.atBoundary()) {
                b.addClocks(clock - start);
                commit();
                resumeAtBoundary = true;
                stopped = true;
                return false;
            }
            if (cpu.hasNmiRequest())
                entry = DebugEvent_e::Nmi;
            else if (cpu.hasIrqRequest())
                entry = DebugEvent_e::Irq;
        }
        clock += cpu.stepWithLine() * perCycle;
        if (const u32 slow = b.takeSlowClocks(true); slow != 0 && slowCycles) {
            clock += slow;
            b.addSlowClocks(slow);
        }
        if (clock == start) [[unlikely]]
            clock = idleUntil(start);
        if (fine) m.renderTo(clock);
        b.addClocks(clock - start);
        bool stop = false;
        if (entry != DebugEvent_e::LineEnd) stop = hook.onEvent(entry);
        if (!wasJammed && cpu.isJammed()) stop = hook.onEvent(DebugEvent_e::Jam) || stop;
        if (stop) {
            commit();
            stopped = true;
            return false;
        }
    }
    commit();
    return true;
}

bool Console::runDebugSteppedLine() {
    DebugHook& hook = *debugHook;
    while (lineClock < mLINE_CLOCKS) {
        const u32 start = lineClock;
        runSteppedDma(start);
        DebugEvent_e entry = DebugEvent_e::LineEnd; // none
        const bool wasJammed = sally->isJammed();
        if (!sally->isMidInstruction() && !wasJammed && !sally->hasResetRequest()) {
            if (resumeAtBoundary) {
                resumeAtBoundary = false;
            } else if (hook.atBoundary()) {
                resumeAtBoundary = true;
                stopped = true;
                return false;
            }
            if (sally->hasNmiRequest())
                entry = DebugEvent_e::Nmi;
            else if (sally->hasIrqRequest())
                entry = DebugEvent_e::Irq;
        }
        stepAndClock(start);
        bool stop = false;
        if (entry != DebugEvent_e::LineEnd) stop = hook.onEvent(entry);
        if (!wasJammed && sally->isJammed()) stop = hook.onEvent(DebugEvent_e::Jam) || stop;
        if (stop) {
            stopped = true;
            return false;
        }
    }
    return true;
}

void Console::handOverSound() {
    // A frame and an eighth: a whole frame arrives at once; beyond that, a device that runs
    // a little slower than the frame clock makes synthesis skip ahead instead of falling
    // further behind.
    const u64 lag = (static_cast<u64>(clockRates.frameClocks) * 9 / 8) << 32;
    tia->handOverSound(lag);
    xboard->handOverSound(lag);
    if (board) board->handOverSound(lag);
}

u32 Console::idleUntil(u32 start) const {
    // While a light pen senses the beam, every clock is a sensing point.
    if (!idleSkipping || !sally->isJammed() || (control & (mCTL_PEN1 | mCTL_PEN2)))
        return start + 1;
    // Only a reset wakes a jammed processor, so nothing changes before Maria's next work: the
    // DMA pass, or the line's end. The other chips only count clocks. A sound chip may then
    // publish its progress later within the line than small steps would, but no register
    // write can follow it before a reset or a loaded state, which clear its queue.
    const u32 next = maria->nextDmaClock();
    return next > start ? next : start + 1;
}

void Console::sensePens(u32 dmaClock) {
    static constexpr u32 penControl[2] = {mCTL_PEN1, mCTL_PEN2};
    for (int i = 0; i < 2; ++i) {
        PenTarget_s& pen = pens[i];
        if (!(control & penControl[i])) {
            pen.lastTotal = totalClocks;
            continue;
        }
        const u32 elapsed = totalClocks - pen.lastTotal;
        pen.lastTotal = totalClocks;
        if (!pen.passed && dmaClock > pen.clock && maria->getLine() >= pen.line) {
            pen.passed = true;
            maria->flushRender(); // the sensor sees the frame buffer as drawn so far
            // Bright enough for the sensor: luminance 13, 14 or 15.
            pen.lit = (frameBuffer[pen.offset] & 0x0F) > 12;
        }
        if (pen.lit) pen.litClocks += elapsed;
        const u8 mask = static_cast<u8>(0x10 << i);
        u8 pins = tia->getInputs();
        pins = pen.litClocks > mPEN_LIT_CLOCKS ? static_cast<u8>(pins & ~mask) : pins | mask;
        tia->setInputs(pins);
    }
}

void Console::setInputs(u32 switches, u32 p1, u32 p2) {
    u8 ea = 0;
    u8 eb = 0;
    riot->getPorts(&ea, &eb);
    // A light pen keeps only its trigger, inverted into the up bit: the sensor's port line
    // reads 1 while the trigger is held.
    if (control & mCTL_PEN1) p1 = (p1 & mPLAYER_GUN_TRIGGER) ? 0 : mPLAYER_UP;
    if (control & mCTL_PEN2) p2 = (p2 & mPLAYER_GUN_TRIGGER) ? 0 : mPLAYER_UP;
    // Pressed directions read 0: player 1 in bits 7-4, player 2 in bits 3-0.
    u8 portA = static_cast<u8>(((~p1 & mPLAYER_DIRECTIONS) << 4) | (~p2 & mPLAYER_DIRECTIONS));
    const auto held = [](u32 word, u32 mask) { return (word & mask) != 0 ? 1u : 0u; };
    u32 pins = held(p1, mPLAYER_A) | held(p1, mPLAYER_B) << 1 | held(p2, mPLAYER_A) << 2 |
               held(p2, mPLAYER_B) << 3;
    // A port in one-button mode (its port B bit high) also fires on the A and B buttons.
    constexpr u32 anyButton = mPLAYER_A | mPLAYER_B | mPLAYER_VCS;
    const bool oneButton1 = mergeButtons && (eb & 0x04);
    const bool oneButton2 = mergeButtons && (eb & 0x10);
    const u32 fire1 = held(p1, oneButton1 ? anyButton : mPLAYER_VCS);
    const u32 fire2 = held(p2, oneButton2 ? anyButton : mPLAYER_VCS);
    pins |= (fire1 ^ 1) << 4 | (fire2 ^ 1) << 5;
    // Jacks without a ProLine joystick or a light gun.
    bool fire[2] = {held(p1, anyButton) != 0, held(p2, anyButton) != 0};
    for (u32 port = 0; port < 2; ++port) {
        const PortDevice_e device = controllerPorts.getDevice(port);
        const u32 pots = 0x03u << (2 * port);
        const u32 pin6 = 0x10u << port;
        if (device == PortDevice_e::Joystick1) {
            // Pins 5 and 9 lead nowhere; every button is the one on pin 6.
            pins = (pins & ~(pots | pin6)) | (fire[port] ? 0 : pin6);
        } else if (device == PortDevice_e::None) {
            portA |= static_cast<u8>(0x0F << (port == 0 ? 4 : 0));
            pins = (pins & ~pots) | pin6;
        }
    }
    if (controllerPorts.isLive()) {
        u8 levels = static_cast<u8>(pins);
        controllerPorts.latchFrame(&portA, &levels, fire);
        pins = levels;
    }
    u8 portB = 0xFF;
    if (switches & mSWITCH_RESET) portB &= ~0x01;
    if (switches & mSWITCH_SELECT) portB &= ~0x02;
    if (switches & mSWITCH_PAUSE) portB &= ~0x08;
    if (!(switches & mSWITCH_LEFT_ADVANCED)) portB &= ~0x40; // 1 = Advanced
    if (!(switches & mSWITCH_RIGHT_ADVANCED)) portB &= ~0x80;
    riot->setPortInputs(portA, portB);
    tia->setInputs(static_cast<u8>(pins));
}

void Console::restoreFrameBuffer(const u8* picture) {
    if (picture != nullptr) std::memcpy(frameBuffer.get(), picture, mFRAME_BUFFER_SIZE);
}

void Console::setPortDevice(u32 port, PortDevice_e device) {
    port &= 1;
    const u32 pen = port == 0 ? mCTL_PEN1 : mCTL_PEN2;
    if (device == PortDevice_e::LightGun)
        control |= pen;
    else if (controllerPorts.getDevice(port) == PortDevice_e::LightGun)
        control &= ~pen;
    controllerPorts.setDevice(port, device);
    bus->setPortsLive(controllerPorts.isLive());
}

void Console::setPenTargets(u32 x1, u32 y1, u32 x2, u32 y2) {
    const u32 lastRow = (pal ? mPAL_LINES : mNTSC_LINES) - 1;
    const u32 xs[2] = {x1, x2};
    const u32 ys[2] = {y1, y2};
    for (int i = 0; i < 2; ++i) {
        PenTarget_s& pen = pens[i];
        pen.clock = std::min(xs[i], mLINE_CLOCKS - 1);
        const u32 row = std::min(ys[i], lastRow);
        pen.line = row < 16 ? 0 : row - 16;
        pen.offset = pen.line * mLINE_CLOCKS + pen.clock;
    }
}

const char* Console::getTitle() const {
    return bus->hasCart() ? board->getName() : mPROGRAM_NAME;
}

u8* Console::getPersistentMemory(std::size_t* size) {
    *size = 0;
    return loaded ? board->persistentMemory(size) : nullptr;
}

bool Console::loadBios(std::FILE* file) {
    if (file == nullptr) return false;
    const bool ok = bus->loadBios(file);
    control = ok ? control | mCTL_BIOS : control & ~mCTL_BIOS;
    reset();
    return ok;
}

void Console::emptyConsole() {
    loaded = false;
    hasImageHeader = false;
    {
        SoundLockGuard lock; // no block may be mixing the board when it goes
        audioBoard = nullptr;
    }
    if (bus->hasCart()) {
        bus->detachCart();
        board->unload();
        if (const char* failed = board->getWriteBackFailure()) {
            std::strncpy(writeBackFailure, failed, sizeof writeBackFailure - 1);
            writeBackFailure[sizeof writeBackFailure - 1] = '\0';
        }
        board.reset();
        sally->setIrqLine(false); // the board's line goes with it
    }
    sampleBank = mEMPTY_SAMPLE_BANK;
    instrumentBank = mEMPTY_INSTRUMENT_BANK;
    boardSampleBankSize = boardInstrumentBankSize = 0;
}

void Console::closeCart() {
    emptyConsole();
    reset();
}

bool Console::insertBoard(std::unique_ptr<CartBoard> newBoard, bool connectChips) {
    emptyConsole();
    if (newBoard && bus->attachCart(newBoard.get())) {
        board = std::move(newBoard);
        board->attachClock(&clockRates);
        if (connectChips) {
            board->connect(sally.get(), maria.get());
            board->getSoundBanks(&sampleBank, &instrumentBank);
            boardSampleBankSize = board->getSampleBankSize();
            boardInstrumentBankSize = board->getInstrumentBankSize();
            audioBoard.store(board.get(), std::memory_order_release);
        }
        loaded = true;
    }
    reset();
    return bus->hasCart();
}

#include "core/ControllerPorts.h"

#include "common/Record.h"
#include "core/Riot.h"
#include "sound/Tia.h"

#include <algorithm>

namespace {
// Quadrature and Gray-code steps are at least a scan line apart, so a game that polls the
// port every 64 ticks sees each of them.
constexpr u64 mSTEP_TICKS = 114;
// Motion not yet released is held to this many steps per axis; more is dropped.
constexpr s32 mPENDING_LIMIT = 255;
// Charge time of a paddle turned to its high-resistance end: just past the 161 timer
// intervals of 64 ticks over which 7800basic times the capacitor.
constexpr u64 mPADDLE_RANGE_TICKS = 161 * 64;
// Quadrature codes (high pin << 1 | low pin) in the order a positive count runs through.
constexpr u8 mQUADRATURE[4] = {0, 2, 3, 1};
// The SNES pad's bits in the order it shifts them out; after them four that read high.
constexpr u32 mSNES_ORDER[12] = {mPAD_B,    mPAD_Y,     mPAD_SELECT, mPAD_START, mPAD_UP, mPAD_DOWN,
                                 mPAD_LEFT, mPAD_RIGHT, mPAD_A,      mPAD_X,     mPAD_L,  mPAD_R};
constexpr u8 mSNES_BITS = 16;
// The Mega7800 adapter's pairs after a start, each as (pin 4, pin 3) and 0 for pressed: pad
// type (six buttons), present, then C B, Start A, Y Z, Mode X.
constexpr u8 mMEGA_PAIRS = 6;
constexpr u32 mMEGA_BUTTONS[mMEGA_PAIRS][2] = {
    {0, 0}, {0, 0}, {mPAD_C, mPAD_B}, {mPAD_START, mPAD_A}, {mPAD_Y, mPAD_Z}, {mPAD_MODE, mPAD_X}};
constexpr u8 mKEYPAD_KEYS = 12;
constexpr std::size_t mPORT_RECORD = 128;
constexpr std::size_t mRECORD_SIZE = 5 + 2 * mPORT_RECORD;

u32 portShift(u32 port) {
    return port == 0 ? 4 : 0;
}
bool bitOf(u32 v, u32 n) {
    return (v >> n) & 1;
}
u32 sinceOf(u64 time, u64 then) {
    return static_cast<u32>(std::min<u64>(time - then, 0xFFFFFFFF));
}
} // namespace

void ControllerPorts::attach(Riot* r, Tia* t) {
    riot = r;
    tia = t;
}

u64 ControllerPorts::now() const {
    return riot->getTickCount();
}

void ControllerPorts::resetPort(Port_s& p, u64 time) {
    const PortDevice_e device = p.device;
    const PortInput_s input = p.input;
    p = Port_s{};
    p.device = device;
    p.input = input;
    p.lastStep[0] = p.lastStep[1] = time - mSTEP_TICKS;
}

void ControllerPorts::reset() {
    const u64 time = now();
    for (Port_s& p : ports) resetPort(p, time);
    dumping = false;
    dumpReleased = time;
}

void ControllerPorts::resetDevices() {
    reset();
    dumping = tia->isDumping();
}

void ControllerPorts::setDevice(u32 port, PortDevice_e device) {
    Port_s& p = ports[port & 1];
    p.device = device;
    resetPort(p, now());
    live = portDeviceInfo(ports[0].device).live || portDeviceInfo(ports[1].device).live;
    // The dump is followed only while a device answers within the frame.
    dumping = tia->isDumping();
    dumpReleased = now() - mPADDLE_RANGE_TICKS;
}

void ControllerPorts::afterVblankWrite() {
    const bool d = tia->isDumping();
    if (dumping && !d) dumpReleased = now();
    dumping = d;
    refresh(false, false);
}

bool ControllerPorts::flushSaveKey() {
    if (!saveKey.isDirty()) return true;
    const u64 time = now();
    for (const Port_s& p : ports)
        if (p.eeprom.isWriting(time)) return true; // written once the cycle has ended
    return saveKey.flush();
}

bool ControllerPorts::charged(u16 position, u64 time) const {
    if (dumping) return false;
    const u64 chargeTicks = u64{mPADDLE_MAX - position} * mPADDLE_RANGE_TICKS / mPADDLE_MAX;
    return time - dumpReleased >= chargeTicks;
}

void ControllerPorts::stepAxis(Port_s& p, u32 axis, u64 time, bool stepping) {
    s32& pending = p.pending[axis];
    if (!stepping || pending == 0 || time - p.lastStep[axis] < mSTEP_TICKS) return;
    const bool up = pending > 0;
    pending += up ? -1 : 1;
    p.lastStep[axis] = time;
    u8& phase = p.phase[axis];
    if (p.device == PortDevice_e::Trakball) {
        // The motion pin toggles once a step and the direction pin gives the sign; a change of
        // direction alone is itself read as a step in the new direction.
        const u8 direction = up ? 1 : 0;
        if ((phase & 1) != direction)
            phase = static_cast<u8>((phase & 2) | direction);
        else
            phase ^= 2;
    } else {
        phase = static_cast<u8>((phase + (up ? 1 : 3)) & 3);
    }
}

ControllerPorts::Levels_s ControllerPorts::update(Port_s& p, u32 port, u64 time, bool stepping) {
    const u32 shift = portShift(port);
    const u8 ddr = static_cast<u8>((riot->getDirectionA() >> shift) & 0x0F);
    const u8 out = static_cast<u8>((riot->getOutputA() >> shift) & 0x0F);
    // What the console puts on pins 1-4: its output where the pin is an output, else the
    // pull-up.
    const u8 drive = static_cast<u8>(((out & ddr) | ~ddr) & 0x0F);
    const u8 before = p.lastDrive;
    p.lastDrive = drive;
    const PortInput_s& in = p.input;
    Levels_s v{0x0F, 0x04}; // nothing pulls a line low; pins 5 and 9 uncharged
    switch (p.device) {
    case PortDevice_e::Paddles:
        // Pot A on pin 5 with its button on pin 4, pot B on pin 9 with its button on pin 3.
        v.nibble = static_cast<u8>(0x03 | !bitOf(in.paddleButtons, 1) << 2 |
                                   !bitOf(in.paddleButtons, 0) << 3);
        v.pins =
            static_cast<u8>(charged(in.paddle[0], time) | charged(in.paddle[1], time) << 1 | 0x04);
        break;
    case PortDevice_e::Driving:
        stepAxis(p, 0, time, stepping);
        v.nibble = static_cast<u8>(0x0C | mQUADRATURE[p.phase[0]]);
        v.pins = static_cast<u8>(!(p.fire || bitOf(in.mouseButtons, 0)) << 2);
        break;
    case PortDevice_e::Trakball:
        stepAxis(p, 0, time, stepping);
        stepAxis(p, 1, time, stepping);
        v.nibble = static_cast<u8>(p.phase[0] | p.phase[1] << 2);
        v.pins = static_cast<u8>(!(p.fire || bitOf(in.mouseButtons, 0)) << 2);
        break;
    case PortDevice_e::StMouse:
    case PortDevice_e::AmigaMouse: {
        stepAxis(p, 0, time, stepping);
        stepAxis(p, 1, time, stepping);
        const u8 x = mQUADRATURE[p.phase[0]];
        const u8 y = mQUADRATURE[p.phase[1]];
        if (p.device == PortDevice_e::StMouse) // X on pins 2 and 1, Y on pins 4 and 3
            v.nibble = static_cast<u8>(x | y << 2);
        else // X on pins 2 and 4, Y on pins 1 and 3
            v.nibble = static_cast<u8>((x >> 1) << 1 | (x & 1) << 3 | (y >> 1) | (y & 1) << 2);
        v.pins = static_cast<u8>(!bitOf(in.mouseButtons, 1) << 1 |
                                 !(p.fire || bitOf(in.mouseButtons, 0)) << 2);
        break;
    }
    case PortDevice_e::Keypad: {
        // The rows are pins 1-4, driven low by the game one at a time; a held key in a low
        // row pulls its column (pins 5, 9, 6) low.
        v.pins = 0x07;
        if (in.keypadKey < mKEYPAD_KEYS && !bitOf(drive, in.keypadKey / 3u))
            v.pins &= static_cast<u8>(~(1u << (in.keypadKey % 3u)));
        break;
    }
    case PortDevice_e::Snes: {
        // Pin 1 is the pad's clock, pin 2 its latch, pin 6 its data.
        if (bitOf(drive, 1))
            p.shiftIndex = 0; // the latch loads the buttons
        else if (bitOf(drive, 0) && !bitOf(before, 0) && p.shiftIndex < mSNES_BITS)
            ++p.shiftIndex;
        bool data = false;
        if (p.shiftIndex >= 12 && p.shiftIndex < mSNES_BITS)
            data = true;
        else if (p.shiftIndex < 12)
            data = (in.padButtons & mSNES_ORDER[p.shiftIndex]) == 0;
        v.pins = static_cast<u8>(data << 2);
        break;
    }
    case PortDevice_e::Mega7800: {
        const u32 b = in.padButtons;
        if (!bitOf(drive, 0)) {
            // Pin 1 low runs the extended read: each rise of pin 2 presents the next pair.
            if (bitOf(before, 0))
                p.shiftIndex = 0;
            else if (bitOf(drive, 1) && !bitOf(before, 1) && p.shiftIndex < mMEGA_PAIRS)
                ++p.shiftIndex;
            u8 pair = 0x03;
            if (p.shiftIndex < mMEGA_PAIRS) {
                const u32* buttons = mMEGA_BUTTONS[p.shiftIndex];
                pair = static_cast<u8>(((b & buttons[0]) == 0 && buttons[0] != 0) << 1 |
                                       ((b & buttons[1]) == 0 && buttons[1] != 0));
            }
            v.nibble = static_cast<u8>(0x03 | pair << 2);
        } else {
            // Otherwise a ProLine joystick: directions, B and C as its two buttons.
            v.nibble = static_cast<u8>(((b & mPAD_UP) == 0) | ((b & mPAD_DOWN) == 0) << 1 |
                                       ((b & mPAD_LEFT) == 0) << 2 | ((b & mPAD_RIGHT) == 0) << 3);
            v.pins = static_cast<u8>(((b & mPAD_B) != 0) | ((b & mPAD_C) != 0) << 1 | 0x04);
        }
        break;
    }
    case PortDevice_e::SaveKey:
    case PortDevice_e::AtariVox:
        // SDA on pin 3, SCL on pin 4; the speech pins stay high (ready, and no data seen).
        p.eeprom.lines(bitOf(drive, 3), bitOf(drive, 2), time, saveKey);
        v.nibble = static_cast<u8>(0x0B | p.eeprom.sdaOut() << 2);
        break;
    default: break;
    }
    return v;
}

void ControllerPorts::refresh(bool stepping, bool portLevels) {
    const u64 time = now();
    for (u32 port = 0; port < 2; ++port) {
        Port_s& p = ports[port];
        if (!portDeviceInfo(p.device).live) continue;
        const Levels_s v = update(p, port, time, stepping);
        const u32 shift = portShift(port);
        if (portLevels)
            riot->setPortAInputs(static_cast<u8>(0x0F << shift),
                                 static_cast<u8>(v.nibble << shift));
        tia->setPin(2 * port, bitOf(v.pins, 0));
        tia->setPin(2 * port + 1, bitOf(v.pins, 1));
        tia->setPin(4 + port, bitOf(v.pins, 2));
    }
}

void ControllerPorts::latchFrame(u8* portA, u8* pins, const bool fire[2]) {
    const u64 time = now();
    for (u32 port = 0; port < 2; ++port) {
        Port_s& p = ports[port];
        p.fire = fire[port];
        if (!portDeviceInfo(p.device).live) continue;
        const auto add = [](s32& pending, s32 steps) {
            pending = static_cast<s32>(
                std::clamp<s64>(s64{pending} + steps, -mPENDING_LIMIT, mPENDING_LIMIT));
        };
        if (p.device == PortDevice_e::Driving) {
            add(p.pending[0], p.input.wheel);
        } else {
            add(p.pending[0], p.input.mouseX);
            add(p.pending[1], p.input.mouseY);
        }
        const Levels_s v = update(p, port, time, false);
        const u32 shift = portShift(port);
        *portA = static_cast<u8>((*portA & ~(0x0F << shift)) | v.nibble << shift);
        const u8 mask = static_cast<u8>(0x03 << (2 * port) | 0x10 << port);
        const u8 levels =
            static_cast<u8>((v.pins & 3) << (2 * port) | bitOf(v.pins, 2) << (4 + port));
        *pins = static_cast<u8>((*pins & ~mask) | levels);
    }
}

bool ControllerPorts::saveState(std::FILE* file) const {
    const u64 time = now();
    u8 record[mRECORD_SIZE];
    RecordWriter w(record);
    w.put8(dumping);
    w.put32(sinceOf(time, dumpReleased));
    for (const Port_s& p : ports) {
        w.put8(static_cast<u8>(p.device));
        const PortInput_s& in = p.input;
        w.put16(in.paddle[0]);
        w.put16(in.paddle[1]);
        w.put8(in.paddleButtons);
        w.put32(static_cast<u32>(in.wheel));
        w.put32(static_cast<u32>(in.mouseX));
        w.put32(static_cast<u32>(in.mouseY));
        w.put8(in.mouseButtons);
        w.put8(in.keypadKey);
        w.put32(in.padButtons);
        w.put8(p.fire);
        for (u32 axis = 0; axis < 2; ++axis) {
            w.put32(static_cast<u32>(p.pending[axis]));
            w.put32(sinceOf(time, p.lastStep[axis]));
            w.put8(p.phase[axis]);
        }
        w.put8(p.shiftIndex);
        w.put8(p.lastDrive);
        p.eeprom.save(w, time);
    }
    return w.complete() && saveChunk(file, "PORTS", record, sizeof record);
}

bool ControllerPorts::loadState(std::FILE* file) {
    u8 record[mRECORD_SIZE];
    if (!loadChunk(file, "PORTS", record, sizeof record)) return false;
    const u64 time = now();
    RecordReader r(record);
    const u8 savedDumping = r.get8();
    const u32 sinceRelease = r.get32();
    if (savedDumping > 1) return false;
    Port_s loaded[2];
    bool matches[2];
    for (u32 n = 0; n < 2; ++n) {
        Port_s& p = loaded[n];
        const u8 device = r.get8();
        PortInput_s& in = p.input;
        in.paddle[0] = r.get16();
        in.paddle[1] = r.get16();
        in.paddleButtons = r.get8();
        in.wheel = static_cast<s32>(r.get32());
        in.mouseX = static_cast<s32>(r.get32());
        in.mouseY = static_cast<s32>(r.get32());
        in.mouseButtons = r.get8();
        in.keypadKey = r.get8();
        in.padButtons = r.get32();
        const u8 fire = r.get8();
        bool ok = device < mPORT_DEVICE_COUNT && in.paddleButtons <= 3 && in.mouseButtons <= 3 &&
                  (in.keypadKey < mKEYPAD_KEYS || in.keypadKey == mKEYPAD_NONE) &&
                  in.padButtons <= mPAD_ALL && fire <= 1;
        p.fire = fire;
        for (u32 axis = 0; axis < 2; ++axis) {
            p.pending[axis] = static_cast<s32>(r.get32());
            p.lastStep[axis] = time - r.get32();
            p.phase[axis] = r.get8();
            ok = ok && p.pending[axis] >= -mPENDING_LIMIT && p.pending[axis] <= mPENDING_LIMIT &&
                 p.phase[axis] <= 3;
        }
        p.shiftIndex = r.get8();
        p.lastDrive = r.get8();
        ok = ok && p.shiftIndex <= mSNES_BITS && p.lastDrive <= 0x0F && p.eeprom.load(r, time);
        if (!ok) return false;
        p.device = static_cast<PortDevice_e>(device);
        matches[n] = p.device == ports[n].device;
    }
    if (!r.complete()) return false;
    dumping = savedDumping;
    dumpReleased = time - sinceRelease;
    for (u32 n = 0; n < 2; ++n) {
        if (matches[n])
            ports[n] = loaded[n];
        else
            resetPort(ports[n], time);
    }
    return true;
}

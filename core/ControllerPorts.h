// The two controller jacks and the devices in them.
//
// A joystick (either kind), a light gun or an empty jack is latched once per frame by
// Console::setInputs, as it always was. Every other device answers within the frame: the bus
// tells the ports of each read of SWCHA or of the TIA's input pins, each write of SWCHA or
// SWACNT and each write of VBLANK (all of them accesses after which the RIOT and TIA are caught
// up, so the time is the access's own), and the device works out its pins at that moment:
// paddle capacitors charging from the release of the dump, quadrature and Gray-code steps
// released one at a time with at least a scan line between them, keypad columns following the
// rows the game drives, shift registers and the SaveKey's EEPROM following the game's clock
// and latch lines. Nothing runs between accesses, and with joysticks in both jacks the bus
// never calls in. Time is the RIOT's count of processor ticks.
#pragma once

#include "common/Types.h"
#include "core/Eeprom24LC256.h"
#include "core/PortDevice.h"
#include "core/PortInput.h"
#include "core/SaveKeyMemory.h"

#include <cstdio>

class Riot;
class Tia;

class ControllerPorts {
public:
    void attach(Riot* riot, Tia* tia);
    /// Power cycle: the devices' own state starts again; devices and inputs stay.
    void reset();

    void setDevice(u32 port, PortDevice_e device);
    PortDevice_e getDevice(u32 port) const { return ports[port & 1].device; }
    /// A device in either jack answers within the frame.
    bool isLive() const { return live; }
    void setInput(u32 port, const PortInput_s& input) { ports[port & 1].input = input; }
    const PortInput_s& getInput(u32 port) const { return ports[port & 1].input; }

    /// The once-a-frame latch: adds the frame's motion and puts the live devices' levels into
    /// the port A value and the TIA pins that the console is about to set. `fire` holds each
    /// player word's buttons (a driving controller's or trak-ball's button).
    void latchFrame(u8* portA, u8* pins, const bool fire[2]);

    // Calls from the bus, with the RIOT and TIA caught up to the access.
    /// Before a read of SWCHA: the one access at which a quadrature step is released, so
    /// that the game sees every step, one at a time.
    void beforePortRead() { refresh(true, true); }
    /// Before a read of a TIA input pin: only the pins need to be brought up to date.
    void beforePinRead() { refresh(false, false); }
    /// After a write of SWCHA or SWACNT.
    void afterPortWrite() { refresh(false, true); }
    /// After a write of VBLANK: the dump of the paddle capacitors may have changed.
    void afterVblankWrite();

    /// The SaveKey's memory and file, shared by both jacks and every game.
    SaveKeyMemory& getSaveKey() { return saveKey; }
    /// Writes the SaveKey's file when its memory changed and no write cycle is running, as
    /// the front end does after each frame. False when the file could not be written.
    bool flushSaveKey();

    /// The chunk "PORTS": the dump, then each jack's device, inputs and state.
    bool saveState(std::FILE* file) const;
    /// Reads the chunk; a jack whose saved device is not the one now in it starts afresh. False
    /// (nothing changed) for a damaged chunk.
    bool loadState(std::FILE* file);
    /// No chunk was saved: the live devices start afresh.
    void resetDevices();

private:
    struct Port_s {
        PortDevice_e device = PortDevice_e::Joystick;
        PortInput_s input;
        bool fire = false;
        s32 pending[2] = {}; ///< quadrature steps not yet released, per axis
        u64 lastStep[2] = {};
        /// Per axis: the quadrature phase (0-3), or for the trak-ball the direction pin (bit 0)
        /// and the motion pin (bit 1).
        u8 phase[2] = {};
        u8 shiftIndex = 0;   ///< SNES bits shifted out, or the Mega7800 pair presented
        u8 lastDrive = 0x0F; ///< the console's levels on pins 1-4 at the last look
        Eeprom24LC256 eeprom;
    };
    struct Levels_s {
        u8 nibble; ///< pins 1-4 in bits 0-3, as the device presents them
        u8 pins;   ///< bit 0 pin 5, bit 1 pin 9, bit 2 pin 6
    };

    u64 now() const;
    void refresh(bool stepping, bool portLevels);
    /// Follows the console's drive of pins 1-4 and the time (releasing a quadrature step when
    /// `stepping`), and returns the device's levels.
    Levels_s update(Port_s& p, u32 port, u64 time, bool stepping);
    void stepAxis(Port_s& p, u32 axis, u64 time, bool stepping);
    bool charged(u16 position, u64 time) const;
    void resetPort(Port_s& p, u64 time);

    Riot* riot = nullptr;
    Tia* tia = nullptr;
    Port_s ports[2];
    bool live = false;
    bool dumping = false;
    u64 dumpReleased = 0;
    SaveKeyMemory saveKey;
};

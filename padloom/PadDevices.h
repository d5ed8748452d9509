#pragma once
// The device layer under Padloom: SDL2's joysticks and game controllers. Xbox-style pads are
// read as pads in four slots P1-P4 (each keeps its slot while it stays attached; a pad that
// arrives takes the lowest free slot), every other joystick as a plain device with axes,
// hats and buttons.
#include "padloom/Internal.h"

#include <cstdint>
#include <vector>

namespace padloom {

/// A pad's state in the classic Xbox-style gamepad layout.
struct PadState_s {
    uint16_t buttons; ///< the bits of mPAD_* below
    uint8_t leftTrigger, rightTrigger;
    int16_t thumbLX, thumbLY, thumbRX, thumbRY; ///< Y upwards
};

inline constexpr uint16_t mPAD_UP = 0x0001, mPAD_DOWN = 0x0002, mPAD_LEFT = 0x0004,
                          mPAD_RIGHT = 0x0008, mPAD_START = 0x0010, mPAD_BACK = 0x0020,
                          mPAD_LEFT_THUMB = 0x0040, mPAD_RIGHT_THUMB = 0x0080,
                          mPAD_LEFT_SHOULDER = 0x0100, mPAD_RIGHT_SHOULDER = 0x0200,
                          mPAD_A = 0x1000, mPAD_B = 0x2000, mPAD_X = 0x4000, mPAD_Y = 0x8000;

/// Results of a slot read: the pad answered, there is no pad in the slot, no such slot.
inline constexpr int mSLOT_OK = 0;
inline constexpr int mSLOT_NOT_CONNECTED = 1167;
inline constexpr int mSLOT_BAD_ARGUMENTS = 160;

/// What the device layer knows about an attached joystick before it is opened.
struct DeviceInfo_s {
    GUID guid; ///< kept while the device stays attached, stable from run to run; never zero
    uint16_t vid, pid;
    bool padStyle; ///< an Xbox-style pad (SDL maps it as an Xbox 360 or Xbox One controller)
    char name[512];
};

class PadDevices {
public:
    static constexpr int mSLOTS = 4;

    PadDevices() = default;
    ~PadDevices() { stop(); }
    PadDevices(const PadDevices&) = delete;
    PadDevices& operator=(const PadDevices&) = delete;

    /// Starts SDL's joystick and game-controller layers, with their events off.
    bool start();
    /// Closes the slots and releases SDL's layers.
    void stop();
    bool running() const { return started; }
    /// Reads every open device and notices devices that arrived or left.
    void update();

    /// The attached joysticks, in SDL's order.
    int count() const;
    bool describe(int index, DeviceInfo_s& info);

    /// Opens a plain device; null on failure. A device that SDL maps as a game controller
    /// is read in the pad layout (as convertPad gives it, with the guide button as button
    /// 10), any other in its own layout.
    void* open(int index);
    static void close(void* handle);
    enum class Read { mLOST, mOWN_LAYOUT, mPAD_LAYOUT };
    /// The state of an open plain device, and which layout it has.
    static Read read(void* handle, JoyState_s& state);

    /// Puts attached Xbox-style pads that have no slot into the free slots (in SDL's order),
    /// after freeing the slots of pads that left.
    void claimSlots();
    bool slotTaken(int slot) const { return slot >= 0 && slot < mSLOTS && slots[slot]; }
    /// Reads slot (0-3): mSLOT_OK with the pad's state, mSLOT_NOT_CONNECTED, or
    /// mSLOT_BAD_ARGUMENTS for a slot out of range. A slot left empty takes a pad that
    /// arrived since the last claim.
    int readSlot(unsigned slot, PadState_s& state);
    void releaseSlots();

private:
    /// An attached device's position among the attached devices with its SDL GUID.
    struct Position_s {
        int32_t id; ///< SDL's instance id
        uint8_t sdlGuid[16];
        unsigned ordinal;
    };
    /// Forgets the devices that left and gives each newcomer, in SDL's order, the lowest
    /// position that no attached device with its SDL GUID holds.
    void trackPositions();

    bool started = false;
    void* slots[mSLOTS] = {};     // SDL_GameController*
    int32_t slotIds[mSLOTS] = {}; // their joystick instance ids
    int claimedCount = -1;        // the joystick count at the last claim
    std::vector<Position_s> positions;
};

/// Converts a pad's state into the joystick layout (sliders, hats 1-3 and buttons 10-31 are
/// left as they are).
void convertPad(const PadState_s& pad, JoyState_s& state);
/// Applies the corrections that a known model's readings need.
void correctModel(uint32_t type, JoyState_s& state);

/// A device's stable GUID: a digest of SDL's joystick GUID (bus, vendor, product, version,
/// name) and the device's position among the attached devices with the same SDL GUID.
GUID stableGuid(const uint8_t sdlGuid[16], unsigned ordinal);

} // namespace padloom

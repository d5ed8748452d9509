// Actions: bindings, polling, capturing new bindings.
#include "padloom/Internal.h"
#include "padloom/PadDevices.h"

#include <cstring>

using namespace padloom;

namespace {

// Smoothed axis level that counts as held. It is measured on the roughly ±1000 scale that
// convertPad produces.
constexpr double mTHRESHOLD = 350.0;
// Raw axis level that scanJoys accepts when capturing a binding; no smoothing is applied there.
constexpr int32_t mSCAN_THRESHOLD = 350;
// Consecutive refreshes that see a lost device before the joystick list is rebuilt.
constexpr unsigned mLOST_REBUILD = 120;
// Bit in a key message's lParam that marks a release; wmKey clears the key when it is set.
constexpr unsigned long mKEY_UP = 0x80000000ul;

// Clears the whole binding, including the smoothing history, but leaves the action's name alone.
void unbind(Padloom::ActionMap_s& a) {
    a.mapped = 0;
    a.missing = 0;
    a.isKey = 0;
    a.isJoy = 0;
    a.smoothed = 0.0;
    a.smoothing = 0.0;
    a.input = 0;
    std::memset(&a.device, 0, sizeof a.device);
}

// Axis i of the eight: X, Y, Z, X rotation, Y rotation, Z rotation, slider 0, slider 1.
int32_t axisOf(const JoyState_s& s, unsigned i) {
    switch (i) {
    case 0: return s.x;
    case 1: return s.y;
    case 2: return s.z;
    case 3: return s.rx;
    case 4: return s.ry;
    case 5: return s.rz;
    case 6: return s.sliders[0];
    default: return s.sliders[1];
    }
}

// The direction (0 up, 1 down, 2 left, 3 right) pressed by a hat value; diagonals press both
// neighbours, so the ranges share their ends.
bool hatPresses(uint32_t v, unsigned direction) {
    // Values at or above mPOV_CENTRED mean no direction. Worked example: 4500 satisfies both the
    // up and the right tests, so a diagonal presses two actions.
    if (v >= mPOV_CENTRED) return false;
    switch (direction) {
    case 0: return v >= 31500 || v <= 4500;
    case 1: return v >= 13500 && v <= 22500;
    case 2: return v >= 22500 && v <= 31500;
    default: return v >= 4500 && v <= 13500;
    }
}

// The scan code that a window's key message stands for: letters, digits, arrows, keypad.
unsigned char wmScan(unsigned vk) {
    // Any other key yields 0, which wmKey ignores. 0x6C is left out of the keypad range.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= 0x25 && vk <= 0x28) ||
        (vk >= 0x60 && vk <= 0x6F && vk != 0x6C))
        return Padloom::scanOfVirtualKey(vk);
    return 0;
}

} // namespace

// The pad layout to the joystick layout; values are truncated toward zero.
void padloom::convertPad(const PadState_s& pad, JoyState_s& state) {
    // Worked example: a thumb at 32767 gives 1000, and one at -32768 gives -1000.03, truncated to
    // -1000. Y is negated, and a trigger at 255 gives 1000.
    state.x = static_cast<int32_t>(pad.thumbLX * (1.0 / 32767) * 1000);
    state.y = static_cast<int32_t>(pad.thumbLY * (1.0 / 32767) * -1000);
    state.rx = static_cast<int32_t>(pad.thumbRX * (1.0 / 32767) * 1000);
    state.ry = static_cast<int32_t>(pad.thumbRY * (1.0 / 32767) * -1000);
    state.z = static_cast<int32_t>(pad.leftTrigger * (1.0 / 255) * 1000);
    state.rz = static_cast<int32_t>(pad.rightTrigger * (1.0 / 255) * 1000);
    // The table is indexed by the four low button bits. Index 1 gives 0, index 5 gives 31500, and
    // contradictory combinations such as 3 give centred.
    static constexpr uint32_t mPOVS[16] = {
        mPOV_CENTRED, 0,           18000, mPOV_CENTRED, 27000,        31500,        22500,
        mPOV_CENTRED, 9000,        4500,  13500,        mPOV_CENTRED, mPOV_CENTRED, mPOV_CENTRED,
        mPOV_CENTRED, mPOV_CENTRED};
    state.povs[0] = mPOVS[pad.buttons & 0xF];
    static constexpr uint16_t mBUTTONS[10] = {mPAD_A,
                                              mPAD_B,
                                              mPAD_X,
                                              mPAD_Y,
                                              mPAD_LEFT_SHOULDER,
                                              mPAD_RIGHT_SHOULDER,
                                              mPAD_BACK,
                                              mPAD_START,
                                              mPAD_LEFT_THUMB,
                                              mPAD_RIGHT_THUMB};
    // A held button reads 0x80, a released one 0.
    for (int i = 0; i < 10; ++i) state.buttons[i] = (pad.buttons & mBUTTONS[i]) ? 0x80 : 0;
}

// Corrections for models whose controls rest away from the centre or report phantom axes.
void padloom::correctModel(uint32_t type, JoyState_s& state) {
    switch (type) {
    case 0x03: state.sliders[0] = state.sliders[1] = 0; break;
    case 0x0B:
    case 0x0C:
    case 0x19:
    case 0x1A:
        // Maps -1000..1000 onto 0..1000. A control resting at -1000 therefore reads 0, and 1000
        // stays 1000.
        state.rx = state.rx / 2 + 500;
        state.ry = state.ry / 2 + 500;
        break;
    case 0x1C: state.z = state.rz = 0; break;
    case 0x27: state.z = 0; break;
    case 0x34: state.sliders[0] = 0; break;
    default: break;
    }
}

int Padloom::setName(unsigned action, const char* name) {
    if (!started || action >= actionCount || !name) return 0;
    const std::size_t length = std::strlen(name);
    // Names from 1 to 510 characters are accepted. The field is zeroed first so that no tail of a
    // longer earlier name survives.
    if (length < 1 || length > 510) return 0;
    std::memset(actions[action].name, 0, sizeof actions[action].name);
    std::memcpy(actions[action].name, name, length);
    return 1;
}

int Padloom::getName(unsigned action, const char** name) {
    // An empty name counts as unset.
    if (!started || action >= actionCount || !actions[action].name[0]) return 0;
    if (name) *name = actions[action].name;
    return 1;
}

int Padloom::setKey(unsigned action, unsigned char scan) {
    if (!started || action >= actionCount) return 0;
    ActionMap_s& a = actions[action];
    // The action is unbound before the search, so a scan not found in aKeyScans leaves it unbound
    // and returns 0.
    unbind(a);
    for (unsigned row = 0; row < mTOTAL_KEYSCANS; ++row) {
        if (aKeyScans[row].scan == scan) {
            a.mapped = 1;
            a.isKey = 1;
            // Stores the table row, not the scan code; getKey and isPressed map it back through
            // aKeyScans.
            a.input = row;
            return 1;
        }
    }
    return 0;
}

int Padloom::getKey(unsigned action, unsigned char* scan) {
    if (!started || action >= actionCount) return 0;
    const ActionMap_s& a = actions[action];
    if (!a.mapped || !a.isKey || a.input >= mTOTAL_KEYSCANS) return 0;
    if (scan) *scan = aKeyScans[a.input].scan;
    return 1;
}

int Padloom::setJoy(unsigned action, GUID device, unsigned code) {
    if (!started || action >= actionCount) return 0;
    ActionMap_s& a = actions[action];
    unbind(a);
    // A zero device with XInput present means a pad code: only the low seven bits and the two slot
    // bits (12-13) may be set. Any other binding needs a non-zero device and a code below
    // mTOTAL_JOYSCANS. A refused binding leaves the action unbound.
    if (xinputAvailable && isZero(device)) {
        if ((code & ~0x307Fu) != 0 || (code & mCODE_EMPTY) != 0) return 0;
    } else if (isZero(device) || code >= mTOTAL_JOYSCANS) {
        return 0;
    }
    a.mapped = 1;
    a.isJoy = 1;
    a.smoothed = 0.0;
    // Each isPressed moves the smoothed value 40% of the way toward the raw axis. Worked example:
    // a full 1000 gives 400 on the first call, already above 350; a raw 800 gives 320 and then
    // 512.
    a.smoothing = 0.4;
    a.input = code;
    a.device = device;
    return 1;
}

int Padloom::getJoy(unsigned action, GUID* device, unsigned* code) {
    if (!started || action >= actionCount) return 0;
    const ActionMap_s& a = actions[action];
    if (!a.mapped || !a.isJoy) return 0;
    if (device) *device = a.device;
    if (code) *code = a.input;
    return 1;
}

// Callers must already have range-checked the action. For an XInput entry the slot bits of the
// bound code must also match the entry's type, so one device identity can serve four slots.
// Returns -1 when nothing matches.
int Padloom::findJoy(unsigned action) const {
    const ActionMap_s& a = actions[action];
    for (unsigned i = 0; i < joystickCount; ++i) {
        const Joystick_s& j = joysticks[i];
        if (!j.present || !sameGuid(j.guid, a.device)) continue;
        if (!j.isXInput) return static_cast<int>(i);
        if (j.type == mTYPE_XINPUT + ((a.input & mCODE_SLOTS) >> 12)) return static_cast<int>(i);
    }
    return -1;
}

int Padloom::getJoy(unsigned action, Joystick_s** joystick) {
    if (!started || action >= actionCount || !joysticksReady) return 0;
    const ActionMap_s& a = actions[action];
    if (!a.mapped || !a.isJoy) return 0;
    const int found = findJoy(action);
    if (found < 0) return 0;
    if (joystick) *joystick = &joysticks[found];
    return 1;
}

void Padloom::setSource(KeySource_e s) {
    source = s;
}

void Padloom::readJoystick(Joystick_s& j) {
    bool isLost = false;
    if (j.isXInput) {
        if (!xinputAvailable) return;
        // A type outside the four slots becomes slot 255. A read that is neither OK nor
        // not-connected leaves the previous state in place.
        const unsigned slot =
            j.type >= mTYPE_XINPUT && j.type < mTYPE_XINPUT + 4 ? j.type - mTYPE_XINPUT : 255;
        PadState_s pad;
        const int result = devices->readSlot(slot, pad);
        if (result == mSLOT_OK)
            convertPad(pad, j.state);
        else if (result == mSLOT_NOT_CONNECTED)
            isLost = true;
    } else {
        // The corrections are for the devices' own layouts; the pad layout needs none.
        const PadDevices::Read read = PadDevices::read(j.device, j.state);
        if (read == PadDevices::Read::mOWN_LAYOUT) correctModel(j.type, j.state);
        isLost = read == PadDevices::Read::mLOST;
    }
    // A lost device reads as all released with its hats centred. The lost flag is counted at the
    // end of refresh.
    if (isLost) {
        std::memset(&j.state, 0, sizeof j.state);
        for (uint32_t& pov : j.state.povs) pov = mPOV_CENTRED;
        lost = 1;
    }
}

void Padloom::refresh(int pollKeyboard) {
    if (!started) return;
    devices->update();
    // dikState is copied from keyboard before keyboard is cleared, so an inactive window sees
    // nothing held this frame.
    if (pollKeyboard && (source & KEY_SOURCE_DINPUT))
        std::memcpy(dikState, keyboard, sizeof dikState);
    else
        std::memset(dikState, 0, sizeof dikState);
    if (!pollKeyboard) {
        // Key releases do not reach an inactive window: start again from nothing held.
        std::memset(keyboard, 0, sizeof keyboard);
    }
    if (!pollKeyboard || !(source & KEY_SOURCE_WMKEY)) std::memset(wmState, 0, sizeof wmState);
    auto readAll = [this] {
        if (!joysticksReady) return;
        for (unsigned i = 0; i < joystickCount; ++i)
            if (joysticks[i].present) readJoystick(joysticks[i]);
    };
    readAll();
    // lostCount counts only refreshes that follow one another; a refresh with no loss resets it. A
    // rebuild therefore happens on the 121st loss in a row.
    if (lost) {
        lost = 0;
        if (++lostCount > mLOST_REBUILD) {
            // The rebuilt entries start released: read them now, or a held input would
            // read released this frame. A device lost meanwhile counts at the next refresh.
            setupJoys();
            readAll();
            lost = 0;
            lostCount = 0;
        }
    } else {
        lostCount = 0;
    }
    // Missing flags cover only the isPressed calls made since this refresh.
    missing = 0;
    for (unsigned i = 0; i < actionCount; ++i) actions[i].missing = 0;
}

void Padloom::wmKey(unsigned virtualKey, long lParam) {
    if (!(source & KEY_SOURCE_WMKEY)) return;
    const unsigned char scan = wmScan(virtualKey);
    if (scan == 0) return;
    // A held key reads 0xFF here, while keys coming through dinputKey read 0x80.
    wmState[scan] = (static_cast<unsigned long>(lParam) & mKEY_UP) ? 0 : 0xFF;
}

void Padloom::dinputKey(unsigned char scan, int down) {
    if (scan != 0) keyboard[scan] = down ? 0x80 : 0;
}

void Padloom::keyEvent(unsigned virtualKey, unsigned char scan, int down) {
    // Sends one event down both key paths. A zero scan is looked up from the virtual key.
    wmKey(virtualKey, down ? 0L : static_cast<long>(mKEY_UP));
    dinputKey(scan ? scan : scanOfVirtualKey(virtualKey), down);
}

int Padloom::isPressed(unsigned action) {
    if (!started || action >= actionCount) return 0;
    ActionMap_s& a = actions[action];
    if (!a.mapped) return 0;
    if (a.isKey) {
        if (a.input >= mTOTAL_KEYSCANS) return 0;
        const uint8_t scan = aKeyScans[a.input].scan;
        // A key counts as held if either source reports it.
        return dikState[scan] || wmState[scan] ? 1 : 0;
    }
    if (!a.isJoy) return 0;
    const int found = joysticksReady ? findJoy(action) : -1;
    // A bound device that cannot be found marks the action missing. It also sets lost, so repeated
    // misses lead to a rebuild through refresh.
    if (found < 0) {
        a.missing = 1;
        missing = 1;
        lost = 1;
        return 0;
    }
    if (a.input & mCODE_EMPTY) return 0;
    const JoyState_s& s = joysticks[found].state;
    // Codes 0-15 are axes, two per axis with odd numbers for the positive side. Codes 16-31 are
    // four hats of four directions each, and codes from 32 up are buttons. Worked example: code 21
    // is hat 1, direction 1 (down).
    const unsigned k = a.input & 0x3F;
    if (k < 16) {
        // The smoothed value advances only when isPressed is called, so how quickly it reacts
        // depends on how often the action is polled.
        a.smoothed = (1.0 - a.smoothing) * a.smoothed + a.smoothing * axisOf(s, k / 2);
        return (k & 1) ? a.smoothed > mTHRESHOLD : a.smoothed < -mTHRESHOLD;
    }
    if (k < 32) return hatPresses(s.povs[(k - 16) / 4], (k - 16) % 4) ? 1 : 0;
    return s.buttons[k - 32] ? 1 : 0;
}

int Padloom::isMissing(unsigned action) {
    if (!started || action >= actionCount) return 0;
    return actions[action].mapped && actions[action].missing ? 1 : 0;
}

int Padloom::isMissing() {
    return started && missing ? 1 : 0;
}

int Padloom::scanKey(unsigned char* scan) {
    // Returns the first held key in aKeyScans' order, not the first key pressed.
    for (const KeyAction_s& key : aKeyScans) {
        if (dikState[key.scan] || wmState[key.scan]) {
            if (scan) *scan = key.scan;
            return 1;
        }
    }
    return 0;
}

// Returns the first present joystick that shows any input. A later axis group also overrides an
// earlier one, so a slider beyond 350 wins over the sticks.
int Padloom::scanJoys(GUID* device, unsigned* code) {
    if (!started || !joysticksReady) return 0;
    auto beyond = [](int32_t v) { return v < -mSCAN_THRESHOLD || v > mSCAN_THRESHOLD; };
    for (unsigned i = 0; i < joystickCount; ++i) {
        const Joystick_s& j = joysticks[i];
        if (!j.present) continue;
        const JoyState_s& s = j.state;
        unsigned found = mCODE_EMPTY;
        // Each group below overrides the ones before it: buttons win over hats over axes.
        const unsigned groups[3][2] = {{0, 3}, {3, 6}, {6, 8}};
        for (const auto& group : groups) {
            for (unsigned axis = group[0]; axis < group[1]; ++axis) {
                const int32_t v = axisOf(s, axis);
                if (beyond(v)) {
                    found = axis * 2 + (v > 0 ? 1 : 0);
                    break;
                }
            }
        }
        for (unsigned hat = 0; hat < 4; ++hat) {
            const uint32_t v = s.povs[hat];
            if (v >= mPOV_CENTRED) continue;
            unsigned direction = 0;
            // On a diagonal, up wins over right and down wins over left. Worked example: 4500
            // gives direction 0, and 13500 gives direction 1.
            if (v >= 31500 || v <= 4500)
                direction = 0;
            else if (v >= 13500 && v <= 22500)
                direction = 1;
            else if (v > 22500)
                direction = 2;
            else
                direction = 3;
            found = 16 + 4 * hat + direction;
            break;
        }
        for (unsigned b = 0; b < 32; ++b) {
            if (s.buttons[b]) {
                found = 32 + b;
                break;
            }
        }
        if (found == mCODE_EMPTY) continue;
        // Adds the slot bits that setJoy accepts and findJoy matches for XInput entries.
        if (j.isXInput) found |= ((j.type - mTYPE_XINPUT) & 3) << 12;
        if (device) *device = j.guid;
        if (code) *code = found;
        return 1;
    }
    return 0;
}

void Padloom::cache() {
    // Copies only the first actionCount bindings, names included. restore brings back exactly that
    // set.
    std::memcpy(actionCache, actions, actionCount * sizeof(ActionMap_s));
}

void Padloom::restore() {
    std::memcpy(actions, actionCache, actionCount * sizeof(ActionMap_s));
}

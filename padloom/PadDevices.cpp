/*
 * Wraps SDL's joystick and game-controller layers. start and stop bracket everything else;
 * describe reports a device by index with a GUID that stays fixed while it is attached; open, read
 * and close work on one device through a heap handle. claimSlots and readSlot keep a fixed set of
 * pad slots for Xbox-style controllers. Because device events are turned off, input values change
 * only when update() calls SDL_JoystickUpdate, so it must run before reads. State shared across
 * calls: started, the positions list that gives identical devices distinct ordinals, the slots
 * with their instance ids, and claimedCount, the device count at the last claim (-1 when none).
 */
#include "padloom/PadDevices.h"

#include <SDL.h>

#include <cstring>

namespace padloom {

namespace {

constexpr Uint32 mSUBSYSTEMS = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Only controllers that SDL maps and reports as Xbox 360 or Xbox One count as pad style, both for
// describe and for slot claims.
bool padStyleAt(int index) {
    if (!SDL_IsGameController(index)) return false;
    const SDL_GameControllerType type = SDL_GameControllerTypeForIndex(index);
    return type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
}

// -32768..32767 to -1000..1000.
int32_t scaleAxis(Sint16 raw) {
    // Offset to 0..65535, then scaled: -32768 gives -1000, 0 gives 0 (65536000 / 65535 rounds down
    // to 1000), and 32767 gives 1000.
    return (static_cast<int32_t>(raw) + 32768) * 2000 / 65535 - 1000;
}

// Hundredths of a degree clockwise from up; centred, or any value not listed, gives mPOV_CENTRED.
uint32_t hatAngle(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return mPOV_CENTRED;
    }
}

// 64-bit FNV-1a from the caller's starting value, so the same bytes can yield two unrelated
// hashes.
uint64_t fnv1a(const uint8_t* data, std::size_t size, uint64_t hash) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

} // namespace

// The same SDL GUID and ordinal give the same GUID on every run.
GUID stableGuid(const uint8_t sdlGuid[16], unsigned ordinal) {
    uint8_t bytes[20];
    std::memcpy(bytes, sdlGuid, 16);
    // The ordinal is appended little-endian as bytes 16 to 19, so identical devices at ordinals 0
    // and 1 hash differently.
    for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<uint8_t>(ordinal >> (8 * i));
    const uint64_t a = fnv1a(bytes, sizeof bytes, 0xCBF29CE484222325ull);
    // The second hash starts from the first mixed with a constant and supplies the eight Data4
    // bytes.
    const uint64_t b = fnv1a(bytes, sizeof bytes, a ^ 0x9E3779B97F4A7C15ull);
    GUID guid;
    guid.Data1 = static_cast<uint32_t>(a >> 32);
    guid.Data2 = static_cast<uint16_t>(a >> 16);
    guid.Data3 = static_cast<uint16_t>(a);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
    // An all-zero GUID means no device elsewhere in the library, so it is never produced.
    if (isZero(guid)) guid.Data1 = 1;
    return guid;
}

bool PadDevices::start() {
    // Repeated calls after a success do nothing.
    if (started) return true;
    // Controllers are read while the host's window is in the background too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The joystick layer starts SDL's event layer, which would otherwise catch the host's
    // interrupt and termination signals and turn them into events that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On failure started stays false, and the other methods return early.
    if (SDL_InitSubSystem(mSUBSYSTEMS) != 0) return false;
    // Nobody pumps SDL's event queue: device events would only pile up there.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    started = true;
    // -1 matches no device count, so the first readSlot claims slots.
    claimedCount = -1;
    positions.clear();
    return true;
}

void PadDevices::stop() {
    if (!started) return;
    // Slots are closed before the subsystems quit, while their handles are still valid.
    releaseSlots();
    positions.clear();
    SDL_QuitSubSystem(mSUBSYSTEMS);
    started = false;
}

void PadDevices::update() {
    // Required with events off: this call refreshes the values that read and readSlot return.
    if (started) SDL_JoystickUpdate();
}

int PadDevices::count() const {
    if (!started) return 0;
    const int n = SDL_NumJoysticks();
    // SDL reports an error as a negative count, taken here as no devices.
    return n < 0 ? 0 : n;
}

void PadDevices::trackPositions() {
    const int n = count();
    auto attached = [n](int32_t id) {
        for (int i = 0; i < n; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return true;
        return false;
    };
    // Departed devices drop out first, so their ordinals can be reused.
    std::erase_if(positions, [&attached](const Position_s& p) { return !attached(p.id); });
    for (int i = 0; i < n; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // A failed id lookup is negative and is not tracked.
        if (id < 0) continue;
        bool known = false;
        for (const Position_s& p : positions) known = known || p.id == id;
        if (known) continue;
        Position_s arrival{id, {}, 0};
        std::memcpy(arrival.sdlGuid, SDL_JoystickGetDeviceGUID(i).data, 16);
        // Takes the lowest ordinal not held by another device with the same SDL GUID, rescanning
        // after each bump: with identical pads at 0 and 1, if the one at 0 leaves, a new one takes
        // 0.
        for (bool taken = true; taken;) {
            taken = false;
            for (const Position_s& p : positions)
                if (p.ordinal == arrival.ordinal &&
                    std::memcmp(p.sdlGuid, arrival.sdlGuid, 16) == 0)
                    taken = true;
            if (taken) ++arrival.ordinal;
        }
        positions.push_back(arrival);
    }
}

bool PadDevices::describe(int index, DeviceInfo_s& info) {
    if (!started || index < 0 || index >= count()) return false;
    // Identical devices are told apart by their positions; a device keeps its position, and
    // with it its GUID, while it stays attached, whatever arrives or leaves beside it.
    trackPositions();
    const SDL_JoystickGUID sdlGuid = SDL_JoystickGetDeviceGUID(index);
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    unsigned ordinal = 0;
    // A device not found in positions keeps ordinal 0.
    for (const Position_s& p : positions)
        if (p.id == id) ordinal = p.ordinal;
    info.guid = stableGuid(sdlGuid.data, ordinal);
    info.vid = SDL_JoystickGetDeviceVendor(index);
    info.pid = SDL_JoystickGetDeviceProduct(index);
    info.padStyle = padStyleAt(index);
    const char* name = SDL_JoystickNameForIndex(index);
    std::memset(info.name, 0, sizeof info.name);
    // The name is zeroed and copied with one byte spare, so it is always NUL-terminated and stays
    // empty when SDL has no name.
    if (name) std::strncpy(info.name, name, sizeof info.name - 1);
    return true;
}

namespace {

// joystick is never null in a handle; when controller is set, it owns joystick, so close frees
// only the controller.
struct PlainDevice {
    SDL_Joystick* joystick;
    SDL_GameController* controller; // when SDL maps the device
};

// Each SDL button and its bit in the pad layout.
constexpr struct {
    SDL_GameControllerButton button;
    uint16_t bit;
} mPAD_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, mPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, mPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, mPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, mPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, mPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, mPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, mPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, mPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, mPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, mPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, mPAD_A},
    {SDL_CONTROLLER_BUTTON_B, mPAD_B},
    {SDL_CONTROLLER_BUTTON_X, mPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, mPAD_Y},
};

void readPad(SDL_GameController* pad, PadState_s& state) {
    state.buttons = 0;
    for (const auto& b : mPAD_BUTTONS)
        if (SDL_GameControllerGetButton(pad, b.button)) state.buttons |= b.bit;
    // Triggers 0..32767 to 0..255.
    auto trigger = [pad](SDL_GameControllerAxis axis) {
        const int v = SDL_GameControllerGetAxis(pad, axis);
        // Negative readings clamp to 0; the rest are rounded, so 32767 gives 255 and 16384 gives
        // 128.
        return static_cast<uint8_t>(v <= 0 ? 0 : (v * 255 + 16383) / 32767);
    };
    state.leftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state.rightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // SDL's Y axes grow downwards, the pad layout's upwards; ~v maps the full range.
    auto up = [pad](SDL_GameControllerAxis axis) {
        // For example, 0 becomes -1, -32768 becomes 32767 and 32767 becomes -32768.
        return static_cast<int16_t>(~SDL_GameControllerGetAxis(pad, axis));
    };
    state.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumbLY = up(SDL_CONTROLLER_AXIS_LEFTY);
    state.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumbRY = up(SDL_CONTROLLER_AXIS_RIGHTY);
}

} // namespace

void* PadDevices::open(int index) {
    if (!started) return nullptr;
    PlainDevice device{nullptr, nullptr};
    // Devices SDL maps open as controllers so that read can use the pad layout; others open as raw
    // joysticks.
    if (SDL_IsGameController(index)) {
        device.controller = SDL_GameControllerOpen(index);
        if (device.controller) device.joystick = SDL_GameControllerGetJoystick(device.controller);
    } else {
        device.joystick = SDL_JoystickOpen(index);
    }
    // Null when opening fails; otherwise the caller owns the handle until close.
    if (!device.joystick) return nullptr;
    return new PlainDevice(device);
}

void PadDevices::close(void* handle) {
    PlainDevice* device = static_cast<PlainDevice*>(handle);
    if (!device) return;
    if (device->controller)
        SDL_GameControllerClose(device->controller);
    else
        SDL_JoystickClose(device->joystick);
    delete device;
}

PadDevices::Read PadDevices::read(void* handle, JoyState_s& state) {
    const PlainDevice* device = static_cast<const PlainDevice*>(handle);
    // A null or unplugged handle reads as lost.
    if (!device || !SDL_JoystickGetAttached(device->joystick)) return Read::mLOST;
    if (SDL_GameController* pad = device->controller) {
        PadState_s padState;
        readPad(pad, padState);
        convertPad(padState, state);
        // Sliders and hats 1 to 3 have no source in the pad layout and are set to neutral.
        state.sliders[0] = state.sliders[1] = 0;
        for (int i = 1; i < 4; ++i) state.povs[i] = mPOV_CENTRED;
        static constexpr SDL_GameControllerButton mMORE[] = {
            SDL_CONTROLLER_BUTTON_GUIDE,   SDL_CONTROLLER_BUTTON_MISC1,
            SDL_CONTROLLER_BUTTON_PADDLE1, SDL_CONTROLLER_BUTTON_PADDLE2,
            SDL_CONTROLLER_BUTTON_PADDLE3, SDL_CONTROLLER_BUTTON_PADDLE4,
            SDL_CONTROLLER_BUTTON_TOUCHPAD};
        // Buttons from index 10 on are cleared, then 10 to 16 take these seven extra buttons, 0x80
        // when pressed.
        std::memset(state.buttons + 10, 0, sizeof state.buttons - 10);
        for (int i = 0; i < 7; ++i)
            state.buttons[10 + i] = SDL_GameControllerGetButton(pad, mMORE[i]) ? 0x80 : 0;
        return Read::mPAD_LAYOUT;
    }
    SDL_Joystick* joystick = device->joystick;
    int32_t* axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                        &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
    const int axisCount = SDL_JoystickNumAxes(joystick);
    // Up to eight axes in the order x, y, z, rx, ry, rz and the two sliders; any the device lacks
    // read 0.
    for (int i = 0; i < 8; ++i)
        *axes[i] = i < axisCount ? scaleAxis(SDL_JoystickGetAxis(joystick, i)) : 0;
    const int hatCount = SDL_JoystickNumHats(joystick);
    for (int i = 0; i < 4; ++i)
        state.povs[i] = i < hatCount ? hatAngle(SDL_JoystickGetHat(joystick, i)) : mPOV_CENTRED;
    const int buttonCount = SDL_JoystickNumButtons(joystick);
    // Thirty-two buttons, 0x80 when pressed and 0 when released or absent.
    for (int i = 0; i < 32; ++i)
        state.buttons[i] = i < buttonCount && SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
    return Read::mOWN_LAYOUT;
}

void PadDevices::claimSlots() {
    if (!started) return;
    for (int s = 0; s < mSLOTS; ++s) {
        SDL_GameController* pad = static_cast<SDL_GameController*>(slots[s]);
        // Pads that have left are closed first, so their slots can be reused.
        if (pad && !SDL_GameControllerGetAttached(pad)) {
            SDL_GameControllerClose(pad);
            slots[s] = nullptr;
        }
    }
    const int n = count();
    // Remembered so that readSlot can tell when the device count changes.
    claimedCount = n;
    for (int i = 0; i < n; ++i) {
        int free = -1;
        // Walking down leaves free at the lowest empty slot.
        for (int s = mSLOTS - 1; s >= 0; --s)
            if (!slots[s]) free = s;
        // Every slot is taken, so no later device can be claimed.
        if (free < 0) return;
        if (!padStyleAt(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool held = false;
        for (int s = 0; s < mSLOTS; ++s) held = held || (slots[s] && slotIds[s] == id);
        // A pad already in a slot keeps it rather than taking a second one.
        if (held) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) continue;
        slots[free] = pad;
        slotIds[free] = id;
    }
}

int PadDevices::readSlot(unsigned slot, PadState_s& state) {
    if (slot >= mSLOTS) return mSLOT_BAD_ARGUMENTS;
    SDL_GameController* pad = static_cast<SDL_GameController*>(slots[slot]);
    // A claim runs only when a held pad has left or the device count has moved since the last
    // claim, so polling an empty slot with nothing changed costs no open attempts.
    if (!pad || !SDL_GameControllerGetAttached(pad)) {
        // The slot is free or its pad has left: a pad that arrived since takes the lowest
        // free slot, as it would when plugged in.
        if (pad || count() != claimedCount) claimSlots();
        pad = static_cast<SDL_GameController*>(slots[slot]);
        if (!pad) return mSLOT_NOT_CONNECTED;
    }
    readPad(pad, state);
    return mSLOT_OK;
}

void PadDevices::releaseSlots() {
    for (int s = 0; s < mSLOTS; ++s) {
        if (slots[s]) SDL_GameControllerClose(static_cast<SDL_GameController*>(slots[s]));
        slots[s] = nullptr;
    }
    // Makes the next readSlot that finds its slot empty claim again.
    claimedCount = -1;
}

} // namespace padloom

// The object, its devices, the controller list and the device history.
#include "padloom/AutoMap.h"
#include "padloom/Internal.h"
#include "padloom/PadDevices.h"

#include <cstring>

using namespace padloom;

namespace {

constexpr unsigned mHISTORY_SIZE = 64;
constexpr unsigned mSNOW_LIMIT = 256;

// Zeroes the axes and buttons, then sets every hat to centred, because a hat value of 0 would read
// as pointing up.
void centre(JoyState_s& state) {
    std::memset(&state, 0, sizeof state);
    for (uint32_t& pov : state.povs) pov = mPOV_CENTRED;
}

// Copies at most size - 1 characters and always writes the terminator, so a long device name is
// cut short rather than left unterminated.
void copyName(char* to, const char* from, std::size_t size) {
    std::size_t n = 0;
    while (n + 1 < size && from[n]) ++n;
    std::memcpy(to, from, n);
    to[n] = 0;
}

} // namespace

Padloom::Padloom(unsigned count) : actionCount(count) {
    actions = new ActionMap_s[count]();
    actionCache = new ActionMap_s[count]();
    history = new JoyDevice_s[mHISTORY_SIZE]();
    snowIds = new uint32_t[mSNOW_LIMIT]();
    autoMap = new AutoMap_s();
    devices = new PadDevices();
}

Padloom::~Padloom() {
    close();
    delete devices;
    delete autoMap;
    delete[] snowIds;
    delete[] history;
    delete[] actionCache;
    delete[] actions;
}

// SDL's layer has to start before setupJoys can list devices. A failed start goes through close(),
// which also discards any old controller list.
int Padloom::start(void* host, int noXInput) {
    if (started) close();
    window = host;
    if (!devices->start()) {
        close();
        return 0;
    }
    std::memset(keyboard, 0, sizeof keyboard);
    xinputAvailable = noXInput ? 0 : 1;
    joystickCount = 0;
    lostCount = 0;
    joysticksReady = 0;
    lost = 0;
    missing = 0;
    // Clears the per-action missing flags so that results from an earlier session do not carry
    // over.
    for (unsigned i = 0; i < actionCount; ++i) actions[i].missing = 0;
    setupJoys();
    started = 1;
    return started;
}

void Padloom::close() {
    started = 0;
    killJoys();
    devices->stop();
    xinputAvailable = 0;
}

// Collects the distinct vendor and product ids of attached Xbox-style pads, but only while pad
// slots are in use. A zero id is never stored, because isSnowflake ignores it anyway.
void Padloom::setupSnows() {
    snowCount = 0;
    if (!xinputAvailable) return;
    const int n = devices->count();
    for (int i = 0; i < n && snowCount < mSNOW_LIMIT; ++i) {
        DeviceInfo_s info;
        if (!devices->describe(i, info) || !info.padStyle) continue;
        // Product in the high half and vendor in the low half: pid 0x0002 with vid 0x0001 gives
        // 0x00020001.
        const uint32_t vidpid = static_cast<uint32_t>(info.pid) << 16 | info.vid;
        bool known = vidpid == 0;
        for (unsigned k = 0; k < snowCount && !known; ++k) known = snowIds[k] == vidpid;
        if (!known) snowIds[snowCount++] = vidpid;
    }
}

// Builds the list in two passes. The first counts the plain devices so the array can be sized
// exactly; the second fills the pad slots first and then the plain devices. Pads whose ids are
// snowflakes are skipped as plain devices, so a pad held in a slot is not listed twice.
void Padloom::setupJoys() {
    killJoys();
    devices->update();
    // Has to run before the counting below, because killJoys has just cleared the snowflake ids.
    setupSnows();
    const int deviceCount = devices->count();
    unsigned n = 0;
    for (int i = 0; i < deviceCount; ++i) {
        DeviceInfo_s info;
        if (devices->describe(i, info) &&
            !isSnowflake(static_cast<uint32_t>(info.pid) << 16 | info.vid))
            ++n;
    }
    unsigned x = 0;
    if (xinputAvailable) {
        devices->claimSlots();
        for (int s = 0; s < PadDevices::mSLOTS; ++s) x += devices->slotTaken(s) ? 1 : 0;
    } else {
        devices->releaseSlots();
    }
    // With no entries, joysticks stays null and joysticksReady stays 0, so peekJoys reports that
    // the list is not ready.
    if (n + x == 0) return;
    joysticks = new Joystick_s[n + x]();
    unsigned filled = 0;
    for (int s = 0; s < PadDevices::mSLOTS && filled < x; ++s) {
        if (!devices->slotTaken(s)) continue;
        Joystick_s& entry = joysticks[filled++];
        entry.present = 1;
        entry.isXInput = 1;
        entry.type = aXInputSlots[s].id;
        copyName(entry.name, aXInputSlots[s].name, sizeof entry.name);
        centre(entry.state);
    }
    // The filled bound keeps writes inside the array even if describe gives a different answer in
    // this pass than in the counting pass.
    for (int i = 0; i < deviceCount && filled < n + x; ++i) {
        DeviceInfo_s info;
        if (!devices->describe(i, info)) continue;
        const uint32_t vidpid = static_cast<uint32_t>(info.pid) << 16 | info.vid;
        if (isSnowflake(vidpid)) continue;
        Joystick_s& entry = joysticks[filled++];
        entry.guid = info.guid;
        entry.vid = info.vid;
        entry.pid = info.pid;
        copyName(entry.name, info.name, sizeof entry.name);
        entry.type = identifyModel(vidpid, info.name);
        entry.device = devices->open(i);
        // An entry whose device fails to open is kept, with its name and GUID, but stays not
        // present and so never enters the history.
        if (entry.device) {
            centre(entry.state);
            entry.present = 1;
        }
    }
    joystickCount = filled;
    joysticksReady = 1;
    // Only opened plain devices are added to the history; pad slot entries have an all-zero GUID,
    // which addHistory would refuse anyway.
    for (unsigned i = 0; i < joystickCount; ++i) {
        const Joystick_s& entry = joysticks[i];
        if (entry.present && !entry.isXInput)
            addHistory(entry.guid, entry.vid, entry.pid, entry.name);
    }
}

void Padloom::killJoys() {
    joysticksReady = 0;
    lostCount = 0;
    if (joysticks) {
        for (unsigned i = 0; i < joystickCount; ++i) PadDevices::close(joysticks[i].device);
        delete[] joysticks;
        joysticks = nullptr;
    }
    joystickCount = 0;
    snowCount = 0;
}

int Padloom::isSnowflake(unsigned long vidpid) {
    if (!xinputAvailable || vidpid == 0) return 0;
    for (unsigned i = 0; i < snowCount; ++i)
        if (snowIds[i] == vidpid) return 1;
    return 0;
}

int Padloom::peekJoys(Joystick_s** list, unsigned* count) {
    if (joysticksReady) {
        if (list) *list = joysticks;
        if (count) *count = joystickCount;
    }
    return joysticksReady;
}

int Padloom::peekHistory(JoyDevice_s** list, unsigned* count) {
    if (historyCount == 0) return 0;
    if (list) *list = history;
    if (count) *count = historyCount;
    return 1;
}

int Padloom::seekJoys(GUID guid, char* name, unsigned size) {
    if (!started || isZero(guid)) return 0;
    const char* found = nullptr;
    DeviceInfo_s info;
    const int n = devices->count();
    for (int i = 0; i < n && !found; ++i)
        if (devices->describe(i, info) && sameGuid(info.guid, guid)) found = info.name;
    // Attached devices are searched before the history, so a live name takes precedence over a
    // stored one.
    for (unsigned i = 0; i < historyCount && !found; ++i)
        if (sameGuid(history[i].guid, guid)) found = history[i].name;
    if (!found) return 0;
    if (name && size) copyName(name, found, size);
    return 1;
}

unsigned Padloom::getCount() {
    return actionCount;
}

// Moves a known device to the front, or inserts a new one there. A known device at index 3 shifts
// entries 0 to 2 down to 1 to 3. A new device on a full list gives at = 63, so the oldest entry is
// overwritten.
void Padloom::addHistory(const GUID& guid, uint16_t vid, uint16_t pid, const char* name) {
    if (isZero(guid) || !name || !name[0]) return;
    unsigned at = historyCount;
    for (unsigned i = 0; i < historyCount; ++i) {
        if (sameGuid(history[i].guid, guid)) {
            at = i;
            break;
        }
    }
    if (at == historyCount) {
        // A new device: everything moves down, the oldest falls off a full history.
        if (historyCount < mHISTORY_SIZE) ++historyCount;
        at = historyCount - 1;
    }
    std::memmove(&history[1], &history[0], at * sizeof(JoyDevice_s));
    JoyDevice_s& entry = history[0];
    // Zeroes the whole record so that the unused name bytes are zero when the history is written
    // to its file.
    std::memset(&entry, 0, sizeof entry);
    entry.guid = guid;
    entry.vid = vid;
    entry.pid = pid;
    copyName(entry.name, name, sizeof entry.name);
}

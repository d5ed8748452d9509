// The contents of the three information lists: controllers, bindings, device history.
#include "padloom/Internal.h"

#include <cstdio>

using namespace padloom;

namespace {

// Each table's columns as {heading, width}; tables keep pointers to these static arrays, which
// outlive every table filled from them.
const PadColumn_s mJOY_COLUMNS[] = {
    {"Number", 52}, {"Mode", 0}, {"Type", 92}, {"VID:PID", 0}, {"Device Name", 201}};
const PadColumn_s mMAPPING_COLUMNS[] = {{"Number", 52},  {"Name", 80}, {"Status", 76},
                                        {"Device", 149}, {"GUID", 0},  {"Action", 96}};
const PadColumn_s mHISTORY_COLUMNS[] = {{"Number", 52}, {"Name", 159}, {"Type", 92},
                                        {"Status", 76}, {"GUID", 0},   {"VID:PID", 74}};

// Resets a table to the given caption and columns with no rows; message stays null unless the
// caller sets it for an empty list.
template <std::size_t N>
void begin(PadTable_s& table, const char* caption, const PadColumn_s (&columns)[N]) {
    table.caption = caption;
    table.columns = columns;
    table.columnCount = N;
    table.rowCount = 0;
    table.cells.clear();
    table.message = nullptr;
}

// Cells are stored flat, row after row, so each call must pass exactly one cell per column for
// later rows to line up.
void addRow(PadTable_s& table, std::initializer_list<std::string> cells) {
    table.cells.insert(table.cells.end(), cells.begin(), cells.end());
    ++table.rowCount;
}

std::string vidPid(uint16_t vid, uint16_t pid) {
    char text[16];
    // Both numbers as four upper-case hex digits, e.g. vid 0x12AB and pid 0x0034 give 12AB:0034.
    std::snprintf(text, sizeof text, "%04X:%04X", vid, pid);
    return text;
}

} // namespace

int Padloom::tableJoys(PadTable_s* table) {
    if (!started || !table) return 0;
    begin(*table, "Detected Joysticks", mJOY_COLUMNS);
    // Returns 0 with the message and with the headings set, so a caller can still show an empty
    // table.
    if (!joysticksReady || joystickCount == 0) {
        table->message = "No Joysticks Detected.";
        return 0;
    }
    for (unsigned i = 0; i < joystickCount; ++i) {
        const Joystick_s& j = joysticks[i];
        addRow(*table, {std::to_string(i), j.isXInput ? "XInput" : "SDL", joyType(j.type)->family,
                        j.isXInput ? "N/A" : vidPid(j.vid, j.pid), j.name});
    }
    return 1;
}

int Padloom::tableMapping(PadTable_s* table) {
    if (!started || !table) return 0;
    begin(*table, "Button Assignments", mMAPPING_COLUMNS);
    for (unsigned i = 0; i < actionCount; ++i) {
        const ActionMap_s& a = actions[i];
        const std::string number = std::to_string(i);
        if (a.mapped && a.isKey) {
            // A scan index outside aKeyScans shows as an empty key name.
            const char* key = a.input < mTOTAL_KEYSCANS ? aKeyScans[a.input].name : "";
            addRow(*table, {number, a.name, "Ready", "Keyboard", "c_dfDIKeyboard", key});
        } else if (a.mapped && a.isJoy) {
            // Ready only when the joysticks are listed and findJoy locates the action's device.
            const bool found = joysticksReady && findJoy(i) >= 0;
            std::string device = "Unknown";
            char name[512];
            // A zero device GUID marks a pad slot: bits 12 and 13 of the input pick the
            // aXInputSlots entry, e.g. input 0x2005 gives slot 2.
            if (isZero(a.device))
                device = aXInputSlots[(a.input & mCODE_SLOTS) >> 12].name;
            else if (seekJoys(a.device, name, sizeof name))
                device = name;
            const char* input = joyScanName(a.input);
            addRow(*table, {number, a.name, found ? "Ready" : "Missing", device,
                            isZero(a.device) ? "N/A" : formatGuid(a.device, true),
                            input ? input : "UNKNOWN"});
        } else {
            addRow(*table, {number, a.name, "Unmapped", "", "", ""});
        }
    }
    return 1;
}

int Padloom::tableHistory(PadTable_s* table) {
    if (!started || !table) return 0;
    begin(*table, "SDL Devices", mHISTORY_COLUMNS);
    if (historyCount == 0) {
        table->message = "Device History is Empty.";
        return 0;
    }
    for (unsigned i = 0; i < historyCount; ++i) {
        const JoyDevice_s& d = history[i];
        // Packed with the product high and the vendor low, the layout of JoyModel_s::vidpid.
        const uint32_t type = identifyModel(static_cast<uint32_t>(d.pid) << 16 | d.vid, d.name);
        bool ready = false;
        // A history entry is Ready when any present joystick has the same GUID.
        for (unsigned k = 0; k < joystickCount && joysticksReady && !ready; ++k)
            ready = joysticks[k].present && sameGuid(joysticks[k].guid, d.guid);
        addRow(*table,
               {std::to_string(i), d.name, joyType(type)->family, ready ? "Ready" : "Missing",
                isZero(d.guid) ? "N/A" : formatGuid(d.guid, true), vidPid(d.vid, d.pid)});
    }
    return 1;
}

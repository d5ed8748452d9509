/*
 * Runs the input-binding and disconnected-controller dialogs over the Padloom library and the
 * console. The constructor saves the light-gun control bits under the shared mutex, caches the
 * bindings for Cancel and rescans the controllers. The dialog's timer then calls tick: while idle
 * it reports changes in pressed actions, and during a sequence started by startSequence it binds
 * one action per input, from first to last. endSequence, ok and cancel leave capture, and cancel
 * also restores the bindings and light guns. The free functions list console and joystick actions
 * whose bound controller is not attached.
 */
#include "host/InputSession.h"

#include "core/Console.h"
#include "host/InputActions.h"

#include <cstdio>
#include <cstring>

// Indexed by action number: message() takes the label of the action being bound from here, and
// missingRows takes the label of each missing action.
const char* const mINPUT_LABELS[InputSession::mACTIONS] = {
    "Console, Reset", "Console, Select",  "Console, Pause",  "Player 1, Up",
    "Player 1, Down", "Player 1, Left",   "Player 1, Right", "Player 1, A",
    "Player 1, B",    "Player 1, VCS",    "Player 2, Up",    "Player 2, Down",
    "Player 2, Left", "Player 2, Right",  "Player 2, A",     "Player 2, B",
    "Player 2, VCS",  "Jack 1, Up",       "Jack 1, Down",    "Jack 1, Left",
    "Jack 1, Right",  "Jack 1, A",        "Jack 1, B",       "Jack 1, C",
    "Jack 1, X",      "Jack 1, Y",        "Jack 1, Z",       "Jack 1, L",
    "Jack 1, R",      "Jack 1, Start",    "Jack 1, Select",  "Jack 1, Mode",
    "Jack 1, Knob",   "Jack 1, Knob 2",   "Jack 1, Key 1",   "Jack 1, Key 2",
    "Jack 1, Key 3",  "Jack 1, Key 4",    "Jack 1, Key 5",   "Jack 1, Key 6",
    "Jack 1, Key 7",  "Jack 1, Key 8",    "Jack 1, Key 9",   "Jack 1, Key *",
    "Jack 1, Key 0",  "Jack 1, Key #",    "Jack 2, Up",      "Jack 2, Down",
    "Jack 2, Left",   "Jack 2, Right",    "Jack 2, A",       "Jack 2, B",
    "Jack 2, C",      "Jack 2, X",        "Jack 2, Y",       "Jack 2, Z",
    "Jack 2, L",      "Jack 2, R",        "Jack 2, Start",   "Jack 2, Select",
    "Jack 2, Mode",   "Jack 2, Knob",     "Jack 2, Knob 2",  "Jack 2, Key 1",
    "Jack 2, Key 2",  "Jack 2, Key 3",    "Jack 2, Key 4",   "Jack 2, Key 5",
    "Jack 2, Key 6",  "Jack 2, Key 7",    "Jack 2, Key 8",   "Jack 2, Key 9",
    "Jack 2, Key *",  "Jack 2, Key 0",    "Jack 2, Key #",   "Play, Fast-Forward",
    "Play, Rewind",   "Play, Screenshot",
};

namespace {

// Compares every byte of the GUID with a value-initialized one, so padding and all fields must be
// zero to count.
bool isZero(const GUID& guid) {
    static const GUID zero{};
    return std::memcmp(&guid, &zero, sizeof guid) == 0;
}

/// The name of an input code: its low 7 bits.
std::string inputName(unsigned code) {
    // A null name from the library becomes "UNKNOWN" rather than an empty string.
    const char* name = Padloom::joyScanName(code & 0x7F);
    return name ? name : "UNKNOWN";
}

} // namespace

// The 36 characters of this format plus the terminator fit in the 40-byte buffer. Data1 is cast so
// it matches %08X.
std::string guidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

InputSession::InputSession(Padloom& library, Console& machine, std::recursive_mutex& lock)
    : pads(library), console(machine), mutex(lock) {
    {
        // The console's control word is shared with the code that holds this recursive mutex, so
        // it is read under the lock.
        std::lock_guard<std::recursive_mutex> guard(mutex);
        // Only the two pen bits are kept; cancel() puts exactly these back and leaves the other
        // control bits as they are then.
        openingGuns = console.getControl() & (mCTL_PEN1 | mCTL_PEN2);
    }
    // The bindings are cached before anything can change them, so that cancel() has the opening
    // state to restore.
    pads.cache();
    pads.setupJoys();
    // Seeds the pressed array so that the first idle tick reports only changes made after opening.
    recordPressed();
}

void InputSession::recordPressed() {
    for (unsigned i = 0; i < mACTIONS; ++i) pressed[i] = pads.isPressed(i) != 0;
}

// When idle, it returns true if any action's pressed state differs from the last tick. While
// capturing, it polls the keyboard and joysticks on every tick, even when Escape is down. A
// binding needs one tick with neither a key nor a joystick input first (armed), so the input that
// bound the previous action, or the click that started the sequence, is not taken for the next
// one.
bool InputSession::tick(bool escapeDown) {
    pads.refresh(1);
    if (!capture) {
        bool changed = false;
        for (unsigned i = 0; i < mACTIONS; ++i) {
            const bool now = pads.isPressed(i) != 0;
            changed |= now != pressed[i];
            pressed[i] = now;
        }
        return changed;
    }
    unsigned char scan = 0;
    const bool key = pads.scanKey(&scan) != 0;
    GUID device{};
    unsigned code = 0x40;
    const bool joy = pads.scanJoys(&device, &code) != 0;
    if (escapeDown) {
        endSequence();
        return true;
    }
    if (!armed) {
        armed = !key && !joy;
        return false;
    }
    bool bound = false;
    if (key)
        bound = pads.setKey(row, scan) != 0;
    else if (joy)
        bound = pads.setJoy(row, device, code) != 0;
    else
        return false;
    // armed stays true and row stays the same, so the next input is tried for this same action.
    if (!bound) return true; // refused: this action waits for another input
    armed = false;
    // After the last action is bound, capture ends; otherwise the next action must wait for a
    // fresh arming tick.
    if (row == last)
        endSequence();
    else
        ++row;
    return true;
}

// Sets the inclusive range first..last for the sequence. mSET_PLAYER2 and any button not listed
// get the default range 10..16. Capture starts unarmed, so nothing is bound until every input is
// released.
void InputSession::startSequence(Button_e button) {
    returnFocus = button;
    // The joystick list is rebuilt so that controllers plugged in after opening can be bound.
    pads.setupJoys();
    switch (button) {
    case mSET_CONSOLE: first = 0, last = 2; break;
    case mSET_PLAYER1: first = 3, last = 9; break;
    case mSET_JACK1: first = mJACK1_FIRST, last = mJACK2_FIRST - 1; break;
    case mSET_JACK2: first = mJACK2_FIRST, last = mALL_ACTIONS - 1; break;
    case mSET_PLAY: first = mPLAY_ACTION_FIRST, last = mEVERY_ACTION - 1; break;
    default: first = 10, last = 16; break;
    }
    row = first;
    armed = false;
    capture = true;
}

// Re-reads the pressed states, so the inputs used for binding do not show up as a change on the
// next idle tick.
void InputSession::endSequence() {
    capture = false;
    armed = false;
    recordPressed();
}

void InputSession::autoMap() {
    // Auto does nothing unless the library reports it is ready, matching enabled(mAUTO).
    if (!pads.autoReady()) return;
    pads.setupJoys();
    pads.autoSet();
}

void InputSession::rescan() {
    pads.setupJoys();
}

void InputSession::toggleMouse(int player) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The XOR flips one pen bit: player 0 flips mCTL_PEN1, and any other value flips mCTL_PEN2.
    console.setControl(console.getControl() ^ (player == 0 ? mCTL_PEN1 : mCTL_PEN2));
}

void InputSession::ok() {
    if (capture) endSequence();
}

void InputSession::cancel() {
    pads.restore();
    {
        std::lock_guard<std::recursive_mutex> guard(mutex);
        // Clears both pen bits, then ORs back the ones saved at opening; every other control bit
        // keeps its current value.
        console.setControl((console.getControl() & ~(mCTL_PEN1 | mCTL_PEN2)) | openingGuns);
    }
    if (capture) endSequence();
}

// A keyboard binding takes precedence; without one, the joystick binding is shown, and "N/A"
// appears when neither exists. Console and joystick actions (below mPORT_ACTION_FIRST) on a device
// that is not attached show the error text. For jack actions with an all-zero device, the name is
// "P" plus one more than bits 12-13 of the code: code 0x2005 gives (0x2005 >> 12) & 3 = 2, so
// "P3".
std::string InputSession::bindingText(unsigned action) const {
    unsigned char scan = 0;
    if (pads.getKey(action, &scan)) {
        const char* name = Padloom::keyName(scan);
        return name ? name : "N/A";
    }
    GUID device{};
    unsigned code = 0;
    if (!pads.getJoy(action, &device, &code)) return "N/A";
    Joystick_s* joystick = nullptr;
    const bool attached = pads.getJoy(action, &joystick) && joystick;
    std::string name;
    if (action < mPORT_ACTION_FIRST) {
        if (!attached) return "ERROR : JOYSTICK MISSING";
        name = joystick->name;
    } else if (isZero(device)) {
        // A jack's pad is named shortly (its column is narrow), and one that is not plugged in
        // waits quietly: no error.
        name = std::string("P") + char('1' + ((code >> 12) & 3));
    } else {
        // Used only when the device is not attached, to find a name from the library's list for
        // this GUID.
        char known[512];
        name = attached                                     ? joystick->name
               : pads.seekJoys(device, known, sizeof known) ? known
                                                            : "Unknown";
    }
    // Names of 15 or more characters keep their first 14, then "...". For example, a 20-character
    // name becomes 14 characters + "... : " + the input name.
    return (name.size() >= 15 ? name.substr(0, 14) + "... : " : name + " : ") + inputName(code);
}

// Chooses from three texts: the idle help text, a stick prompt for knob actions, or a button
// prompt. Both prompts name the action at row.
std::string InputSession::message() const {
    if (!capture)
        return "Click [Set Console], [Set Player 1], or [Set Player 2] to configure mapping "
               "manually.\n[Auto] will have the computer guess what's best. [Rescan] redetects "
               "and lists all connected Joysticks. [Set Jack 1] and [Set Jack 2] bind the pads, "
               "the knobs (axes) and the keypads of the devices in Options > Controllers.";
    if (isKnobAction(row))
        return std::string("Move the stick for : [") + mINPUT_LABELS[row] +
               "]\nPush it the way that turns the knob clockwise (a paddle to its high end).";
    return std::string("Press the new button for : [") + mINPUT_LABELS[row] +
           "]\nThis can be A-Z, 0-9, or a Symbol on the Keyboard or any input on a connected "
           "Joystick.";
}

// While idle, only pressed or released is shown; during capture, the row being bound is Current
// and the rest are placed relative to first..last (inclusive).
RowLook_e InputSession::look(unsigned action) const {
    if (!capture) return pressed[action] ? RowLook_e::Pressed : RowLook_e::Idle;
    if (action == row) return RowLook_e::Current;
    return action >= first && action <= last ? RowLook_e::InSequence : RowLook_e::Outside;
}

bool InputSession::mouseChecked(int player) const {
    return console.getControl() & (player == 0 ? mCTL_PEN1 : mCTL_PEN2);
}

// Every button is disabled during capture. Otherwise only Auto can be disabled, following
// autoReady().
bool InputSession::enabled(Button_e button) const {
    if (capture) return false;
    return button != mAUTO || pads.autoReady();
}

// Only actions below mPORT_ACTION_FIRST are checked, so the jacks' actions never count as missing.
bool joystickActionsMissing(Padloom& pads) {
    for (unsigned i = 0; i < mPORT_ACTION_FIRST; ++i)
        if (pads.isMissing(i)) return true;
    return false;
}

// Skips actions with no joystick binding and actions whose device is attached. A row for an
// all-zero device shows "N/A" as its GUID and the same P1-P4 number as bindingText. Any other
// device shows its GUID text and the name found by seekJoys, or "Unknown".
std::vector<MissingRow_s> missingRows(Padloom& pads) {
    std::vector<MissingRow_s> rows;
    for (unsigned i = 0; i < mPORT_ACTION_FIRST; ++i) {
        GUID device{};
        unsigned code = 0;
        Joystick_s* attached = nullptr;
        if (!pads.getJoy(i, &device, &code)) continue;
        if (pads.getJoy(i, &attached) && attached) continue;
        MissingRow_s row;
        row.button = mINPUT_LABELS[i];
        if (isZero(device)) {
            row.guid = "N/A";
            row.device = std::string("XInput (P") + char('1' + ((code >> 12) & 3)) + ")";
        } else {
            row.guid = guidText(device);
            char name[512];
            row.device = pads.seekJoys(device, name, sizeof name) ? name : "Unknown";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Rebuilds the joystick list, refreshes, and polls every action once before asking whether any
// console or joystick action is still missing.
bool rescanMissing(Padloom& pads) {
    pads.setupJoys();
    pads.refresh(0);
    for (unsigned i = 0; i < InputSession::mACTIONS; ++i) pads.isPressed(i);
    return !joystickActionsMissing(pads);
}

// The "Input" and "Joystick Disconnected" dialogs without their windows: the binding texts,
// the capture sequence driven by a 50 ms timer, Auto, Rescan, the light-gun check boxes, and
// OK and Cancel, on the front end's input library and console. Beside the 17 joystick and
// console actions it binds each jack's game pad, two knobs and keypad (host/InputActions.h).
#pragma once

#include "common/Types.h"
#include "host/InputActions.h"
#include "padloom/Padloom.h"

#include <mutex>
#include <string>
#include <vector>

class Console;

/// The label text of each action ("Console, Reset" ... "Player 2, VCS", "Jack 1, Up" ...
/// "Jack 2, Key #").
extern const char* const mINPUT_LABELS[];

/// A GUID as "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X".
std::string guidText(const GUID& guid);

/// How a binding text is drawn.
enum class RowLook_e {
    Idle,       ///< not capturing, action released
    Pressed,    ///< not capturing, action pressed
    Current,    ///< the action being bound
    InSequence, ///< another action of the running sequence
    Outside,    ///< an action outside the running sequence
};

class InputSession {
public:
    static constexpr unsigned mACTIONS = mEVERY_ACTION;
    /// The first action of each jack.
    static constexpr unsigned mJACK1_FIRST = mPORT_ACTION_FIRST;
    static constexpr unsigned mJACK2_FIRST = mPORT_ACTION_FIRST + mPORT_ACTIONS_PER_JACK;
    static constexpr unsigned mBUTTONS = 10;
    enum Button_e {
        mOK,
        mCANCEL,
        mRESCAN,
        mAUTO,
        mSET_CONSOLE,
        mSET_PLAYER1,
        mSET_PLAYER2,
        mSET_JACK1,
        mSET_JACK2,
        mSET_PLAY
    };

    /// Opening: caches the bindings for Cancel and rescans the controllers.
    InputSession(Padloom& library, Console& console, std::recursive_mutex& mutex);

    /// The 50 ms timer; `escapeDown` tells whether Escape is held. True when the texts
    /// changed.
    bool tick(bool escapeDown);
    /// "Set Console", "Set Player 1", "Set Player 2": a sequence over actions 0-2, 3-9, 10-16;
    /// "Set Jack 1", "Set Jack 2": over one jack's pad buttons, knobs and keypad keys;
    /// "Set Play": over the play keys (the actions after the jacks').
    void startSequence(Button_e button);
    void autoMap();
    /// "Rescan": the controller list is rebuilt; the caller then shows it.
    void rescan();
    /// "Mouse as Player 1" (0) or "Mouse as Player 2" (1).
    void toggleMouse(int player);
    void ok();
    /// Cancel or the close box: the bindings and the light guns go back to what they were at
    /// opening.
    void cancel();

    std::string bindingText(unsigned action) const;
    std::string message() const;
    RowLook_e look(unsigned action) const;
    bool mouseChecked(int player) const;
    bool enabled(Button_e button) const;
    bool capturing() const { return capture; }
    unsigned currentAction() const { return row; }
    /// The button that takes the focus after a sequence.
    Button_e focusButton() const { return returnFocus; }

private:
    void endSequence();
    void recordPressed();

    Padloom& pads;
    Console& console;
    std::recursive_mutex& mutex;
    bool capture = false;
    bool armed = false;
    unsigned row = 0;
    unsigned first = 0;
    unsigned last = 0;
    bool pressed[mACTIONS] = {};
    Button_e returnFocus = mOK;
    u32 openingGuns = 0; ///< the console's light-gun flags at opening
};

/// One row of the "Joystick Disconnected" list.
struct MissingRow_s {
    std::string button;
    std::string guid;
    std::string device;
};

/// Whether a console or joystick action is bound to a controller that is not attached. The
/// jacks' pad and knob actions never count: they start bound to pads that may never come, and
/// their devices have the mouse and keys besides.
bool joystickActionsMissing(Padloom& library);
/// The console and joystick actions bound to a controller that is not attached.
std::vector<MissingRow_s> missingRows(Padloom& library);
/// "Rescan" of the disconnected dialog: true when nothing is missing any more (the dialog
/// closes).
bool rescanMissing(Padloom& library);

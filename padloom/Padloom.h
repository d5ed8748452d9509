/* Padloom: the input library.
 *
 * A Padloom object holds a fixed number of named actions. Each action is bound to one key of
 * the keyboard or to one input of one game controller; the host calls refresh() once per
 * frame and then isPressed() once per action. Padloom finds the attached controllers
 * through SDL2's joystick and game-controller API, identifies known controller models, keeps
 * a history of the controllers it has seen, captures new bindings (scanKey, scanJoys),
 * guesses bindings for known models from an auto-map file, and stores the bindings in the
 * host's settings file and the history in a small binary file.
 *
 * Controllers. An Xbox-style pad (one that SDL maps as a game controller of the Xbox 360 or
 * Xbox One kind) takes one of the four pad slots P1-P4, unless start() was told noXInput;
 * it reads as buttons A, B, X, Y, the shoulders, back, start and the stick clicks (buttons 0
 * to 9), the sticks on X/Y and X/Y rotation, the triggers on Z and Z rotation, and the
 * d-pad on point of view 0. Every other joystick is a plain entry with up to eight axes
 * (-1000 to 1000), four hats (hundredths of a degree clockwise from up; 36000 centred) and
 * 32 buttons, named by SDL and identified by a GUID that stays the same for the same
 * controller from run to run.
 *
 * Keyboard. Keys are DirectInput scan codes (the PC set-1 codes, extended keys with bit 7
 * set), so saved bindings mean the same keys on every system. The host reports its key
 * events with keyEvent() (or wmKey() and dinputKey() separately); setSource() chooses which
 * of the two recorded states a key binding reads.
 *
 * Threads: none. Every call comes from the host's main thread. The library initialises
 * SDL's joystick and game-controller subsystems in start() and releases them in close(); it
 * turns SDL's joystick and controller events off (the host pumps no SDL events) and reads
 * the devices itself in refresh(). */
#ifndef PADLOOM_PADLOOM_H
#define PADLOOM_PADLOOM_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#define PADLOOM_API __declspec(dllexport)
#else
#define PADLOOM_API __attribute__((visibility("default")))
#endif
#if defined(_WIN32)
#define PADLOOM_LOCAL
#else
#define PADLOOM_LOCAL __attribute__((visibility("hidden")))
#endif

#ifndef GUID_DEFINED
#define GUID_DEFINED
/// A 16-byte identifier in the classic layout (Data1, Data2, Data3 little-endian on disk).
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
#endif

/// The library's own file name, as programs that link it load it (its soname).
inline constexpr const char* mMODULE = "libpadloom.so.0";
/// The settings-file section that holds the bindings (saveMap, loadMap).
inline constexpr const char* mSECTION = "padloom";
/// Rows of aJoyScans, aKeyScans and aJoyTypes.
inline constexpr unsigned mTOTAL_JOYSCANS = 64;
inline constexpr unsigned mTOTAL_KEYSCANS = 65;
inline constexpr unsigned mTOTAL_JOYTYPES = 59;

/// A controller's state in the classic joystick layout (80 bytes).
struct JoyState_s {
    int32_t x, y, z;     ///< axes, -1000 to 1000
    int32_t rx, ry, rz;  ///< rotation axes, -1000 to 1000
    int32_t sliders[2];  ///< -1000 to 1000
    uint32_t povs[4];    ///< hundredths of a degree clockwise from up; >= 36000 is centred
    uint8_t buttons[32]; ///< non-zero while down
};
static_assert(sizeof(JoyState_s) == 80);

/// One entry of the controller list (peekJoys).
struct Joystick_s {
    int32_t present;  ///< the entry is usable (opened, or a pad slot that answered)
    int32_t isXInput; ///< 1 for a pad slot P1-P4, 0 for a plain controller
    uint32_t type;    ///< an id of aJoyTypes; 0 (Generic) when nothing matched
    JoyState_s state;
    GUID guid;      ///< stable instance identifier; all zero for pad slots
    uint16_t vid;   ///< USB vendor id; 0 for pad slots
    uint16_t pid;   ///< USB product id; 0 for pad slots
    char name[512]; ///< the device's name, or "XInput (P1)" to "XInput (P4)"
    void* device;   ///< the device layer's handle of a plain controller; null for pad slots
};

/// One entry of the device history; also the record of the history file.
struct JoyDevice_s {
    GUID guid;
    uint16_t vid;
    uint16_t pid;
    char name[512];
};
static_assert(sizeof(JoyDevice_s) == 532);

/// One input of a controller: code 0 to 63 and its name ("X AXIS,-", "POV0,UP", "BUTTON 0").
struct JoyAction_s {
    uint32_t code;
    const char* name;
};

/// One known controller model: its id, short family name and full name.
struct JoyAlias_s {
    uint32_t id;
    const char* family;
    const char* name;
};

/// One key of the keyboard: its DirectInput scan code and name ("Q", "NUMPAD,7", "DIR,UP").
struct KeyAction_s {
    uint8_t scan;
    const char* name;
};

/// Where key bindings read their state from (a bit set).
enum KeySource_e : unsigned {
    KEY_SOURCE_DINPUT = 1, ///< the keyboard device state (dinputKey, keyEvent)
    KEY_SOURCE_WMKEY = 2,  ///< the window's key messages (wmKey, keyEvent)
    KEY_SOURCE_ALL = 3,
};

/// The 64 controller inputs; row i has code i.
extern PADLOOM_API const JoyAction_s aJoyScans[mTOTAL_JOYSCANS];
/// The 65 keys a binding may use, in table order.
extern PADLOOM_API const KeyAction_s aKeyScans[mTOTAL_KEYSCANS];
/// The 59 known controller models.
extern PADLOOM_API const JoyAlias_s aJoyTypes[mTOTAL_JOYTYPES];

/// One column of an information list: its title and width in pixels (0: collapsed).
struct PadColumn_s {
    const char* title;
    int width;
};

/// The contents of one of the three information lists (tableJoys, tableMapping,
/// tableHistory): what a host shows in a modal dialog with one list and an OK button.
struct PadTable_s {
    const char* caption = nullptr; ///< the dialog's caption
    const PadColumn_s* columns = nullptr;
    unsigned columnCount = 0;
    unsigned rowCount = 0;
    std::vector<std::string> cells; ///< rowCount x columnCount texts, row by row
    const char* message = nullptr;  ///< when the list is not shown: the text to show
                                    ///< instead (information icon), or null

    const std::string& cell(unsigned row, unsigned column) const {
        return cells[row * columnCount + column];
    }
};

namespace padloom {
class PadDevices;
}

/// The input library. Methods return 1 on success and 0 on failure unless said otherwise;
/// the action methods fail for an action index out of range.
class PADLOOM_API Padloom {
public:
    // ---- the object and its devices ------------------------------------------------------

    /// An object with actionCount unnamed, unbound actions and an empty history.
    explicit Padloom(unsigned actionCount);
    /// close(), then frees everything.
    ~Padloom();
    Padloom(const Padloom&) = delete;
    Padloom& operator=(const Padloom&) = delete;

    /// Opens the devices: SDL's joystick layer, the keyboard state and the controller list
    /// (setupJoys). window is the host's window, kept for the host's own use; noXInput
    /// makes every controller a plain entry. Returns 0 when SDL's joystick layer cannot
    /// start. When already started, closes first.
    int start(void* window, int noXInput);
    /// Releases the devices; start() may be called again.
    void close();
    /// Rebuilds the controller list (the host's Rescan). Pointers from peekJoys and getJoy
    /// are invalid afterwards.
    void setupJoys();
    /// Rebuilds the list of Xbox-style pads' vendor and product ids (isSnowflake).
    void setupSnows();
    /// Discards the controller list and the pads' ids.
    void killJoys();
    /// 1 when pad slots are in use, vidpid (product << 16 | vendor) is not zero and it is
    /// the id of an attached Xbox-style pad.
    int isSnowflake(unsigned long vidpid);
    /// The controller list, when it is ready (each out-pointer may be null); returns whether
    /// it is ready.
    int peekJoys(Joystick_s** list, unsigned* count);
    /// The device history, most recent first, when it is not empty.
    int peekHistory(JoyDevice_s** list, unsigned* count);
    /// The name of a controller by its GUID: from an attached controller, else the history.
    /// Copies at most size - 1 characters when name is not null and size is not 0.
    int seekJoys(GUID guid, char* name, unsigned size);
    /// The number of actions.
    unsigned getCount();
    /// The window given to start().
    void* getWindow() const { return window; }

    // ---- actions --------------------------------------------------------------------------

    /// Names an action (1 to 510 characters); the name is its key in the settings file.
    int setName(unsigned action, const char* name);
    /// The action's name, while it has one.
    int getName(unsigned action, const char** name);
    /// Binds an action to the aKeyScans key with this scan code; an unknown code leaves the
    /// action unbound.
    int setKey(unsigned action, unsigned char scan);
    int getKey(unsigned action, unsigned char* scan);
    /// Binds an action to a controller input. With pad slots in use, an all-zero GUID binds a
    /// pad slot: the code's bits 12 and 13 give the slot, bits 0 to 5 the input, and no other
    /// bits may be set. Otherwise the GUID must not be zero and the code must be below 64.
    /// A refused request leaves the action unbound.
    int setJoy(unsigned action, GUID device, unsigned code);
    int getJoy(unsigned action, GUID* device, unsigned* code);
    /// The attached controller that an action is bound to (the list must be ready).
    int getJoy(unsigned action, Joystick_s** joystick);
    void setSource(KeySource_e source);
    /// Samples the keyboard and the controllers. pollKeyboard is 0 while the host's window
    /// is not active: the keys then read as released. Does nothing when not started.
    void refresh(int pollKeyboard);
    /// Records a key message: virtualKey is a Windows virtual-key code; bit 31 of lParam is
    /// set for a key release. Only letters, digits, arrows and the keypad are kept.
    void wmKey(unsigned virtualKey, long lParam);
    /// Records a key of the keyboard device state by its DirectInput scan code.
    void dinputKey(unsigned char scan, int down);
    /// Records one key event of the host in both states: wmKey and dinputKey.
    void keyEvent(unsigned virtualKey, unsigned char scan, int down);
    int isPressed(unsigned action);
    /// 1 when the action is bound to a controller that was not found since the last refresh.
    int isMissing(unsigned action);
    /// 1 when started and some bound controller was not found since the last refresh.
    int isMissing();
    /// The first aKeyScans key (in table order) that is down.
    int scanKey(unsigned char* scan);
    /// The first active input of the first controller that has one (capturing a binding).
    int scanJoys(GUID* device, unsigned* code);
    /// Copies all bindings aside, or back (an undo for a binding dialog).
    void cache();
    void restore();

    // ---- files ----------------------------------------------------------------------------

    /// Writes the bindings under their names in the "padloom" section of a settings file.
    int saveMap(const char* path);
    /// Reads the bindings of the named actions from the "padloom" section.
    int loadMap(const char* path);
    /// Writes or reads the device history file; loading also rebuilds the controller list.
    int saveHistory(const char* path);
    int loadHistory(const char* path);
    /// Reads an auto-map file; any error refuses it whole.
    int autoLoad(const char* path);
    /// 1 when an auto-map file is loaded (in any state).
    int autoReady();
    /// Applies the auto-map: its default keys, then one group of actions per recognised
    /// controller, in list order. 1 when every group found a controller.
    int autoSet();

    // ---- information lists ----------------------------------------------------------------

    /// "Detected Joysticks": one row per controller list entry. 0 with the message "No
    /// Joysticks Detected." when the list is not ready or empty; 0 and no message when not
    /// started.
    int tableJoys(PadTable_s* table);
    /// "Button Assignments": one row per action. 0 and no message when not started.
    int tableMapping(PadTable_s* table);
    /// "DirectInput Devices" (the device history): 0 with the message "Device History is
    /// Empty." when the history is empty; 0 and no message when not started.
    int tableHistory(PadTable_s* table);

    // ---- helpers for hosts ----------------------------------------------------------------

    /// The DirectInput scan code of a Windows virtual-key code; 0 for keys without one.
    static unsigned char scanOfVirtualKey(unsigned virtualKey);
    /// The DirectInput scan code of a Linux input-event key code (an X11 or Wayland key
    /// code minus 8); 0 for keys without one.
    static unsigned char scanOfEvdevKey(unsigned code);
    /// The aKeyScans name of a scan code, or null.
    static const char* keyName(unsigned char scan);
    /// The aJoyScans name of a code's low 7 bits, or null (a code with bit 6 has none).
    static const char* joyScanName(unsigned code);
    /// The aJoyTypes row with this id, or the row "Unknown".
    static const JoyAlias_s* joyType(unsigned id);

    struct ActionMap_s;
    struct AutoMap_s;

private:
    PADLOOM_LOCAL int findJoy(unsigned action) const;
    PADLOOM_LOCAL void addHistory(const GUID& guid, uint16_t vid, uint16_t pid, const char* name);
    PADLOOM_LOCAL void readJoystick(Joystick_s& joystick);
    PADLOOM_LOCAL int readHistory(std::FILE* file);

    void* window = nullptr;
    int started = 0;
    int xinputAvailable = 0;
    unsigned source = KEY_SOURCE_DINPUT;
    ActionMap_s* actions = nullptr;
    ActionMap_s* actionCache = nullptr;
    unsigned actionCount = 0;
    AutoMap_s* autoMap = nullptr;
    padloom::PadDevices* devices = nullptr;
    uint8_t dikState[256] = {};
    uint8_t wmState[256] = {};
    uint8_t keyboard[256] = {}; ///< the keyboard device state, kept from dinputKey
    Joystick_s* joysticks = nullptr;
    unsigned joystickCount = 0;
    unsigned lostCount = 0;
    int joysticksReady = 0;
    int lost = 0;
    int missing = 0;
    JoyDevice_s* history = nullptr;
    unsigned historyCount = 0;
    uint32_t* snowIds = nullptr;
    unsigned snowCount = 0;
};

#endif

/*
 * Holds the library's constant lookup tables and the small searches over them: controller input
 * names, key names, controller type rows and known models, plus maps from platform key codes to
 * scan codes. Most lookups scan a fixed array in order and return the first row that matches, so a
 * table may repeat a value and the earlier row wins. Misses fall back to 0, null or, for
 * controller types, the table's last row. identifyModel turns a device's id or product name into a
 * type id, which joyType then turns into a row with its names. The GUID helpers test GUID structs
 * field by field.
 */
#include "padloom/Internal.h"

#include <cctype>

// Controller inputs: axes and sliders (minus, then plus), four hats, 32 buttons.
const JoyAction_s aJoyScans[mTOTAL_JOYSCANS] = {
    {0, "X AXIS,-"},   {1, "X AXIS,+"},   {2, "Y AXIS,-"},   {3, "Y AXIS,+"},
    {4, "Z AXIS,-"},   {5, "Z AXIS,+"},   {6, "X ROT,-"},    {7, "X ROT,+"},
    {8, "Y ROT,-"},    {9, "Y ROT,+"},    {10, "Z ROT,-"},   {11, "Z ROT,+"},
    {12, "SLIDER0,-"}, {13, "SLIDER0,+"}, {14, "SLIDER1,-"}, {15, "SLIDER1,+"},
    {16, "POV0,UP"},   {17, "POV0,DOWN"}, {18, "POV0,LEFT"}, {19, "POV0,RIGHT"},
    {20, "POV1,UP"},   {21, "POV1,DOWN"}, {22, "POV1,LEFT"}, {23, "POV1,RIGHT"},
    {24, "POV2,UP"},   {25, "POV2,DOWN"}, {26, "POV2,LEFT"}, {27, "POV2,RIGHT"},
    {28, "POV3,UP"},   {29, "POV3,DOWN"}, {30, "POV3,LEFT"}, {31, "POV3,RIGHT"},
    {32, "BUTTON 0"},  {33, "BUTTON 1"},  {34, "BUTTON 2"},  {35, "BUTTON 3"},
    {36, "BUTTON 4"},  {37, "BUTTON 5"},  {38, "BUTTON 6"},  {39, "BUTTON 7"},
    {40, "BUTTON 8"},  {41, "BUTTON 9"},  {42, "BUTTON 10"}, {43, "BUTTON 11"},
    {44, "BUTTON 12"}, {45, "BUTTON 13"}, {46, "BUTTON 14"}, {47, "BUTTON 15"},
    {48, "BUTTON 16"}, {49, "BUTTON 17"}, {50, "BUTTON 18"}, {51, "BUTTON 19"},
    {52, "BUTTON 20"}, {53, "BUTTON 21"}, {54, "BUTTON 22"}, {55, "BUTTON 23"},
    {56, "BUTTON 24"}, {57, "BUTTON 25"}, {58, "BUTTON 26"}, {59, "BUTTON 27"},
    {60, "BUTTON 28"}, {61, "BUTTON 29"}, {62, "BUTTON 30"}, {63, "BUTTON 31"},
};

// The keys a binding may use: the main block's digits, letters and symbols, the keypad and
// the arrows. Extended keys (keypad divide, arrows) have bit 7 set.
const KeyAction_s aKeyScans[mTOTAL_KEYSCANS] = {
    {0x02, "1"},         {0x03, "2"},        {0x04, "3"},        {0x05, "4"},
    {0x06, "5"},         {0x07, "6"},        {0x08, "7"},        {0x09, "8"},
    {0x0A, "9"},         {0x0B, "0"},        {0x0C, "-"},        {0x0D, "="},
    {0x10, "Q"},         {0x11, "W"},        {0x12, "E"},        {0x13, "R"},
    {0x14, "T"},         {0x15, "Y"},        {0x16, "U"},        {0x17, "I"},
    {0x18, "O"},         {0x19, "P"},        {0x1A, "["},        {0x1B, "]"},
    {0x2B, "\\"},        {0x1E, "A"},        {0x1F, "S"},        {0x20, "D"},
    {0x21, "F"},         {0x22, "G"},        {0x23, "H"},        {0x24, "J"},
    {0x25, "K"},         {0x26, "L"},        {0x27, ";"},        {0x28, "'"},
    {0x2C, "Z"},         {0x2D, "X"},        {0x2E, "C"},        {0x2F, "V"},
    {0x30, "B"},         {0x31, "N"},        {0x32, "M"},        {0x33, ","},
    {0x34, "."},         {0x35, "/"},        {0x47, "NUMPAD,7"}, {0x48, "NUMPAD,8"},
    {0x49, "NUMPAD,9"},  {0xB5, "NUMPAD,/"}, {0x4B, "NUMPAD,4"}, {0x4C, "NUMPAD,5"},
    {0x4D, "NUMPAD,6"},  {0x37, "NUMPAD,*"}, {0x4F, "NUMPAD,1"}, {0x50, "NUMPAD,2"},
    {0x51, "NUMPAD,3"},  {0x4A, "NUMPAD,-"}, {0x52, "NUMPAD,0"}, {0x53, "NUMPAD,."},
    {0x4E, "NUMPAD,+"},  {0xC8, "DIR,UP"},   {0xD0, "DIR,DOWN"}, {0xCB, "DIR,LEFT"},
    {0xCD, "DIR,RIGHT"},
};

// joyType searches these rows by id in order, so the ids need not be sorted. The last row is also
// what every unknown id gets, so it must stay last. Ids are unique here; a repeated id would make
// the later row unreachable. Every type in aJoyModels is an id of some row here, and the 0 that
// identifyModel returns on no match selects the first row.
const JoyAlias_s aJoyTypes[mTOTAL_JOYTYPES] = {
    {0x0, "Generic", "Generic GameJoy"},
    {0x1, "NES", "Tomee NES/USB Adapter"},
    {0x2, "NES", "RetroUSB NES/USB Adapter"},
    {0x3, "NES", "RetroUSB NES/USB Adapter v2"},
    {0x4, "Super NES", "SFC/USB Adapter"},
    {0x5, "Super NES", "Super SmartJoy 2"},
    {0x6, "Super NES", "Tomee SNES/USB Adapter"},
    {0x7, "Super NES", "RetroUSB SNES/USB Adapter"},
    {0x8, "Super NES", "BUFFALO BSGP801"},
    {0x9, "N64", "Mayflash N64/USB Adapter"},
    {0xA, "N64", "RetroUSB N64/USB Adapter"},
    {0xB, "GameCube", "Mayflash GameCube/USB Adapter"},
    {0xC, "GameCube", "CiRKA NGC"},
    {0xD, "Wii Classic", "Mayflash Wii Classic/USB Adapter"},
    {0xE, "Wii U Pro", "Mayflash Wii U Pro/USB Adapter"},
    {0xF, "Joy-Con", "Nintendo Joy-Con (Left)"},
    {0x10, "Joy-Con", "Nintendo Joy-Con (Right)"},
    {0x11, "Switch Pro", "Nintendo Switch Pro"},
    {0x12, "HORIPAD", "HORI HoriPad Switch"},
    {0x13, "Pokken", "HORI Pokken Tournament"},
    {0x14, "Genesis", "Mayflash Genesis/USB Adapter"},
    {0x15, "Saturn", "Mayflash Saturn/USB Adapter"},
    {0x16, "DualShock 3", "Mayflash PlayStation 3/USB Adapter"},
    {0x17, "DualShock 3", "Sony DualShock 3"},
    {0x18, "Navigation", "Sony Navigation"},
    {0x19, "DualShock 4", "Sony DualShock 4"},
    {0x1A, "HORIPAD", "HORI MiniPad 4"},
    {0x8000, "XInput", "XInput (P1)"},
    {0x8001, "XInput", "XInput (P2)"},
    {0x8002, "XInput", "XInput (P3)"},
    {0x8003, "XInput", "XInput (P4)"},
    {0x1B, "XBOX 360", "Microsoft XBOX 360"},
    {0x1C, "XBOX One", "Microsoft XBOX One"},
    {0x1D, "SideWinder", "SideWinder GamePad"},
    {0x1E, "SideWinder", "SideWinder GamePad Pro"},
    {0x1F, "SideWinder", "SideWinder GamePad PnP"},
    {0x20, "8Bitdo", "8Bitdo"},
    {0x21, "8Bitdo Pro", "8Bitdo Pro"},
    {0x22, "8Bitdo Mega", "8Bitdo Mega"},
    {0x23, "8Bitdo Zero", "8Bitdo Zero"},
    {0x24, "Arcade", "8Bitdo Arcade"},
    {0x25, "RB8-64", "8Bitdo RB8-64"},
    {0x26, "WingMan", "Logitech WingMan Extreme Digital 3D"},
    {0x27, "ActionPad", "Logitech WingMan ActionPad"},
    {0x28, "Dual Action", "Logitech Dual Action"},
    {0x29, "RumblePad 2", "Logitech RumblePad 2"},
    {0x2A, "F-Series", "Logitech GamePad F-Series"},
    {0x2B, "F-Series", "Logitech GamePad F-Series"},
    {0x2C, "F-Series", "Logitech GamePad F-Series"},
    {0x2D, "FightPad", "MadCatz FightPad"},
    {0x2E, "Guitar", "RedOctane X-Plorer (Guitar)"},
    {0x2F, "Guitar", "RedOctane X-Plorer (Controller)"},
    {0x30, "GamePad Pro", "Gravis GamePad Pro"},
    {0x31, "Eliminator", "Gravis Eliminator GamePad"},
    {0x32, "Eliminator", "Gravis Eliminator AfterShock"},
    {0x33, "Recoil", "Game Elements GGE909 Recoil"},
    {0x34, "VibraForce", "Trust VibraForce 850F"},
    {0x35, "Flight Yoke", "CH Flight Sim Yoke"},
    {0x8004, "Unknown", "Unknown"},
};

namespace padloom {

// Known models by vendor and product id, or by product name (some names keep the trailing
// or doubled spaces that the devices report).
const JoyModel_s aJoyModels[mTOTAL_JOYMODELS] = {
    {0x1, 0x00211D57, " NES PC Game Pad   "},
    {0x2, 0x0003F000, nullptr},
    {0x3, 0xF06404D8, "NES RetroPort"},
    {0x4, 0x88660925, "SFC/USB Pad"},
    {0x5, 0x06676666, "Super SmartJoy 2"},
    {0x6, 0x00201D57, "SNES PC Game Pad   "},
    {0x7, 0x00F1F000, nullptr},
    {0x8, 0x20600583, nullptr},
    {0x9, 0x18790079, nullptr},
    {0xA, 0x00041234, nullptr},
    {0xB, 0x18470079, "MAYFLASH GameCube Controller Adapter"},
    {0xB, 0x18430079, "MAYFLASH GameCube Controller Adapter"},
    {0xC, 0x954E0079, "NGC USB Gamepad"},
    {0xD, 0x03011D79, "Dual Box WII"},
    {0xE, 0x18000079, "Mayflash WiiU Pro Game Controller Adapter"},
    {0xF, 0x2006057E, nullptr},
    {0x10, 0x2007057E, nullptr},
    {0x11, 0x2009057E, nullptr},
    {0x12, 0x00C10F0D, "HORIPAD S"},
    {0x13, 0x00920F0D, "POKKEN CONTROLLER"},
    {0x14, 0x18AE0079, "Mayflash MD USB Adapter"},
    {0x15, 0x187A0079, "SS Controller Adapter-Dinput"},
    {0x16, 0x18010079, "Mayflash PS3 Game Controller Adapter"},
    {0x17, 0x0268054C, "PLAYSTATION(R)3 Controller"},
    {0x18, 0x042F054C, nullptr},
    {0x19, 0x05C4054C, "Sony Computer Entertainment Wireless Controller"},
    {0x19, 0x09CC054C, nullptr},
    {0x1A, 0x00EE0F0D, "HORIPAD mini4"},
    {0x1B, 0x028E045E, "Controller (XBOX 360 for Windows)"},
    {0x1B, 0x02A1045E, "Controller (XBOX 360 Wireless Receiver for Windows)"},
    {0x1C, 0, "Controller (XBOX One for Windows)"},
    {0x1C, 0, "Controller (XBOX One Wireless Receiver for Windows)"},
    {0x1C, 0x02E0045E, "XBOX Bluetooth Gamepad"},
    {0x1D, 0x0007045E, "SideWinder Game Pad USB version 1.0"},
    {0x1E, 0x0026045E, "Microsoft SideWinder Game Pad Pro"},
    {0x1F, 0x0027045E, "Microsoft SideWinder Plug & Play Game Pad"},
    {0x20, 0xAB112DC8, "FC30  Joystick"},
    {0x20, 0x28102DC8, "8Bitdo FC30 GamePad"},
    {0x20, 0xAB122DC8, "NES30 Joystick"},
    {0x20, 0x28202DC8, "8Bitdo NES30 GamePad"},
    {0x20, 0xAB212DC8, "SFC30 Joystick"},
    {0x20, 0x28302DC8, "8Bitdo SFC30 GamePad"},
    {0x20, 0xAB202DC8, "SNES30 Joy    "},
    {0x20, 0x28402DC8, "8Bitdo SNES30 GamePad"},
    {0x21, 0x90002DC8, "8Bitdo FC30 Pro"},
    {0x21, 0x38102DC8, "8Bitdo FC30 Pro"},
    {0x21, 0x90012DC8, "8Bitdo NES30 Pro"},
    {0x21, 0x38202DC8, "8Bitdo NES30 Pro"},
    {0x21, 0x60002DC8, "8Bitdo SF30 Pro"},
    {0x21, 0x61002DC8, "8Bitdo SF30 Pro"},
    {0x21, 0x60012DC8, "8Bitdo SN30 Pro"},
    {0x21, 0x61012DC8, "8Bitdo SN30 Pro"},
    {0x22, 0x50062DC8, "8BitDo M30 gamepad"},
    {0x22, 0x06512DC8, nullptr},
    {0x23, 0x323205A0, "8Bitdo Zero GamePad"},
    {0x24, 0x10032DC8, "8Bitdo NES30 Arcade"},
    {0x24, 0x10802DC8, "8Bitdo NES30 Arcade"},
    {0x25, 0x90022DC8, "8Bitdo N64    "},
    {0x25, 0x38302DC8, "8Bitdo N64 GamePad"},
    {0x26, 0xC207046D, "Logitech WingMan Extreme Digital 3D (USB)"},
    {0x27, 0xC20B046D, "WingMan Action Pad"},
    {0x28, 0xC216046D, "Logitech Dual Action"},
    {0x29, 0xC218046D, "Logitech RumblePad 2 USB"},
    {0x29, 0xC219046D, "Logitech Cordless RumblePad 2"},
    {0x2A, 0xC21D046D, "Controller (Gamepad F310)"},
    {0x2B, 0xC21E046D, "Controller (Rumble Gamepad F510)"},
    {0x2C, 0xC21F046D, "Controller (Wireless Gamepad F710)"},
    {0x2D, 0x47280738, "Controller (Street Fighter IV FightPad)"},
    {0x2E, 0, "Guitar (Guitar Hero X-plorer  )"},
    {0x2F, 0x47481430, "Controller (Guitar Hero X-plorer  )"},
    {0x30, 0x40010428, nullptr},
    {0x31, 0x4005047D, "Eliminator GamePad Pro"},
    {0x32, 0x4006047D, "Eliminator AfterShock"},
    {0x33, 0x010B0F30, "GGE909 PC Recoil Pad"},
    {0x34, 0x002A06B6, "850F VIBRAFORCE FEEDBACK SIGHTFIGHTER"},
    {0x35, 0x00FF068E, "CH FLIGHT SIM YOKE USB"},
};

// Repeats the four aJoyTypes rows with ids 0x8000 to 0x8003 as an array of their own, in order, so
// element n holds the row for id 0x8000 + n.
const JoyAlias_s aXInputSlots[4] = {
    {0x8000, "XInput", "XInput (P1)"},
    {0x8001, "XInput", "XInput (P2)"},
    {0x8002, "XInput", "XInput (P3)"},
    {0x8003, "XInput", "XInput (P4)"},
};

namespace {

// Compares two NUL-terminated strings byte by byte, ignoring letter case. Each byte is widened
// through unsigned char first, because std::tolower on a negative char value is undefined. Spaces
// count like any other byte, so "SNES30 Joy    " matches only a name with the same four trailing
// spaces.
bool sameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        // Reached only when the lowered bytes are equal, so a zero here means both strings end
        // together.
        if (ca == 0) return true;
    }
}

} // namespace

// Walks aJoyModels in order and returns the type of the first row that matches either way: by
// vidpid, or by product name ignoring case. A row with vidpid 0 can only match by name, and a row
// with a null product can only match by id, so a device reporting vidpid 0 never matches on its
// id. Because both tests are made per row, an earlier row matching by name wins over a later one
// matching by id. A null name leaves only the id test, and no match returns 0.
uint32_t identifyModel(uint32_t vidpid, const char* name) {
    for (const JoyModel_s& model : aJoyModels) {
        if (model.vidpid != 0 && model.vidpid == vidpid) return model.type;
        if (model.product && name && sameNoCase(model.product, name)) return model.type;
    }
    return 0;
}

// True only when Data1, Data2, Data3 and all eight Data4 bytes are zero.
bool isZero(const GUID& guid) {
    if (guid.Data1 || guid.Data2 || guid.Data3) return false;
    for (uint8_t b : guid.Data4)
        if (b) return false;
    return true;
}

// Returns false at the first differing field, checking Data1 to Data3 before the eight Data4
// bytes.
bool sameGuid(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

} // namespace padloom

namespace {

// Windows virtual-key codes to scan codes; 0 where a key has none.
struct KeyPair {
    // from is the platform's key code and scan the scan code it maps to; both are single bytes, so
    // only codes up to 255 can be listed.
    uint8_t from, scan;
};

// scanOfVirtualKey searches this by from. Each from appears once, so row order does not matter,
// but a scan value may repeat: 0x10 and 0xA0 both give 0x2A.
constexpr KeyPair mVIRTUAL_KEYS[] = {
    {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38},
    {0x13, 0xC5}, {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39}, {0x21, 0xC9}, {0x22, 0xD1},
    {0x23, 0xCF}, {0x24, 0xC7}, {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0},
    {0x2D, 0xD2}, {0x2E, 0xD3}, {0x30, 0x0B}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04},
    {0x34, 0x05}, {0x35, 0x06}, {0x36, 0x07}, {0x37, 0x08}, {0x38, 0x09}, {0x39, 0x0A},
    {0x41, 0x1E}, {0x42, 0x30}, {0x43, 0x2E}, {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21},
    {0x47, 0x22}, {0x48, 0x23}, {0x49, 0x17}, {0x4A, 0x24}, {0x4B, 0x25}, {0x4C, 0x26},
    {0x4D, 0x32}, {0x4E, 0x31}, {0x4F, 0x18}, {0x50, 0x19}, {0x51, 0x10}, {0x52, 0x13},
    {0x53, 0x1F}, {0x54, 0x14}, {0x55, 0x16}, {0x56, 0x2F}, {0x57, 0x11}, {0x58, 0x2D},
    {0x59, 0x15}, {0x5A, 0x2C}, {0x5B, 0xDB}, {0x5C, 0xDC}, {0x5D, 0xDD}, {0x60, 0x52},
    {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D},
    {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A},
    {0x6E, 0x53}, {0x6F, 0xB5}, {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E},
    {0x74, 0x3F}, {0x75, 0x40}, {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44},
    {0x7A, 0x57}, {0x7B, 0x58}, {0x90, 0x45}, {0x91, 0x46}, {0xA0, 0x2A}, {0xA1, 0x36},
    {0xA2, 0x1D}, {0xA3, 0x9D}, {0xA4, 0x38}, {0xA5, 0xB8}, {0xBA, 0x27}, {0xBB, 0x0D},
    {0xBC, 0x33}, {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29}, {0xDB, 0x1A},
    {0xDC, 0x2B}, {0xDD, 0x1B}, {0xDE, 0x28}, {0xE2, 0x56},
};

// Linux input-event codes above the main block, where the scan code differs (the codes 1 to
// 88 are the scan codes themselves).
constexpr KeyPair mEVDEV_EXTENDED[] = {
    {96, 0x9C},  {97, 0x9D},  {98, 0xB5},  {99, 0xB7},  {100, 0xB8}, {102, 0xC7}, {103, 0xC8},
    {104, 0xC9}, {105, 0xCB}, {106, 0xCD}, {107, 0xCF}, {108, 0xD0}, {109, 0xD1}, {110, 0xD2},
    {111, 0xD3}, {119, 0xC5}, {125, 0xDB}, {126, 0xDC}, {127, 0xDD},
};

} // namespace

// Searches mVIRTUAL_KEYS linearly. A key code above 255 can never equal a byte entry, so it falls
// through to 0, as any unlisted code does. Example: 0x41 finds the pair {0x41, 0x1E} and returns
// 0x1E.
unsigned char Padloom::scanOfVirtualKey(unsigned virtualKey) {
    for (const KeyPair& k : mVIRTUAL_KEYS)
        if (k.from == virtualKey) return k.scan;
    return 0;
}

// Codes 1 to 88 pass through unchanged, except 84 and 85, which mEVDEV_EXTENDED does not list
// either, so they give 0. Higher codes go through the table: 103 returns 0xC8, while 101 or any
// code above 127 returns 0. Code 0 also returns 0.
unsigned char Padloom::scanOfEvdevKey(unsigned code) {
    if (code >= 1 && code <= 88 && code != 84 && code != 85) return static_cast<uint8_t>(code);
    for (const KeyPair& k : mEVDEV_EXTENDED)
        if (k.from == code) return k.scan;
    return 0;
}

// Returns the name of the first aKeyScans row with this scan code, or null when no row has it.
// Example: 0xC8 gives "DIR,UP"; 0x01 gives null.
const char* Padloom::keyName(unsigned char scan) {
    for (const KeyAction_s& key : aKeyScans)
        if (key.scan == scan) return key.name;
    return nullptr;
}

// Indexes aJoyScans by position, using the low seven bits of the code, so bit 7 and any higher bit
// are ignored and the rows must stay in id order. Example: 0x85 keeps 5 and returns "X AXIS,+". A
// low part of mTOTAL_JOYSCANS or more gives null.
const char* Padloom::joyScanName(unsigned code) {
    const unsigned low = code & 0x7F;
    return low < mTOTAL_JOYSCANS ? aJoyScans[low].name : nullptr;
}

// Returns the first aJoyTypes row with this id. An id no row has gets the last row rather than
// null, so callers always receive a row. Example: 0x8004 and 0x9999 both give the last row.
const JoyAlias_s* Padloom::joyType(unsigned id) {
    for (const JoyAlias_s& row : aJoyTypes)
        if (row.id == id) return &row;
    return &aJoyTypes[mTOTAL_JOYTYPES - 1];
}

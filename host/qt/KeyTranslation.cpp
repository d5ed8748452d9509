/*
 * Turns a Qt key event into a numeric key code, and a menu accelerator's text into the key
 * sequences that trigger it. Letters, digits, function keys and keypad digits are computed from
 * their offset in Qt's key ranges. Other keys come from two lookup tables, with keypad keys tried
 * first. Anything left over yields 0.
 */
#include "host/qt/KeyTranslation.h"

#include <QKeyEvent>

namespace {

struct KeyPair_s {
    int key;
    unsigned virtualKey;
};

// Keys outside the letters and digits, by their Qt names.
constexpr KeyPair_s mKEYS[] = {
    {Qt::Key_Backspace, 0x08},   {Qt::Key_Tab, 0x09},       {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},     {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},
    {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
};

// The keypad's keys while Num Lock is on.
constexpr KeyPair_s mKEYPAD[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E},    {Qt::Key_Slash, 0x6F}, {Qt::Key_Enter, 0x0D},
};

} // namespace

unsigned virtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    // Keypad keys are tried first, so a keypad digit gets its own code instead of the plain
    // digit's: keypad 5 gives 0x60 + 5 = 0x65. A keypad key found in neither keypad check falls
    // through to the ordinary lookups.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 0x60u + static_cast<unsigned>(key - Qt::Key_0);
        for (const KeyPair_s& pair : mKEYPAD)
            if (pair.key == key) return pair.virtualKey;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + static_cast<unsigned>(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + static_cast<unsigned>(key - Qt::Key_0);
    // F3 gives 0x70 + 2 = 0x72. Letters map to their upper-case character and digits to their
    // digit character, e.g. Key_C gives 'C'.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70u + static_cast<unsigned>(key - Qt::Key_F1);
    for (const KeyPair_s& pair : mKEYS)
        if (pair.key == key) return pair.virtualKey;
    // Shifted symbols keep the key they are on only through the native code; leave them.
    return 0;
}

QList<QKeySequence> acceleratorKeys(const char* text) {
    const QString keys = QString::fromLatin1(text);
    QList<QKeySequence> sequences{QKeySequence(keys)};
    // An accelerator ending in "Return" also gets the same text with those six characters replaced
    // by "Enter", so "Ctrl+Return" adds "Ctrl+Enter" and either Enter key triggers it.
    if (keys.endsWith(QLatin1String("Return")))
        sequences.append(QKeySequence(keys.chopped(6) + QLatin1String("Enter")));
    return sequences;
}

#include "host/qt/KeyTranslation.h"

#include <QInputDevice>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

unsigned translate(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A keyboard of the test's own: without one Qt makes a process-wide one and keeps it.
    static const QInputDevice keyboard("test keyboard", 1, QInputDevice::DeviceType::Keyboard);
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, 0, QString(), false, 1,
                          &keyboard);
    return virtualKeyOf(event);
}

TEST(KeyTranslation, QtKeysBecomeVirtualKeyCodes) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        unsigned virtualKey;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},           {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_0, Qt::NoModifier, '0'},           {Qt::Key_9, Qt::NoModifier, '9'},
        {Qt::Key_Left, Qt::NoModifier, 0x25},       {Qt::Key_Up, Qt::NoModifier, 0x26},
        {Qt::Key_Right, Qt::NoModifier, 0x27},      {Qt::Key_Down, Qt::NoModifier, 0x28},
        {Qt::Key_0, Qt::KeypadModifier, 0x60}, // the keypad's digits are keys of their own
        {Qt::Key_7, Qt::KeypadModifier, 0x67},      {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},   {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
        {Qt::Key_Period, Qt::KeypadModifier, 0x6E}, {Qt::Key_Slash, Qt::KeypadModifier, 0x6F},
        {Qt::Key_Minus, Qt::NoModifier, 0xBD},      {Qt::Key_F1, Qt::NoModifier, 0x70},
        {Qt::Key_Pause, Qt::NoModifier, 0x13},      {Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0}, // a shifted symbol has none of its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(translate(c.key, c.modifiers), c.virtualKey) << std::hex << c.key;
}

} // namespace

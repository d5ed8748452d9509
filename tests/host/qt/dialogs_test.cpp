// The dialogs as widgets on Qt's offscreen platform.
#include "core/Console.h"
#include "host/InputActions.h"
#include "host/MenuCommands.h"
#include "host/qt/ColorDialog.h"
#include "host/qt/InputDialog.h"
#include "host/qt/QtDialogs.h"
#include "hostmix/hostmix.h"
#include "padloom/qt/PadListDialog.h"
#include "tests/host/FakeClock.h"
#include "tests/host/FakePlatform.h"
#include "tests/host/TempFolder.h"
#include "video/Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The five values in the order getAdjustments writes them.
struct Adjustments {
    double v[5];
};

Adjustments read(video::Display& display) {
    Adjustments a{};
    display.getAdjustments(&a.v[0], &a.v[1], &a.v[2], &a.v[3], &a.v[4]);
    return a;
}

TEST(ColorDialog, SlidersPreviewLiveAndTheWaysOutKeepOrUndo) {
    video::Display display;
    // The labels map value to percent: index 0 shows 50 + 100 × value, so 0.7 gives 120% and 0.0
    // gives 50%. Hue shows −50 + 100 × value, and saturation 200 × value. The sliders run in
    // hundredths.
    display.setAdjustments(0.7, 0.5, 0.42, 0.38, 0.25);
    int redraws = 0;
    {
        auto* dialog = new ColorDialog(
            display, [&] { ++redraws; }, nullptr);
        EXPECT_EQ(dialog->slider(0)->value(), 70);
        EXPECT_EQ(dialog->label(0)->text(), "120%");
        EXPECT_EQ(dialog->label(2)->text(), "-8%"); // hue 0.42: -50 + 42
        EXPECT_EQ(dialog->label(3)->text(), "76%"); // saturation doubled
        // A slider writes the display at once and asks for one redraw.
        dialog->slider(3)->setValue(100);
        EXPECT_EQ(dialog->label(3)->text(), "200%");
        EXPECT_DOUBLE_EQ(read(display).v[3], 1.0); // at once
        EXPECT_EQ(redraws, 1);
        dialog->reject(); // Cancel keeps what the sliders show
        EXPECT_DOUBLE_EQ(read(display).v[3], 1.0);
        // reject doesn't delete this dialog, so the test does.
        delete dialog;
    }
    {
        // Closed from its frame: the values from before it opened come back.
        auto* dialog = new ColorDialog(
            display, [] {}, nullptr);
        dialog->show();
        dialog->slider(0)->setValue(0);
        EXPECT_DOUBLE_EQ(read(display).v[0], 0.0);
        EXPECT_EQ(dialog->label(0)->text(), "50%");
        dialog->close(); // deletes itself
        // The dialog deletes itself through a deferred delete, which runs only when events are
        // processed. Only then are the values from when it opened, 0.7 and 1.0, put back.
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(read(display).v[0], 0.7);
        // Saturation stays 1.0, the value kept by the first dialog's Cancel, because this dialog's
        // snapshot was taken when it opened.
        EXPECT_DOUBLE_EQ(read(display).v[3], 1.0);
    }
    {
        auto* dialog = new ColorDialog(
            display, [] {}, nullptr);
        // Default sets the first value to 0.5 and leaves the hue slider at 42.
        dialog->pressDefault();
        EXPECT_EQ(dialog->slider(2)->value(), 42);
        EXPECT_DOUBLE_EQ(read(display).v[0], 0.5);
        // OK keeps what the dialog shows.
        dialog->accept();
        EXPECT_DOUBLE_EQ(read(display).v[4], 0.25);
        delete dialog;
    }
}

// Binds each action as the program starts: the first 17 general actions get their default keys.
// Then come the two jacks' actions: keypad actions get a key, the rest a joystick binding with no
// device. The jack's index, 0 or 1, sits from bit 12 up, so the dialog shows "P1 : …" for jack 1
// and "P2 : …" for jack 2.
class InputDialogTest : public ::testing::Test {
protected:
    InputDialogTest() {
        pads.start(nullptr, 0);
        for (unsigned i = 0; i < 17; ++i) {
            pads.setName(i, mINPUT_ACTIONS[i].name);
            pads.setKey(i, mINPUT_DEFAULT_KEYS[i]);
        }
        for (unsigned i = 0; i < 2 * mPORT_ACTIONS_PER_JACK; ++i) {
            const unsigned index = mPORT_ACTION_FIRST + i;
            pads.setName(index, mPORT_ACTIONS[i].name);
            if (keypadKeyOfAction(index) != mKEYPAD_NONE)
                pads.setKey(index, static_cast<unsigned char>(mPORT_ACTIONS[i].defaultInput));
            else
                pads.setJoy(index, GUID{},
                            mPORT_ACTIONS[i].defaultInput | (i / mPORT_ACTIONS_PER_JACK) << 12);
        }
    }
    // Keys come from keyboard 0, with down given as 1 and up as 0.
    void key(unsigned char scan, bool down) { pads.keyEvent(0, scan, down ? 1 : 0); }

    Padloom pads{mALL_ACTIONS};
    Console console;
    // The lock the dialog is handed along with the pads and the console.
    std::recursive_mutex mutex;
};

constexpr unsigned char mKEY_A = 0x1E, mKEY_B = 0x30, mKEY_Q = 0x10;

TEST_F(InputDialogTest, ASequenceWaitsForReleaseBindsInTurnAndCancelUndoesIt) {
    InputDialog dialog(pads, console, mutex, nullptr);
    EXPECT_EQ(dialog.binding(3)->text(), "DIR,UP");
    EXPECT_TRUE(dialog.button(InputSession::mOK)->isEnabled());

    // Q is already down when the sequence starts. The dialog waits until every key is up before it
    // arms, so Q binds nothing.
    key(mKEY_Q, true); // held when the sequence starts
    dialog.button(InputSession::mSET_PLAYER1)->click();
    // OK and Cancel are off for the whole sequence.
    EXPECT_FALSE(dialog.button(InputSession::mOK)->isEnabled());
    EXPECT_FALSE(dialog.button(InputSession::mCANCEL)->isEnabled());
    EXPECT_NE(dialog.state().message().find("[Player 1, Up]"), std::string::npos);
    dialog.tick();
    dialog.tick();
    EXPECT_EQ(dialog.binding(3)->text(), "DIR,UP"); // nothing until everything is released
    EXPECT_EQ(dialog.state().look(3), RowLook_e::Current);
    EXPECT_EQ(dialog.state().look(4), RowLook_e::InSequence);
    EXPECT_EQ(dialog.state().look(0), RowLook_e::Outside);
    key(mKEY_Q, false);
    // Once Q is up, one tick arms the capture.
    dialog.tick(); // armed
    key(mKEY_A, true);
    dialog.tick();
    EXPECT_EQ(dialog.binding(3)->text(), "A");
    EXPECT_EQ(dialog.state().currentAction(), 4u);
    // A is still down, so action 4 waits for a release before taking a key.
    dialog.tick(); // still held: the next action waits
    EXPECT_EQ(dialog.binding(4)->text(), "DIR,DOWN");
    key(mKEY_A, false);
    dialog.tick();
    key(mKEY_B, true);
    dialog.tick();
    key(mKEY_B, false);
    EXPECT_EQ(dialog.binding(4)->text(), "B");

    // Escape ends the sequence and keeps what was bound.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape comes as a Qt key event, and the next tick ends the capture.
    QApplication::sendEvent(&dialog, &escape);
    dialog.tick();
    EXPECT_FALSE(dialog.state().capturing());
    EXPECT_TRUE(dialog.button(InputSession::mOK)->isEnabled());
    EXPECT_EQ(dialog.binding(3)->text(), "A");
    EXPECT_EQ(dialog.binding(5)->text(), "DIR,LEFT");
    QKeyEvent escapeUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escapeUp);

    // Cancel restores the bindings from when the dialog opened, so action 3 is back to its default
    // although A was bound.
    dialog.button(InputSession::mCANCEL)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    unsigned char scan = 0;
    ASSERT_TRUE(pads.getKey(3, &scan));
    EXPECT_EQ(scan, mINPUT_DEFAULT_KEYS[3]); // the bindings the dialog opened with
}

TEST_F(InputDialogTest, AJacksPadIsNamedWhileUnpluggedAndSetJackBindsItsButtonsAndKnob) {
    InputDialog dialog(pads, console, mutex, nullptr);
    constexpr unsigned mJ2 = mPORT_ACTION_FIRST + mPORT_ACTIONS_PER_JACK;
    // A jack's joystick binding is shown with its pad's number even though no pad is plugged in.
    EXPECT_EQ(dialog.binding(mPORT_ACTION_FIRST + 4)->text(), "P1 : BUTTON 0"); // jack 1, A
    EXPECT_EQ(dialog.binding(mJ2)->text(), "P2 : POV0,UP");
    EXPECT_EQ(dialog.binding(mJ2 + mPORT_ACTION_KNOB)->text(), "P2 : X AXIS,+");
    auto* tabs = dialog.findChild<QTabWidget*>("IDC_INPUT_JACKS");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Set Jack 2 turns to jack 2's page and starts at its first action.
    dialog.button(InputSession::mSET_JACK2)->click();
    EXPECT_EQ(tabs->currentIndex(), 1); // the page of the jack being bound
    EXPECT_NE(dialog.state().message().find("[Jack 2, Up]"), std::string::npos);
    // No key is down, so a single tick arms the capture.
    dialog.tick(); // armed
    key(mKEY_A, true);
    dialog.tick();
    key(mKEY_A, false);
    dialog.tick();
    EXPECT_EQ(dialog.binding(mJ2)->text(), "A");
    EXPECT_EQ(dialog.state().currentAction(), mJ2 + 1);
    // The sequence ends on the knobs, which ask for a stick.
    for (unsigned i = 1; i < mPORT_ACTION_KNOB; ++i) {
        key(mKEY_B, true);
        dialog.tick();
        key(mKEY_B, false);
        dialog.tick();
    }
    EXPECT_EQ(dialog.state().currentAction(), mJ2 + mPORT_ACTION_KNOB);
    // Pressing B still moves on through the knob actions, one per press, as the next loop shows.
    EXPECT_NE(dialog.state().message().find("Move the stick"), std::string::npos);
    EXPECT_EQ(dialog.binding(mJ2 + mPORT_ACTION_KNOB2)->text(), "P2 : X ROT,+");
    // Then the keypad's keys, which start on the number pad.
    EXPECT_EQ(dialog.binding(mJ2 + mPORT_ACTION_KEYPAD + 9)->text(), "NUMPAD,*");
    for (unsigned i = mPORT_ACTION_KNOB; i < mPORT_ACTION_KEYPAD; ++i) {
        key(mKEY_B, true);
        dialog.tick();
        key(mKEY_B, false);
        dialog.tick();
    }
    EXPECT_EQ(dialog.state().currentAction(), mJ2 + mPORT_ACTION_KEYPAD);
    EXPECT_NE(dialog.state().message().find("[Jack 2, Key 1]"), std::string::npos);
    // The last of jack 2's actions is still part of the sequence.
    EXPECT_EQ(dialog.state().look(mJ2 + mPORT_ACTIONS_PER_JACK - 1), RowLook_e::InSequence);
    key(mKEY_Q, true);
    dialog.tick();
    key(mKEY_Q, false);
    dialog.tick();
    EXPECT_EQ(dialog.binding(mJ2 + mPORT_ACTION_KEYPAD)->text(), "Q");
    // The row's object name holds the jack and the key, counted from 1.
    EXPECT_EQ(dialog.binding(mJ2 + mPORT_ACTION_KEYPAD)->objectName(), "IDC_INPUT_J2_KEY_1");
    // Binding jack 2's keypad leaves jack 1's as it was.
    EXPECT_EQ(dialog.binding(mPORT_ACTION_FIRST + mPORT_ACTION_KEYPAD)->text(), "NUMPAD,1");
    dialog.button(InputSession::mOK)->click();
}

TEST_F(InputDialogTest, LightGunBoxesToggleTheConsoleFlags) {
    InputDialog dialog(pads, console, mutex, nullptr);
    const QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    // The second box works mCTL_PEN2 alone, and a second click clears it again.
    boxes[1]->click();
    EXPECT_TRUE(console.getControl() & mCTL_PEN2);
    EXPECT_FALSE(console.getControl() & mCTL_PEN1);
    boxes[1]->click();
    EXPECT_FALSE(console.getControl() & mCTL_PEN2);
}

// The key being bound must not also work a control: during a sequence the focus stays on the
// dialog itself, whatever the keys or the mouse do, and Cancel undoes the check boxes too.
TEST_F(InputDialogTest, ASequenceKeepsTheFocusOffTheControlsAndCancelUndoesEverything) {
    // A press sends both the down and the up, with the " " text a real Space brings.
    const auto press = [](QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(target, &down);
        QApplication::sendEvent(target, &up);
    };
    InputDialog dialog(pads, console, mutex, nullptr);
    dialog.show();
    const QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    QPushButton* setPlayer1 = dialog.button(InputSession::mSET_PLAYER1);
    setPlayer1->setFocus();
    // Space on the focused button clicks it, starting the sequence from the keyboard.
    press(setPlayer1, Qt::Key_Space); // Set Player 1 by the keyboard
    ASSERT_TRUE(dialog.state().capturing());
    EXPECT_EQ(dialog.focusWidget(), &dialog);
    // Tab doesn't move the focus off the dialog during a sequence.
    press(dialog.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), &dialog);
    // Space reaches the dialog as the key to bind, not any check box, so no flag changes.
    press(dialog.focusWidget(), Qt::Key_Space); // the key to bind
    EXPECT_FALSE(console.getControl() & (mCTL_PEN1 | mCTL_PEN2));
    boxes[1]->click(); // the mouse still works the boxes, but they take no focus
    EXPECT_EQ(dialog.focusWidget(), &dialog);
    EXPECT_TRUE(console.getControl() & mCTL_PEN2);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    dialog.tick();
    EXPECT_FALSE(dialog.state().capturing());
    // When the sequence ends, the focus goes back to the button that started it.
    EXPECT_EQ(dialog.focusWidget(), setPlayer1);
    boxes[0]->click();
    EXPECT_TRUE(console.getControl() & mCTL_PEN1);
    QKeyEvent escapeUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escapeUp);

    dialog.button(InputSession::mCANCEL)->click();
    // Cancel undoes both flags, the one set during the sequence and the one set after.
    EXPECT_FALSE(console.getControl() & (mCTL_PEN1 | mCTL_PEN2));
}

TEST_F(InputDialogTest, AMissingControllerIsListedAndStaysMissingOnRescan) {
    const GUID gone{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Action 7, Player 1's A, is bound to a controller that isn't attached.
    ASSERT_TRUE(pads.setJoy(7, gone, 0x20)); // Player 1, A on a controller not attached
    pads.refresh(0);
    pads.isPressed(7);
    {
        InputDialog dialog(pads, console, mutex, nullptr);
        // The dialog shows such a binding as an error instead of a name.
        EXPECT_EQ(dialog.binding(7)->text(), "ERROR : JOYSTICK MISSING");
        dialog.reject();
    }
    MissingDialog missing(pads, nullptr);
    ASSERT_EQ(missing.list()->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = missing.list()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "Player 1, A");
    // The GUID's fields are printed in order as hex: 0x12345678, 0x9ABC, 0xDEF0, then the eight
    // bytes 01…08.
    EXPECT_EQ(row->text(1), "12345678-9ABC-DEF0-0102-030405060708");
    EXPECT_EQ(row->text(2), "Unknown");
    missing.rescan();
    // Rescan finds the controller still missing, so the row and the dialog stay.
    EXPECT_EQ(missing.list()->topLevelItemCount(), 1); // still missing: the dialog stays
}

TEST_F(InputDialogTest, TheButtonAssignmentsList) {
    PadTable_s table;
    ASSERT_TRUE(pads.tableMapping(&table));
    PadListDialog dialog(table, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Button Assignments");
    // The list has one row per action, the jacks' actions included.
    ASSERT_EQ(dialog.list()->rowCount(), static_cast<int>(mALL_ACTIONS)); // with the jacks'
    ASSERT_EQ(dialog.list()->columnCount(), 6);
    EXPECT_EQ(dialog.list()->horizontalHeaderItem(4)->text(), "GUID");
    // The GUID column is there but has zero width.
    EXPECT_EQ(dialog.list()->columnWidth(4), 0);
    // Row 2 is pause, bound to Q, and row 32 is jack 1's knob.
    EXPECT_EQ(dialog.list()->item(2, 1)->text(), "pause");
    EXPECT_EQ(dialog.list()->item(2, 5)->text(), "Q");
    EXPECT_EQ(dialog.list()->item(32, 1)->text(), "j1knob");
}

// The colour dialog inside the program: a front end on a recording window system, with the
// dialogs of the Qt layer.
class ColorDialogInProgram : public ::testing::Test {
protected:
    // The "manual" device is set for the tests and cleared again in the destructor. The fake
    // platform is pointed at the front end and the Qt dialogs, so commands open real dialogs.
    ColorDialogInProgram() {
        hm_setDevice("manual");
        platform.frontend = &frontend;
        platform.commandDialogs = &dialogs;
    }
    ~ColorDialogInProgram() override {
        // Any colour dialog a test left open is deleted before the device is cleared.
        delete dialogs.colorDialog();
        hm_setDevice(nullptr);
    }

    TempFolder temp;
    FakeClock clock;
    FakePlatform platform;
    // The members are built in the order declared. The front end needs temp, clock and platform,
    // and the dialogs need owner and mainWindow, all of which come before them.
    Frontend frontend{platform, temp.folder(), clock};
    Frontend* owner = &frontend;
    QWidget mainWindow;
    QtDialogs dialogs{owner, [this] { return &mainWindow; }};
};

TEST_F(ColorDialogInProgram, WithoutFramesAChangeIsShownInTheNewColours) {
    ASSERT_TRUE(frontend.startup(""));
    // The last drawing path made by the fake platform, which counts draws and records the palette
    // it drew with.
    CountingPath& path = *platform.paths.last;
    // The loop runs twice: once after Close, with no cartridge, and once with the demo paused, so
    // no frames are running either time.
    for (const int command : {mCMD_CLOSE, mCMD_PAUSE}) {
        if (command == mCMD_PAUSE) {
            ASSERT_TRUE(frontend.commands->openDemo());
        }
        frontend.commands->onCommand(command); // no cartridge; then a paused one
        frontend.commands->onCommand(mCMD_ADJUST_COLOR);
        ColorDialog* dialog = dialogs.colorDialog();
        ASSERT_NE(dialog, nullptr);
        const int draws = path.draws;
        // The slider goes to the other end from where it stands, so the value always changes.
        dialog->slider(0)->setValue(dialog->slider(0)->value() == 0 ? 100 : 0);
        EXPECT_GT(path.draws, draws);
        // The draw used the new palette, not the one from before the change.
        EXPECT_EQ(path.drawnPalette0F, path.palette0F) << command;
        dialog->accept();
    }
    frontend.shutdown();
}

TEST_F(ColorDialogInProgram, ExitClosesTheDialogBeforeTheDisplayGoes) {
    ASSERT_TRUE(frontend.startup(""));
    // A cartridge whose EEPROM image cannot be written back: message 20 comes at exit.
    temp.write("flash.bin", std::string(4096, '\xEA'));
    temp.write("game.cdf", "DarUzuvad\nLATTICE\nSaved Game\nflash.bin\nSPI DEVICE (M95512)\n"
                           "save.eep\n");
    ASSERT_TRUE(frontend.commands->openTarget(temp.file("game.cdf")));
    // The directory save.eep.part is what makes the write-back fail at exit.
    std::filesystem::create_directories(temp.path / "save.eep.part");
    frontend.commands->onCommand(mCMD_ADJUST_COLOR);
    ASSERT_NE(dialogs.colorDialog(), nullptr);
    bool displayThere = false;
    int messagesBefore = -1;
    // When the dialog is destroyed, this records whether the renderer was still there and whether
    // any message had been shown yet.
    QObject::connect(dialogs.colorDialog(), &QObject::destroyed, [&] {
        displayThere = frontend.renderer != nullptr;
        messagesBefore = platform.indexOf("message");
    });
    // Shutdown closes the colour dialog first, while the display still exists and before message
    // 20 from the failed write-back.
    frontend.shutdown();
    EXPECT_EQ(dialogs.colorDialog(), nullptr);
    EXPECT_TRUE(displayThere);
    EXPECT_EQ(messagesBefore, -1);
    EXPECT_GE(platform.indexOf("message 20"), 0);
    EXPECT_FALSE(frontend.dialogOpen);
}

// The offscreen platform has no browser, as a system without one: the manual opens in the
// program's own window, and a missing manual is reported as such.
TEST(HelpWindow, WithoutABrowserTheManualOpensInTheProgramsOwnWindow) {
    Frontend* noFrontend = nullptr;
    QWidget mainWindow;
    QtDialogs dialogs(noFrontend, [&] { return &mainWindow; });
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillmark-help-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string manual = (folder / "index.html").string();
    // With no manual on disk, showHelp fails and opens no window.
    EXPECT_FALSE(dialogs.showHelp(manual));
    EXPECT_EQ(dialogs.helpWindow(), nullptr);

    std::ofstream(manual) << "<html><body><h1>Getting started</h1></body></html>";
    ASSERT_TRUE(dialogs.showHelp(manual));
    QTextBrowser* help = dialogs.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_TRUE(help->toPlainText().contains("Getting started"));
    help->close();
    // After a close, asking again shows the same window instead of making a new one.
    ASSERT_TRUE(dialogs.showHelp(manual)); // F1 again shows the same window
    EXPECT_EQ(dialogs.helpWindow(), help);
    EXPECT_TRUE(help->isVisible());
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // SDL's hint that stops its joystick code from using udev, set before the application starts.
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

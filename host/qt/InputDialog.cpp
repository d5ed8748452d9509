/*
 * Lays out the Input dialog over an InputSession and turns each click, timer tick and key into a
 * session call, redrawing every binding label, button and message from the session afterwards. The
 * constructor builds the buttons and one binding label per action, stores both by their session
 * index, and wires each button to its session call followed by refreshTexts. A 50 ms timer drives
 * tick, which passes the Escape state to the session and redraws when the session reports a
 * change. While the session is capturing, keys, Tab and reject are swallowed so that a key being
 * bound cannot also work the dialog. MissingDialog lists the bindings whose joysticks are gone and
 * rescans on request.
 */
#include "host/qt/InputDialog.h"

#include "padloom/qt/PadListDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The controls' names, as the dialog's resource names them (tests reach them by name).
const char* const mBINDING_NAMES[InputSession::mACTIONS] = {
    "IDC_INPUT_RESET",        "IDC_INPUT_SELECT",      "IDC_INPUT_PAUSE",
    "IDC_INPUT_P1_UP",        "IDC_INPUT_P1_DOWN",     "IDC_INPUT_P1_LEFT",
    "IDC_INPUT_P1_RIGHT",     "IDC_INPUT_P1_A",        "IDC_INPUT_P1_B",
    "IDC_INPUT_P1_VCS",       "IDC_INPUT_P2_UP",       "IDC_INPUT_P2_DOWN",
    "IDC_INPUT_P2_LEFT",      "IDC_INPUT_P2_RIGHT",    "IDC_INPUT_P2_A",
    "IDC_INPUT_P2_B",         "IDC_INPUT_P2_VCS",      "IDC_INPUT_J1_UP",
    "IDC_INPUT_J1_DOWN",      "IDC_INPUT_J1_LEFT",     "IDC_INPUT_J1_RIGHT",
    "IDC_INPUT_J1_A",         "IDC_INPUT_J1_B",        "IDC_INPUT_J1_C",
    "IDC_INPUT_J1_X",         "IDC_INPUT_J1_Y",        "IDC_INPUT_J1_Z",
    "IDC_INPUT_J1_L",         "IDC_INPUT_J1_R",        "IDC_INPUT_J1_START",
    "IDC_INPUT_J1_SELECT",    "IDC_INPUT_J1_MODE",     "IDC_INPUT_J1_KNOB",
    "IDC_INPUT_J1_KNOB2",     "IDC_INPUT_J1_KEY_1",    "IDC_INPUT_J1_KEY_2",
    "IDC_INPUT_J1_KEY_3",     "IDC_INPUT_J1_KEY_4",    "IDC_INPUT_J1_KEY_5",
    "IDC_INPUT_J1_KEY_6",     "IDC_INPUT_J1_KEY_7",    "IDC_INPUT_J1_KEY_8",
    "IDC_INPUT_J1_KEY_9",     "IDC_INPUT_J1_KEY_STAR", "IDC_INPUT_J1_KEY_0",
    "IDC_INPUT_J1_KEY_HASH",  "IDC_INPUT_J2_UP",       "IDC_INPUT_J2_DOWN",
    "IDC_INPUT_J2_LEFT",      "IDC_INPUT_J2_RIGHT",    "IDC_INPUT_J2_A",
    "IDC_INPUT_J2_B",         "IDC_INPUT_J2_C",        "IDC_INPUT_J2_X",
    "IDC_INPUT_J2_Y",         "IDC_INPUT_J2_Z",        "IDC_INPUT_J2_L",
    "IDC_INPUT_J2_R",         "IDC_INPUT_J2_START",    "IDC_INPUT_J2_SELECT",
    "IDC_INPUT_J2_MODE",      "IDC_INPUT_J2_KNOB",     "IDC_INPUT_J2_KNOB2",
    "IDC_INPUT_J2_KEY_1",     "IDC_INPUT_J2_KEY_2",    "IDC_INPUT_J2_KEY_3",
    "IDC_INPUT_J2_KEY_4",     "IDC_INPUT_J2_KEY_5",    "IDC_INPUT_J2_KEY_6",
    "IDC_INPUT_J2_KEY_7",     "IDC_INPUT_J2_KEY_8",    "IDC_INPUT_J2_KEY_9",
    "IDC_INPUT_J2_KEY_STAR",  "IDC_INPUT_J2_KEY_0",    "IDC_INPUT_J2_KEY_HASH",
    "IDC_INPUT_FAST_FORWARD", "IDC_INPUT_REWIND",      "IDC_INPUT_SCREENSHOT",
};

/// A group of actions `first` to `last`, each a label and its binding text, in `columns` pairs
/// of columns filled row by row.
QGroupBox* actionGroup(const char* title, unsigned first, unsigned last, QLabel** bindings,
                       QWidget* parent, int columns = 1, int bindingWidth = 180) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    for (unsigned i = first; i <= last; ++i) {
        // Actions fill the grid row by row, with two grid columns each (label, then binding): with
        // columns 3, the action at offset 4 from first lands on row 1, grid column 2 for its label
        // and 3 for its binding.
        const int row = static_cast<int>(i - first) / columns;
        const int column = 2 * (static_cast<int>(i - first) % columns);
        // The shown name is the part of the label after its first ", ".
        const std::string label = mINPUT_LABELS[i];
        grid->addWidget(
            new QLabel(QString::fromStdString(label.substr(label.find(", ") + 2)), group), row,
            column);
        // The label is stored in the caller's array at the action's own index, so refreshTexts can
        // address it by action number. Every slot is dereferenced there, so each action index must
        // be placed in some group.
        bindings[i] = new QLabel(group);
        bindings[i]->setObjectName(mBINDING_NAMES[i]);
        // Without auto-fill the Window colour that refreshTexts sets in the label's palette would
        // not be painted as its background.
        bindings[i]->setAutoFillBackground(true);
        bindings[i]->setMinimumWidth(bindingWidth);
        bindings[i]->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(bindings[i], row, column + 1);
    }
    // Rows as tall as their text: a group taller than its rows keeps the room below them.
    grid->setRowStretch(static_cast<int>(last - first) / columns + 1, 1);
    return group;
}

} // namespace

InputDialog::InputDialog(Padloom& library, Console& console, std::recursive_mutex& mutex,
                         QWidget* parent)
    : QDialog(parent), session(library, console, mutex), pads(library) {
    setWindowTitle("Input");
    static const char* const texts[InputSession::mBUTTONS] = {
        "OK",           "Cancel",       "Rescan",     "Auto",       "Set Console",
        "Set Player 1", "Set Player 2", "Set Jack 1", "Set Jack 2", "Set Play"};
    static const char* const names[InputSession::mBUTTONS] = {"IDOK",
                                                              "IDCANCEL",
                                                              "IDC_INPUT_RESCAN",
                                                              "IDC_INPUT_AUTO",
                                                              "IDC_INPUT_SET_CONSOLE",
                                                              "IDC_INPUT_SET_P1",
                                                              "IDC_INPUT_SET_P2",
                                                              "IDC_INPUT_SET_J1",
                                                              "IDC_INPUT_SET_J2",
                                                              "IDC_INPUT_SET_PLAY"};
    for (unsigned i = 0; i < InputSession::mBUTTONS; ++i) {
        // texts and names are read by Button_e index, so their order must match the enum.
        buttons[i] = new QPushButton(texts[i], this);
        buttons[i]->setObjectName(names[i]);
        // With auto-default off, a focused button does not become the default, so Return only
        // presses OK.
        buttons[i]->setAutoDefault(false);
    }
    buttons[InputSession::mOK]->setDefault(true);

    auto* top = new QHBoxLayout;
    for (int i : {InputSession::mAUTO, InputSession::mSET_CONSOLE, InputSession::mSET_PLAYER1,
                  InputSession::mSET_PLAYER2, InputSession::mSET_JACK1, InputSession::mSET_JACK2,
                  InputSession::mSET_PLAY})
        top->addWidget(buttons[i]);

    auto* groups = new QGridLayout;
    // The indices follow mBINDING_NAMES: 0–2 console, 3–9 player 1, 10–16 player 2. The player
    // groups span grid rows 0–2 beside the console, semantics and light-pen groups.
    groups->addWidget(actionGroup("Console", 0, 2, bindings, this), 0, 0);
    auto* semantics = new QGroupBox("Button Semantics", this);
    auto* semanticsRow = new QHBoxLayout(semantics);
    auto* icon = new QLabel(semantics);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    semanticsRow->addWidget(icon);
    semanticsRow->addWidget(new QLabel(
        "A : ProLine Right Trigger\nB : ProLine Left Trigger\nV / VCS : CX-40 Trigger", semantics));
    groups->addWidget(semantics, 1, 0);
    auto* pens = new QGroupBox("Light Pens / Light Guns", this);
    auto* pensColumn = new QVBoxLayout(pens);
    for (int player = 0; player < 2; ++player) {
        mice[player] = new QCheckBox(player ? "Mouse as Player 2" : "Mouse as Player 1", pens);
        mice[player]->setObjectName(player ? "IDC_INPUT_MOUSE_P2" : "IDC_INPUT_MOUSE_P1");
        pensColumn->addWidget(mice[player]);
        // clicked fires only on user clicks. refreshTexts then sets the box from
        // session.mouseChecked, so the session, not the box, decides its state.
        connect(mice[player], &QCheckBox::clicked, this, [this, player] {
            session.toggleMouse(player);
            refreshTexts();
        });
    }
    groups->addWidget(pens, 2, 0);
    groups->addWidget(actionGroup("Player 1", 3, 9, bindings, this), 0, 1, 3, 1);
    groups->addWidget(actionGroup("Player 2", 10, 16, bindings, this), 0, 2, 3, 1);
    // The pads, knobs and keypads of the devices in the jacks (Options > Controllers), below: a
    // page per jack, its keypad's keys in rows of three as on the keypad.
    jackTabs = new QTabWidget(this);
    jackTabs->setObjectName("IDC_INPUT_JACKS");
    constexpr unsigned mJACKS[2] = {InputSession::mJACK1_FIRST, InputSession::mJACK2_FIRST};
    for (int jack = 0; jack < 2; ++jack) {
        const unsigned first = mJACKS[jack];
        // A jack's actions run from first up to end - 1: those before keypad are its pad and
        // knobs, those from keypad on are its keys.
        const unsigned keypad = first + mPORT_ACTION_KEYPAD;
        const unsigned end = first + mPORT_ACTIONS_PER_JACK;
        auto* page = new QWidget(jackTabs);
        auto* row = new QHBoxLayout(page);
        row->addWidget(actionGroup("Pad and Knobs", first, keypad - 1, bindings, page, 3, 130));
        row->addWidget(actionGroup("Keypad", keypad, end - 1, bindings, page, 3, 80));
        jackTabs->addTab(page, jack ? "Jack 2" : "Jack 1");
    }
    groups->addWidget(jackTabs, 3, 0, 1, 3);
    // The desktop program's own keys: fast-forward and rewind (held), screenshot.
    groups->addWidget(
        actionGroup("Play", mPLAY_ACTION_FIRST, mEVERY_ACTION - 1, bindings, this, 3, 130), 4, 0, 1,
        3);

    messageLine = new QLabel(this);
    messageLine->setObjectName("IDC_INPUT_MESSAGE");
    messageLine->setWordWrap(true);
    // Two lines of text plus a little margin, so a wrapped message does not resize the dialog.
    messageLine->setMinimumHeight(2 * fontMetrics().height() + 4);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (int i : {InputSession::mOK, InputSession::mCANCEL, InputSession::mRESCAN})
        bottom->addWidget(buttons[i]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    // The program's own keys are the menus' accelerators, not bindings.
    auto* debuggerKey = new QLabel("Debugger window: ` (backtick), as in the Debug menu", this);
    debuggerKey->setObjectName("IDC_INPUT_DEBUGGER_KEY");
    layout->addWidget(debuggerKey);
    layout->addWidget(messageLine);
    layout->addLayout(bottom);

    for (auto which :
         {InputSession::mSET_CONSOLE, InputSession::mSET_PLAYER1, InputSession::mSET_PLAYER2,
          InputSession::mSET_JACK1, InputSession::mSET_JACK2, InputSession::mSET_PLAY})
        connect(buttons[which], &QPushButton::clicked, this, [this, which] {
            // The refresh that follows takes the focus to the dialog itself, since the sequence
            // has now begun capturing.
            session.startSequence(which);
            refreshTexts();
        });
    connect(buttons[InputSession::mAUTO], &QPushButton::clicked, this, [this] {
        session.autoMap();
        refreshTexts();
    });
    connect(buttons[InputSession::mRESCAN], &QPushButton::clicked, this, [this] {
        session.rescan();
        // After the session rescans, showJoys runs with this dialog as parent, then the labels are
        // redrawn.
        showJoys(pads, this);
        refreshTexts();
    });
    connect(buttons[InputSession::mOK], &QPushButton::clicked, this, [this] {
        // The timer stops before accept, so no tick reaches the session after OK has committed.
        session.ok();
        timer.stop();
        accept();
    });
    connect(buttons[InputSession::mCANCEL], &QPushButton::clicked, this, &InputDialog::reject);
    connect(&timer, &QTimer::timeout, this, &InputDialog::tick);
    // Ticks start at once, and the first refresh shows the bindings before the dialog is shown.
    timer.start(50);
    refreshTexts();
    buttons[InputSession::mOK]->setFocus();
}

void InputDialog::tick() {
    // The capture state from before the tick shows whether this tick ended the sequence; if it
    // did, the focus goes to the button the session names, since capture had moved it to the
    // dialog.
    const bool wasCapturing = session.capturing();
    // A tap of Escape between two ticks still counts.
    const bool escape = escapeDown || escapeTapped;
    // The tap flag is cleared once read, while escapeDown lasts until the key is released, so a
    // held Escape counts on every tick.
    escapeTapped = false;
    if (session.tick(escape)) refreshTexts();
    if (wasCapturing && !session.capturing()) buttons[session.focusButton()]->setFocus();
}

void InputDialog::refreshTexts() {
    // During a sequence the dialog itself keeps the focus, taken before the focused button is
    // disabled (which would pass it on): a key being bound must not also work a control.
    const bool capturing = session.capturing();
    // The focus must move before the enabled loop at the end disables buttons; otherwise Qt would
    // pass the focus to another control.
    if (capturing) setFocus(Qt::OtherFocusReason);
    for (QCheckBox* box : mice) box->setFocusPolicy(capturing ? Qt::NoFocus : Qt::StrongFocus);
    // A jack's sequence shows that jack's page.
    const unsigned current = session.currentAction();
    // An action at or past mJACK2_FIRST selects page 1, one from mJACK1_FIRST up to that selects
    // page 0. This relies on jack 2's actions coming after jack 1's.
    if (capturing && current >= InputSession::mJACK1_FIRST)
        jackTabs->setCurrentIndex(current >= InputSession::mJACK2_FIRST ? 1 : 0);
    for (unsigned i = 0; i < InputSession::mACTIONS; ++i) {
        bindings[i]->setText(QString::fromStdString(session.bindingText(i)));
        // Each label gets its own copy of the dialog palette. Window is its background, painted
        // because of auto-fill, and WindowText is its text. Only the Current look changes the text
        // colour, to match its highlight background.
        QPalette colours = palette();
        QPalette::ColorRole background = QPalette::Button;
        QPalette::ColorRole text = QPalette::WindowText;
        switch (session.look(i)) {
        case RowLook_e::Idle: break;
        case RowLook_e::Pressed: background = QPalette::Window; break;
        case RowLook_e::Current:
            background = QPalette::Highlight;
            text = QPalette::HighlightedText;
            break;
        case RowLook_e::InSequence: background = QPalette::Light; break;
        case RowLook_e::Outside: background = QPalette::Dark; break;
        }
        colours.setColor(QPalette::Window, palette().color(background));
        colours.setColor(QPalette::WindowText, palette().color(text));
        bindings[i]->setPalette(colours);
    }
    for (int player = 0; player < 2; ++player)
        mice[player]->setChecked(session.mouseChecked(player));
    messageLine->setText(QString::fromStdString(session.message()));
    // The session decides every button's enabled state, so the buttons follow it after each step.
    for (unsigned i = 0; i < InputSession::mBUTTONS; ++i)
        buttons[i]->setEnabled(session.enabled(static_cast<InputSession::Button_e>(i)));
}

bool InputDialog::focusNextPrevChild(bool next) {
    // Returning true tells Qt the focus change was handled, so Tab and Backtab move nothing.
    if (session.capturing()) return true;
    return QDialog::focusNextPrevChild(next);
}

void InputDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed during a sequence so QDialog does not turn it into reject. Both flags
    // are set so that a press and release inside one tick is still seen.
    if (event->key() == Qt::Key_Escape && session.capturing()) {
        escapeDown = true;
        escapeTapped = true;
        return;
    }
    if (session.capturing()) return; // the keys are being captured
    QDialog::keyPressEvent(event);
}

void InputDialog::keyReleaseEvent(QKeyEvent* event) {
    // Released Escape clears the flag even outside a sequence, so a stale press cannot reach the
    // next tick.
    if (event->key() == Qt::Key_Escape) escapeDown = false;
    QDialog::keyReleaseEvent(event);
}

void InputDialog::reject() {
    // Reject does nothing during a sequence. Otherwise session.cancel puts the bindings back and
    // the timer stops before the dialog closes.
    if (session.capturing()) return; // Escape ends the sequence instead
    session.cancel();
    timer.stop();
    QDialog::reject();
}

MissingDialog::MissingDialog(Padloom& library, QWidget* parent) : QDialog(parent), pads(library) {
    setWindowTitle("Joystick Disconnected");
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    auto* text = new QLabel("One or more joysticks have been disconnected,\ninvalidating the "
                            "button assignments below.",
                            this);
    rows = new QTreeWidget(this);
    rows->setRootIsDecorated(false);
    rows->setHeaderLabels({"Button", "GUID", "Device"});
    // Without a zero minimum section size the header would widen column 1 beyond the width 0 set
    // below. Width 0 keeps the GUID column's text in each row while hiding it.
    rows->header()->setMinimumSectionSize(0);
    rows->setColumnWidth(0, 112);
    rows->setColumnWidth(1, 0);
    rows->setColumnWidth(2, 185);
    auto* remap = new QPushButton("Remap", this);
    auto* rescanButton = new QPushButton("Rescan", this);
    auto* ignore = new QPushButton("Ignore", this);
    remap->setDefault(true);
    // Remap accepts and Ignore rejects. Rescan may also reject, once every joystick is back.
    connect(remap, &QPushButton::clicked, this, &QDialog::accept);
    connect(rescanButton, &QPushButton::clicked, this, &MissingDialog::rescan);
    connect(ignore, &QPushButton::clicked, this, &QDialog::reject);
    auto* head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(text, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(remap);
    foot->addWidget(rescanButton);
    foot->addWidget(ignore);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(rows);
    layout->addLayout(foot);
    fill();
    remap->setFocus();
}

void MissingDialog::fill() {
    // Clearing first keeps a refill after a rescan from listing rows twice.
    rows->clear();
    for (const MissingRow_s& row : missingRows(pads))
        rows->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(row.button),
                                                   QString::fromStdString(row.guid),
                                                   QString::fromStdString(row.device)}));
}

void MissingDialog::rescan() {
    // When the rescan still leaves bindings without a device, the list is refilled with what
    // remains and the dialog stays open.
    if (rescanMissing(pads))
        reject(); // result 2: everything is back
    else
        fill();
}

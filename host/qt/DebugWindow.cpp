/*
 * Builds the debugger's main window around a DebugSession: a prompt in the centre, plus docked
 * panes for disassembly, registers, memory, chip registers, display lists with the DMA graph,
 * breakpoints and the frame. Typed commands, toolbar buttons and breakpoint edits go through
 * runCommand to session.command, after which showPanes redraws every pane. A 100 ms timer polls
 * the session. While the game runs, only the frame follows it; once stopped, the window reports
 * why and repaints when the session's fill count moves. filling keeps the tables' change signals
 * from being taken as edits while they are filled.
 */
#include "host/qt/DebugWindow.h"

#include "host/DebugSession.h"
#include "host/qt/DebugPanes.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

/// Values that changed at the last step.
const QColor mCHANGED(220, 30, 30);

/// The prompt's line: Tab completes, Up and Down walk the lines typed before.
class PromptLine final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onTab;
    std::function<void(int)> onHistory;

protected:
    // Keys are caught in event rather than keyPressEvent because QWidget::event uses Tab to move
    // focus before keyPressEvent sees it; a handled key returns true and is consumed. Without a
    // handler set, the key keeps its usual behaviour.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab && onTab) {
                onTab();
                return true;
            }
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && onHistory) {
                onHistory(key == Qt::Key_Up ? -1 : 1);
                return true;
            }
        }
        return QLineEdit::event(event);
    }
};

// Gives read-only tables in the fixed font with 18-pixel rows and no row numbers; the memory table
// turns editing and row headers back on.
QTableWidget* fieldTable(QWidget* parent, int columns) {
    auto* table = new QTableWidget(0, columns, parent);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table->verticalHeader()->setDefaultSectionSize(18);
    return table;
}

// Each call makes a new item, which the table takes over when it is set.
QTableWidgetItem* cell(const QString& text, bool changed = false) {
    auto* item = new QTableWidgetItem(text);
    if (changed) item->setForeground(mCHANGED);
    return item;
}

} // namespace

DebugWindow::DebugWindow(DebugSession& owner, QWidget* parent)
    : QMainWindow(parent), session(owner) {
    setWindowTitle("Quillmark Debugger");
    setObjectName("debugWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    // The prompt.
    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(2, 2, 2, 2);
    output = new QPlainTextEdit(centre);
    output->setObjectName("debugOutput");
    output->setReadOnly(true);
    output->setFont(fixed);
    output->setMaximumBlockCount(5000);
    auto* line = new PromptLine(centre);
    line->setObjectName("debugPrompt");
    line->setFont(fixed);
    line->setPlaceholderText("command (help lists them; Tab completes)");
    prompt = line;
    column->addWidget(output);
    column->addWidget(prompt);
    setCentralWidget(centre);
    // The prompt is cleared first. Blank lines still run but are not kept, and the history
    // position moves just past the newest entry so that Up recalls it.
    QObject::connect(prompt, &QLineEdit::returnPressed, this, [this] {
        const QString text = prompt->text();
        prompt->clear();
        if (!text.trimmed().isEmpty()) {
            history.push_back(text);
            historyAt = history.size();
        }
        runCommand(text);
    });
    line->onTab = [this] {
        std::vector<std::string> candidates;
        const std::string now = prompt->text().toStdString();
        // complete returns the text it completed and fills candidates; when the text is unchanged
        // and there are two or more candidates, they are listed in the output, two spaces apart.
        const std::string completed = session.complete(now, candidates);
        if (completed != now)
            prompt->setText(QString::fromStdString(completed));
        else if (candidates.size() > 1) {
            QString list;
            for (const std::string& c : candidates) list += QString::fromStdString(c) + "  ";
            append(list.trimmed());
        }
    };
    // historyAt runs from 0 to history.size(), where size stands for the empty line after the
    // newest entry; e.g. with three entries, Up from 3 shows entry 2, and Down from 2 goes to 3
    // and clears the prompt.
    line->onHistory = [this](int direction) {
        if (history.empty()) return;
        if (direction < 0 && historyAt > 0) --historyAt;
        if (direction > 0 && historyAt < history.size()) ++historyAt;
        prompt->setText(historyAt < history.size() ? history[historyAt] : QString());
    };

    // The buttons for the commands used most, with their keys.
    QToolBar* tools = addToolBar("Control");
    tools->setObjectName("controlBar");
    struct Button {
        const char* text;
        const char* command;
        QKeySequence keys;
    };
    const Button buttons[] = {
        {"Run", "run", QKeySequence(Qt::Key_F5)},
        {"Break", "", QKeySequence(Qt::Key_F6)},
        {"Step", "step", QKeySequence(Qt::Key_F11)},
        {"Over", "over", QKeySequence(Qt::Key_F10)},
        {"Out", "out", QKeySequence(Qt::SHIFT | Qt::Key_F11)},
        {"Frame", "frame", QKeySequence(Qt::Key_F8)},
        {"Back", "back", QKeySequence(Qt::SHIFT | Qt::Key_F10)},
    };
    for (const Button& b : buttons) {
        QAction* action = tools->addAction(b.text);
        action->setShortcut(b.keys);
        action->setToolTip(QString("%1 (%2)").arg(b.text, b.keys.toString()));
        // The command text is copied into a QString that the lambda owns, since the Button array
        // is local to the constructor.
        const QString command = b.command;
        QObject::connect(action, &QAction::triggered, this, [this, command] {
            // Break has no command text: it only stops a running session and does nothing when
            // already stopped.
            if (command.isEmpty()) {
                if (session.isRunning()) session.setRunning(false);
                return;
            }
            runCommand(command);
        });
    }

    // The panes.
    code = new QTextEdit(this);
    code->setReadOnly(true);
    code->setFont(fixed);
    code->setLineWrapMode(QTextEdit::NoWrap);
    addPane("disassemblyPane", "Disassembly", code, Qt::LeftDockWidgetArea);

    registers = fieldTable(this, 3);
    registers->setHorizontalHeaderLabels({"", "Register", "Value"});
    addPane("registersPane", "Registers", registers, Qt::LeftDockWidgetArea);

    auto* memoryBox = new QWidget(this);
    auto* memoryColumn = new QVBoxLayout(memoryBox);
    memoryColumn->setContentsMargins(0, 0, 0, 0);
    memoryAddress = new QLineEdit("$0000", memoryBox);
    memoryAddress->setObjectName("memoryAddress");
    memoryAddress->setToolTip("The first address shown (a number or a label)");
    memoryBank = new QLabel(memoryBox);
    memoryBank->setObjectName("memoryBank");
    memoryBank->setToolTip("What the first address shown reaches (see the banks command)");
    memory = fieldTable(memoryBox, 16);
    memory->setObjectName("memoryTable");
    // Unlike the other tables, memory cells can be edited by double-click, the edit key or typing
    // over them, and each change reaches memoryEdited.
    memory->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    memory->verticalHeader()->show();
    memory->horizontalHeader()->setDefaultSectionSize(26);
    memory->horizontalHeader()->setStretchLastSection(false);
    memory->setRowCount(16);
    QStringList columns;
    for (int c = 0; c < 16; ++c) columns << QString::asprintf("%X", c);
    memory->setHorizontalHeaderLabels(columns);
    memoryColumn->addWidget(memoryAddress);
    memoryColumn->addWidget(memoryBank);
    memoryColumn->addWidget(memory);
    addPane("memoryPane", "Memory", memoryBox, Qt::RightDockWidgetArea);
    // The typed address is resolved by sending "print <text>" and taking the hex number after the
    // first '$' of the reply; a reply beginning with "error", or one without a readable number
    // after '$', is shown instead.
    QObject::connect(memoryAddress, &QLineEdit::returnPressed, this, [this] {
        std::vector<std::string> none;
        // The prompt's own reading of addresses: "print" of the text.
        const std::string reply = session.command("print " + memoryAddress->text().toStdString());
        unsigned value = 0;
        const std::size_t dollar = reply.find('$');
        if (reply.rfind("error", 0) == 0 || dollar == std::string::npos ||
            std::sscanf(reply.c_str() + dollar + 1, "%x", &value) != 1) {
            append(QString::fromStdString(reply).trimmed());
            return;
        }
        // The base is rounded down to a 16-byte row and kept within 16 bits; e.g. $C0A7 shows from
        // $C0A0.
        memoryBase = value & 0xFFF0;
        showMemory();
    });
    QObject::connect(memory, &QTableWidget::cellChanged, this,
                     [this](int row, int column) { memoryEdited(row, column); });

    chips = fieldTable(this, 3);
    chips->setHorizontalHeaderLabels({"Chip", "Register", "Value"});
    addPane("chipsPane", "Chip Registers", chips, Qt::RightDockWidgetArea);

    auto* maria = new QSplitter(Qt::Horizontal, this);
    displayLists = new QPlainTextEdit(maria);
    displayLists->setReadOnly(true);
    displayLists->setFont(fixed);
    displayLists->setLineWrapMode(QPlainTextEdit::NoWrap);
    graph = new DmaGraph(session, maria);
    maria->addWidget(displayLists);
    maria->addWidget(graph);
    addPane("mariaPane", "Maria", maria, Qt::BottomDockWidgetArea);

    auto* breakBox = new QWidget(this);
    auto* breakColumn = new QVBoxLayout(breakBox);
    breakColumn->setContentsMargins(0, 0, 0, 0);
    breaks = fieldTable(breakBox, 3);
    breaks->setObjectName("breakTable");
    breaks->setHorizontalHeaderLabels({"On", "Hits", "Breakpoint"});
    breakEntry = new QLineEdit(breakBox);
    breakEntry->setObjectName("breakEntry");
    breakEntry->setPlaceholderText("add: main, $8000..$80FF if a == 0, nmi, dmaout...");
    auto* remove = new QPushButton("Remove", breakBox);
    breakColumn->addWidget(breaks);
    breakColumn->addWidget(breakEntry);
    breakColumn->addWidget(remove);
    addPane("breakpointsPane", "Breakpoints", breakBox, Qt::BottomDockWidgetArea);
    QObject::connect(breakEntry, &QLineEdit::returnPressed, this, [this] {
        runCommand("break " + breakEntry->text());
        breakEntry->clear();
    });
    QObject::connect(remove, &QPushButton::clicked, this, [this] {
        const int row = breaks->currentRow();
        // The breakpoint's id is the UserRole data of column 0, set by showBreakpoints.
        if (row < 0 || !breaks->item(row, 0)) return;
        runCommand("delete " + breaks->item(row, 0)->data(Qt::UserRole).toString());
    });
    // Only the check box in column 0 becomes a command, and changes made while showBreakpoints
    // fills the table are skipped through filling.
    QObject::connect(breaks, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling || item->column() != 0) return;
        const QString id = item->data(Qt::UserRole).toString();
        runCommand((item->checkState() == Qt::Checked ? "enable " : "disable ") + id);
    });

    frame = new FramePane(session, this);
    addPane("framePane", "Frame", frame, Qt::RightDockWidgetArea);

    resize(1100, 760);
    timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] { poll(); });
    // The session is polled every 100 ms; poll decides how much to redraw.
    timer->start(100);
    append("Quillmark debugger. The game stands; Run (F5) goes on, help lists the commands.");
    // The first fill also records the fill count that poll compares against.
    showPanes();
    prompt->setFocus();
}

void DebugWindow::addPane(const char* name, const char* title, QWidget* widget,
                          Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(name);
    dock->setWidget(widget);
    addDockWidget(area, dock);
}

void DebugWindow::append(const QString& text) {
    output->appendPlainText(text);
    // When a log file is set, each output line is also written to it with a "D " prefix.
    if (log)
        for (const QString& line : text.split('\n')) std::fprintf(log, "D %s\n", qPrintable(line));
}

void DebugWindow::runCommand(const QString& line) {
    append("> " + line);
    // Trailing newlines are dropped because appendPlainText starts its own paragraph; an empty
    // reply adds nothing after the echoed command.
    const std::string reply = session.command(line.toStdString());
    QString shown = QString::fromStdString(reply);
    while (shown.endsWith('\n')) shown.chop(1);
    if (!shown.isEmpty()) append(shown);
    // wasRunning is taken after the command, so a run started here that ends before the next poll
    // is still reported as stopped.
    wasRunning = session.isRunning();
    showPanes();
}

void DebugWindow::poll() {
    // While running, only the frame pane is taken again; the other panes keep what they last
    // showed.
    if (session.isRunning()) {
        wasRunning = true;
        frame->update(); // the game runs: the picture follows it
        return;
    }
    // The stop reason is printed once, on the first poll after running ends.
    if (wasRunning) {
        wasRunning = false;
        if (!session.stopText().empty())
            append("stopped: " + QString::fromStdString(session.stopText()));
    }
    session.refreshIfMoved(); // a state loaded, a frame stepped from the game's window
    // The full redraw happens only when the session's fill count differs from the one showPanes
    // last recorded.
    if (session.fillCount() != shownFills) showPanes();
}

void DebugWindow::showPanes() {
    shownFills = session.fillCount();
    showCode();
    showFields(registers, false);
    showFields(chips, true);
    showMemory();
    showBreakpoints();
    displayLists->setPlainText(QString::fromStdString(session.getDisplayLists()));
    graph->update();
    frame->update();
    setWindowTitle(session.isRunning() ? "Quillmark Debugger - running"
                                       : "Quillmark Debugger - stopped");
}

void DebugWindow::showCode() {
    QString html = "<pre style='margin:0'>";
    // Each line is laid out inside a pre block as breakpoint mark, current mark, four-digit
    // address, bytes padded to 9 and text, with a label line above when there is a label. The
    // current line is highlighted and breakpoint lines are red; the current line wins when it is
    // both.
    for (const DebugCodeLine_s& l : session.disassembly(8, 24)) {
        QString row;
        if (!l.label.empty()) row += QString::fromStdString(l.label).toHtmlEscaped() + ":\n";
        row += QString::asprintf("%s%s %04X  %-9s %s", l.breakpoint ? "*" : " ",
                                 l.current ? ">" : " ", l.address, l.bytes.c_str(),
                                 QString::fromStdString(l.text).toHtmlEscaped().toUtf8().data());
        if (l.current)
            row = "<span style='background:#ffe680'>" + row + "</span>";
        else if (l.breakpoint)
            row = "<span style='color:#c00000'>" + row + "</span>";
        html += row + "\n";
    }
    code->setHtml(html + "</pre>");
}

void DebugWindow::showFields(QTableWidget* table, bool chipPane) {
    const std::vector<DebugField_s>& fields =
        chipPane ? session.getChips() : session.getRegisters();
    // The row count follows the field list, and changed fields show their name and value in red,
    // never the group.
    table->setRowCount(static_cast<int>(fields.size()));
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const DebugField_s& f = fields[static_cast<std::size_t>(i)];
        table->setItem(i, 0, cell(QString::fromStdString(f.group)));
        table->setItem(i, 1, cell(QString::fromStdString(f.name), f.changed));
        table->setItem(i, 2, cell(QString::fromStdString(f.value), f.changed));
    }
    table->resizeColumnsToContents();
}

void DebugWindow::showMemory() {
    // filling is set so that the cellChanged signals raised by setItem do not reach memoryEdited
    // as edits.
    filling = true;
    QStringList rows;
    for (unsigned r = 0; r < 16; ++r) {
        // Row addresses wrap at 16 bits; e.g. base $FFF0 shows its second row as $0000.
        rows << QString::asprintf("%04X", (memoryBase + r * 16) & 0xFFFF);
        for (unsigned c = 0; c < 16; ++c) {
            const u16 address = static_cast<u16>(memoryBase + r * 16 + c);
            memory->setItem(static_cast<int>(r), static_cast<int>(c),
                            cell(QString::asprintf("%02X", session.memoryByte(address)),
                                 session.memoryChanged(address)));
        }
    }
    memory->setVerticalHeaderLabels(rows);
    memoryBank->setText(QString::asprintf("$%04X: ", memoryBase & 0xFFFF) +
                        QString::fromStdString(session.bankAt(static_cast<u16>(memoryBase))));
    filling = false;
}

void DebugWindow::memoryEdited(int row, int column) {
    if (filling) return;
    // The edited cell's address is base + row × 16 + column, wrapped to 16 bits.
    const u16 address = static_cast<u16>(memoryBase + static_cast<unsigned>(row) * 16 +
                                         static_cast<unsigned>(column));
    bool ok = false;
    const unsigned value = memory->item(row, column)->text().trimmed().toUInt(&ok, 16);
    // Anything but one hex byte is reported and the table refilled, which puts the old value back;
    // e.g. "1FF" reads as 511 and is refused.
    if (!ok || value > 0xFF) {
        append(QString::asprintf("error: $%04X: a byte is two hex digits", address));
        showMemory();
        return;
    }
    // A good byte goes to the session and its reply is shown, then every pane is redrawn, not only
    // the memory table.
    append(QString::fromStdString(session.editMemory(address, static_cast<u8>(value))).trimmed());
    showPanes();
}

void DebugWindow::showBreakpoints() {
    // filling keeps itemChanged from turning the check states set here into enable or disable
    // commands.
    filling = true;
    const std::vector<DebugBreakRow_s> rows = session.breakpoints();
    breaks->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const DebugBreakRow_s& b = rows[static_cast<std::size_t>(i)];
        auto* on = new QTableWidgetItem(QString::number(b.id));
        on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        on->setCheckState(b.enabled ? Qt::Checked : Qt::Unchecked);
        // The id is kept as item data, so Remove and the check box can name the breakpoint
        // whatever its row.
        on->setData(Qt::UserRole, b.id);
        breaks->setItem(i, 0, on);
        breaks->setItem(i, 1, cell(QString::number(b.hits)));
        breaks->setItem(i, 2, cell(QString::fromStdString(b.text)));
    }
    filling = false;
}

std::string DebugWindow::geometryText() const {
    // The geometry and the dock layout are kept as Base64 text so each fits in one settings value.
    return saveGeometry().toBase64().toStdString();
}

std::string DebugWindow::panesText() const {
    return saveState().toBase64().toStdString();
}

void DebugWindow::restoreLayout(const std::string& geometry, const std::string& panes) {
    // A damaged value restores nothing and leaves the default layout.
    if (!geometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
    if (!panes.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(panes)));
}

void DebugWindow::closeEvent(QCloseEvent* event) {
    // The poll timer stops first, so no poll runs during or after the close.
    timer->stop();
    if (onClosed) {
        // The callback is moved out and cleared before it runs, so it runs at most once even if a
        // close starts again from inside it.
        auto closed = std::move(onClosed);
        onClosed = nullptr;
        closed();
    }
    event->accept();
}

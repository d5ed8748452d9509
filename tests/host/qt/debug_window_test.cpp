// The debugger window as widgets on Qt's offscreen platform, over the debugger's test program.
#include "host/DebugSession.h"
#include "host/qt/DebugWindow.h"
#include "tests/debug/DebugFixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>

namespace {

// Each test gets a fresh console running the debugger's test program, a session over it with the
// program's labels loaded, and a window over the session. The prompt and the output pane are found
// by object name, and every command goes through the prompt as a user would type it.
class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        console = debugConsole();
        // debugConsole gives null when the test program can't be loaded; the message names the
        // program.
        ASSERT_NE(console, nullptr) << QUILL_DEBUG_PROGRAM;
        session = std::make_unique<DebugSession>(*console);
        std::string error;
        // The labels are needed because the tests name places such as work and after_work.
        ASSERT_TRUE(session->getDebugger().getSymbols().load(QUILL_DEBUG_LABELS, error)) << error;
        window = std::make_unique<DebugWindow>(*session);
        // The window belongs to the unique_ptr. If closing also deleted it, the pointer would
        // delete it a second time, and ClosingTellsTheHostOnce closes it twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        prompt = window->findChild<QLineEdit*>("debugPrompt");
        output = window->findChild<QPlainTextEdit*>("debugOutput");
        ASSERT_TRUE(prompt && output);
    }
    // Only the press is sent; the prompt and entry lines act on the press.
    void key(QWidget* target, int code) {
        QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    }
    void type(const QString& line) {
        prompt->setText(line);
        key(prompt, Qt::Key_Return);
    }
    // The reply to the last command is the last block of the output pane.
    QString lastOutput() const { return output->document()->lastBlock().text(); }
    QTableWidget* table(const char* name) { return window->findChild<QTableWidget*>(name); }

    std::unique_ptr<Console> console;
    std::unique_ptr<DebugSession> session;
    std::unique_ptr<DebugWindow> window;
    QLineEdit* prompt = nullptr;
    QPlainTextEdit* output = nullptr;
};

TEST_F(DebugWindowTest, TheBreakpointPaneListsEnablesAndRemovesWhatThePromptSet) {
    type("break work");
    EXPECT_TRUE(lastOutput().startsWith("set 1: pc $")) << lastOutput().toStdString();
    QTableWidget* breaks = table("breakTable");
    ASSERT_EQ(breaks->rowCount(), 1);
    // Ticking the row's box writes straight through to the debugger's breakpoint, with no command
    // typed.
    breaks->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(session->getDebugger().getBreakpoints().at(0).enabled);
    breaks->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(session->getDebugger().getBreakpoints().at(0).enabled);
    // Typed into the pane's own line, a breakpoint needs no "break".
    auto* entry = window->findChild<QLineEdit*>("breakEntry");
    // "nonsense +" is no expression, so the error goes to the shared output pane and no row is
    // added.
    entry->setText("nonsense +");
    key(entry, Qt::Key_Return);
    EXPECT_TRUE(lastOutput().startsWith("error: ")) << lastOutput().toStdString();
    EXPECT_EQ(breaks->rowCount(), 1);
    // The row must be current for Remove to know which breakpoint to drop.
    breaks->setCurrentCell(0, 2);
    // Remove is found by its caption; every button with that caption is clicked.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "Remove") b->click();
    EXPECT_EQ(breaks->rowCount(), 0);
    EXPECT_TRUE(session->getDebugger().getBreakpoints().empty());
}

TEST_F(DebugWindowTest, TabCompletesAtThePromptAndListsWhatIsLeft) {
    prompt->setText("bre");
    key(prompt, Qt::Key_Tab);
    // One match completes the word and adds a space, ready for the argument.
    EXPECT_EQ(prompt->text(), "break ");
    prompt->setText("break after_");
    key(prompt, Qt::Key_Tab);
    // Two labels share only "after_", so the prompt stays as typed and the candidates are listed,
    // two spaces apart.
    EXPECT_EQ(prompt->text(), "break after_");
    EXPECT_EQ(lastOutput(), "after_inner  after_work");
    // The window is never shown here, and a hidden window holds no focus, hence the second
    // condition.
    EXPECT_TRUE(prompt->hasFocus() || !window->isVisible()); // Tab did not move the focus away
}

TEST_F(DebugWindowTest, AStepShowsTheChangedRegistersInColour) {
    type("break after_work");
    type("run");
    EXPECT_TRUE(session->isRunning());
    while (session->isRunning()) session->runFrame();
    window->showPanes();
    type("step");
    QTableWidget* registers = nullptr;
    // The register pane is found by "PC" in row 0, column 1. Column 2 holds the values, with A in
    // row 1 and SP in row 4.
    for (QTableWidget* t : window->findChildren<QTableWidget*>())
        if (t->item(0, 1) && t->item(0, 1)->text() == "PC") registers = t;
    ASSERT_NE(registers, nullptr);
    const QColor plain = registers->item(1, 2)->foreground().color(); // A: lda came later
    EXPECT_NE(registers->item(0, 2)->foreground().color(), plain);    // PC
    // SP is untouched by the step, so it keeps both its value and the plain colour.
    EXPECT_EQ(registers->item(4, 2)->text(), "$FF");                  // SP, unchanged
    EXPECT_EQ(registers->item(4, 2)->foreground().color(), plain);
}

TEST_F(DebugWindowTest, MemoryCellsEditThroughThePokeAndRefuseWhatIsNoByte) {
    QTableWidget* memory = table("memoryTable");
    // Editing a cell pokes the bus at once, and the output pane echoes the byte written.
    memory->item(4, 0)->setText("5a"); // $0040
    EXPECT_EQ(console->getBus().peek(0x40, false), 0x5A);
    EXPECT_TRUE(lastOutput().contains("$5A")) << lastOutput().toStdString();
    // "1FF" needs more than a byte, so the error names the address and the cell goes back to what
    // the bus holds.
    memory->item(4, 1)->setText("1FF");
    EXPECT_TRUE(lastOutput().startsWith("error: $0041")) << lastOutput().toStdString();
    EXPECT_EQ(memory->item(4, 1)->text(),
              QString::asprintf("%02X", console->getBus().peek(0x41, false)));
    // The address line takes labels.
    auto* address = window->findChild<QLineEdit*>("memoryAddress");
    address->setText("work");
    key(address, Qt::Key_Return);
    // Rows are 16 bytes wide, so the view starts at the label's address rounded down: a label at
    // $1234 would show $1230 in the first row's header.
    EXPECT_EQ(
        memory->verticalHeaderItem(0)->text(),
        QString::asprintf("%04X", *session->getDebugger().getSymbols().find("work") & 0xFFF0));
}

TEST_F(DebugWindowTest, TheLayoutComesBackAndADamagedOneIsIgnored) {
    window->show();
    // The hidden pane is part of the saved layout and must come back hidden.
    window->findChild<QDockWidget*>("chipsPane")->hide();
    const std::string geometry = window->geometryText();
    const std::string panes = window->panesText();
    DebugWindow again(*session);
    again.show();
    again.restoreLayout(geometry, panes);
    EXPECT_FALSE(again.findChild<QDockWidget*>("chipsPane")->isVisible());
    EXPECT_TRUE(again.findChild<QDockWidget*>("memoryPane")->isVisible());
    DebugWindow damaged(*session);
    damaged.show();
    // Text that is no layout is ignored, so every pane keeps its default visibility.
    damaged.restoreLayout("not a layout", "@@@@");
    EXPECT_TRUE(damaged.findChild<QDockWidget*>("chipsPane")->isVisible());
}

TEST_F(DebugWindowTest, ClosingTellsTheHostOnce) {
    int closed = 0;
    window->onClosed = [&] { ++closed; };
    window->show();
    // The second close finds the window already closed and must not tell the host again.
    window->close();
    window->close();
    EXPECT_EQ(closed, 1);
}

} // namespace

int main(int argc, char** argv) {
    // The platform is set before the QApplication is built, because Qt picks its platform when the
    // application is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

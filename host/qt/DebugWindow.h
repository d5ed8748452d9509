// The debugger window: the prompt in the middle, the other panes docked around it
// (disassembly, registers, memory, chip registers, the Maria view with its DMA graph,
// breakpoints, the frame so far). It shows what a DebugSession fills in and sends what the
// user does back to it, mostly as prompt commands.
#pragma once

#include <QMainWindow>

#include <cstdio>
#include <functional>
#include <string>

class DebugSession;
class DmaGraph;
class FramePane;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTextEdit;
class QTimer;

class DebugWindow final : public QMainWindow {
public:
    explicit DebugWindow(DebugSession& session, QWidget* parent = nullptr);

    /// Runs a line as if typed at the prompt and shows its reply.
    void runCommand(const QString& line);
    /// Refills every pane from the session.
    void showPanes();
    /// The window's place and its panes, as kept in the settings, and back.
    std::string geometryText() const;
    std::string panesText() const;
    void restoreLayout(const std::string& geometry, const std::string& panes);
    /// Told once when the window closes (the host then detaches the debugger).
    std::function<void()> onClosed;
    /// The measuring log: every line the prompt shows also goes there ("D text").
    std::FILE* log = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addPane(const char* name, const char* title, QWidget* widget, Qt::DockWidgetArea area);
    void append(const QString& text);
    void poll();
    void showCode();
    void showFields(QTableWidget* table, bool chips);
    void showMemory();
    void showBreakpoints();
    void memoryEdited(int row, int column);

    DebugSession& session;
    QPlainTextEdit* output;
    QLineEdit* prompt;
    QTextEdit* code;
    QTableWidget* registers;
    QTableWidget* chips;
    QTableWidget* memory;
    QLineEdit* memoryAddress;
    QLabel* memoryBank;
    QPlainTextEdit* displayLists;
    DmaGraph* graph;
    QTableWidget* breaks;
    QLineEdit* breakEntry;
    FramePane* frame;
    QTimer* timer;
    unsigned memoryBase = 0;
    unsigned shownFills = 0;
    bool wasRunning = false;
    bool filling = false;
    std::vector<QString> history;
    std::size_t historyAt = 0;
};

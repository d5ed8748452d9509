/*
 * Shows one of the library's tables as a read-only list in a modal dialog with a centred OK
 * button. Each show function has the library fill a local PadTable_s. showTable then either opens
 * the dialog or, when the library filled nothing, shows the table's message if it has one.
 */
#include "padloom/qt/PadListDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds a rowCount by columnCount grid whose header titles, column widths and cell texts all come
// from the table; rows are selected whole and cells cannot be edited.
PadListDialog::PadListDialog(const PadTable_s& table, QWidget* parent) : QDialog(parent) {
    // A null caption gives an empty title.
    setWindowTitle(QString::fromUtf8(table.caption ? table.caption : ""));
    rows = new QTableWidget(static_cast<int>(table.rowCount), static_cast<int>(table.columnCount),
                            this);
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows->verticalHeader()->hide();
    // Report rows: one line of text each, as a list view shows them.
    rows->verticalHeader()->setDefaultSectionSize(rows->fontMetrics().height() + 6);
    rows->setShowGrid(false);
    rows->horizontalHeader()->setSectionsClickable(false);
    rows->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    // A zero minimum lets setColumnWidth apply any width from the table, however narrow.
    rows->horizontalHeader()->setMinimumSectionSize(0);
    for (unsigned c = 0; c < table.columnCount; ++c) {
        rows->setHorizontalHeaderItem(static_cast<int>(c),
                                      new QTableWidgetItem(table.columns[c].title));
        rows->setColumnWidth(static_cast<int>(c), table.columns[c].width);
    }
    for (unsigned r = 0; r < table.rowCount; ++r)
        for (unsigned c = 0; c < table.columnCount; ++c)
            rows->setItem(static_cast<int>(r), static_cast<int>(c),
                          new QTableWidgetItem(QString::fromStdString(table.cell(r, c))));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows);
    layout->addWidget(buttons);
    // Width is 560 for six or more columns, else 440; height is 260.
    resize(table.columnCount > 5 ? 560 : 440, 260);
    // Focus starts on OK rather than on the list.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

namespace {

int showTable(int filled, const PadTable_s& table, QWidget* parent) {
    if (!filled) {
        if (table.message) {
            QMessageBox box(QMessageBox::Information, QString(), table.message, QMessageBox::Ok,
                            parent);
            box.exec();
        }
        return 0;
    }
    // Runs modally and returns 1 however the dialog is closed.
    PadListDialog dialog(table, parent);
    dialog.exec();
    return 1;
}

} // namespace

int showJoys(Padloom& library, QWidget* parent) {
    PadTable_s table;
    const int filled = library.tableJoys(&table);
    return showTable(filled, table, parent);
}

int showMapping(Padloom& library, QWidget* parent) {
    PadTable_s table;
    const int filled = library.tableMapping(&table);
    return showTable(filled, table, parent);
}

int showHistory(Padloom& library, QWidget* parent) {
    PadTable_s table;
    const int filled = library.tableHistory(&table);
    return showTable(filled, table, parent);
}

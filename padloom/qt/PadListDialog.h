// The input library's three information dialogs ("Detected Joysticks", "Button Assignments",
// "DirectInput Devices"): one list and an OK button, filled from the library's tables.
#pragma once

#include "padloom/Padloom.h"

#include <QDialog>

class QTableWidget;

class PadListDialog final : public QDialog {
public:
    PadListDialog(const PadTable_s& table, QWidget* parent);
    QTableWidget* list() const { return rows; }

private:
    QTableWidget* rows;
};

/// Shows a library's list modally and returns 1; when the list cannot be shown, its message
/// (if any) in an information box, and 0. A library not started shows nothing.
int showJoys(Padloom& library, QWidget* parent);
int showMapping(Padloom& library, QWidget* parent);
int showHistory(Padloom& library, QWidget* parent);

// The program's icon, drawn in code: the window frames, the About box and the task bar show
// it without an image plugin (the installed scalable icon is the same picture for the desktop).
#pragma once

#include <QIcon>

/// A console with its cartridge and a quill, at the sizes desktops ask for.
QIcon programIcon();

// The dialogs that the menu commands open, behind a small interface: the desktop program
// shows real ones (host/qt/), the tests answer with a stand-in.
#pragma once

#include <string>

struct PadTable_s;

/// One entry of a file dialog's filter list.
struct FileFilter_s {
    const char* description;
    const char* pattern;
};

/// The three information lists of the input library.
enum class PadList_e { Joysticks, Mapping, History };

class CommandDialogs {
public:
    virtual ~CommandDialogs() = default;

    /// The open dialog with this filter list. `filterIndex` is the entry shown first
    /// (1-based; 0 means the first) and receives the entry chosen, also on Cancel. False on
    /// Cancel.
    virtual bool openFile(const FileFilter_s* filters, unsigned count, unsigned& filterIndex,
                          std::string& path) = 0;
    /// The save dialog: as openFile, with the extension added to a name without one, and a
    /// question before a file is replaced.
    virtual bool saveFile(const FileFilter_s* filters, unsigned count, const char* defaultExtension,
                          unsigned& filterIndex, std::string& path) = 0;
    /// Opens the manual's table of contents; false when no viewer could show it.
    virtual bool showHelp(const std::string& path) = 0;
    /// The modal About box with its two values.
    virtual void showAbout(const std::string& playtime, const std::string& graphics) = 0;
    /// Opens the modeless colour dialog over the main window.
    virtual void openColorDialog() = 0;
    virtual bool colorDialogOpen() const = 0;
    /// Closes the modeless dialogs (the colour dialog) at once, keeping the adjustments as they
    /// are. The program calls it before it takes down what they work on.
    virtual void closeModelessDialogs() {}
    /// One of the input library's list dialogs (modal), or its message when the list is
    /// empty. Returns 1 when the list was shown.
    virtual int showPadList(PadList_e list) = 0;
};

// The menu commands' dialogs in Qt: file choosers with the commands' filter lists, the help
// viewer (the user's browser, else a help window of the program's own), the About box, the colour
// dialog and the input library's lists.
#pragma once

#include "host/CommandDialogs.h"
#include "host/qt/ColorDialog.h"

#include <QPointer>
#include <QTextBrowser>

class Frontend;
class QWidget;

class QtDialogs final : public CommandDialogs {
public:
    QtDialogs(Frontend*& frontend, std::function<QWidget*()> window);

    bool openFile(const FileFilter_s* filters, unsigned count, unsigned& filterIndex,
                  std::string& path) override;
    bool saveFile(const FileFilter_s* filters, unsigned count, const char* defaultExtension,
                  unsigned& filterIndex, std::string& path) override;
    bool showHelp(const std::string& path) override;
    void showAbout(const std::string& playtime, const std::string& graphics) override;
    void openColorDialog() override;
    bool colorDialogOpen() const override { return !colour.isNull(); }
    void closeModelessDialogs() override;
    int showPadList(PadList_e list) override;

    ColorDialog* colorDialog() const { return colour; }
    /// The program's own help window, once the manual was shown in it.
    QTextBrowser* helpWindow() const { return help; }

private:
    Frontend*& frontend;
    std::function<QWidget*()> window;
    QPointer<ColorDialog> colour;
    QPointer<QTextBrowser> help;
};

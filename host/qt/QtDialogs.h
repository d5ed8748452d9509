// The menu commands' dialogs in Qt: file choosers with the commands' filter lists, the help
// viewer (the user's browser), the About box, the colour dialog and the input library's lists.
#pragma once

#include "host/CommandDialogs.h"
#include "host/qt/ColorDialog.h"

#include <QPointer>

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
    int showPadList(PadList_e list) override;

    ColorDialog* colorDialog() const { return colour; }

private:
    Frontend*& frontend;
    std::function<QWidget*()> window;
    QPointer<ColorDialog> colour;
};

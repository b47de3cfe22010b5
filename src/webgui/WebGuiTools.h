// What the WebGUI page's search, style-sheet and list tools reach outside the page: the shared
// state, the download page's verbs for the boxes and lists they fill, the message box, and the
// dialogs (replaceable so tests run without them).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QWidget;
struct AppState;

struct WebGuiToolsContext {
    AppState *state = nullptr;
    // The download page's address boxes: the one its source view and direct save start from,
    // and the page a whole-page download takes.
    std::function<void(const QString &)> downloadTakeLinkUrl, downloadTakePageUrl;
    // The download page's lists a local page's sheets and a frameset's frames join.
    std::function<void(const QStringList &)> addObtainedSheets, addSheetLocalNames, addFrames;
    // The download page's list of the style sheets a page refers to: read, and made afresh.
    std::function<QStringList()> pageSheets;
    std::function<void(const QStringList &)> setPageSheets;
    std::function<void(const QString &)> message;  // a modal message box
};

// Names are Shift_JIS paths; "" means cancelled.
struct WebGuiToolDialogs {
    // A save dialog with the file name Preset and the filter Filter (Qt's "text (*.x)" form).
    std::function<std::string(QWidget *parent, const std::string &Preset, const QString &Filter)> save;
    std::function<std::string(QWidget *parent, const QString &Filter)> open;
    // True for "Yes".
    std::function<bool(QWidget *parent, const QString &Text)> askYesNo;
    static WebGuiToolDialogs system();
};

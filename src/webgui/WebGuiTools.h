// The dialogs the WebGUI page's search, style-sheet and list tools open, replaceable so tests
// run without them.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

// Names are Shift_JIS paths; "" means cancelled.
struct WebGuiToolDialogs {
    // A save dialog with the file name Preset and the filter Filter (Qt's "text (*.x)" form).
    std::function<std::string(QWidget *parent, const std::string &Preset, const QString &Filter)> save;
    std::function<std::string(QWidget *parent, const QString &Filter)> open;
    // True for "Yes".
    std::function<bool(QWidget *parent, const QString &Text)> askYesNo;
    static WebGuiToolDialogs system();
};

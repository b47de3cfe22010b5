// What the download pages need of the main window, built by the window: the shared state, the
// frame's controls a run turns to. What they hand the
// window and the other pages, or ask of them, the download page tells by its signals. The
// pages never reach the window itself, nor another page's controls.
#pragma once
#include "download/DocToolsControls.h"
#include "download/DownloadControls.h"
#include "download/RepairControls.h"

#include <QString>
#include <QStringList>
#include <string>

struct AppState;
class DownloadCssPage;
class DownloadPage;
class QMenuBar;
class QWidget;

// The download page's controls, from its three declaration lists, handed to its parts by the
// page, and the page itself for what its parts share.
struct DownloadPageControls {
    DownloadControls &dl;
    RepairControls &rep;
    DocToolsControls &doc;
    DownloadPage &page;
};

struct DownloadPageContext {
    AppState *state = nullptr;
    QWidget *window = nullptr;     // parent of the pages' dialogs and in-place editors
    QMenuBar *menuBar = nullptr;   // takes the "Folder" menu
    TStatusBar *StatusBar1 = nullptr;
    // The " CSS " tab's runs, which the pages built after it share.
    DownloadCssPage *downloadCssPage = nullptr;

    // The window's top and lower page controls, which a run turns to its own pages.
    struct {
        TPanel *PanelMainTop = nullptr;
        TPageControl *PageControlMainTop = nullptr, *PageControlMainBody = nullptr;
        TTabSheet *PageControlMainTopTab01Main = nullptr, *PageControlMainTopTab06WebGUI = nullptr,
                  *PageControlMainBodyTab02PageInnerFile = nullptr, *PageControlMainBodyTab05DownloadText = nullptr,
                  *PageControlMainBodyTab07DHTMLEditor = nullptr, *PageControlMainBodyTab09CantObtained = nullptr;
    } frame;
};

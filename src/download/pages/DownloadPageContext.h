// What the download pages need of the main window, built by the window: the shared state, the
// window's routines and what they read of the WebGUI page. What they hand the other pages the
// download page tells by its signals. The pages never reach the window itself, nor another
// page's controls.
#pragma once
#include "download/DocToolsControls.h"
#include "download/DownloadControls.h"
#include "download/RepairControls.h"

#include <QString>
#include <QStringList>
#include <functional>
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
    // What the download page reads of the WebGUI page: the two options of that page a save
    // follows (where the folder of local files is written, what an empty "src" becomes), given
    // their title and choices.
    struct {
        std::function<int()> nodePosition, emptyElement;
        std::function<void(const QString &, const QStringList &)> describeNodePosition, describeEmptyElement;
    } webGui;
    // The right pane's browser in front.
    std::function<TWebbrowser *()> targetBrowser;

    // The window's resets, its top area's height, its caption and its end.
    std::function<void()> ListBoxAllClear, FileReset, BrowserStop;
    std::function<void(int)> setPanelMainTopHeight;
    std::function<int()> panelMainTopHeight;  // the height last asked for
    std::function<void(const QString &)> setWindowTitle;

    // A modal message box; the missing-folder message (Path, Mark, Id).
    std::function<void(const QString &)> message;
    std::function<void(const std::string &, const std::string &, int)> folderNotExists;
    // The desktop's browser for Url; the user is told when it cannot be opened.
    std::function<bool(const std::string &)> openInDesktopBrowser;
    // The settings written to the settings file, a failure told to the user.
    std::function<void()> saveSettings;
    // Panel 5 of the status bar: a run's step, which reaches the window through its event loop
    // (the run goes on off the window's thread), so it shows without turning the loop again.
    std::function<void(const std::string &)> processState;

    // The hidden editor loads Url (an http(s) page; "" keeps what it has) and gives its
    // source; false when there is no such editor yet.
    std::function<bool(const QString &, QString &)> tempEditorSource;
    // The " メイン " tab's buttons, whose page is built after the whole-page download.
    std::function<void()> ieOpenLocalFile, browseSideNavigate;
};

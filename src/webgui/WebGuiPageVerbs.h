// What the other pages ask of the WebGUI page: they hand it an address, a local file or a page
// they opened for it through these verbs, and never write its boxes or its state.
#pragma once
#include <QString>
#include <QStringList>
#include <string>

struct AppState;
struct WebGuiControls;
class WebGuiPage;

class WebGuiPageVerbs {
public:
    // Page may be null while the window is built; the verbs that open or clear then do nothing.
    WebGuiPageVerbs(WebGuiControls &c, AppState &State, WebGuiPage *Page) : c_(c), state_(State), page_(Page) {}

    // The editor's address box shows Url.
    void takeUrl(const QString &Url);
    // Url joins the address box's item list, once.
    void offerUrl(const QString &Url);
    // The address box is emptied: items and text.
    void clearUrls();
    // The address box's dropped list stays as wide as its widest address.
    void keepUrlListFitted();

    // The page is turned to: its browsing tab in front, the whole source on the right.
    void showFront();
    // The browsing tab in front.
    void showBrowsingTab();
    // The editing area above the editor: the height the user set, and the height it has now.
    int editAreaSetting() const;
    void setEditAreaHeight(int Height);
    // The page's own status bar names the editing area's height.
    void reportEditAreaHeight(int Height);

    // Two options on the browsing tab that a whole-page download follows: where the folder of
    // a saved page's local files is written (0: left as it is), and what an empty "src"
    // becomes (0: left, 1: a mark). The download page describes them: a title and choices
    // where they have none yet, the first choice until the user picks one.
    int nodePosition() const;
    int emptyElement() const;
    void describeNodePosition(const QString &Title, const QStringList &Choices);
    void describeEmptyElement(const QString &Title, const QStringList &Choices);
    // The frameset tab in front.
    void showFrameTab();
    // The frameset tab's address box shows Url and its browser loads it.
    void browseFrameset(const QString &Url);
    // The local-file box names File, the page the next open or save starts from.
    void showLocalFile(const QString &File);
    // The local file is forgotten: the box is emptied.
    void forgetLocalFile();
    // A local page another page had opened here (Path, Shift_JIS) is the page's document.
    void takeHandedFile(const std::string &Path);
    // The link a batch went on to last, where the page's link list takes up.
    void setLinkViewIndex(int Index);
    // A local page (File, Shift_JIS) opens in the editor.
    void openFile(const std::string &File);
    // Url opens in the editor; a frameset, which the editor does not open, goes to the page's
    // frameset tab instead.
    void openFrameset(const std::string &Url);
    // The page starts afresh for a download: its tabs closed without a question (a modified
    // tab is kept), its panes and lists emptied.
    void clearForDownload();
    // The window's re-indent timers went off: the hidden editor takes the page opened last
    // (Url: the address row's page, else the local file).
    void reindentTimerFired(bool Url);

private:
    WebGuiControls &c_;
    AppState &state_;
    WebGuiPage *page_;
};

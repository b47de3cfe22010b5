// The " LinkList  ", " ImageList " and " FrameSet " sub-tabs of the WebGUI page: a listed link or
// image shown in the sub-tab's pane, a frameset's frames listed and each frame's HTML shown, and
// the frame addresses handed to the download page.
#pragma once

#include "webgui/WebGuiControls.h"
#include "webgui/WebGuiTools.h"

#include <QObject>
#include <QStringList>

#include <string>

struct AppState;
class WebGuiPage;
class QUrl;
class TProfDHTMLEdit2;

// The address of an entry of the link or image list of the page at Page (its file or URL): the
// lists keep what the page wrote, read here as the page reads it, against its <base href> (Base,
// the element's resolved address; empty when it has none) or else its own address; a bare
// "#..." entry names a place in the page itself, and a path of this machine's files is a file.
QUrl EntryAddress(const QString &Item, const QString &Page, const QString &Base = QString());

// The resolved href of the editor's page's <base> element, empty when it has none (or the
// editor cannot tell).
QString EditorBaseHref(TProfDHTMLEdit2 *Editor);

// The file a local page's relative references are read beside: one in the folder its <base href>
// names when that is a folder of this machine (LibreOffice's help writes "../../../../"), else
// PageFile itself.
std::string EditorReferenceFile(TProfDHTMLEdit2 *Editor, const std::string &PageFile);

class WebGuiListsPage : public QObject {
    Q_OBJECT
public:
    WebGuiListsPage(WebGuiControls &c, WebGuiPage &page, AppState &st, QObject *parent = nullptr);

    void ListBoxLinkListClick() { ListBoxLinkView(); }
    void ListBoxImageListClick() { ListBoxImageView(); }
    void ListBoxLinkView();
    void ListBoxImageView();
    void sbFrameNavigateClick();
    void cbDownloadURLKeyDown() { sbFrameNavigateClick(); }
    void btnGetFrameSetUrlPasteClick();
    void btnGetFrameSetClick();
    void btnSetFrameSetClick();
    void ListBoxFrameURLClick();
    // A frameset page opened on the WebGUI page: its frames listed here, the page first.
    void frameSetOpened(const std::string &Url);

signals:
    // The frameset's frames sent to the download page's list of frames.
    void framesSent(const QStringList &Urls);
    // A frame's address fetched here: the download page takes it as its page.
    void pageUrlSent(const QString &Url);

private:
    void listView(TListBox *List, TWebbrowser *Browser, QLineEdit *Edit);
    void listFrames();

    WebGuiControls &c_;
    WebGuiPage &page_;
    AppState &st_;
    bool busy_ = false;
};

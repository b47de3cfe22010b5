// What the other pages ask of the WebGUI page: they hand it an address or a local file
// through these verbs, and never write its boxes.
#pragma once
#include <QString>

struct WebGuiControls;

class WebGuiPageVerbs {
public:
    explicit WebGuiPageVerbs(WebGuiControls &c) : c_(c) {}

    // The editor's address box shows Url.
    void takeUrl(const QString &Url);
    // Url joins the address box's item list, once.
    void offerUrl(const QString &Url);
    // The address box is emptied: items and text.
    void clearUrls();

    // The page is turned to: its browsing tab in front, the whole source on the right.
    void showFront();
    // The browsing tab in front.
    void showBrowsingTab();
    // The editing area above the editor: the height the user set, and the height it has now.
    int editAreaSetting() const;
    void setEditAreaHeight(int Height);
    // The page's own status bar names the editing area's height.
    void reportEditAreaHeight(int Height);

    // The local-file box names File, the page the next open or save starts from.
    void showLocalFile(const QString &File);
    // The local file is forgotten: the box is emptied.
    void forgetLocalFile();

private:
    WebGuiControls &c_;
};

// What the other pages ask of the download page: they hand it an address, empty its
// address lists or read its current page through these verbs, and never write its boxes.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QSpinBox;
class TWebbrowser;

struct DownloadControls;

// The download page's address boxes another page may fill; or-ed together.
enum DownloadUrlBox : unsigned {
    DownloadPageBox = 1,       // the page a whole-page download takes
    DownloadDirectBox = 2,     // the direct download's address
    DownloadLinkBox = 4,       // the address the source view and direct save start from
    DownloadSingleFileBox = 8, // the individual file download
    DownloadBatchBox = 16,     // the batch download
};

class DownloadPageVerbs {
public:
    explicit DownloadPageVerbs(DownloadControls &c) : c_(c) {}

    // The boxes named by Boxes show Url as their text.
    void takeUrl(const QString &Url, unsigned Boxes);
    // Url joins the item lists of the page and direct boxes, once each.
    void offerUrl(const QString &Url);
    // The item lists of the page and direct boxes start afresh; their texts stay.
    void clearUrlLists();
    // The page and direct boxes are emptied: items and text.
    void clearUrlBoxes();
    // The saved page's folder and the last downloaded file are forgotten.
    void forgetSavedPage();
    // The saved page's folder alone.
    void forgetSaveFolder();
    void clearFrameSet();
    QString pageUrl() const;
    // The page's browser is given Url without loading it; the page loads it when shown.
    void holdPage(const QString &Url);
    // The page's browser loads the page box's address.
    void browsePage();
    // The page's browser takes its working width beside the source view.
    void widenBrowser();
    void showPageHtml(const std::string &Html);
    void reportPageNotObtained();
    void takeNotObtainedUrl(const QString &Url);
    // The user asked for the program's browser windows to be closed before a page opens.
    bool closesBrowserWindowsFirst() const;
    // The standard height of the panel above the panes, as the page's setting holds it.
    int standardTopHeight() const;
    QSpinBox *standardTopHeightField() const;

    // The page is turned to: it takes the search's address (when there is one), else keeps
    // its own or the one its browser was given, and loads it; Arrived is called with the
    // page's browser once the page is there (at once when nothing loads).
    void pageShown(const QString &SearchUrl, std::function<void(TWebbrowser *Browser)> Arrived);
    // The source view shows Html coloured at once.
    void showPageSource(const std::string &Html);
    // The first tab of a lower page is in front when that page is turned to.
    void showTryDownloadTab();
    void showExistingFileTab();
    void showCssTextTab();

    // The page's current page: the page box's text (unwrapped from a search engine's redirect)
    // is spread to its other address boxes, and the base web folder and the local file name
    // are derived from Url (download/PageNames.h has the rules). The address spread, when one
    // was, so the caller can hand it to the other pages.
    std::optional<QString> setMainBaseDir(const std::string &Url);
    // The same for a frame page; LocalFolder gets the page's folder ("a/b/").
    void setLocalFileName(const std::string &Url, std::string &LocalFolder);
    // The individual download's fields from one file's URL.
    void pasteSingleFileUrl(const std::string &Url);
    // Lines join the lists of the sheets obtained, of their local names and of the frames.
    void addObtainedSheets(const QStringList &Lines);
    void addSheetLocalNames(const QStringList &Lines);
    void addFrames(const QStringList &Urls);
    // The style sheets a page refers to (" ﾍﾟｰｼﾞが参照するＣＳＳ "): what the list holds, and
    // the list made to hold Sheets.
    QStringList pageSheets() const;
    void setPageSheets(const QStringList &Sheets);
    // The item chosen under " 文字ｺｰﾄﾞ ": how a fetched page's text is read.
    int webCharCode() const;

private:
    // The page box takes Url; a local name kept for the page it held goes.
    void takePageUrl(const QString &Url);
    DownloadControls &c_;
};

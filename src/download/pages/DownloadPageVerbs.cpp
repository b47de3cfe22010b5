/*
 * Other pages work on the download page's boxes through these verbs, which hold DownloadControls
 * by reference and neither make nor free a control. Most verbs read or write a single box.
 * pageShown picks the address the page shows and loads it, calling its callback once the browser
 * reports the new page complete. setMainBaseDir, setLocalFileName and pasteSingleFileUrl get their
 * names from the PageNames helpers and write only the fields each result marks as present. takeUrl
 * and pageShown change the page box through takePageUrl, which drops the kept local name when the
 * address changes.
 */
#include "download/pages/DownloadPageVerbs.h"
#include "download/DownloadControls.h"
#include "download/PageNames.h"
#include "net/UrlMap.h"
#include "platform/BoxItems.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include <memory>

// The comparison must come before setEditText: once the box holds Url, the two texts match and the
// old page's local name would never be cleared.
void DownloadPageVerbs::takePageUrl(const QString &Url)
{
    // The local name was the page's that the box held: kept for another page, every download
    // of that page asked whether its own name should win.
    if (Url != c_.ComboBoxUrl->currentText()) c_.BtnEditLocalFilename->clear();
    c_.ComboBoxUrl->setEditText(Url);
}

// Boxes is a bit mask. For example, DownloadPageBox | DownloadLinkBox (5) fills the page box
// through takePageUrl and then the link box. A value of 0 changes nothing.
void DownloadPageVerbs::takeUrl(const QString &Url, unsigned Boxes)
{
    if (Boxes & DownloadPageBox) takePageUrl(Url);
    if (Boxes & DownloadDirectBox) c_.ComboBoxDirectUrl->setEditText(Url);
    if (Boxes & DownloadLinkBox) c_.ComboBoxURLDirect->setEditText(Url);
    if (Boxes & DownloadSingleFileBox) c_.EditDownloadLWebFileIndividual->setText(Url);
    if (Boxes & DownloadBatchBox) c_.ComboBoxBatchDownloadURL->setEditText(Url);
}

void DownloadPageVerbs::offerUrl(const QString &Url)
{
    AddItemOnce(c_.ComboBoxUrl, Url);
    AddItemOnce(c_.ComboBoxDirectUrl, Url);
}

void DownloadPageVerbs::clearUrlLists()
{
    c_.ComboBoxUrl->clear();
    c_.ComboBoxDirectUrl->clear();
}

void DownloadPageVerbs::clearUrlBoxes()
{
    for (QComboBox *box : {c_.ComboBoxDirectUrl, c_.ComboBoxUrl}) {
        box->clear();
        box->setEditText(QString());
    }
    c_.BtnEditLocalFilename->clear(); // it named the page the box held
}

void DownloadPageVerbs::forgetSavedPage()
{
    c_.BtnEditHTMLPageSaveFolder->clear();
    c_.LabelDownloadedFile->clear();
}

void DownloadPageVerbs::forgetSaveFolder() { c_.BtnEditHTMLPageSaveFolder->clear(); }

void DownloadPageVerbs::clearFrameSet() { c_.ListBoxFrameSet->clear(); }

QString DownloadPageVerbs::pageUrl() const { return c_.ComboBoxUrl->currentText(); }

void DownloadPageVerbs::holdPage(const QString &Url) { c_.WebBrowserMain->setPendingUrl(Url); }

void DownloadPageVerbs::browsePage() { c_.WebBrowserMain->Navigate(c_.ComboBoxUrl->currentText()); }

// Only the width is set, to 600 pixels; the height stays as it was.
void DownloadPageVerbs::widenBrowser() { c_.WebBrowserMain->resize(600, c_.WebBrowserMain->height()); }

void DownloadPageVerbs::showPageHtml(const std::string &Html) { SetColouredHtml(c_.RichEditpageHTML, Html); }

void DownloadPageVerbs::reportPageNotObtained()
{
    c_.MemoDownloadText->setPlainText(QStringLiteral("取得できませんでした"));
}

void DownloadPageVerbs::takeNotObtainedUrl(const QString &Url) { c_.EditCanNotObtainedSeverUrl->setText(Url); }

int DownloadPageVerbs::standardTopHeight() const { return c_.SpinEditMainTopPanelHeight->value(); }

bool DownloadPageVerbs::closesBrowserWindowsFirst() const { return c_.RadioGroupCloseAllIEBeforeOpen->itemIndex() == 1; }

QSpinBox *DownloadPageVerbs::standardTopHeightField() const { return c_.SpinEditMainTopPanelHeight; }

void DownloadPageVerbs::pageShown(const QString &SearchUrl, std::function<void(TWebbrowser *Browser)> Arrived)
{
    // Clearing the minimum width lets the layout make the browser narrower than any width it was
    // held to before.
    c_.WebBrowserMain->setMinimumWidth(0);
    if (!SearchUrl.isEmpty()) takePageUrl(SearchUrl);
    // A page the browser was given without loading it is the page's current page.
    if (c_.ComboBoxUrl->currentText().isEmpty()) c_.ComboBoxUrl->setEditText(c_.WebBrowserMain->pendingUrl());
    // By this point the page box holds the search address, its own address or the pending one, in
    // that order of preference. For example, with SearchUrl and the box both empty and "x"
    // pending, both boxes show "x".
    c_.ComboBoxDirectUrl->setEditText(c_.ComboBoxUrl->currentText());
    c_.LabelDownloadedFile->setText(QStringLiteral(
        "ﾀﾞｳﾝﾛｰﾄﾞが終わらない場合は「 ﾀﾞｳﾝﾛｰﾄﾞ中止 」ﾎﾞﾀﾝをｸﾘｯｸしてください（ﾌﾟﾛｸﾞﾗﾑを閉じても中止されます） "));
    TWebbrowser *wb = c_.WebBrowserMain;
    // The lambda captures the browser and Arrived by value, so it still works after pageShown has
    // returned.
    auto show = [wb, Arrived] {
        if (Arrived) Arrived(wb);
    };
    const QString url = c_.ComboBoxUrl->currentText();
    // An inhibited browser or an empty address loads nothing, so Arrived runs at once.
    if (!c_.CheckBoxInhibitBrowser->isChecked() && !url.isEmpty()) {
        // The HTML is read when the new page has arrived, not from the page being left.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = QObject::connect(wb, &TWebbrowser::DocumentComplete, wb, [conn, show](const QString &) {
            QObject::disconnect(*conn);
            show();
        });
        // The handler is connected before Navigate, so it is in place when this load completes.
        wb->Navigate(url);
    } else {
        show();
    }
}

void DownloadPageVerbs::showPageSource(const std::string &Html)
{
    c_.RichEditpageHTML->setText(Html);
    ColorHTMLRichEdit(c_.RichEditpageHTML);
}

void DownloadPageVerbs::showTryDownloadTab()
{
    c_.PageControlMainBodyTab02PageInnerFileRight->setCurrentWidget(c_.PageControlMainBodyTab02PageInnerFileRightTab01TryDownLoad);
}

void DownloadPageVerbs::showExistingFileTab()
{
    c_.PageControlPanelPageControlMainBodyTab09CantObtainedRight->setCurrentWidget(
        c_.PageControlMainBodyTab09CantObtainedRightTab01ExistFile);
}

void DownloadPageVerbs::showCssTextTab()
{
    c_.PageControlMainBodyTab04GetwebFileListRight->setCurrentWidget(c_.PageControlMainBodyTab04GetwebFileListRightTab01CSSText);
}

std::optional<QString> DownloadPageVerbs::setMainBaseDir(const std::string &Url)
{
    std::optional<QString> spread;
    // The current local name goes in as Shift_JIS, so the naming rules can take account of a name
    // already in the box.
    const MainBaseDirNames n = MainBaseDirNamesOf(Url, toSjis(c_.BtnEditLocalFilename->text()));
    if (n.Spread) {
        // The address spread comes from the page box's text, unwrapped, not from the Url argument.
        const QString page = fromSjis(RemoveGoogleUrl(urlToSjis(c_.ComboBoxUrl->currentText())));
        c_.EditPageUrl->setText(page);
        c_.ComboBoxDirectUrl->setEditText(page);
        c_.ComboBoxBatchDownloadURL->setEditText(page);
        c_.ComboBoxURLDirect->setEditText(page);
        c_.EditWebFile->setText(page);
        spread = page;
    }
    if (n.BaseWebDir) c_.EditBaseWebDir->setText(fromSjis(*n.BaseWebDir));
    // This only ever sets the second choice; the radio group is never set back here.
    if (n.RelativeUpToOne) c_.RadioGroupRemoveRelativeUp->setItemIndex(1);
    if (n.Label) c_.LabelDownloadedFile->setText(fromSjis(*n.Label));
    if (n.LocalName) c_.BtnEditLocalFilename->setText(fromSjis(*n.LocalName));
    return spread;
}

void DownloadPageVerbs::setLocalFileName(const std::string &Url, std::string &LocalFolder)
{
    const FrameNames n = FrameNamesOf(Url, toSjis(c_.BtnEditLocalFilename->text()));
    if (n.BaseWebDir) c_.EditBaseWebDir->setText(fromSjis(*n.BaseWebDir));
    if (n.CopyPageUrl) {
        // Unlike setMainBaseDir, this copies the page box's text as it stands, without unwrapping
        // it.
        c_.EditPageUrl->setText(c_.ComboBoxUrl->currentText());
        c_.ComboBoxDirectUrl->setEditText(c_.ComboBoxUrl->currentText());
    }
    if (n.Label) c_.LabelDownloadedFile->setText(fromSjis(*n.Label));
    if (n.LocalName) c_.BtnEditLocalFilename->setText(fromSjis(*n.LocalName));
    // LocalFolder is always overwritten, even when no other field changed.
    LocalFolder = n.LocalFolder;
}

void DownloadPageVerbs::pasteSingleFileUrl(const std::string &Url)
{
    const SingleDownloadNames n = SingleDownloadNamesOf(Url, toSjis(c_.BtnEditHTMLPageSaveFolder->text()));
    // When nothing changed, all three individual-download fields keep their values.
    if (!n.Changed) return;
    c_.LabelWebFile->setText(fromSjis(n.WebFile));
    c_.EditDownloadLWebFileIndividual->setText(fromSjis(n.WebFile));
    c_.BtnEditDownloadLocalFileIndividual->setText(fromSjis(n.LocalPath));
}

void DownloadPageVerbs::addObtainedSheets(const QStringList &Lines)
{
    // Lines are appended as given; the list is not cleared first and duplicates stay.
    for (const QString &l : Lines) c_.ListBoxObtainedCSS->addItem(l);
}

void DownloadPageVerbs::addSheetLocalNames(const QStringList &Lines)
{
    for (const QString &l : Lines) c_.ListBoxCSSLocalFilename->addItem(l);
}

void DownloadPageVerbs::addFrames(const QStringList &Urls)
{
    for (const QString &u : Urls) c_.ListBoxFrameSet->addItem(u);
}

QStringList DownloadPageVerbs::pageSheets() const { return c_.ListBoxComprehensiveCSSList->lines(); }

void DownloadPageVerbs::setPageSheets(const QStringList &Sheets) { c_.ListBoxComprehensiveCSSList->setLines(Sheets); }

int DownloadPageVerbs::webCharCode() const { return c_.RadioGroupWebCharCode->itemIndex(); }

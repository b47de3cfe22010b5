#include "download/pages/DownloadPageVerbs.h"
#include "download/DownloadControls.h"
#include "platform/BoxItems.h"
#include "platform/RichEditTools.h"
#include <memory>

void DownloadPageVerbs::takeUrl(const QString &Url, unsigned Boxes)
{
    if (Boxes & DownloadPageBox) c_.ComboBoxUrl->setEditText(Url);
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
    c_.WebBrowserMain->setMinimumWidth(0);
    if (!SearchUrl.isEmpty()) c_.ComboBoxUrl->setEditText(SearchUrl);
    // A page the browser was given without loading it is the page's current page.
    if (c_.ComboBoxUrl->currentText().isEmpty()) c_.ComboBoxUrl->setEditText(c_.WebBrowserMain->pendingUrl());
    c_.ComboBoxDirectUrl->setEditText(c_.ComboBoxUrl->currentText());
    c_.LabelDownloadedFile->setText(QStringLiteral(
        "ﾀﾞｳﾝﾛｰﾄﾞが終わらない場合は「 ﾀﾞｳﾝﾛｰﾄﾞ中止 」ﾎﾞﾀﾝをｸﾘｯｸしてください（ﾌﾟﾛｸﾞﾗﾑを閉じても中止されます） "));
    TWebbrowser *wb = c_.WebBrowserMain;
    auto show = [wb, Arrived] {
        if (Arrived) Arrived(wb);
    };
    const QString url = c_.ComboBoxUrl->currentText();
    if (!c_.CheckBoxInhibitBrowser->isChecked() && !url.isEmpty()) {
        // The HTML is read when the new page has arrived, not from the page being left.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = QObject::connect(wb, &TWebbrowser::DocumentComplete, wb, [conn, show](const QString &) {
            QObject::disconnect(*conn);
            show();
        });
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

void DownloadPageVerbs::addObtainedSheets(const QStringList &Lines)
{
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

#include "netsearch/TargetTabs.h"
#include "netsearch/NetSearchPage.h"
#include "net/LinkRouting.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "platform/QtSjis.h"
#include "html/HtmlNormalize.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <QApplication>
#include <QPointer>
#include <QClipboard>
#include <QMenu>
#include <QVBoxLayout>

namespace {
} // namespace

int TargetTabNumber(int Number, bool BatchMode, int BatchStart, int PageCount)
{
    if (Number != 0) return Number;
    return BatchMode ? BatchStart + PageCount - 1 : PageCount;
}

std::string DeclaredCharsetLabel(const std::string &Html)
{
    const std::string lower = LowerCase(Html);
    // Only a meta element declares: the same words in the page's text (a manual's
    // "charset='utf-8'" in a signature) named a charset for a page that declares none.
    size_t at = 0;
    for (;; at += 8) {
        at = lower.find("charset=", at);
        if (at == std::string::npos) return {};
        const size_t open = lower.rfind('<', at), close = lower.rfind('>', at);
        if (open != std::string::npos && (close == std::string::npos || close < open) &&
            lower.compare(open, 5, "<meta") == 0)
            break;
    }
    // The value may be quoted itself (<meta charset="utf-8">): reading up to the next double
    // quote gave nothing for such a page.
    at += 8;
    while (at < lower.size() && (lower[at] == '"' || lower[at] == '\'' || lower[at] == ' ')) ++at;
    const size_t end = lower.find_first_of("\"' ;>/\t\r\n", at);
    std::string cs = lower.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // ISO-2022-JP in any of its spellings is named as the status bar names it; another ISO
    // charset (ISO-8859-1 of a Western page) is no JIS page and is shown as declared.
    if (cs.find("iso-2022") != std::string::npos) cs = "charset=iso-2022-jp";
    return cs;
}

std::string ForwardTabCaptionSource(const std::string &Url)
{
    std::string name = Url;
    const size_t http = name.find("http://"), https = name.find("https://");
    if (http != std::string::npos && (https == std::string::npos || http < https)) name.erase(http, 7);
    else if (https != std::string::npos) name.erase(https, 8);
    if (auto p = name.find(".htm"); p != std::string::npos) name.resize(p);
    name = LastChars(name, 8);
    if (auto p = name.find('.'); p != std::string::npos) name.erase(p, 1);
    return name;
}

TargetTabs::TargetTabs(NetSearchControls &c, const NetSearchContext &ctx, NetSearchPage &page)
    : c_(c), ctx_(ctx), page_(page)
{
    front_ = c_.TargetBrowser;
    // The fixed tab's own name, which it takes back whenever its page is closed.
    fixedCaption_ = c_.TargetPageControl->tabText(0);
    buildPopup();
    c_.TargetPageControl->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c_.TargetPageControl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popup_->popup(c_.TargetPageControl->mapToGlobal(p)); });
    connect(c_.TargetPageControl, &QTabWidget::currentChanged, this, [this] { TargetPageControlChange(); });
    connect(c_.btnCloseSearchTab, &QAbstractButton::clicked, this, [this] {
        CloseAllTargetBrowser();
        SetTargetPageUrl("");
        ClearUrlListBox();
        c_.edGoogleSearch->setFocus();
    });
    wireBrowser(c_.TargetBrowser);
}

TWebbrowser *TargetTabs::TargetBrowser() const { return front_ ? front_.data() : c_.TargetBrowser; }
TWebbrowser *TargetTabs::fixedBrowser() const { return c_.TargetBrowser; }

void TargetTabs::wireBrowser(TWebbrowser *Browser)
{
    connect(Browser, &TWebbrowser::DocumentComplete, this, [this, Browser] { TargetBrowserDocumentComplete(Browser); });
    emit browserCreated(Browser);
}

QWidget *TargetTabs::CreateTargetTab(const std::string &Url, const std::string &CaptionSource, int Number, bool Spread)
{
    auto &st = *ctx_.state;
    try {
        auto *pc = c_.TargetPageControl;
        auto *sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TargetRunTimeTab"));
        auto *lay = new QVBoxLayout(sheet);
        lay->setContentsMargins(0, 0, 0, 0);
        const int index = pc->addTab(sheet, QString());
        const int n = TargetTabNumber(Number, st.GBatchMode, c_.SpinEditBatchBrowseStart->value(), pc->count());
        pc->setTabText(index, QString::number(n) + QStringLiteral(". ") + fromSjis(TabCaptionOf(CaptionSource)));
        pc->setTabToolTip(index, fromSjis(Url));
        auto *wb = new TWebbrowser(sheet);
        wb->setSilent(true);
        lay->addWidget(wb);
        wireBrowser(wb);
        front_ = wb;
        current_ = wb;
        pc->setCurrentIndex(index);
        if (!Trim(Url).empty()) {
            wb->Navigate(fromSjis(Url));
            if (Spread) emit page_.pageOpenedOnRight(Url);
        }
        return sheet;
    } catch (...) {
        st.GTargetTabCount = 0;
        return nullptr;
    }
}

// The download page's browser takes the batch's page as its current page without a fetch of
// its own: the right pane already loads it, and the download page loads it when opened.
void TargetTabs::holdForDownloadPage(const std::string &Url) { emit page_.batchPageOpening(fromSjis(Url)); }

TWebbrowser *TargetTabs::OpenInTargetOrTab(const std::string &Url)
{
    auto &st = *ctx_.state;
    if (st.GTargetTabCount != 0) {
        QWidget *sheet = CreateTargetTab(Url, Url, 0);
        if (!sheet) return nullptr;
        ++st.GTargetTabCount;
        holdForDownloadPage(Url);
        return sheet->findChild<TWebbrowser *>();
    }
    auto *pc = c_.TargetPageControl;
    pc->setTabToolTip(0, fromSjis(Url));
    st.GTargetUrl = Url;
    TWebbrowser *wb = TargetBrowser();
    wb->Navigate(fromSjis(Url));
    holdForDownloadPage(Url);
    pc->setTabText(pc->currentIndex(), QString::number(c_.SpinEditBatchBrowseStart->value()) +
                                           QStringLiteral(". ") + fromSjis(TabCaptionOf(Url)));
    ++st.GTargetTabCount;
    return wb;
}

void TargetTabs::CloseAllTargetBrowser()
{
    auto *pc = c_.TargetPageControl;
    // Nothing is waited for: a wait let the user's next clicks open tabs that this close then
    // took away with the rest.
    StopLoadingBrowsers(PaneBrowsers(pc, c_.TargetBrowser));
    while (pc->count() > 1) {
        QWidget *sheet = pc->widget(1);
        pc->removeTab(1);
        delete sheet;  // frees its browser and the engine page behind it
    }
    auto &st = *ctx_.state;
    st.GTargetTabCount = 0;
    front_ = c_.TargetBrowser;
    current_ = nullptr;
    c_.TargetBrowser->Navigate(QStringLiteral("about:blank"));
    st.GTargetHoverUrl.clear();
    // Emptied, the tab had no name left after every search.
    pc->setTabText(pc->currentIndex(), fixedCaption_);
    pc->setTabToolTip(pc->currentIndex(), QString());
}

void TargetTabs::CloseCurrentTab()
{
    TWebbrowser *wb = TargetBrowser();
    // Stopped, the pane is idle: it closes at once.
    wb->Stop();
    if (wb->ReadyState() != TWebbrowser::ReadyComplete) return;
    auto *pc = c_.TargetPageControl;
    const int i = pc->currentIndex();
    if (i <= 0) {
        pc->setTabText(0, fixedCaption_);
        pc->setTabToolTip(0, QString());
        c_.TargetBrowser->Navigate(QStringLiteral("about:blank"));
        ctx_.state->GTargetTabCount = 0;
    } else {
        QWidget *sheet = pc->widget(i);
        pc->removeTab(i);
        if (current_ && sheet->isAncestorOf(current_)) current_ = nullptr;
        delete sheet;
    }
    front_ = c_.TargetBrowser;
}

std::string TargetTabs::GetTargetTabCaption()
{
    if (!ctx_.state->GFormShown) return {};
    auto *pc = c_.TargetPageControl;
    // The tab in front becomes the front browser, the fixed tab included.
    if (QWidget *page = pc->currentWidget())
        if (auto *wb = page->findChild<TWebbrowser *>()) front_ = wb;
    if (pc->currentIndex() <= 0) return ctx_.state->GTargetUrl;
    return toSjis(pc->tabToolTip(pc->currentIndex()));
}

void TargetTabs::SetTargetUrlCaption(const std::string &Url)
{
    emit page_.captionAsked(QStringLiteral("VORN-KYMBrowser   【 ") + fromSjis(RemoveGoogleUrl(Url)) + QStringLiteral(" 】"));
}

void TargetTabs::SetTargetPageUrl(const std::string &Url)
{
    const QString u = fromSjis(RemoveGoogleUrl(Url));
    c_.edGoogleURL->setEditText(u);
    emit page_.targetUrlChanged(u);
    SetTargetUrlCaption(toSjis(u));
}

void TargetTabs::ClearUrlListBox()
{
    for (QComboBox *box : {c_.edGoogleURL, c_.EditCurrentLinkURL}) {
        box->clear();
        box->setEditText(QString());
    }
    emit page_.urlListsCleared();
}

void TargetTabs::TargetPageControlChange()
{
    if (!ctx_.state->GFormShown) return;
    auto *pc = c_.TargetPageControl;
    if (!pc->currentWidget()) return;
    if (auto *wb = pc->currentIndex() == 0 ? c_.TargetBrowser : pc->currentWidget()->findChild<TWebbrowser *>()) {
        front_ = wb;
        current_ = wb;
    }
    SetTargetPageUrl(pc->currentIndex() == 0 ? ctx_.state->GTargetUrl : toSjis(pc->tabToolTip(pc->currentIndex())));
}

void TargetTabs::TargetBrowserDocumentComplete(TWebbrowser *Browser)
{
    auto &st = *ctx_.state;
    if (!Browser || (IsRoutedDocumentLink(st.GTargetHoverUrl) && !st.GTargetHoverUrl.empty())) return;
    const QString url = Browser->LocationURL();
    if (url != QLatin1String("about:blank")) {
        auto *hist = c_.EditCurrentLinkURL;
        hist->setEditText(url);
        if (hist->findText(url) < 0) {
            hist->addItem(url);
            c_.edGoogleURL->setEditText(url);
            st.GTargetDocUrl = toSjis(url);
        }
    }
    // Read from the browser that completed: a background tab must not report the front one.
    // The read is answered when the engine gets to it, not waited for inside this report of
    // the engine's (that wait held back the engine's turn with the answer on a busy machine);
    // a load begun meanwhile drops it.
    QPointer<TargetTabs> self(this);
    Browser->readMarkupSjis(
        [self](const std::string &html) {
            if (self) self->showTargetDocument(html);
        },
        QWebEngineScript::MainWorld);
}

void TargetTabs::showTargetDocument(const std::string &Html)
{
    auto &st = *ctx_.state;
    st.GTargetHtml = Html;
    auto showCharset = [&](const std::string &h) {
        const std::string cs = DeclaredCharsetLabel(h);
        emit page_.statusTextShown(0, cs.empty() ? QString() : QStringLiteral(" 【 ") + fromSjis(cs) + QStringLiteral(" 】"));
    };
    showCharset(st.GTargetHtml);
    st.GTargetHtml = OpenAttributeQuotes(NormalizeHtmlSource(st.GTargetHtml));
    emit page_.targetHtmlRead(st.GTargetHtml);
    if (c_.CheckBoxTextFromBrowser->isChecked()) QApplication::clipboard()->setText(fromSjis(st.GTargetHtml));
    // The label keeps the charset the page declared: the normalised copy names Shift_JIS for
    // every page, which told the user a UTF-8 page was Shift_JIS.
}

void TargetTabs::buildPopup()
{
    popup_ = new QMenu(c_.TargetPageControl);
    popup_->setObjectName(QStringLiteral("PopupTabMenu"));
    auto add = [&](const char *name, const QString &caption, auto fn) {
        QAction *a = popup_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, fn);
    };
    add("PopupTabMenuClose", QStringLiteral("閉じる"), [this] { CloseCurrentTab(); });
    add("PopupTabMenuCloseWithoutSave", QStringLiteral("ＩＥ（ Internet Explorer ）で表示する"), [this] {
        const std::string u = GetTargetTabCaption();
        if (IsHttpUrl(u)) emit page_.desktopBrowserAsked(u);
    });
    add("PopupTabMenuCloseWithoutSaveAll", QStringLiteral("一括で閉じる"), [this] {
        CloseAllTargetBrowser();
        SetTargetPageUrl("");
        ClearUrlListBox();
    });
    add("PopupTabMenuCloseMove2Browse", QStringLiteral("閲覧ﾍﾟｰｼﾞに移動する"), [this] {
        const std::string u = GetTargetTabCaption();
        if (!HoldsHttpScheme(u)) return;
        emit page_.moveToFavouritesAsked(u);
    });
    add("PopupTabMenuCloseUrl2Clipboard", QStringLiteral("「 Ｕｒｌ 」をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰする（ 入れる ）"), [this] {
        const std::string u = GetTargetTabCaption();
        if (IsHttpUrl(u)) QApplication::clipboard()->setText(fromSjis(u));
    });
}

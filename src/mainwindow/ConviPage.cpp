/*
 * Builds the convenient page's controls on its tab sheet and drives ten site browsers held in
 * sub-tabs: sub-tab 0 is a free browser fed from the URL box, and sub-tabs 1 to 9 go to start
 * pages built from SiteBase(). Changing sub-tab writes that sub-tab's home URL into the shared
 * AppState, which the open-in-desktop button later reads. The encyclopedia and video boxes build a
 * query URL, load it in their own browser and keep it in GSiteQuery. Requests for the window go
 * out as signals.
 */
#include "mainwindow/ConviPage.h"
#include "platform/KeywordIme.h"
#include "favbrowse/SiteUrls.h"
#include "state/AppState.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {
// The sub-tab whose stop comes after the pause.
constexpr int kStopLateTab = 5;
} // namespace

ConviPage::ConviPage(QWidget *Sheet, AppState &State, QObject *parent) : QObject(parent), st_(State)
{
    FormBuilder b(Sheet);
    b.add(Sheet);
    c_.build(b);
    auto &c = c_;
    c.PanelPageControlMainTopTab20Convi->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    c.edOneScreenUrl->setEditable(true);
    c.edOneScreenUrl->setMinimumWidth(400);
    for (TRadioGroup *g : {c.RadioGroupWikipedia, c.RadioGroupYouTube}) {
        // The index is read before setItems replaces the items; a negative index (nothing chosen)
        // becomes 1, the second item.
        const int keep = g->itemIndex();
        g->setItems({QStringLiteral("英語"), QStringLiteral("日本語")});
        g->setItemIndex(keep < 0 ? 1 : keep);
    }
    // reset() then sets both groups to 1 anyway and brings sub-tab 0 to the front.
    reset();
    // The member pointer is captured by value, so each button calls its own handler.
    auto click = [this](QAbstractButton *b, void (ConviPage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(c.btnSiteReset, &ConviPage::SiteRefresh);
    click(c.sbSiteBack, &ConviPage::SiteBack);
    click(c.btnOneScreenStop, &ConviPage::btnOneScreenStopClick);
    click(c.sbSiteOpenIE, &ConviPage::sbSiteOpenIEClick);
    click(c.sbSiteExit, &ConviPage::sbSiteExitClick);
    click(c.btnSiteUrl2, &ConviPage::btnSiteUrl2Click);
    click(c.sbOneScreenGoUrl, &ConviPage::sbOneScreenGoUrlClick);
    click(c.btnOneScreenUrlPaste, &ConviPage::btnOneScreenUrlPasteClick);
    click(c.sbOneScreenOpenIE, &ConviPage::sbOneScreenOpenIEClick);
    click(c.sbBackOneScreendUrl, &ConviPage::sbBackOneScreendUrlClick);
    click(c.btnGowikipedia, &ConviPage::btnGowikipediaClick);
    click(c.btnEditWikipediaPaste, &ConviPage::btnEditWikipediaPasteClick);
    click(c.btnEditWikipediaClear, &ConviPage::btnEditWikipediaClearClick);
    click(c.btnGoYouTube, &ConviPage::btnGoYouTubeClick);
    click(c.btnYouTubePaste, &ConviPage::btnYouTubePasteClick);
    click(c.btnYouTubeClear, &ConviPage::btnYouTubeClearClick);
    connect(c.EditWikipedia, &QLineEdit::returnPressed, this, [this] { btnGowikipediaClick(); });
    connect(c.EditYouTube, &QLineEdit::returnPressed, this, [this] { btnGoYouTubeClick(); });
    if (QLineEdit *le = c.edOneScreenUrl->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { sbOneScreenGoUrlClick(); });
    // The filter catches FocusIn on the two query boxes so their input mode follows the language
    // radio group.
    c.EditWikipedia->installEventFilter(this);
    c.EditYouTube->installEventFilter(this);
    connect(c.WebBrowserYahooMain, &TWebbrowser::DocumentComplete, this, [this] { WebBrowserYahooMainDocumentComplete(); });
    connect(c.PageControlMainTopTab20ConviTop, &QTabWidget::currentChanged, this,
            [this] { PageControlMainTopTab20ConviTopChange(); });
}

void ConviPage::reset()
{
    for (TRadioGroup *g : {c_.RadioGroupWikipedia, c_.RadioGroupYouTube}) g->setItemIndex(1);
    c_.PageControlMainTopTab20ConviTop->setCurrentWidget(c_.PageControlMainTopTab20ConviTopTab01Yahoo);
}

QList<TWebbrowser *> ConviPage::browsers() const
{
    auto &c = c_;
    return {c.WebBrowserYahooMain, c.WebBrowserYahooDic, c.WebBrowserYahooMap, c.WebBrowserGoogleMap,
            c.WebBrowserWikipedia, c.WebBrowserNikoniko, c.WebBrowserYoutube, c.WebBrowserUstream,
            c.WebBrowserNHKDoga, c.WebBrowserUstweet};
}

bool ConviPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        auto &c = c_;
        if (watched == c.EditWikipedia)
            SetEditImeMode(c.EditWikipedia, nullptr, KeywordImeOnEnter(c.RadioGroupWikipedia->itemIndex()));
        else if (watched == c.EditYouTube)
            SetEditImeMode(c.EditYouTube, nullptr, KeywordImeOnEnter(c.RadioGroupYouTube->itemIndex()));
    }
    // Returns the base result, so the focus event still reaches the box.
    return QObject::eventFilter(watched, event);
}

TWebbrowser *ConviPage::siteBrowser(int Index) const
{
    auto &c = c_;
    // Order differs from browsers(): here index 8 is WebBrowserUstweet and 9 WebBrowserNHKDoga,
    // the reverse of browsers().
    TWebbrowser *const rows[] = {c.WebBrowserYahooMain, c.WebBrowserYahooDic,  c.WebBrowserYahooMap,
                                 c.WebBrowserGoogleMap, c.WebBrowserWikipedia, c.WebBrowserNikoniko,
                                 c.WebBrowserYoutube,   c.WebBrowserUstream,   c.WebBrowserUstweet,
                                 c.WebBrowserNHKDoga};
    return Index >= 0 && Index < 10 ? rows[Index] : nullptr;
}

int ConviPage::currentIndex() const { return c_.PageControlMainTopTab20ConviTop->currentIndex(); }

void ConviPage::SiteBrowserInit()
{
    const std::string base = SiteBase();
    // Starts at 1: sub-tab 0 is the free browser and has no start page; an empty start URL leaves
    // that browser as it is.
    for (int i = 1; i < 10; ++i) {
        const std::string url = ConviStartUrl(i, base);
        if (!url.empty()) siteBrowser(i)->Navigate(fromSjis(url));
    }
}

void ConviPage::PageControlMainTopTab20ConviTopChange()
{
    // The home URL is stored before the signal, so sbSiteOpenIEClick later opens what the caption
    // shows.
    st_.GDefaultHomeUrl = ConviHomeUrl(currentIndex(), SiteBase());
    emit targetUrlShown(st_.GDefaultHomeUrl);
}

void ConviPage::SiteRefresh()
{
    const int i = currentIndex();
    const std::string url = ConviStartUrl(i, SiteBase());
    // Sub-tab 0 is never reloaded here, since its page comes from the URL box.
    if (i == 0 || url.empty()) return;
    siteBrowser(i)->Navigate(fromSjis(url));
}

void ConviPage::SiteBack() { BrowserGoBackSafe(siteBrowser(currentIndex())); }

void ConviPage::btnOneScreenStopClick()
{
    const int i = currentIndex();
    // QPointer turns null if the browser is deleted before the timer fires, which the check at 262
    // relies on.
    QPointer<TWebbrowser> wb = siteBrowser(i);
    if (!wb) return;
    // Every sub-tab but 5 stops at once and is blanked 1000 ms later; sub-tab 5 is both stopped
    // and blanked only when the timer fires.
    if (i != kStopLateTab) wb->Stop();
    // The pause runs on a timer: the window keeps answering meanwhile.
    QTimer::singleShot(kStopBlankMs, this, [wb, i] {
        if (!wb) return;
        if (i == kStopLateTab) wb->Stop();
        wb->Navigate(QStringLiteral("about:blank"));
    });
}

void ConviPage::sbSiteOpenIEClick()
{
    // Only an http URL is handed on, so an empty or other home URL does nothing.
    const std::string u = st_.GDefaultHomeUrl;
    if (IsHttpUrl(u)) emit desktopBrowserAsked(u);
}

void ConviPage::sbSiteExitClick() { emit closeRequested(); }

void ConviPage::btnSiteUrl2Click() { emit searchLeftAsked(c_.edOneScreenUrl->currentText()); }

TWebbrowser *ConviPage::browseOnBasicTab(const QString &Url)
{
    // Bringing sub-tab 0 to the front fires currentChanged, so GDefaultHomeUrl and the caption
    // follow before the page loads.
    c_.PageControlMainTopTab20ConviTop->setCurrentWidget(c_.PageControlMainTopTab20ConviTopTab01Yahoo);
    c_.WebBrowserYahooMain->Navigate(Url);
    c_.edOneScreenUrl->setEditText(Url);
    return c_.WebBrowserYahooMain;
}

void ConviPage::sbOneScreenGoUrlClick()
{
    // Trimmed and checked first, so a box holding stray spaces or a non-http text loads nothing.
    const std::string url = Trim(toSjis(c_.edOneScreenUrl->currentText()));
    if (IsHttpUrl(url)) c_.WebBrowserYahooMain->Navigate(fromSjis(url));
}

void ConviPage::btnOneScreenUrlPasteClick() { c_.edOneScreenUrl->setEditText(QApplication::clipboard()->text()); }

void ConviPage::sbOneScreenOpenIEClick()
{
    const std::string url = Trim(toSjis(c_.edOneScreenUrl->currentText()));
    if (IsHttpUrl(url)) emit desktopBrowserAsked(url);
}

void ConviPage::sbBackOneScreendUrlClick() { BrowserGoBackSafe(c_.WebBrowserYahooMain); }

void ConviPage::WebBrowserYahooMainDocumentComplete()
{
    const QString url = c_.WebBrowserYahooMain->LocationURL();
    // The about:blank that the stop button loads is not written into the box, so the last real
    // address stays.
    if (url != QLatin1String("about:blank")) c_.edOneScreenUrl->setEditText(url);
}

void ConviPage::btnGowikipediaClick()
{
    auto &c = c_;
    const std::string text = toSjis(c.EditWikipedia->text());
    // An empty box stops here, before any URL is built.
    if (text.empty()) return;
    const EncyclopediaQuery q = EncyclopediaQueryUrl(text, c.RadioGroupWikipedia->itemIndex(), SiteBase());
    if (q.url.empty()) return;
    // The box shows the query text as EncyclopediaQueryUrl returns it, which may differ from what
    // was typed.
    c.EditWikipedia->setText(fromSjis(q.text));
    c.EditWikipediaUrl->setText(fromSjis(q.url));
    c.WebBrowserWikipedia->Navigate(fromSjis(q.url));
    st_.GSiteQuery = q.url;
}

void ConviPage::btnEditWikipediaPasteClick()
{
    c_.EditWikipedia->setText(QApplication::clipboard()->text());
    c_.EditWikipedia->setFocus();
    // The pasted text is searched at once, with the encyclopedia's usual empty-text and empty-URL
    // checks.
    btnGowikipediaClick();
}

void ConviPage::btnEditWikipediaClearClick()
{
    c_.EditWikipedia->clear();
    c_.EditWikipedia->setFocus();
}

void ConviPage::btnGoYouTubeClick()
{
    auto &c = c_;
    // Unlike the encyclopedia query, the box text is left as typed; only an empty URL stops the
    // search.
    const std::string url = VideoQueryUrl(toSjis(c.EditYouTube->text()), SiteBase());
    if (url.empty()) return;
    c.EditYouTubeUrl->setText(fromSjis(url));
    c.WebBrowserYoutube->Navigate(fromSjis(url));
    st_.GSiteQuery = url;
}

// Pastes, as its encyclopedia twin does: copying the box would overwrite what the user
// meant to paste.
void ConviPage::btnYouTubePasteClick()
{
    c_.EditYouTube->setText(QApplication::clipboard()->text());
    c_.EditYouTube->setFocus();
    // Runs the video query on the pasted text straight away.
    btnGoYouTubeClick();
}

void ConviPage::btnYouTubeClearClick()
{
    c_.EditYouTube->clear();
    c_.EditYouTube->setFocus();
}

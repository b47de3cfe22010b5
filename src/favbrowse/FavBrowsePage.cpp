#include "favbrowse/FavBrowsePage.h"
#include "net/LinkRouting.h"
#include "platform/ComboDropDown.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

FavBrowsePage::FavBrowsePage(QWidget *Sheet, AppState &State, QObject *parent) : QObject(parent), st_(State)
{
    FormBuilder b(Sheet);
    b.add(Sheet);
    c_.build(b);
    setUpControls();
    reset();
}

FavBrowsePage::~FavBrowsePage() = default;

void FavBrowsePage::reset()
{
    for (TComboBox *c : {c_.edFavUrl, c_.edFavTarget}) c->setEditText(QString());
}

FavBrowseSettings FavBrowsePage::settings() const
{
    return {c_.edFavUrl->currentText(), c_.edFavTarget->currentText(), c_.CheckBoxCloseFavNewSearch->isChecked(),
            c_.CheckBoxDontCreateFavTargetTab->isChecked()};
}

void FavBrowsePage::applySettings(const FavBrowseSettings &s)
{
    c_.edFavUrl->setEditText(s.Base);
    c_.edFavTarget->setEditText(s.Target);
    c_.CheckBoxCloseFavNewSearch->setChecked(s.DontClose);
    c_.CheckBoxDontCreateFavTargetTab->setChecked(s.DontCreateTab);
}

QList<TWebbrowser *> FavBrowsePage::browsers() const
{
    return {c_.WebBrowserFavBase, c_.WebBrowserFavTarget, c_.WebBrowserFavSideLink};
}

void FavBrowsePage::setUpControls()
{
    auto &fv = c_;
    front_ = fv.WebBrowserFavTarget;
    // The fixed tab's own name, which it takes back whenever its page is closed.
    fixedCaption_ = fv.PageControlFavBrowsRight->tabText(0);
    for (QWidget *w : {static_cast<QWidget *>(fv.btnFavSearch), static_cast<QWidget *>(fv.btnFavFirst),
                       static_cast<QWidget *>(fv.btnFavNext)})
        w->hide();
    fv.PanelPageControlMainTopTab13FavariteBrowse->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    fv.SplitterFavBrowse->setOrientation(Qt::Horizontal);
    KeepDroppedWidthFitted(fv.edFavUrl);
    // The list of links and the page it opens share the width.
    fv.SplitterFavBrowse->setStretchFactor(0, 2);
    fv.SplitterFavBrowse->setStretchFactor(1, 3);
    for (auto *combo : {fv.edFavUrl, fv.edFavTarget}) {
        combo->setEditable(true);
        combo->setMinimumWidth(300);
    }

    auto click = [this](QAbstractButton *b, void (FavBrowsePage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(fv.sbFavNav, &FavBrowsePage::sbFavNavClick);
    click(fv.btnFavBasePaste, &FavBrowsePage::btnFavBasePasteClick);
    click(fv.sbFavTargeGo, &FavBrowsePage::sbFavTargeGoClick);
    click(fv.btnFavTargetPaste, &FavBrowsePage::btnFavTargetPasteClick);
    click(fv.btnFavTargetR2L, &FavBrowsePage::btnFavTargetR2LClick);
    click(fv.sbFavBack, &FavBrowsePage::sbFavBackClick);
    click(fv.sbFavTargetBack, &FavBrowsePage::sbFavTargetBackClick);
    click(fv.sbFavBaseOpenIE, &FavBrowsePage::sbFavBaseOpenIEClick);
    click(fv.sbFavTargetOpenIE, &FavBrowsePage::sbFavTargetOpenIEClick);
    click(fv.btnFavOnce, &FavBrowsePage::btnFavOnceClick);
    click(fv.Button1, &FavBrowsePage::Button1Click);
    click(fv.sbFavExit, &FavBrowsePage::sbFavExitClick);
    click(fv.sbFavBrowseShrink, &FavBrowsePage::sbFavBrowseShrinkClick);
    click(fv.btnBrowseSideTop, &FavBrowsePage::btnBrowseSideTopClick);
    click(fv.btnBrowseSideTopOpeIE, &FavBrowsePage::btnBrowseSideTopOpeIEClick);
    if (QLineEdit *le = fv.edFavUrl->lineEdit()) connect(le, &QLineEdit::returnPressed, this, [this] { sbFavNavClick(); });
    if (QLineEdit *le = fv.edFavTarget->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { sbFavTargeGoClick(); });

    FFavBaseDocSink.setOnClick([this](const DocEvent &e) { return WebBrowserFavBaseDocumentClick(e); });
    FFavTargetDocSink.setOnClick([this](const DocEvent &e) { return WebBrowserFavTargetDocumentClick(e); });
    FFavTargetDocSink.setOnDblClick([this](const DocEvent &e) { return WebBrowserFavTargetDocumentDblClick(e); });
    wireBase();
    wireTarget(fv.WebBrowserFavTarget);
    connect(fv.PageControlFavBrowsRight, &QTabWidget::currentChanged, this, [this] { PageControlFavBrowsRightChange(); });
    buildPopup();
}

// --- menus ------------------------------------------------------------------------------

void FavBrowsePage::FavoritesMenuUrlClick(QAction *, const QString &Url) { NavNewspaper(toSjis(Url)); }

void FavBrowsePage::siteMenuClick(const std::string &Url, bool TextBoxes)
{
    if (TextBoxes) c_.CheckBoxIgnoreClickFavBrowse->setChecked(true);
    NavNewspaper(Url);
}

// --- opening a site -----------------------------------------------------------------------

void FavBrowsePage::NavNewspaper(const std::string &Url)
{
    const std::string url = Trim(Url);
    if (!IsHttpUrl(url)) return;
    auto &fv = c_;
    auto &st = st_;
    emit showRequested();
    fv.PageControlBrowseLeft->setCurrentWidget(fv.PageControlFavBrowseLeftTab01Browse);
    if (!fv.CheckBoxCloseFavNewSearch->isChecked()) {
        CloseAllFavTargetBrowser();
        st.GFavTargetTabCount = 0;
    }
    const QString u = fromSjis(url);
    fv.edFavTarget->setEditText(QString());
    fv.edFavUrl->setEditText(u);
    emit siteOpened(u);
    fv.WebBrowserFavBase->Navigate(u);
    emit targetUrlShown(url);
}

// --- buttons ------------------------------------------------------------------------------

void FavBrowsePage::browseSite(const std::string &Url)
{
    c_.edFavUrl->setEditText(fromSjis(Url));
    c_.PageControlBrowseLeft->setCurrentWidget(c_.PageControlFavBrowseLeftTab01Browse);
    sbFavNavClick();
}

void FavBrowsePage::sbFavNavClick()
{
    const std::string url = Trim(toSjis(c_.edFavUrl->currentText()));
    if (!IsHttpUrl(url)) return;
    c_.PageControlBrowseLeft->setCurrentWidget(c_.PageControlFavBrowseLeftTab01Browse);
    c_.WebBrowserFavBase->Navigate(fromSjis(url));
}

void FavBrowsePage::btnFavBasePasteClick()
{
    c_.edFavUrl->setEditText(QApplication::clipboard()->text());
    sbFavNavClick();
}

void FavBrowsePage::sbFavTargeGoClick()
{
    const std::string url = Trim(toSjis(c_.edFavTarget->currentText()));
    if (IsHttpUrl(url)) WebBrowserFavTarget()->Navigate(fromSjis(url));
}

void FavBrowsePage::btnFavTargetPasteClick()
{
    c_.edFavTarget->setEditText(QApplication::clipboard()->text());
    sbFavTargeGoClick();
}

void FavBrowsePage::btnFavTargetR2LClick()
{
    const QString t = c_.edFavTarget->currentText();
    if (Trim(toSjis(t)).empty()) return;
    c_.edFavUrl->setEditText(t);
    sbFavNavClick();
}

void FavBrowsePage::sbFavBackClick() { BrowserGoBackSafe(c_.WebBrowserFavBase); }
void FavBrowsePage::sbFavTargetBackClick() { BrowserGoBackSafe(WebBrowserFavTarget()); }

void FavBrowsePage::sbFavBaseOpenIEClick()
{
    const std::string u = Trim(toSjis(c_.edFavUrl->currentText()));
    if (IsHttpUrl(u)) emit desktopBrowserAsked(u);
}

void FavBrowsePage::sbFavTargetOpenIEClick()
{
    const std::string u = Trim(toSjis(c_.edFavTarget->currentText()));
    if (IsHttpUrl(u)) emit desktopBrowserAsked(u);
}

void FavBrowsePage::btnFavOnceClick() { c_.btnFavOnce->setEnabled(false); }

void FavBrowsePage::Button1Click()
{
    CloseAllFavTargetBrowser();
    c_.edFavTarget->setEditText(QString());
    emit targetUrlShown("");
}

void FavBrowsePage::sbFavExitClick() { emit closeRequested(); }

void FavBrowsePage::sbFavBrowseShrinkClick() { c_.PanelPageControlMainTopTab13FavariteBrowse->setFixedHeight(36); }

void FavBrowsePage::btnBrowseSideTopClick()
{
    const std::string url = Trim(toSjis(c_.EditBrowsehUrl->text()));
    if (!HoldsHttpScheme(url)) return;
    c_.edFavUrl->setEditText(fromSjis(url));
    emit showRequested();
    c_.PageControlBrowseLeft->setCurrentWidget(c_.PageControlFavBrowseLeftTab01Browse);
    sbFavNavClick();
}

void FavBrowsePage::btnBrowseSideTopOpeIEClick()
{
    const std::string url = Trim(toSjis(c_.EditBrowsehUrl->text()));
    if (HoldsHttpScheme(url)) emit desktopBrowserAsked(url);
}

// --- the right pane -----------------------------------------------------------------------

TWebbrowser *FavBrowsePage::WebBrowserFavTarget() const { return front_ ? front_.data() : c_.WebBrowserFavTarget; }

QWidget *FavBrowsePage::CreateFavTargetTab(const std::string &Url, const std::string &CaptionUrl)
{
    auto *pc = c_.PageControlFavBrowsRight;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("FavTargetRunTimeTab"));
    auto *lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    const int index = pc->addTab(sheet, QString());
    pc->setTabText(index, QString::number(pc->count()) + QStringLiteral(". ") + fromSjis(TabCaptionOf(CaptionUrl)));
    pc->setTabToolTip(index, fromSjis(Url));
    auto *wb = new TWebbrowser(sheet);
    wb->setSilent(true);
    lay->addWidget(wb);
    wireTarget(wb);
    front_ = wb;
    pc->setCurrentIndex(index);
    if (!Trim(Url).empty()) {
        wb->Navigate(fromSjis(Url));
        emit linkOpened(Url);
    }
    return sheet;
}

void FavBrowsePage::CloseAllFavTargetBrowser()
{
    auto &fv = c_;
    auto *pc = fv.PageControlFavBrowsRight;
    // Nothing is waited for, as on the net-search page: the right pane's loads are stopped
    // and its tabs go at once.
    StopLoadingBrowsers(PaneBrowsers(pc, fv.WebBrowserFavTarget));
    while (pc->count() > 1) {
        QWidget *sheet = pc->widget(1);
        pc->removeTab(1);
        delete sheet;  // its browser and engine page go with it
    }
    auto &st = st_;
    st.GFavTargetTabCount = 0;
    front_ = fv.WebBrowserFavTarget;
    fv.WebBrowserFavTarget->Navigate(QStringLiteral("about:blank"));
    pc->setTabText(0, fixedCaption_);
    pc->setTabToolTip(0, QString());
    st.GFavTargetHoverUrl.clear();
    fv.btnFavOnce->setEnabled(true);
}

void FavBrowsePage::PopupTabBrowseMenuCloseClick()
{
    auto &fv = c_;
    auto *pc = fv.PageControlFavBrowsRight;
    TWebbrowser *wb = WebBrowserFavTarget();
    // Stopped, the pane is idle: it closes at once.
    wb->Stop();
    if (wb->ReadyState() == TWebbrowser::ReadyComplete) {
        const int i = pc->currentIndex();
        if (i > 0) {
            QWidget *sheet = pc->widget(i);
            pc->removeTab(i);
            delete sheet;
        } else {
            pc->setTabText(0, fixedCaption_);
            pc->setTabToolTip(0, QString());
            fv.WebBrowserFavTarget->Navigate(QStringLiteral("about:blank"));
            st_.GFavTargetTabCount = 0;
        }
    }
    QWidget *cur = pc->currentWidget();
    TWebbrowser *now = pc->currentIndex() <= 0 ? fv.WebBrowserFavTarget : (cur ? cur->findChild<TWebbrowser *>() : nullptr);
    front_ = now ? now : fv.WebBrowserFavTarget;
    QApplication::restoreOverrideCursor();
}

void FavBrowsePage::PopupTabBrowseMenuCloseWithoutSaveAllClick()
{
    auto &st = st_;
    CloseAllFavTargetBrowser();
    // Read in order, the count is 0 here: the next link goes to the fixed tab.
    if (st.GFavTargetTabCount > 1) st.GFavTargetTabCount = 1;
    c_.edFavTarget->setEditText(QString());
    emit targetUrlShown("");
}

void FavBrowsePage::PageControlFavBrowsRightChange()
{
    if (!st_.GFormShown) return;
    auto *pc = c_.PageControlFavBrowsRight;
    QWidget *cur = pc->currentWidget();
    if (!cur) return;
    TWebbrowser *wb = pc->currentIndex() == 0 ? c_.WebBrowserFavTarget : cur->findChild<TWebbrowser *>();
    if (wb) {
        front_ = wb;
        // The sink follows the browser in front, so its clicks reach the side pane.
        if (wb->hasDocument()) FFavTargetDocSink.Connect(wb);
    }
    const QString hint = pc->tabToolTip(pc->currentIndex());
    c_.edFavTarget->setEditText(hint);
    emit targetUrlShown(toSjis(hint));
}

std::string FavBrowsePage::GetFavTargetTabCaption()
{
    if (!st_.GFormShown) return {};
    auto *pc = c_.PageControlFavBrowsRight;
    if (QWidget *cur = pc->currentWidget()) {
        TWebbrowser *wb = pc->currentIndex() == 0 ? c_.WebBrowserFavTarget : cur->findChild<TWebbrowser *>();
        if (wb) front_ = wb;
    }
    return toSjis(pc->tabToolTip(pc->currentIndex()));
}

void FavBrowsePage::buildPopup()
{
    auto *pc = c_.PageControlFavBrowsRight;
    popup_ = new QMenu(pc);
    popup_->setObjectName(QStringLiteral("PopupTabBrowseMenu"));
    auto add = [&](const char *name, const QString &caption, auto fn) {
        QAction *a = popup_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, fn);
    };
    add("PopupTabBrowseMenuClose", QStringLiteral("閉じる"), [this] { PopupTabBrowseMenuCloseClick(); });
    add("PopupTabBrowswMenuCloseWithoutSave", QStringLiteral("ＩＥ（ Internet Explorer ）で表示する"), [this] {
        const std::string u = GetFavTargetTabCaption();
        if (IsHttpUrl(u)) emit desktopBrowserAsked(u);
    });
    add("PopupTabBrowseMenuCloseWithoutSaveAll", QStringLiteral("一括で閉じる"),
        [this] { PopupTabBrowseMenuCloseWithoutSaveAllClick(); });
    add("PopupTabBrowseMenuCloseUrl2Clipboard", QStringLiteral("「 Ｕｒｌ 」をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰする（ 入れる ）"), [this] {
        const std::string u = GetFavTargetTabCaption();
        if (IsHttpUrl(u)) QApplication::clipboard()->setText(fromSjis(u));
    });
    pc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pc, &QWidget::customContextMenuRequested, this,
            [this, pc](const QPoint &p) { popup_->popup(pc->mapToGlobal(p)); });
}

// --- browser events -----------------------------------------------------------------------

void FavBrowsePage::wireBase()
{
    TWebbrowser *base = c_.WebBrowserFavBase;
    connect(base, &TWebbrowser::StatusTextChange, this, &FavBrowsePage::WebBrowserFavBaseStatusTextChange);
    connect(base, &TWebbrowser::BeforeNavigate2, this, [this](const QString &, bool *) { FFavBaseDocSink.Disconnect(); });
    connect(base, &TWebbrowser::NavigateComplete2, this,
            [this](const QString &) { FFavBaseDocSink.Connect(c_.WebBrowserFavBase); });
    connect(base, &TWebbrowser::DocumentComplete, this, [this](const QString &) {
        const QString url = c_.WebBrowserFavBase->LocationURL();
        if (url != QLatin1String("about:blank")) c_.edFavUrl->setEditText(url);
        QApplication::restoreOverrideCursor();
    });
    // A page's request for a window becomes a right tab; nothing opens outside the program.
    connect(base, &TWebbrowser::NewWindow2, this, [this](const QString &url, TWebbrowser **target, bool *cancel) {
        auto &st = st_;
        const std::string link = toSjis(url);
        if (c_.WebBrowserFavBase->ReadyState() != TWebbrowser::ReadyComplete || !IsHttpUrl(link)) {
            *cancel = true;
            return;
        }
        c_.edFavTarget->setEditText(url);
        if (!CreateFavTargetTab("", link)) {
            *cancel = true;
            return;
        }
        auto *pc = c_.PageControlFavBrowsRight;
        pc->setTabToolTip(pc->currentIndex(), url);
        ++st.GFavTargetTabCount;
        *target = WebBrowserFavTarget();
    });
}

void FavBrowsePage::wireTarget(TWebbrowser *wb)
{
    QPointer<TWebbrowser> p(wb);
    emit browserMade(wb);
    connect(wb, &TWebbrowser::StatusTextChange, this, &FavBrowsePage::WebBrowserFavTargetStatusTextChange);
    connect(wb, &TWebbrowser::BeforeNavigate2, this, [this, p](const QString &, bool *) {
        if (FFavTargetDocSink.source() == p) FFavTargetDocSink.Disconnect();
    });
    connect(wb, &TWebbrowser::NavigateComplete2, this, [this, p](const QString &) {
        if (p && p == WebBrowserFavTarget()) FFavTargetDocSink.Connect(p);
    });
    connect(wb, &TWebbrowser::NewWindow2, this, [this, p](const QString &url, TWebbrowser **target, bool *cancel) {
        auto &st = st_;
        const std::string link = toSjis(url);
        *cancel = true;
        if (!p || st.GFavTargetHoverUrl.empty() || p->ReadyState() != TWebbrowser::ReadyComplete || !IsHttpUrl(link))
            return;
        if (!CheckPDF(link)) {
            emit desktopBrowserAsked(link);
            return;
        }
        if (!CreateFavTargetTab("", link)) return;
        auto *pc = c_.PageControlFavBrowsRight;
        pc->setTabToolTip(pc->currentIndex(), url);
        *cancel = false;
        *target = WebBrowserFavTarget();
    });
}

void FavBrowsePage::WebBrowserFavBaseStatusTextChange(const QString &text)
{
    auto &st = st_;
    st.GFavBaseHoverUrl = NextHoverUrl(toSjis(text), st.GFavBaseHoverUrl);
}

void FavBrowsePage::WebBrowserFavTargetStatusTextChange(const QString &text)
{
    auto &st = st_;
    st.GFavTargetHoverUrl = NextHoverUrl(toSjis(text), st.GFavTargetHoverUrl);
}

bool FavBrowsePage::WebBrowserFavBaseDocumentClick(const DocEvent &e)
{
    auto &st = st_;
    auto &fv = c_;
    emit leftPaneClicked();
    // As on the net-search page, no pane's load holds the click.
    RouteInput in;
    in.hoverUrl = st.GFavBaseHoverUrl;
    in.clickedHref = toSjis(e.href);
    in.clickedElement = e.hasElement;
    in.ignoreClick = fv.CheckBoxIgnoreClickFavBrowse->isChecked();
    in.sameScreenOnce = !fv.btnFavOnce->isEnabled();
    in.targetTabCount = st.GFavTargetTabCount;
    in.dontCreateTab = fv.CheckBoxDontCreateFavTargetTab->isChecked();
    in.policy = FavoritesRoutePolicy();
    const RouteDecision d = RouteLeftClick(in);
    switch (d.action) {
    case RouteAction::None:
    case RouteAction::EngineLink: return false;
    case RouteAction::OpenExternal: emit desktopBrowserAsked(d.url); return false;
    case RouteAction::SamePane:
        fv.WebBrowserFavBase->Navigate(fromSjis(d.url));
        fv.btnFavOnce->setEnabled(true);
        return false;
    case RouteAction::FrontBrowser:
    case RouteAction::NewTab: break;
    }
    fv.CheckBoxIgnoreClickFavBrowse->setChecked(false);
    emit targetUrlShown(d.url);
    emit linkOpened(d.url);
    if (d.action == RouteAction::NewTab) {
        if (QWidget *sheet = CreateFavTargetTab(d.url, d.captionUrl)) {
            fv.edFavTarget->setEditText(fromSjis(d.url));
            ++st.GFavTargetTabCount;
            WaitForClickedPage(sheet->findChild<TWebbrowser *>());
        }
        return false;
    }
    auto *pc = fv.PageControlFavBrowsRight;
    WebBrowserFavTarget()->Navigate(fromSjis(d.url));
    pc->setTabText(pc->currentIndex(), QStringLiteral("1. ") + fromSjis(TabCaptionOf(d.url)));
    pc->setTabToolTip(pc->currentIndex(), fromSjis(d.url));
    fv.edFavTarget->setEditText(fromSjis(d.url));
    ++st.GFavTargetTabCount;
    return false;
}

bool FavBrowsePage::WebBrowserFavTargetDocumentClick(const DocEvent &e)
{
    auto &st = st_;
    auto &fv = c_;
    // The link goes to the side browser; the right pane's load holds nothing.
    const std::string link = ClickedLink(toSjis(e.href), e.hasElement, st.GFavTargetHoverUrl);
    if (link.empty() || fv.CheckBoxIgnoreClickFavBrowse->isChecked()) return false;
    if (CheckFileBrowserLink(link)) {
        if (!IsHttpUrl(link)) return false;
        fv.PageControlBrowseLeft->setCurrentWidget(fv.PageControlBrowseLeftTab02SideLink);
        fv.EditBrowsehUrl->setText(fromSjis(link));
        fv.WebBrowserFavSideLink->Navigate(fromSjis(link));
        emit linkOpened(link);
    } else {
        emit desktopBrowserAsked(link);
    }
    return false;
}

bool FavBrowsePage::WebBrowserFavTargetDocumentDblClick(const DocEvent &e)
{
    const std::string link = ClickedLink(toSjis(e.href), e.hasElement, st_.GFavTargetHoverUrl);
    if (IsHttpUrl(link)) emit desktopBrowserAsked(link);
    return false;
}

// The two panes on a real (offscreen) window against pages of a local server: the wait for
// a loading right pane, the right pane's completed documents, new-window requests, the
// run-time tabs' memory, the auxiliary browser, and the net-search page's small buttons.
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchButtons.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "support/BusyPage.h"
#include "support/DownloadTabControls.h"
#include "support/Gate.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/UserClick.h"
#include "net/WebFetch.h"
#include "support/MainWindow.h"
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include <gtest/gtest.h>
#include <mutex>
#include <atomic>
#include <tuple>

namespace {
using Form = MainWindow;

std::string page(const std::string &title) { return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>"; }

bool waitLoaded(TWebbrowser *wb, int ms = 60000)
{
    return waitUntil([wb] { return wb->hasView() && !wb->Busy(); }, ms);
}

} // namespace

TEST(TwoPane, APageThatNeverFinishesNeverHoldsTheNextClick)
{
    TestHttpServer srv;
    StallingPages stall;
    stall.addTo(srv.server(), R"(/stall/\d)");
    srv.server().Get(R"(/page/(\d))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(page("page " + std::string(req.matches[1])), "text/html");
    });
    srv.start();
    Form f;
    auto &tabs = f->netSearchPage().tabs();
    LinkRouter &router = f->netSearchPage().router();
    auto *pc = NetPageControls(*f).TargetPageControl;
    bool waitWindowSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { waitWindowSeen = waitWindowSeen || router.waitWindow()->isVisible(); });
    watch.start(10);
    const auto click = [&](const std::string &path) {
        const QString url = QString::fromStdString(srv.url(path));
        f->state().GBaseHoverUrl = srv.url(path);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(router.BaseBrowserDocumentClick({QStringLiteral("click"), url, true}));
        return t.elapsed();
    };
    const auto shows = [&](TWebbrowser *wb, const std::string &path) {
        const QString url = QString::fromStdString(srv.url(path));
        return waitUntil([&] { return wb->LocationURL() == url && !wb->Busy() && wb->hasDocument(); }, 60000);
    };

    // The first result stalls in the fixed tab; the second comes in a tab of its own at once.
    click("/stall/1");
    ASSERT_TRUE(waitUntil([&] { return stall.asked == 1; }, 10000));
    ASSERT_TRUE(NetPageControls(*f).TargetBrowser->Busy());
    click("/page/2");
    ASSERT_EQ(pc->count(), 2);
    EXPECT_TRUE(pc->tabText(1).startsWith(QStringLiteral("2. ")));
    EXPECT_TRUE(shows(tabs.TargetBrowser(), "/page/2"));

    // Shown in the tab in front: the stalled load gives way to the clicked page.
    NetPageControls(*f).CheckBoxDontCreateTab->setChecked(true);
    click("/stall/3");
    ASSERT_TRUE(waitUntil([&] { return stall.asked == 2; }, 10000));
    TWebbrowser *front = tabs.TargetBrowser();
    ASSERT_TRUE(front->Busy());
    click("/page/4");
    EXPECT_EQ(pc->count(), 2);
    EXPECT_TRUE(shows(front, "/page/4"));

    // A stop of a stalled page followed at once by a navigation (a new search after the stop
    // button, the tab's close item) shows the new page.
    click("/stall/7");
    ASSERT_TRUE(waitUntil([&] { return stall.asked == 3; }, 10000));
    front->Stop();
    front->Navigate(QString::fromStdString(srv.url("/page/8")));
    EXPECT_TRUE(shows(front, "/page/8"));

    // A new tab whose own page stalls holds the click a few seconds at most.
    NetPageControls(*f).CheckBoxDontCreateTab->setChecked(false);
    EXPECT_LT(click("/stall/5"), kClickWaitMs + 5000);
    EXPECT_EQ(pc->count(), 3);
    click("/page/6");
    EXPECT_EQ(pc->count(), 4);
    EXPECT_TRUE(shows(tabs.TargetBrowser(), "/page/6"));

    pc->setCurrentIndex(0);
    tabs.CloseCurrentTab();
    TWebbrowser *fixed = NetPageControls(*f).TargetBrowser;
    EXPECT_TRUE(waitUntil([&] { return fixed->LocationURL() == QLatin1String("about:blank") && !fixed->Busy(); }, 60000))
        << "the stalled fixed tab is closed";

    EXPECT_FALSE(waitWindowSeen) << "no click waited for the right pane";
    EXPECT_TRUE(f->StatusBar1->currentMessage().isEmpty()) << "no click was given up";
    EXPECT_FALSE(f->TimerWaitforReady->isActive());
}

// After a switch to an earlier tab, a link in its page goes to the side browser, as it did
// while that tab was the one that loaded last; the tab keeps its page.
TEST(TwoPane, TheClickHookFollowsTheTabInFront)
{
    TestHttpServer srv;
    srv.server().Get(R"(/links/(\d))", [](const httplib::Request &req, httplib::Response &res) {
        const std::string n = req.matches[1];
        res.set_content("<html><body><a id='l' href='/dest/" + n + "'>go " + n + "</a></body></html>", "text/html");
    });
    srv.server().Get(R"(/dest/(\d))", [](const httplib::Request &, httplib::Response &res) { res.set_content(page("dest"), "text/html"); });
    srv.start();
    Form f;
    LinkRouter &router = f->netSearchPage().router();
    auto *pc = NetPageControls(*f).TargetPageControl;
    for (const char *path : {"/links/1", "/links/2"}) {
        f->state().GBaseHoverUrl = srv.url(path);
        router.BaseBrowserDocumentClick({QStringLiteral("click"), QString::fromStdString(srv.url(path)), true});
    }
    ASSERT_EQ(pc->count(), 2);
    TWebbrowser *first = NetPageControls(*f).TargetBrowser;
    TWebbrowser *second = pc->widget(1)->findChild<TWebbrowser *>();
    for (TWebbrowser *wb : {first, second})
        ASSERT_TRUE(waitUntil([wb] { return wb->hasDocument() && !wb->Busy(); }, 15000));
    TWebbrowser *side = NetPageControls(*f).WebBrowserSideLink;
    for (const auto &[tab, wb, n] : {std::tuple{0, first, "1"}, std::tuple{1, second, "2"}, std::tuple{0, first, "1"}}) {
        SCOPED_TRACE(tab);
        pc->setCurrentIndex(tab);
        const QString before = wb->LocationURL();
        side->Navigate(QStringLiteral("about:blank"));
        wb->page()->runJavaScript(QStringLiteral("document.getElementById('l').click()"));
        const QString dest = QString::fromStdString(srv.url(std::string("/dest/") + n));
        EXPECT_TRUE(waitUntil([&] { return side->LocationURL() == dest; }, 15000)) << side->LocationURL().toStdString();
        EXPECT_EQ(wb->LocationURL(), before);
    }
}

TEST(TwoPane, CompletedDocumentShowsItsDeclaredCharsetAndColoursTheSource)
{
    // "日本語" in EUC-JP.
    const std::string eucBody = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">"
                                "<title>euc</title></head><body><p>\xC6\xFC\xCB\xDC\xB8\xEC</p></body></html>";
    Gate gate;
    TestHttpServer srv;
    srv.onStop([&] { gate.release(); });
    srv.server().Get("/euc", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(eucBody, "text/html; charset=EUC-JP");
    });
    srv.server().Get("/late", [&](const httplib::Request &, httplib::Response &res) {
        gate.waitOpen();
        res.set_content(page("late"), "text/html");
    });
    srv.start();
    Form f;
    auto &tabs = f->netSearchPage().tabs();
    // The clipboard copy comes after the label: what panel 0 shows then is what it ends with.
    NetPageControls(*f).CheckBoxTextFromBrowser->setChecked(true);
    QStringList labels;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, f.form.get(),
                     [&] { labels << f->StatusBar1->panelText(0); });
    TWebbrowser *fixed = tabs.TargetBrowser();
    QSignalSpy done(fixed, &TWebbrowser::DocumentComplete);
    fixed->Navigate(QString::fromStdString(srv.url("/euc")));
    ASSERT_TRUE(done.wait(60000));
    // The source is read when the page answers, after the report of its end.
    ASSERT_TRUE(waitUntil([&] { return !labels.isEmpty(); }, 60000));
    EXPECT_EQ(labels, QStringList{QStringLiteral(" 【 euc-jp 】")});
    EXPECT_EQ(f->StatusBar1->panelText(0), QStringLiteral(" 【 euc-jp 】")) << "the charset the page declared";
    const QString src = dlOf(*f).RichEditpageHTML->toPlainText();
    EXPECT_TRUE(src.contains(QStringLiteral("日本語")));
    EXPECT_TRUE(src.contains(QStringLiteral("charset=shift_jis"), Qt::CaseInsensitive));
    std::set<QRgb> colours;
    for (int i = 0; i < 40; ++i) colours.insert(dlOf(*f).RichEditpageHTML->colorAt(i).rgb());
    EXPECT_GT(colours.size(), 1u) << "the source is coloured";
    EXPECT_TRUE(NetPageControls(*f).EditCurrentLinkURL->currentText().endsWith(QStringLiteral("/euc")));

    // A tab that completes behind the one in front is read from its own browser.
    f->state().GTargetTabCount = 1;
    ASSERT_NE(tabs.CreateTargetTab("", srv.url("/late"), 0), nullptr);
    TWebbrowser *behind = tabs.TargetBrowser();
    behind->Navigate(QString::fromStdString(srv.url("/late")));
    ASSERT_TRUE(behind->Busy());
    NetPageControls(*f).TargetPageControl->setCurrentIndex(0);
    ASSERT_EQ(tabs.TargetBrowser(), fixed);
    QSignalSpy lateDone(behind, &TWebbrowser::DocumentComplete);
    gate.release();
    ASSERT_TRUE(lateDone.wait(60000));
    EXPECT_TRUE(NetPageControls(*f).EditCurrentLinkURL->currentText().endsWith(QStringLiteral("/late")));
    EXPECT_TRUE(waitUntil([&] { return f->state().GTargetHtml.find("late") != std::string::npos; }, 60000));
    EXPECT_EQ(f->StatusBar1->panelText(0), QString());
}

// The download page opened on the searched address names the page's title and shows its source
// once the page answers, however long it is busy when its load has ended.
TEST(TwoPane, TheDownloadPageNamesABusyPageOnceItAnswers)
{
    TestHttpServer srv;
    srv.server().Get("/busy", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><head><title>busy title</title></head><body><p>busy</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    TWebbrowser *pane = dlOf(*f).WebBrowserMain;
    // Connected before the page's own handler, so the page is busy before that handler's read is asked.
    QObject::connect(pane, &TWebbrowser::DocumentComplete, pane, [pane] { keepPageBusy(pane); }, Qt::SingleShotConnection);
    NetPageControls(*f).edGoogleURL->setEditText(QString::fromStdString(srv.url("/busy")));
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab01Main);
    EXPECT_TRUE(waitUntil([&] { return f->StatusBar1->panelText(1) == QStringLiteral(" 【 busy title 】"); }, 60000))
        << f->StatusBar1->panelText(1).toStdString();
    TRichEdit *source = dlOf(*f).RichEditpageHTML;
    EXPECT_TRUE(waitUntil([&] { return source->text().find("<title>busy title</title>") != std::string::npos; }, 60000));
}

TEST(TwoPane, NewWindowFromTheLeftPaneBecomesARightPaneTab)
{
    TestHttpServer srv;
    srv.server().Get("/left", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><button id='open' onclick=\"window.open('/popup')\">open</button></body></html>", "text/html");
    });
    srv.server().Get("/popup", [](const httplib::Request &, httplib::Response &res) { res.set_content(page("popup"), "text/html"); });
    srv.start();
    Form f;
    auto &tabs = f->netSearchPage().tabs();
    TWebbrowser *base = NetPageControls(*f).BaseBrowser;
    base->Navigate(QString::fromStdString(srv.url("/left")));
    ASSERT_TRUE(waitLoaded(base));
    ASSERT_TRUE(userClick(base, QStringLiteral("#open")));
    auto *pc = NetPageControls(*f).TargetPageControl;
    ASSERT_TRUE(waitUntil([&] { return pc->count() == 2; }, 60000));
    TWebbrowser *tab = tabs.TargetBrowser();
    ASSERT_NE(tab, NetPageControls(*f).TargetBrowser);
    EXPECT_TRUE(waitUntil([&] { return tab->LocationURL().endsWith(QStringLiteral("/popup")) && !tab->Busy(); }, 60000));
    EXPECT_TRUE(NetPageControls(*f).TargetPageControl->tabText(1).startsWith(QStringLiteral("2. ")));
    EXPECT_TRUE(NetPageControls(*f).TargetPageControl->tabToolTip(1).endsWith(QStringLiteral("/popup")));
    // The left pane keeps its page.
    EXPECT_TRUE(base->LocationURL().endsWith(QStringLiteral("/left")));

    // Asking for the front tab's address makes its browser the front one, the fixed tab's too.
    f->state().GTargetUrl = "http://fixed.example/";
    {
        QSignalBlocker quiet(NetPageControls(*f).TargetPageControl);
        NetPageControls(*f).TargetPageControl->setCurrentIndex(0);
    }
    ASSERT_EQ(tabs.TargetBrowser(), tab);
    EXPECT_EQ(tabs.GetTargetTabCaption(), "http://fixed.example/");
    EXPECT_EQ(tabs.TargetBrowser(), NetPageControls(*f).TargetBrowser);
}

TEST(TwoPane, AuxiliaryBrowserKeepsEveryPageItShowed)
{
    TestHttpServer srv;
    srv.server().Get(R"(/aux/(\d))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(page("aux " + std::string(req.matches[1])), "text/html");
    });
    srv.start();
    Form f;
    const NetPageControls n(*f);
    QSignalSpy done(n.WebBrowserTrad, &TWebbrowser::DocumentComplete);
    for (const char *p : {"/aux/1", "/aux/2", "/aux/1"}) {
        n.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(QStringLiteral("  ") + QString::fromStdString(srv.url(p)));
        f->netSearchPage().buttons().sbAuxGoClick();
        ASSERT_TRUE(done.wait(15000)) << p;
    }
    EXPECT_EQ(n.EditPageControlBaseBrowserTab12BrowserTrad->count(), 3) << "repeats are kept";
    EXPECT_TRUE(n.EditPageControlBaseBrowserTab12BrowserTrad->currentText().endsWith(QStringLiteral("/aux/1")));
    // A text without a web address goes nowhere.
    n.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(QStringLiteral("ftp://x/"));
    f->netSearchPage().buttons().sbAuxGoClick();
    EXPECT_FALSE(n.WebBrowserTrad->Busy());

    // "Left from the auxiliary browser" shows the same page in the left pane.
    n.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(QString::fromStdString(srv.url("/aux/2")));
    n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab12BrowserSideAux);
    f->netSearchPage().buttons().btnR2SClick();
    EXPECT_EQ(n.PageControlBaseBrowser->currentIndex(), 0);
    ASSERT_TRUE(waitLoaded(n.BaseBrowser));
    EXPECT_TRUE(n.BaseBrowser->LocationURL().endsWith(QStringLiteral("/aux/2")));
}

TEST(TwoPane, SmallButtonsOfTheNetSearchPage)
{
    Form f;
    const NetPageControls n(*f);
    NetSearchButtons &b = f->netSearchPage().buttons();
    std::vector<std::string> launched;
    const BrowserLauncher old = SetBrowserLauncher([&](const std::vector<std::string> &argv) {
        launched.push_back(argv.back());
        return true;
    });

    n.edGoogleSearch->setEditText(QStringLiteral(" a  b,c\u3000d "));
    b.EncloseQuatationClick();
    EXPECT_EQ(n.edGoogleSearch->currentText(), QStringLiteral("\"a\" \"b\" \"c\" \"d\""));

    n.edGoogleSearch->setEditText(QStringLiteral("kw site:old.jp"));
    n.edGoogleURL->setEditText(QString());
    b.btnSearchiAddInsiteClick();
    EXPECT_EQ(n.edGoogleSearch->currentText(), QStringLiteral("kw site:old.jp")) << "needs a URL";
    n.edGoogleURL->setEditText(QStringLiteral("http://www.new.jp/a/b.html"));
    b.btnSearchiAddInsiteClick();
    EXPECT_EQ(n.edGoogleSearch->currentText(), QStringLiteral("kw site:www.new.jp"));

    // The input mode follows the IME option on entering the box; a click only turns it on.
    QLineEdit *kwBox = n.edGoogleSearch->lineEdit();
    n.RadioGroupIME->setItemIndex(0);
    b.edGoogleSearchEnter();
    EXPECT_FALSE(kwBox->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(kwBox->inputMethodHints() & Qt::ImhLatinOnly);
    b.edGoogleSearchClick();
    EXPECT_FALSE(kwBox->testAttribute(Qt::WA_InputMethodEnabled));
    n.RadioGroupIME->setItemIndex(1);
    b.edGoogleSearchClick();
    EXPECT_TRUE(kwBox->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(kwBox->inputMethodHints() & Qt::ImhLatinOnly);

    // A shrunk top panel shows its first row; the rest comes back when it grows again.
    b.sbShrinkTopPanelClick();
    EXPECT_EQ(n.PanelPageControlMainTopTab00GoogleSearchTop->height(), 36);
    EXPECT_TRUE(n.btnGoogleSearch->isVisible());
    EXPECT_FALSE(n.CheckBoxBatchSearchBrowse->isVisible());
    n.PanelPageControlMainTopTab00GoogleSearchTop->setFixedHeight(420);
    EXPECT_TRUE(waitUntil([&] { return n.CheckBoxBatchSearchBrowse->isVisible(); }, 2000));

    n.RadioGroupSearchNoList->setItemIndex(1);
    EXPECT_TRUE(n.ListBoxBaseBrowser->isVisible());
    EXPECT_TRUE(n.BaseBrowser->isVisible());
    EXPECT_GT(n.Splitter92->sizes().value(1), 0);
    n.RadioGroupSearchNoList->setItemIndex(0);
    EXPECT_FALSE(n.ListBoxBaseBrowser->isVisible());
    EXPECT_TRUE(n.BaseBrowser->isVisible());

    // Open-in-browser buttons take only web addresses.
    const struct {
        QLineEdit *box;
        void (NetSearchButtons::*click)();
        const char *text;
        bool opens;
    } opens[] = {
        {n.edGoogleURL->lineEdit(), &NetSearchButtons::sbGoogleSearchOpenIEClick, " https://a.jp/ ", true},
        {n.EditSearchUrl, &NetSearchButtons::btnSearchSideTopOpenIEClick, "http://b.jp/", true},
    };
    for (const auto &o : opens) {
        launched.clear();
        o.box->setText(QString::fromLatin1(o.text));
        (b.*o.click)();
        EXPECT_EQ(launched.size(), o.opens ? 1u : 0u) << o.text;
        if (o.opens && !launched.empty()) { EXPECT_EQ(launched[0], QString::fromLatin1(o.text).trimmed().toStdString()); }
    }

    n.edGoogleURL->setEditText(QStringLiteral("http://dl.jp/x.html"));
    b.btnCOPY2DownloadUrlClick();
    EXPECT_EQ(dlOf(*f).ComboBoxUrl->currentText(), QStringLiteral("http://dl.jp/x.html"));
    EXPECT_EQ(guiOf(*f).ComboBoxGUIEditorURL->currentText(), QStringLiteral("http://dl.jp/x.html"));
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab01Main);
    EXPECT_FALSE(n.btnCOPY2DownloadUrl->isVisible());

    // One click in the left pane stays there; the switch gives its button back once used.
    b.btnOnceBaseBrowseClick();
    EXPECT_TRUE(f->menu.MenuConviiTSameScreen->isChecked());
    EXPECT_FALSE(n.btnOnceBaseBrowse->isEnabled());
    f->menu.MenuConviiTSameScreen->setChecked(false);
    EXPECT_TRUE(n.btnOnceBaseBrowse->isEnabled());

    n.btnGoogleSearch->setEnabled(false);
    n.edSearchAndHighlight->setText(QStringLiteral("w"));
    n.Memokeyword->setPlainText(QStringLiteral("q"));
    b.sbEditBrowsedSearchClick();
    EXPECT_TRUE(n.btnGoogleSearch->isEnabled());
    EXPECT_EQ(n.edGoogleSearch->currentText(), QString());
    EXPECT_EQ(n.edGoogleURL->currentText(), QString());
    EXPECT_EQ(n.edSearchAndHighlight->text(), QString());
    EXPECT_EQ(n.Memokeyword->toPlainText(), QString());

    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab00GoogleSearch);
    b.sbOpenTargetBwowserClick();
    EXPECT_TRUE(f->menu.MenuViewSearchInfoPanel->isChecked());
    EXPECT_FALSE(n.PanelPageControlMainTopTab00GoogleSearchRight->isVisible());

    SetBrowserLauncher(old);
}

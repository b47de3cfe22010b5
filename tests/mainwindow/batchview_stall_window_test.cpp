// The batch viewer beside pages that finish late or never (a real server on 127.0.0.1 sends
// their start, then nothing until the test lets them go): the notice of a batch's pages left
// loading, and an index page that never finishes.
#include "batchview/BatchViewPage.h"
#include "mainwindow/TAMainForm.h"
#include "platform/BrowserWaits.h"
#include "support/BatchViewPageControls.h"
#include "support/MainWindow.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
const std::string kLinks = "<p><a href='/p/1.html'>1</a><a href='/p/2.html'>2</a><a href='/p/3.html'>3</a></p>";

struct Sites {
    TestHttpServer srv;
    StallingPages slow, never;  // pages that end when the test lets them go, and pages that do not
    Sites()
    {
        slow.end = "<p>the rest</p></body></html>";
        slow.addTo(srv.server(), R"(/slow/\d+)");
        never.addTo(srv.server(), R"(/never/\d+)");
        srv.server().Get(R"(/p/\d+\.html)", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body>page</body></html>", "text/html");
        });
        srv.start();
    }
    QString url(const std::string &p) const { return QString::fromStdString(srv.url(p)); }
};

struct Window : MainWindow {
    BatchViewPageControls b = batchOf(f);
    Window() { f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab07BatchPageView); }
    QTabWidget *tabs() const { return b.PageCotrolMainTopTab07BatchPageView; }
    TWebbrowser *tabBrowser(int i) const { return tabs()->widget(i)->findChild<TWebbrowser *>(); }
    QStringList lines() const { return b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->lines(); }
    QString notice() const { return f.StatusBar1->currentMessage(); }
    // Chooses the batch viewer's tab, as the user does, coming from the net search.
    void chooseTab()
    {
        f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab00GoogleSearch);
        f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab07BatchPageView);
    }
};
} // namespace

TEST(BatchViewStall, TheNoticeNamesThePagesStillLoadingAtTheEndAndGoesWhenTheyFinish)
{
    Sites s;
    Window w;
    const QString late = s.url("/slow/1"), never = s.url("/never/2"), fast = s.url("/p/3.html");
    w.b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->setLines(
        {QStringLiteral("  1  late\t") + late, QStringLiteral("  2  never\t") + never, QStringLiteral("  3  fast\t") + fast});
    w.b.SpinEditLinkStart->setValue(1);
    w.b.SpinEditLinkCount->setValue(3);
    // The first page ends once the batch has gone on from it: it was only slow.
    QObject::connect(w.tabs(), &QTabWidget::currentChanged, &w.f, [&] {
        if (w.tabs()->count() == 3) s.slow.gate.release();
    });
    w.b.btnBatchHrefList->click();
    ASSERT_EQ(w.tabs()->count(), 4);
    // At the batch's end the notice names exactly the pages still loading.
    const struct {
        int tab;
        QString url;
    } pages[] = {{1, late}, {2, never}, {3, fast}};
    for (const auto &p : pages)
        EXPECT_EQ(w.notice().contains(p.url), w.tabBrowser(p.tab)->Busy())
            << p.url.toStdString() << " in " << w.notice().toStdString();
    EXPECT_TRUE(w.notice().contains(never));

    // A slow page that ends leaves the notice; the last to end takes it away.
    ASSERT_TRUE(waitUntil([&] { return !w.tabBrowser(1)->Busy(); }, 15000));
    EXPECT_FALSE(w.notice().contains(late)) << w.notice().toStdString();
    EXPECT_TRUE(w.notice().contains(never)) << w.notice().toStdString();
    s.never.gate.release();
    ASSERT_TRUE(waitUntil([&] { return !w.tabBrowser(2)->Busy(); }, 15000));
    EXPECT_TRUE(w.notice().isEmpty()) << w.notice().toStdString();
}

TEST(BatchViewStall, AnIndexThatNeverFinishesIsListedAfterAShortPauseAndNotOpenedTwice)
{
    Sites s;
    s.never.start = "<html><head><title>index</title></head><body>" + kLinks + "<p>more to come";
    s.slow.start = "<html><head><title>index</title></head><body><p>links to come";
    s.slow.end = kLinks + "</body></html>";
    Window w;
    auto *box = w.b.EditPanelPanelPageControlMainTopTab07BatchPageView;

    // Choosing the tab opens the box's page: its links are listed after a short pause, with
    // the hourglass gone, though the page goes on loading.
    box->setText(s.url("/never/1"));
    QElapsedTimer t;
    t.start();
    w.chooseTab();
    EXPECT_LT(t.elapsed(), kBrowserWaitMs / 3) << "the tab waited for the whole page";
    // What the page has shown is listed: at the pause's end, or as it comes on a busy machine.
    EXPECT_TRUE(waitUntil([&] { return w.lines().size() == 3; }, 15000)) << w.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    TWebbrowser *index = w.tabBrowser(0);
    ASSERT_TRUE(index->Busy());
    EXPECT_EQ(s.never.asked, 1);

    // Choosing the tab again lists the same page's links at once; the page is not asked for again.
    const auto load = index->loadGeneration();
    t.restart();
    w.chooseTab();
    EXPECT_LT(t.elapsed(), kBatchPageWaitMs);
    EXPECT_EQ(w.lines().size(), 3);
    EXPECT_EQ(index->loadGeneration(), load) << "the page was opened again";
    EXPECT_EQ(s.never.asked, 1);
    EXPECT_TRUE(index->Busy());
    // The navigate button asks for it again, as the user asked.
    w.b.sbPanelPanelPageControlMainTopTab07BatchPageViewNavigate->click();
    EXPECT_TRUE(waitUntil([&] { return s.never.asked == 2; }, 15000));
    EXPECT_EQ(w.lines().size(), 3);

    // A page whose links come after the pause is listed when they have come.
    box->setText(s.url("/slow/1"));
    w.chooseTab();
    ASSERT_TRUE(index->Busy());
    s.slow.gate.release();
    EXPECT_TRUE(waitUntil([&] { return w.lines().size() == 3; }, 15000)) << w.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.b.SpinEditLinkList->value(), 3);
}

// The batch viewer page built alone, from its own controls and a context of recorders, against
// a real server on 127.0.0.1: an index page's links listed, a batch opened in tabs, a link
// chosen from the list, and a local index page with an inline frame.
#include "batchview/BatchView.h"
#include "batchview/BatchViewPage.h"
#include "base/FileUtils.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "support/BatchViewPageControls.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Site {
    std::atomic<int> pagesAsked{0};
    TestHttpServer srv;
    StallingPages never;  // pages that send their start and then nothing
    Site()
    {
        never.addTo(srv.server(), R"(/never/\d+)");
        srv.server().Get("/index.html", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body><a href='/p/1.html'>1</a><a href='/p/2.html'>2</a>"
                            "<a href='mailto:a@example.com'>m</a><a href='/never/1'>n</a></body></html>",
                            "text/html");
        });
        srv.server().Get(R"(/p/\d+\.html)", [this](const httplib::Request &, httplib::Response &res) {
            ++pagesAsked;
            res.set_content("<html><body>page</body></html>", "text/html");
        });
        srv.start();
    }
    ~Site() { never.gate.release(); }
    QString url(const std::string &p) const { return QString::fromStdString(srv.url(p)); }
};

struct Rig {
    QWidget root;
    BatchViewPageControls c;
    AppState state;
    QTemporaryDir data;
    QStringList messages, guiUrls, notObtained, elsewhere;
    std::vector<std::string> handedOver, handedFiles;
    std::vector<int> linkViewIndexes;
    QStringList leftLoading;
    int layouts = 0;
    std::unique_ptr<BatchViewPage> page;

    Rig()
    {
        root.setObjectName(QStringLiteral("PageControlMainTopTab07BatchPageView"));
        BatchViewContext ctx;
        ctx.state = &state;
        ctx.window = &root;
        ctx.message = [this](const QString &m) { messages << m; };
        ctx.dataFolder = [this] { return data.path() + QLatin1Char('/'); };
        page = std::make_unique<BatchViewPage>(&root, ctx);
        BatchViewPage *p = page.get();
        QObject::connect(p, &BatchViewPage::indexPageOpening, [this](const QString &u) {
            guiUrls << u;
            ++layouts;
        });
        QObject::connect(p, &BatchViewPage::localPageOpening, [this](const std::string &f) { handedOver.push_back(f); });
        QObject::connect(p, &BatchViewPage::localPageOpened, [this](const std::string &f) { handedFiles.push_back(f); });
        QObject::connect(p, &BatchViewPage::batchEnded, [this](int i) { linkViewIndexes.push_back(i); });
        QObject::connect(p, &BatchViewPage::linkChosen, [this](const QString &u) { notObtained << u; });
        QObject::connect(p, &BatchViewPage::linkShown, [this](const QString &u) { elsewhere << u; });
        QObject::connect(p, &BatchViewPage::pagesLeftLoading, [this](const BatchPagesLeft &left) {
            for (const BatchPageLeft &l : left) leftLoading << l.url;
        });
        page->build();
        c.find(root);
        root.resize(1000, 700);
    }
    ~Rig() { setBatchOpenFileHook({}); }
    QTabWidget *tabs() const { return c.PageCotrolMainTopTab07BatchPageView; }
    QStringList lines() const { return c.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->lines(); }
};

} // namespace

TEST(BatchViewPage, AnIndexPageIsListedAndABatchOpensItsPagesInTabsNamingThoseLeftLoading)
{
    Site s;
    Rig r;
    const QString index = s.url("/index.html");
    r.c.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(index);
    r.c.sbPanelPanelPageControlMainTopTab07BatchPageViewNavigate->click();

    EXPECT_EQ(r.guiUrls, QStringList{index});
    EXPECT_EQ(r.layouts, 1);
    const QStringList links{s.url("/p/1.html"), s.url("/p/2.html"), QStringLiteral("mailto:a@example.com"),
                            s.url("/never/1")};
    // The page is listed once it has come: at the pause's end, or as it ends on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return r.lines().size() == links.size(); }, 15000))
        << r.lines().join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < links.size(); ++i)
        EXPECT_EQ(r.lines()[i], fromSjis(BatchLinkLine(i + 1, toSjis(links[i]))));
    EXPECT_EQ(r.c.SpinEditLinkList->value(), 4);
    EXPECT_EQ(r.state.list(SharedList::GDocLinkList).count(), 4);

    r.c.SpinEditLinkStart->setValue(1);
    r.c.SpinEditLinkCount->setValue(4);
    r.c.btnBatchHrefList->click();
    // The mail link is passed over; each page has a tab named after its link.
    ASSERT_EQ(r.tabs()->count(), 4);
    const struct {
        int tab, link;
    } opened[] = {{1, 0}, {2, 1}, {3, 3}};
    for (const auto &o : opened) {
        EXPECT_EQ(r.tabs()->tabText(o.tab), fromSjis(BatchTabCaption(toSjis(links[o.link]), o.link)));
        EXPECT_EQ(r.tabs()->tabToolTip(o.tab), links[o.link]);
    }
    EXPECT_TRUE(waitUntil([&] { return s.pagesAsked >= 2; }, 15000));
    // The page that never finishes is named; on a busy machine a page of the batch can still be
    // coming at its pause's end and is named too, but nothing outside the batch is.
    EXPECT_TRUE(r.leftLoading.contains(s.url("/never/1"))) << r.leftLoading.join(QLatin1Char('|')).toStdString();
    for (const QString &u : r.leftLoading)
        EXPECT_TRUE(u == s.url("/p/1.html") || u == s.url("/p/2.html") || u == s.url("/never/1")) << u.toStdString();
    EXPECT_EQ(r.linkViewIndexes, std::vector<int>{4});
    EXPECT_EQ(r.c.SpinEditLinkStart->value(), 5);

    // Close-all leaves the index tab alone.
    r.c.btnBatchViewCloaseAll->click();
    EXPECT_EQ(r.tabs()->count(), 1);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(QLatin1Char('|')).toStdString();
}

TEST(BatchViewPage, AChosenLinkOpensInATabAndReachesTheOtherPagesOnlyThroughTheContext)
{
    Site s;
    Rig r;
    const QString p2 = s.url("/p/2.html");
    auto *list = r.c.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView;
    list->setLines({QStringLiteral("  1  1\t") + s.url("/p/1.html"), QStringLiteral("  2  2\t") + p2});
    list->item(1)->setSelected(true);
    emit list->itemClicked(1);

    EXPECT_EQ(r.notObtained, QStringList{p2});
    EXPECT_EQ(r.elsewhere, QStringList{p2});
    EXPECT_EQ(r.c.EditPanelPanelPageControlMainTopTab07BatchPageView->text(), p2);
    EXPECT_EQ(r.c.SpinEditLinkStart->value(), 2);
    ASSERT_EQ(r.tabs()->count(), 2);
    EXPECT_EQ(r.tabs()->tabText(1), fromSjis(BatchTabCaption(toSjis(p2), 1)));
    EXPECT_TRUE(waitUntil([&] { return s.pagesAsked == 1; }, 15000));

    // An address that is no web page is refused with the page's message, and nothing opens.
    r.c.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(QStringLiteral("ftp://127.0.0.1/x"));
    r.c.sbPanelPanelPageControlMainTopTab07BatchPageViewNavigate->click();
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("URLが指定されていないか"))) << r.messages[0].toStdString();
    EXPECT_EQ(r.layouts, 0);
}

TEST(BatchViewPage, ALocalIndexWithAnInlineFrameIsListedFromItsCopyAndHandedToTheWebGuiPage)
{
    Site s;
    Rig r;
    QTemporaryDir pages;
    const QString index = pages.path() + QStringLiteral("/index.html");
    ASSERT_TRUE(SaveTextFile("<html><body><iframe src='ad.html'></iframe><a href='ch1.html'>1</a><a href='" +
                                 s.srv.url("/p/1.html") + "'>2</a></body></html>",
                             toSjis(index))
                    .ok());
    setBatchOpenFileHook([index] { return index; });
    r.c.sbPanelPanelPageControlMainTopTab07BatchPageViewOppenFile->click();

    const std::string copy = toSjis(r.data.path() + QStringLiteral("/dummy.html"));
    ASSERT_EQ(r.handedOver, std::vector<std::string>{copy});
    EXPECT_NE(LoadTextFile(copy).find("<!--"), std::string::npos);
    EXPECT_EQ(r.c.EditPanelPanelPageControlMainTopTab07BatchPageView->text(), index);
    // The copy's base keeps the original's relative links.
    ASSERT_TRUE(waitUntil([&] { return r.lines().size() == 2; }, 15000)) << r.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.lines()[0].endsWith(QUrl::fromLocalFile(pages.path() + QStringLiteral("/ch1.html")).toString()))
        << r.lines()[0].toStdString();
    EXPECT_TRUE(r.lines()[1].endsWith(s.url("/p/1.html")));
    EXPECT_EQ(r.handedFiles, std::vector<std::string>{copy});
}

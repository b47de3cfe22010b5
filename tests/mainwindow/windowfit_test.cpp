// The main window on small and large screens: inside the available area, every top tab
// reachable, the panes with at least a third of the height and no empty band above them.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/Controls.h"
#include "platform/FlowLayout.h"
#include "support/BatchViewPageControls.h"
#include "support/MainWindow.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include <QAbstractButton>
#include <QGroupBox>
#include <QTabBar>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

TEST(WindowFit, GeometryAndPanelHeightRules)
{
    const struct {
        QRect asked, available, want;
    } rows[] = {
        {{0, 0, 1557, 864}, {0, 0, 1024, 740}, {0, 0, 1024, 740}},       // larger than the screen: cut to it
        {{0, 0, 1557, 864}, {0, 0, 1920, 1050}, {0, 0, 1557, 864}},      // room enough: its own size
        {{900, 500, 1557, 864}, {0, 0, 1920, 1050}, {363, 186, 1557, 864}}, // hanging off: moved inside
        {{-50, -20, 800, 600}, {0, 30, 1600, 970}, {0, 30, 800, 600}},    // above a top panel: moved down
    };
    for (const auto &r : rows) EXPECT_EQ(FitWindowGeometry(r.asked, r.available), r.want) << r.asked.x();
    EXPECT_EQ(FitPanelHeight(420, 230, 500), 230);  // no band below the options
    EXPECT_EQ(FitPanelHeight(70, 230, 500), 70);    // the asked height holds when smaller
    EXPECT_EQ(FitPanelHeight(420, 230, 120), 120);  // the panes keep their third
    EXPECT_EQ(FitPanelHeight(420, 230, -40), 0);
}

TEST(WindowFit, TheWindowFitsEveryScreenSizeWithThePanesFillingIt)
{
    const QSize screens[] = {{1024, 768}, {1600, 1000}, {1920, 1080}};
    for (const QSize &screen : screens) {
        for (bool firstStart : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(screen.width()).arg(screen.height())
                             .arg(firstStart ? QStringLiteral("first start") : QStringLiteral("later start")).toStdString());
            MainWindow w;
            TAMainForm &f = w.f;
            const QRect area(QPoint(0, 0), screen);
            f.fitToScreen(area, firstStart);
            // The window with its frame lies inside the area.
            ASSERT_TRUE(waitUntil([&] { return area.contains(f.frameGeometry()) && f.width() >= screen.width() * 3 / 5; }, 5000))
                << f.frameGeometry().width() << "x" << f.frameGeometry().height() << " min " << f.minimumSizeHint().width() << "x" << f.minimumSizeHint().height();
            const QSize frame = f.frameGeometry().size() - f.size();
            if (firstStart) EXPECT_EQ(f.size(), screen - frame);
            else EXPECT_EQ(f.size(), QSize(1557, 864).boundedTo(screen - frame));

            // Every top tab can be reached: the tab strip, with its arrows, lies inside the window.
            QTabBar *bar = f.frame.PageControlMainTop->tabBar();
            const QRect strip(bar->mapTo(&f, QPoint(0, 0)), bar->size());
            EXPECT_LE(strip.right(), f.width() - 1);
            EXPECT_TRUE(bar->usesScrollButtons() || bar->tabRect(bar->count() - 1).right() <= bar->width());
            EXPECT_LE(f.statusBar()->geometry().bottom(), f.height() - 1);

            // The panes take at least a third, and the options panel no more than its rows.
            const struct {
                QWidget *page, *panes, *options;
            } pages[] = {
                {f.frame.PageControlMainTopTab00GoogleSearch, NetPageControls(f).SplitterGoogleSearch, NetPageControls(f).PanelPageControlMainTopTab00GoogleSearchTop},
                {f.frame.PageControlMainTopTab07BatchPageView, batchOf(f).SplitterBatchPageView, batchOf(f).PanelPageControlMainTopTab07BatchPageView},
            };
            for (const auto &p : pages) {
                f.frame.PageControlMainTop->setCurrentWidget(p.page);
                EXPECT_TRUE(waitUntil([&] { return p.panes->height() >= f.height() / 3; }, 5000))
                    << p.panes->objectName().toStdString() << " " << p.panes->height() << " of " << f.height();
                // The band between the options and the panes is the layout's spacing, no more.
                const int gap = p.panes->mapTo(&f, QPoint(0, 0)).y() -
                                (p.options->mapTo(&f, QPoint(0, 0)).y() + p.options->height());
                EXPECT_LE(gap, 110) << p.options->objectName().toStdString();
                EXPECT_LE(p.options->height(), TRowClipper::contentHeight(p.options) + 4) << p.options->objectName().toStdString();
            }
        }
    }
}
// The most a top page with nothing above the lower pages (WebGUI, code conversion) may take: the
// rows its scroll area holds, not the area's own minimum.
static int bandlessTopHeight(TAMainForm &f, QWidget *page)
{
    auto *area = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    const QWidget *rows = area && area->widget() ? area->widget() : page;
    return f.frame.PageControlMainTop->tabBar()->height() + rows->minimumSizeHint().expandedTo({0, 0}).height() + 12;
}

// On a 1024x768 screen no top page leaves an empty band above its lower pages, and no page
// that is shown scrolls sideways: every control of the page is in view.
TEST(WindowFit, AtTheSmallestScreenEveryPageFitsItsWidth)
{
    MainWindow w;
    TAMainForm &f = w.f;
    f.fitToScreen(QRect(0, 0, 1024, 768), true);
    QTabWidget *top = f.frame.PageControlMainTop;
    for (int i = 0; i < top->count(); ++i) {
        top->setCurrentIndex(i);
        QWidget *page = top->widget(i);
        SCOPED_TRACE(page->objectName().toStdString());
        for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
        // A page with nothing above its lower pages is no taller than its own rows.
        if (page == f.frame.PageControlMainTopTab06WebGUI || page == f.frame.PageControlMainTopTab10FileCodeconvert) {
            EXPECT_LE(f.frame.PanelMainTop->height(), bandlessTopHeight(f, page));
        }
        // A row that wraps gets the height of all its lines (none is drawn over the row below) and
        // no more (no band opens between the rows).
        for (QLayout *layout : f.findChildren<QLayout *>()) {
            auto *flow = dynamic_cast<TFlowLayout *>(layout);
            if (!flow) continue;
            QWidget *host = flow->parentWidget();
            if (!host || !host->isVisible() || flow->geometry().width() <= 0) continue;
            EXPECT_GE(flow->geometry().height(), flow->heightForWidth(flow->geometry().width()))
                << host->objectName().toStdString() << " row " << flow->geometry().width() << " px wide";
            EXPECT_LE(flow->geometry().height(), flow->heightForWidth(flow->geometry().width()) + 8) << host->objectName().toStdString();
        }
        for (QScrollArea *area : f.findChildren<QScrollArea *>()) {
            if (!area->isVisible() || !qobject_cast<TTabSheet *>(area->parentWidget())) continue;
            EXPECT_GE(area->viewport()->width(), area->widget()->minimumSizeHint().width()) << area->parentWidget()->objectName().toStdString()
                << " needs " << area->widget()->minimumSizeHint().width() << " of " << area->viewport()->width();
        }
    }
}

// On a 640x480 screen the search options do not fit above the panes: every option the page
// shows on a large screen is still there, in view or reached by scrolling the options' area,
// and the panes keep their third.
TEST(WindowFit, AtSixFortyByFourEightyEveryNetSearchOptionCanBeReached)
{
    MainWindow w;
    TAMainForm &f = w.f;
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab00GoogleSearch);
    TPanel *top = NetPageControls(f).PanelPageControlMainTopTab00GoogleSearchTop;
    auto *area = f.findChild<QScrollArea *>(QStringLiteral("ScrollPanelPageControlMainTopTab00GoogleSearchTop"));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(top->parentWidget(), area->viewport());

    f.fitToScreen(QRect(0, 0, 1600, 1000), true);
    ASSERT_TRUE(waitUntil([&] { return area->height() == top->height(); }, 5000)) << area->height() << " " << top->height();
    QList<QWidget *> options;
    for (QWidget *w : top->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) options << w;
    ASSERT_GE(options.size(), 20);
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());

    const QRect small(0, 0, 640, 480);
    f.fitToScreen(small, true);
    ASSERT_TRUE(waitUntil([&] { return small.contains(f.frameGeometry()) && area->height() < top->height(); }, 5000))
        << f.frameGeometry().width() << "x" << f.frameGeometry().height() << " area " << area->height() << " of " << top->height();
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    EXPECT_GE(NetPageControls(f).SplitterGoogleSearch->height(), f.height() / 3) << NetPageControls(f).SplitterGoogleSearch->height() << " of " << f.height();
    // The rows keep their height; the area shows what fits and scrolls to the rest.
    EXPECT_EQ(top->height(), TRowClipper::contentHeight(top));
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar itself lies inside the window, not beyond a page that scrolls sideways.
    EXPECT_LE(bar->mapTo(&f, QPoint(bar->width() - 1, 0)).x(), f.width() - 1);
    EXPECT_EQ(bar->maximum(), top->height() - area->viewport()->height());
    for (QWidget *w : options) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        EXPECT_LE(r.bottom(), area->viewport()->height() - 1 + bar->maximum());
        EXPECT_LE(r.right(), area->viewport()->width() - 1 + area->horizontalScrollBar()->maximum());
    }
    // Scrolled to the end, the last row is in view.
    bar->setValue(bar->maximum());
    int lowest = 0;
    for (QWidget *w : options) lowest = std::max(lowest, w->mapTo(area->viewport(), QPoint(0, w->height())).y());
    EXPECT_LE(lowest, area->viewport()->height());

    // Back on a large screen nothing scrolls.
    f.fitToScreen(QRect(0, 0, 1024, 768), true);
    EXPECT_TRUE(waitUntil([&] { return area->height() == top->height() && !bar->isVisible(); }, 5000))
        << area->height() << " of " << top->height();
}

// The download page holds the top area open for its run's controls: the page that comes after
// it gets the height it asks for, not the download page's.
TEST(WindowFit, APageAfterTheDownloadPageLeavesNoBand)
{
    MainWindow w;
    TAMainForm &f = w.f;
    f.fitToScreen(QRect(0, 0, 1024, 768), true);
    QTabWidget *top = f.frame.PageControlMainTop;
    for (QWidget *page : {static_cast<QWidget *>(f.frame.PageControlMainTopTab06WebGUI),
                          static_cast<QWidget *>(f.frame.PageControlMainTopTab10FileCodeconvert)}) {
        SCOPED_TRACE(page->objectName().toStdString());
        top->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
        // Until the page has held the area open for its controls.
        ASSERT_TRUE(waitUntil([&] { return f.frame.PanelMainTop->minimumHeight() > 150; }, 5000))
            << f.frame.PanelMainTop->minimumHeight();
        top->setCurrentWidget(page);
        const int most = bandlessTopHeight(f, page);
        EXPECT_TRUE(waitUntil([&] { return f.frame.PanelMainTop->height() <= most; }, 5000))
            << f.frame.PanelMainTop->height() << " px, at most " << most;
    }
}

// At 1024x768 in the users' Japanese fonts, both halves of " Ｗｅｂ ｺｰﾄﾞ変換 " stand whole side
// by side: every choice and button of each half lies inside every widget around it, none of it
// beyond the window's edge; and no lower page of the download page scrolls sideways.
TEST(WindowFit, AtTheSmallestScreenEveryLowerPageStandsWithinTheWindowsWidth)
{
    MainWindow w;
    TAMainForm &f = w.f;
    f.fitToScreen(QRect(0, 0, 1024, 768), true);
    // Reached as a lower tab under the download page, which takes its own room above it.
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
    f.frame.PageControlMainBody->setCurrentWidget(f.frame.PageControlMainBodyTab09WebCode);
    const auto cut = [&] {
        QStringList out;
        for (QGroupBox *half : {f.findChild<QGroupBox *>(QStringLiteral("GroupBoxWebCodeLeft")),
                                f.findChild<QGroupBox *>(QStringLiteral("GroupBoxWebCodeRight"))}) {
            QList<QWidget *> controls{half};
            for (QAbstractButton *b : half->findChildren<QAbstractButton *>())
                if (b->isVisibleTo(half)) controls << b;
            for (QWidget *c : controls) {
                QRect r = c->rect();
                QWidget *child = c;
                for (QWidget *p = c->parentWidget(); p; child = p, p = p->parentWidget()) {
                    r.translate(child->pos());
                    if (!p->rect().contains(r)) {
                        auto *b = qobject_cast<QAbstractButton *>(c);
                        out << (b ? b->text() : c->objectName()) + QStringLiteral(" cut by ") + p->objectName();
                        break;
                    }
                    if (p->isWindow()) break;
                }
            }
        }
        return out;
    };
    QStringList why;
    // The page is made when it is first shown, which it was just now.
    auto *right = f.findChild<QGroupBox *>(QStringLiteral("GroupBoxWebCodeRight"));
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(waitUntil([&] { return right->isVisible() && (why = cut()).isEmpty(); }, 5000))
        << why.join(u'\n').toStdString();

    // No lower page under the download page runs past the window's edge: none scrolls sideways.
    QTabWidget *lower = f.frame.PageControlMainBody;
    for (int i = 0; i < lower->count(); ++i) {
        if (!lower->isTabVisible(i)) continue;
        lower->setCurrentIndex(i);
        auto *area = lower->widget(i)->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        if (!area) continue;
        SCOPED_TRACE(lower->widget(i)->objectName().toStdString());
        EXPECT_TRUE(waitUntil([&] { return area->isVisible() && area->horizontalScrollBar()->maximum() == 0; }, 3000))
            << "scrolls " << area->horizontalScrollBar()->maximum() << " px sideways";
    }
}

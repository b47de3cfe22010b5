// The WebGUI page's layout on a real (offscreen) window at two screen sizes: on every sub-tab and
// with every source pane in front, each control can be reached, no toolbar row is squeezed to
// nothing, the editor keeps half the width, and on a large screen the URL row, the local-file row
// and the charset choice are shown whole without scrolling.
#include "mainwindow/TAMainForm.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiEditorIo.h"
#include "support/MainWindow.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include "platform/Controls.h"
#include <QScrollArea>
#include <QSplitter>
#include <QSpinBox>
#include <QTabBar>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString nameOf(const QWidget *w)
{
    QString n = w->objectName();
    if (n.isEmpty())
        if (auto *b = qobject_cast<const QAbstractButton *>(w)) n = QLatin1Char('"') + b->text() + QLatin1Char('"');
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    return n;
}

// Why a shown control cannot be seen whole, or an empty text. With scrolling allowed, a control
// cut by a scroll area's viewport counts when it lies inside the area's content, which can be
// scrolled to it, and the viewport itself is not squeezed to nothing.
QString cutReason(QWidget *w, bool scrollingAllowed)
{
    if (!w->isVisible()) return nameOf(w) + QStringLiteral(" hidden");
    const QSize least = w->minimumSizeHint();
    if (w->height() < std::min(least.height(), 12) || w->width() < std::min(least.width(), 12) || w->height() <= 0)
        return QStringLiteral("%1 is %2x%3").arg(nameOf(w)).arg(w->width()).arg(w->height());
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
        if (w->height() < least.height())
            return QStringLiteral("%1 only %2 of %3 px high").arg(nameOf(w)).arg(w->height()).arg(least.height());
    QRect r = w->rect();
    QWidget *child = w;
    for (QWidget *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        if (!p->rect().contains(r)) {
            auto *area = p->parentWidget() ? qobject_cast<QScrollArea *>(p->parentWidget()) : nullptr;
            if (!(scrollingAllowed && area && area->viewport() == p))
                return QStringLiteral("%1 cut by %2 (%3,%4 %5x%6 in %7x%8)")
                    .arg(nameOf(w), nameOf(p))
                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                    .arg(p->width()).arg(p->height());
            if (p->height() < 20 || p->width() < 20)
                return QStringLiteral("%1 in a scroll area of %2x%3").arg(nameOf(w)).arg(p->width()).arg(p->height());
            // What lies beyond the viewport is reached by scrolling: from here on the area counts.
            r = area->rect();
            child = area;
            p = area;
        }
        if (p->isWindow()) break;
    }
    return QString();
}

// Every control a user works with inside Root that is shown now.
QStringList unreachable(QWidget *root, bool scrollingAllowed)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QGroupBox *>(w);
        if (!control || !w->isVisible()) continue;
        if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            continue;
        if (qobject_cast<QAbstractButton *>(w) && qobject_cast<QTabBar *>(w->parentWidget())) continue;  // tab scroll arrows
        const QString why = cutReason(w, scrollingAllowed);
        if (!why.isEmpty()) out << why;
    }
    return out;
}

// What is wrong with the WebGUI page as it is shown now. Large: the screen has room for the
// " 閲覧  " rows whole without scrolling.
QStringList pageProblems(TAMainForm &f, bool large)
{
    auto g = guiOf(f);
    QWidget *page = f.frame.PageControlMainBodyTab07DHTMLEditor;
    QStringList problems = unreachable(g.PageControlWebGUITop->currentWidget(), true) +
                           unreachable(g.PageControlGUIRight->currentWidget(), true);
    // The editor takes half the width beside the source panes, less what the source panes' rows
    // need beyond their half on a narrow screen, and the panes a third of the page's height; the
    // page itself does not scroll its status bar away.
    const int room = g.SplitterWebGUI->width() - g.SplitterWebGUI->handleWidth();
    const int half = std::min(room / 2, room - g.PageControlGUIRight->minimumWidth());
    if (g.PageControlGUILeft->width() < half - 1)
        problems << QStringLiteral("editor %1 px of %2").arg(g.PageControlGUILeft->width()).arg(page->width());
    if (g.SplitterWebGUI->height() < page->height() / 3)
        problems << QStringLiteral("panes %1 px of %2").arg(g.SplitterWebGUI->height()).arg(page->height());
    problems << cutReason(g.StatusBar, false);
    if (g.PageControlWebGUITop->currentWidget() == g.PageControlWebGUITopTab01Main) {
        // The URL box, the local-file box that "ﾌｧｲﾙ名で開く" reads, the toolbar and the charset
        // choice stand here.
        QList<QWidget *> rows = {g.ComboBoxGUIEditorURL, guiOf(f).BtnEditDownloadLocalFile, g.btnOpenFileDirect,
                                 g.RadioGroupGULocalFileICharCode, g.ToolBar1};
        for (QAbstractButton *b : g.RadioGroupGULocalFileICharCode->findChildren<QAbstractButton *>()) rows << b;
        for (QWidget *w : rows) {
            if (!g.PageControlWebGUITopTab01Main->isAncestorOf(w)) problems << nameOf(w) + QStringLiteral(" not on the tab");
            problems << cutReason(w, !large);
        }
        if (large)
            for (QWidget *w : {static_cast<QWidget *>(g.ComboBoxGUIEditorURL), static_cast<QWidget *>(guiOf(f).BtnEditDownloadLocalFile)})
                if (w->width() < 300) problems << QStringLiteral("%1 only %2 px wide").arg(nameOf(w)).arg(w->width());
    }
    problems.removeAll(QString());
    return problems;
}

// Fits the shown window to a screen's size with the WebGUI page in front; false when it did not get there.
bool showWebGuiAt(MainWindow &w, QSize screen)
{
    TAMainForm &f = w.f;
    if (!w.fitTo(screen)) {
        ADD_FAILURE() << f.frameGeometry().width() << "x" << f.frameGeometry().height();
        return false;
    }
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab06WebGUI);
    return true;
}
}  // namespace

TEST(WebGuiLayout, EverySubTabFitsTheScreen)
{
    const struct {
        QSize screen;
        bool large;  // room enough to show the " 閲覧  " rows without scrolling
    } screens[] = {{{1600, 1000}, true}, {{1024, 768}, false}};
    for (const auto &s : screens) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(s.screen.width()).arg(s.screen.height()).toStdString());
        MainWindow w;
        TAMainForm &f = w.f;
        ASSERT_TRUE(showWebGuiAt(w, s.screen));
        ASSERT_TRUE(waitUntil([&] { return f.frame.PageControlMainBodyTab07DHTMLEditor->isVisible(); }, 5000));
        auto g = guiOf(f);

        QStringList problems;
        auto fits = [&] {
            problems = pageProblems(f, s.large);
            return problems.isEmpty();
        };
        for (int top = 0; top < g.PageControlWebGUITop->count(); ++top) {
            g.PageControlWebGUITop->setCurrentIndex(top);
            for (int right = 0; right < g.PageControlGUIRight->count(); ++right) {
                g.PageControlGUIRight->setCurrentIndex(right);
                SCOPED_TRACE((g.PageControlWebGUITop->tabText(top) + QStringLiteral(" / ") + g.PageControlGUIRight->tabText(right)).toStdString());
                EXPECT_TRUE(waitUntil(fits, 3000)) << problems.join(QStringLiteral("\n")).toStdString();
                // The lower tabs of " 全HTML ": a short one scrolls, its rows stay whole.
                QTabWidget *lower = g.PageControlGUIRightTab02AllHTMLSrcRight;
                if (g.PageControlGUIRight->currentWidget() == g.PageControlGUIRightTab02AllHTMLSrc)
                    for (int i = 0; i < lower->count(); ++i) {
                        if (!lower->isTabVisible(i)) continue;
                        lower->setCurrentIndex(i);
                        SCOPED_TRACE(lower->tabText(i).toStdString());
                        EXPECT_TRUE(waitUntil(fits, 3000)) << problems.join(QStringLiteral("\n")).toStdString();
                    }
                lower->setCurrentIndex(0);
            }
        }
        // Other pages set the sub-tabs' height directly (the frameset hand-over asks for 700 px,
        // a switch of the lower tabs for 120): the page still keeps its panes and rows.
        for (int asked : {700, 120}) {
            SCOPED_TRACE(asked);
            g.PageControlWebGUITop->setCurrentIndex(asked == 700 ? 6 : 0);
            g.PanelPageControlMainBodyDHTMLTop->setFixedHeight(asked);
            EXPECT_TRUE(waitUntil(fits, 3000)) << problems.join(QStringLiteral("\n")).toStdString();
        }
    }
}

namespace {
// Whole lines a text pane or a list shows.
int linesShown(QAbstractScrollArea *pane)
{
    int line = pane->fontMetrics().lineSpacing();
    if (auto *list = qobject_cast<TListBox *>(pane); list && list->count() > 0)
        line = list->visualItemRect(list->item(0)).height();
    return pane->viewport()->height() / std::max(1, line);
}
}  // namespace

// At 1024x768 the panes are there to work in: the editor and the whole source show ten lines,
// the row of "ﾌｧｲﾙを開く" / "ﾌｧｲﾙ名で開く" and the toolbar under it stand whole, and the
// re-indent result, once its tab is brought forward, shows ten lines under its buttons, none of
// them scrolled away, beside the whole source's ten.
TEST(WebGuiLayout, AtTenTwentyFourByHundredSixtyEightThePanesShowTenLines)
{
    MainWindow w;
    TAMainForm &f = w.f;
    ASSERT_TRUE(showWebGuiAt(w, QSize(1024, 768)));
    auto g = guiOf(f);
    for (int i = 0; i < 30; ++i) g.ListBoxGUISaveFinal->addItem(QStringLiteral("<p>line %1</p>").arg(i));
    QWidget *editor = g.PageControlGUILeft->currentWidget();
    const int editorTen = 10 * editor->fontMetrics().lineSpacing();

    QStringList problems;
    const auto check = [&](const std::vector<std::pair<QAbstractScrollArea *, int>> &panes, const QList<QWidget *> &whole) {
        problems.clear();
        for (const auto &[pane, least] : panes)
            if (linesShown(pane) < least)
                problems << QStringLiteral("%1 shows %2 lines").arg(pane->objectName()).arg(linesShown(pane));
        if (editor->height() < editorTen) problems << QStringLiteral("editor %1 px").arg(editor->height());
        for (QWidget *w : whole) problems << cutReason(w, false);
        problems.removeAll(QString());
        return problems.isEmpty();
    };
    // The toolbar under the local-file row (the saves and the re-indentation) stands whole too.
    QList<QWidget *> openRows = {g.btnGUIEditorURLOpen, g.btnOpenFileDirect, g.sbGUILocalIEOpen, guiOf(f).BtnEditDownloadLocalFile, g.ToolBar1};
    for (QAbstractButton *b : g.ToolBar1->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(g.ToolBar1)) openRows << b;
    EXPECT_TRUE(waitUntil([&] { return check({{g.RichEditPageControlGUIRightEntireSrc, 10}}, openRows); }, 3000))
        << problems.join(QStringLiteral("\n")).toStdString();

    g.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(g.PageControllGUIRightTab02AllHTMLSrcTab07Temp);
    QList<QWidget *> buttons;
    for (QAbstractButton *b : g.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(g.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop)) buttons << b;
    ASSERT_GE(buttons.size(), 5);
    // The source pane's toolbar above them stands whole, or above the view (reached by
    // scrolling), or folded as its "▲" folds it: never cut through its buttons.
    QWidget *bar = g.PanelPageControlGUIRightTab02AllHTMLSrcTop;
    auto *view = g.PageControlGUIRightTab02AllHTMLSrc->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    const auto barButtons = [&] {
        QList<QWidget *> out;
        const auto inView = [&](QWidget *w) {
            return !view || QRect(w->mapTo(view->viewport(), QPoint(0, 0)), w->size()).intersects(view->viewport()->rect());
        };
        if (bar->height() > bar->minimumHeight())
            for (QAbstractButton *b : bar->findChildren<QAbstractButton *>())
                if (b->isVisibleTo(bar) && inView(b)) out << b;
        return out;
    };
    EXPECT_TRUE(waitUntil([&] {
        return check({{g.ListBoxGUISaveFinal, 10}, {g.RichEditPageControlGUIRightEntireSrc, 10}}, buttons + barButtons());
    }, 3000)) << problems.join(QStringLiteral("\n")).toStdString();

    // Under " HTMLｿｰｽ " with " CSS統合 " or " JAVA統合 " in front, the whole source keeps its ten
    // lines beside the sub-tab's ten and the lower tab's buttons, also when the tall " JAVA "
    // stood in front before.
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab06JAVA);
    QTest::qWait(50);
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab02HTMLSrc);
    const struct {
        QWidget *tab;
        QAbstractScrollArea *text;
    } joined[] = {{g.PageControllGUIRightTab02AllHTMLSrcTab07CSS, g.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS},
                  {g.PageControllGUIRightTab02AllHTMLSrcTab08JAVA, g.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA}};
    for (const auto &j : joined) {
        SCOPED_TRACE(j.text->objectName().toStdString());
        g.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(j.tab);
        QList<QWidget *> rows;
        for (QAbstractButton *b : j.tab->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(j.tab)) rows << b;
        EXPECT_TRUE(waitUntil([&] { return check({{g.RichEditPageControlGUIRightEntireSrc, 10}, {g.MemoHTMLSrc, 10}}, rows); }, 3000))
            << problems.join(QStringLiteral("\n")).toStdString();
    }
}
// At 1024x768 each analysis sub-tab shows its list right under its buttons, its start in sight
// without scrolling the sub-tab (the charset choice stands beside the lists, not above them),
// and ten lines of it once the sub-tab is brought forward; its buttons and charset choice whole.
TEST(WebGuiLayout, AtTenTwentyFourByHundredSixtyEightEachSubTabShowsItsList)
{
    MainWindow w;
    TAMainForm &f = w.f;
    ASSERT_TRUE(showWebGuiAt(w, QSize(1024, 768)));
    auto g = guiOf(f);
    const struct {
        QWidget *tab;
        TListBox *list;
    } cases[] = {{g.PageControlWebGUITopTab05CSS, g.ListBoxGUICSS},
                 {g.PageControlWebGUITopTab06JAVA, g.ListBoxGUIJAVA},
                 {g.PageControlWebGUITopTab07Frame, g.ListBoxFrameURL},
                 {g.PageControlWebGUITopTab08Ahref, g.ListBoxLinkList},
                 {g.PageControlWebGUITopTab10ImageList, g.ListBoxImageList}};
    // Why List's start is not in sight: the part of it inside the sub-tab's view and the window
    // begins at its top and holds three lines at least.
    const auto outOfSight = [&](TListBox *list) -> QString {
        if (!list->isVisible()) return QStringLiteral("hidden");
        auto *area = qobject_cast<QScrollArea *>(g.PageControlWebGUITop->currentWidget()->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly));
        const QRect inWindow(list->mapTo(&f, QPoint(0, 0)), list->size());
        QRect seen = inWindow & f.rect();
        if (area) seen &= QRect(area->viewport()->mapTo(&f, QPoint(0, 0)), area->viewport()->size());
        const int least = 3 * list->fontMetrics().lineSpacing() + 2 * list->frameWidth();
        if (seen.top() != inWindow.top() || seen.left() != inWindow.left() || seen.height() < least)
            return QStringLiteral("%1 shown %2x%3 at %4,%5 of %6x%7 at %8,%9")
                .arg(list->objectName()).arg(seen.width()).arg(seen.height()).arg(seen.x()).arg(seen.y())
                .arg(inWindow.width()).arg(inWindow.height()).arg(inWindow.x()).arg(inWindow.y());
        return QString();
    };
    for (const auto &c : cases) {
        g.PageControlWebGUITop->setCurrentWidget(c.tab);
        SCOPED_TRACE(c.list->objectName().toStdString());
        QString why;
        EXPECT_TRUE(waitUntil([&] { return (why = outOfSight(c.list)).isEmpty(); }, 3000)) << why.toStdString();
        EXPECT_TRUE(waitUntil([&] { return linesShown(c.list) >= 10; }, 3000))
            << linesShown(c.list) << " lines in " << c.list->viewport()->height() << " px";
        // Its buttons and its charset choice stand whole without scrolling.
        EXPECT_TRUE(waitUntil([&] { return unreachable(c.tab, false).isEmpty(); }, 3000))
            << unreachable(c.tab, false).join(u'\n').toStdString();
    }
    // The list and the whole source below it share the height: the handle between them, dragged
    // up, gives the source its ten lines, and the page's next choice of height takes over again.
    QWidget *bar = f.findChild<QWidget *>(QStringLiteral("PanelDragBarWebGUITop"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    TRichEdit *source = g.RichEditPageControlGUIRightEntireSrc;
    const int listHeight = g.PanelPageControlMainBodyDHTMLTop->height();
    const QPoint at = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), at.y() - 250), bar->mapToGlobal(QPointF(at.x(), at.y() - 250)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(at.x(), at.y() - 250));
    EXPECT_TRUE(waitUntil([&] { return linesShown(source) >= 10; }, 3000))
        << linesShown(source) << " lines of the source; the sub-tabs " << g.PanelPageControlMainBodyDHTMLTop->height()
        << " px, were " << listHeight;
    EXPECT_LT(g.PanelPageControlMainBodyDHTMLTop->height(), listHeight - 100);
    EXPECT_GE(linesShown(g.ListBoxImageList), 3);
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab08Ahref);
    EXPECT_TRUE(waitUntil([&] { return linesShown(g.ListBoxLinkList) >= 10; }, 3000));
}

// The top page's "終了" stands whole beside the tab strip, taking no row from the page below,
// and only while that top page is in front; back on the download page's own lower tab, its run
// controls are in sight again. (The page's rows and panes on every road to it are walked in
// tests/mainwindow/layout_walk_window_test.cpp.)
TEST(WebGuiLayout, TheExitStandsBesideTheTabsAndTheDownloadPageGetsItsRoomBack)
{
    MainWindow w;
    TAMainForm &f = w.f;
    ASSERT_TRUE(showWebGuiAt(w, QSize(1024, 768)));
    auto &fr = f.frame;
    QWidget *exit = fr.sbWebGUITopFrameExit;
    ASSERT_TRUE(waitUntil([&] { return exit->isVisible(); }, 3000));
    const QRect exitAt(exit->mapTo(fr.PageControlMainTop, QPoint(0, 0)), exit->size());
    EXPECT_TRUE(fr.PageControlMainTop->rect().contains(exitAt))
        << exitAt.y() << "+" << exitAt.height() << " in " << fr.PageControlMainTop->height();
    EXPECT_GE(exit->height(), exit->fontMetrics().height() + 4);
    EXPECT_LE(exitAt.bottom(), fr.PageControlMainTop->tabBar()->geometry().bottom());
    fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab01Main);
    EXPECT_FALSE(fr.sbWebGUITopFrameExit->isVisible());
    QTest::qWait(100);
    fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab07DHTMLEditor);
    QTest::qWait(100);
    fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab01Main);
    EXPECT_TRUE(waitUntil([&] { return fr.PanelMainTop->height() >= fr.PanelMainTop->minimumHeight() && fr.PanelMainTop->minimumHeight() > 100; }, 3000))
        << fr.PanelMainTop->height() << " " << fr.PanelMainTop->minimumHeight();
}

// At 1024x768 a source text's sub-tab brought forward shows ten lines of it: " HTMLｿｰｽ ",
// " Head ", " Body " and the joined style sheets of " CSS ".
TEST(WebGuiLayout, AtTenTwentyFourByHundredSixtyEightEachSourceTextShowsTenLines)
{
    MainWindow w;
    TAMainForm &f = w.f;
    ASSERT_TRUE(showWebGuiAt(w, QSize(1024, 768)));
    auto g = guiOf(f);
    const struct {
        QWidget *tab;
        QAbstractScrollArea *text;
    } cases[] = {{g.PageControlWebGUITopTab02HTMLSrc, g.MemoHTMLSrc},
                 {g.PageControlWebGUITopTab03Head, g.Memohead},
                 {g.PageControlWebGUITopTab04Body, g.MemoBody},
                 {g.PageControlWebGUITopTab05CSS, g.MemoGUICSS}};
    for (const auto &c : cases) {
        g.PageControlWebGUITop->setCurrentWidget(c.tab);
        SCOPED_TRACE(c.text->objectName().toStdString());
        EXPECT_TRUE(waitUntil([&] { return c.text->isVisible() && linesShown(c.text) >= 10; }, 3000))
            << linesShown(c.text) << " lines in " << c.text->viewport()->height() << " px";
    }
}

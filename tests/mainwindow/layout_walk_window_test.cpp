// The window at 1024x768 in the Japanese locale, walked tab by tab on every road a user takes to
// a page: after each road every top tab, every lower tab and every sub-tab is shown, each again
// after the others, and every control shown lies whole inside every widget around it (a scroll
// area's viewport as it is scrolled now: a control the edge runs through is not in sight; one
// scrolled wholly away is reached by scrolling), and the source panes show ten lines. Controls and tabs are found by walking the widgets, so a new one
// is walked without a new line here; a new road is one row of the table at the end.
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "platform/Controls.h"
#include "platform/TLargeMemo.h"
#include "platform/TRichEdit.h"
#include "state/AppState.h"
#include "support/IpToolsPageControls.h"
#include "support/MainWindow.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace {

const char kPage[] = "<html><head><title>walk</title><link rel=\"stylesheet\" href=\"a.css\">"
                     "<script src=\"a.js\"></script></head><body><h1>walk</h1><p>one</p><p>two</p>"
                     "<a href=\"b.html\">b</a><img src=\"i.png\"><table><tr><td>c</td></tr></table></body></html>";

QString nameOf(const QWidget *w)
{
    QString n = w->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w); b && n.isEmpty()) n = QLatin1Char('"') + b->text() + QLatin1Char('"');
    if (auto *g = qobject_cast<const QGroupBox *>(w); g && n.isEmpty()) n = QLatin1Char('"') + g->title() + QLatin1Char('"');
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    return n;
}

// A control a user reads or works with; the parts inside one (a combo box's edit, a tab bar's
// arrows, a list's header) count as that control.
bool isControl(const QWidget *w)
{
    if (qobject_cast<const QScrollArea *>(w)) return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w) ||
           qobject_cast<const QStatusBar *>(w);
}

bool insideAControl(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QGroupBox *>(p) || qobject_cast<const QStatusBar *>(p)) continue;
        if (isControl(p) || qobject_cast<const QTabBar *>(p)) return true;
    }
    return false;
}

// Why a shown control is not whole in sight: squeezed below its least height, or cut by a
// widget around it (a viewport as it is scrolled now).
QString notWhole(QWidget *w, QWidget *window)
{
    const QSize least = w->minimumSizeHint();
    const bool oneLine = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                         qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
    if (w->width() <= 0 || w->height() <= 0 || (oneLine && w->height() < least.height()))
        return QStringLiteral("%1 is %2x%3 (needs %4 high)").arg(nameOf(w)).arg(w->width()).arg(w->height()).arg(least.height());
    QRect r = w->rect();
    QWidget *child = w;
    for (QWidget *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        if (!p->rect().contains(r)) {
            // A row scrolled wholly away is reached by scrolling, when the view can show it whole.
            auto *area = p->parentWidget() ? qobject_cast<QScrollArea *>(p->parentWidget()) : nullptr;
            const bool away = !p->rect().intersects(r) && area && area->viewport() == p;
            if (!away)
                return QStringLiteral("%1 cut by %2 (%3,%4 %5x%6 in %7x%8)")
                    .arg(nameOf(w), nameOf(p))
                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                    .arg(p->width()).arg(p->height());
            return QString();
        }
        if (p == window) break;
    }
    return QString();
}

// Whole lines a source pane or a list shows.
int linesShown(QAbstractScrollArea *pane)
{
    int line = pane->fontMetrics().lineSpacing();
    if (auto *list = qobject_cast<QAbstractItemView *>(pane); list && list->model() && list->model()->rowCount() > 0)
        line = std::max(1, list->sizeHintForRow(0));
    return pane->viewport()->height() / std::max(1, line);
}

// The panes that show ten lines whenever they are in sight, and when: the whole source whatever
// its lower tab in front, also beside a sub-tab of source text, frames, links or images, unless
// the sub-tab of style sheets or scripts above takes the height for its own texts' and lists'
// ten lines (768 pixels hold both sub-tabs' rows, lists and texts and the whole source's toolbar,
// but not ten lines of both texts); the texts of " CSS統合 " and " JAVA統合 "; each analysis
// sub-tab's text or list of files, the texts of " CSS " and " JAVA " and the colour list, and
// the conversion page's two texts.
std::vector<std::pair<QAbstractScrollArea *, std::function<bool()>>> tenLinePanes(TAMainForm &f)
{
    auto g = guiOf(f);
    return {{g.RichEditPageControlGUIRightEntireSrc,
             [&g] {
                 QWidget *front = g.PageControlWebGUITop->currentWidget();
                 return front != g.PageControlWebGUITopTab05CSS && front != g.PageControlWebGUITopTab06JAVA;
             }},
            {g.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS, [] { return true; }},
            {g.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA, [] { return true; }},
            {g.MemoHTMLSrc, [] { return true; }},
            {g.Memohead, [] { return true; }},
            {g.MemoBody, [] { return true; }},
            {g.ListBoxGUICSS, [] { return true; }},
            {g.ListBoxGUIJAVA, [] { return true; }},
            {g.MemoGUICSS, [] { return true; }},
            {g.MemoGUICSSIndiv, [] { return true; }},
            {g.MemoGUICSSInner, [] { return true; }},
            {g.ListBoxGUICSSColorList, [] { return true; }},
            {g.MemoGUIJAVA, [] { return true; }},
            {g.MemoGUIJJavaIndiv, [] { return true; }},
            {g.MemoGUIJJavaIndivInner, [] { return true; }},
            {g.ListBoxFrameURL, [] { return true; }},
            {g.ListBoxLinkList, [] { return true; }},
            {g.ListBoxImageList, [] { return true; }},
            // Made with their page, when it is first shown.
            {f.findChild<TLargeMemo *>(QStringLiteral("MemoPageControlMainBodyTab08UtilLeft")), [] { return true; }},
            {f.findChild<TLargeMemo *>(QStringLiteral("MemoPageControlMainBodyTab08UtilRight")), [] { return true; }}};
}

// Rows that stand in sight, not scrolled away, whenever their page is in front with the lower
// page named: the address tools above " Ｗｅｂ ｺｰﾄﾞ変換 ".
std::vector<std::pair<QWidget *, QWidget *>> inSight(TAMainForm &f)
{
    return {{ipOf(f).btnWin7TraceRt, f.frame.PageControlMainBodyTab09WebCode}, {ipOf(f).btnUGTop, f.frame.PageControlMainBodyTab09WebCode}};
}

bool wholeInSight(QWidget *w, QWidget *window)
{
    QRect r = w->rect();
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        if (!p->rect().contains(r)) return false;
        if (p == window) break;
    }
    return true;
}

// What is wrong with the window as shown now.
QStringList problems(TAMainForm &f)
{
    QStringList out;
    for (QWidget *w : f.findChildren<QWidget *>()) {
        if (!w->isVisible() || !isControl(w) || insideAControl(w, &f)) continue;
        if (QString why = notWhole(w, &f); !why.isEmpty()) out << why;
    }
    for (const auto &[pane, when] : tenLinePanes(f))
        if (pane && pane->isVisible() && when() && linesShown(pane) < 10)
            out << QStringLiteral("%1 shows %2 lines in %3 px").arg(nameOf(pane)).arg(linesShown(pane)).arg(pane->viewport()->height());
    for (const auto &[w, lower] : inSight(f))
        if (w->isVisible() && lower->isVisible() && !wholeInSight(w, &f))
            out << QStringLiteral("%1 out of sight above %2").arg(nameOf(w), nameOf(lower));
    return out;
}

// The window on one road, walked.
struct Walk : MainWindow {
    TestHttpServer server;
    QString file;
    QStringList failures;
    std::set<QString> failed;  // each fault once, at the first place it shows

    Walk()
    {
        server.server().Get("/page.html", [](const httplib::Request &, httplib::Response &res) { res.set_content(kPage, "text/html"); });
        server.server().Get("/a.css", [](const httplib::Request &, httplib::Response &res) { res.set_content("p { color: red }", "text/css"); });
        server.server().Get("/a.js", [](const httplib::Request &, httplib::Response &res) { res.set_content("var a = 1;", "text/javascript"); });
        server.start();
        file = dir.filePath(QStringLiteral("page.html"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(kPage);
        out.close();
        f.webGuiPage().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        f.webGuiPage().dialogs.openHtml = [this](QWidget *, const std::string &) { return file.toLocal8Bit().toStdString(); };
        EXPECT_TRUE(fitTo(QSize(1024, 768)));
    }

    // Where the window stands now: its top tab, its lower tab and the sub-tabs in front.
    QString where()
    {
        QStringList at;
        for (QTabWidget *t : f.findChildren<QTabWidget *>())
            if (t->isVisible() && t->count() > 0) at << t->tabText(t->currentIndex()).trimmed();
        return at.join(QStringLiteral(" / "));
    }

    void check(const QString &step)
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // A control's place varies along the walk; its name and what cuts it say the fault, which
        // is told once, where it first shows.
        const auto key = [](const QString &p) { return p.section(QStringLiteral(" ("), 0, 0).section(QStringLiteral(" shows"), 0, 0); };
        QStringList fresh;
        const auto settled = [&] {
            fresh.clear();
            for (const QString &p : problems(f))
                if (!failed.count(key(p))) fresh << p;
            return fresh.isEmpty();
        };
        // A sub-tab whose rows flow into another line at the width it was given (a long file
        // name beside its buttons) is laid out again over several passes of the event loop,
        // which a busy machine takes seconds to run.
        if (waitUntil(settled, 5000)) return;
        for (const QString &p : fresh) failed.insert(key(p));
        failures << step + QStringLiteral(" [") + where() + QStringLiteral("]:\n  ") + fresh.join(QStringLiteral("\n  "));
    }

    // Every tab of the tab widgets shown inside Page, each again after the others.
    void walkInside(QWidget *page, const QString &step, int depth = 0)
    {
        if (depth > 4) return;
        for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
            if (!tabs->isVisible() || tabs->parentWidget() == nullptr) continue;
            // Only those whose nearest tab widget above is the one this page belongs to.
            QWidget *above = tabs->parentWidget();
            while (above && above != page && !qobject_cast<QTabWidget *>(above)) above = above->parentWidget();
            if (above != page) continue;
            const int first = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                const QString here = step + QStringLiteral(" > ") + tabs->tabText(i).trimmed();
                check(here);
                walkInside(tabs->widget(i), here, depth + 1);
            }
            tabs->setCurrentIndex(first);
            check(step + QStringLiteral(" > ") + tabs->tabText(first).trimmed() + QStringLiteral(" again"));
        }
    }

    // Every top tab, and under those that show them every lower tab, each with its sub-tabs.
    void walkAll()
    {
        QTabWidget *top = f.frame.PageControlMainTop, *lower = f.frame.PageControlMainBody;
        const int first = top->currentIndex();
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < top->count(); ++i) {
                if (!top->isTabVisible(i)) continue;
                top->setCurrentIndex(i);
                const QString step = top->tabText(i).trimmed();
                check(step);
                if (pass == 1) continue;  // the second pass: each top page after all the others
                walkInside(top->widget(i), step);
                if (!lower->isVisible()) continue;
                for (int j = 0; j < lower->count(); ++j) {
                    if (!lower->isTabVisible(j)) continue;
                    lower->setCurrentIndex(j);
                    const QString under = step + QStringLiteral(" / ") + lower->tabText(j).trimmed();
                    check(under);
                    walkInside(lower->widget(j), under);
                }
                lower->setCurrentIndex(0);
                // " Ｗｅｂ ｺｰﾄﾞ変換 " brings its own top tab forward; the walk goes on from this one.
                if (top->currentIndex() != i) {
                    top->setCurrentIndex(i);
                    check(step + QStringLiteral(" again"));
                }
            }
        top->setCurrentIndex(first);
        check(top->tabText(first).trimmed() + QStringLiteral(" again"));
    }

    WebGuiPage &page() { return f.webGuiPage(); }
    void waitOpened()
    {
        EXPECT_TRUE(waitUntil([&] { return !page().openRunning(); }, 20000));
        EXPECT_TRUE(WaitEditorReady(f.state().GActiveEditor));
    }
};

// A road: the steps a user takes before the walk.
struct Road {
    const char *name;
    std::function<void(Walk &)> go;
};

void webGuiTop(Walk &w) { w.f.frame.PageControlMainTop->setCurrentWidget(w.f.frame.PageControlMainTopTab06WebGUI); }
void webGuiLower(Walk &w)
{
    w.f.frame.PageControlMainTop->setCurrentWidget(w.f.frame.PageControlMainTopTab01Main);
    w.f.frame.PageControlMainBody->setCurrentWidget(w.f.frame.PageControlMainBodyTab07DHTMLEditor);
}
void byAddress(Walk &w)
{
    auto g = guiOf(w.f);
    g.ComboBoxGUIEditorURL->setEditText(QString::fromStdString(w.server.url("/page.html")));
    g.ComboBoxGUIEditorURL->setFocus();
    QTest::keyClick(g.ComboBoxGUIEditorURL->lineEdit(), Qt::Key_Return);
    w.waitOpened();
}
void byFileName(Walk &w)
{
    guiOf(w.f).BtnEditDownloadLocalFile->setText(w.file);
    QTest::mouseClick(guiOf(w.f).btnOpenFileDirect, Qt::LeftButton);
    w.waitOpened();
}
void byFileDialog(Walk &w)
{
    QTest::mouseClick(guiOf(w.f).btnGUIEditorURLOpen, Qt::LeftButton);
    w.waitOpened();
}
void reindent(Walk &w)
{
    ASSERT_TRUE(waitUntil([&] { return w.f.state().GIndentSourceReady; }, 20000));
    w.page().btnGUITDCheckClick();
    ASSERT_GT(guiOf(w.f).ListBoxGUISaveFinal->count(), 0);
}

const Road kRoads[] = {
    {"first start", [](Walk &) {}},
    {"WebGUI top tab, address and Enter", [](Walk &w) { webGuiTop(w); byAddress(w); }},
    {"WebGUI top tab, file by its name", [](Walk &w) { webGuiTop(w); byFileName(w); }},
    {"WebGUI top tab, file chosen, re-indented", [](Walk &w) { webGuiTop(w); byFileDialog(w); reindent(w); }},
    {"download page's lower tab, address and Enter", [](Walk &w) { webGuiLower(w); byAddress(w); }},
    {"download page's lower tab, file by its name, re-indented", [](Walk &w) { webGuiLower(w); byFileName(w); reindent(w); }},
};

class LayoutWalk : public ::testing::TestWithParam<int> {};

TEST_P(LayoutWalk, EveryControlWholeOnEveryTab)
{
    const Road &road = kRoads[GetParam()];
    SCOPED_TRACE(road.name);
    Walk w;
    w.check(QStringLiteral("started"));
    road.go(w);
    w.check(QStringLiteral("the road's end"));
    w.walkAll();
    EXPECT_TRUE(w.failures.isEmpty()) << w.failures.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Roads, LayoutWalk, ::testing::Range(0, int(std::size(kRoads))),
                         [](const ::testing::TestParamInfo<int> &i) {
                             std::string n;
                             for (char c : std::string(kRoads[i.param].name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

}  // namespace

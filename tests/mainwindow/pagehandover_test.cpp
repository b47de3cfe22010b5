// The net search and the download page hand an address to the other pages by event: each
// event fills the boxes of the pages it names and leaves every other page's box as it was.
#include "download/pages/DownloadAllPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "platform/QtSjis.h"
#include "support/MainWindow.h"
#include <functional>
#include <gtest/gtest.h>

TEST(PageHandOver, EachSearchEventFillsItsPagesBoxesAndNoOthers)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    const NetSearchContext &ctx = f.netSearchPage->context();
    enum : unsigned { Page = 1, Direct = 2, Link = 4, SingleFile = 8, Batch = 16, Editor = 32, Viewer = 64, Site = 128 };
    struct Box {
        unsigned id;
        const char *name;
        std::function<QString()> text;
        std::function<void(const QString &)> set;
    };
    const Box boxes[] = {
        {Page, "download page", [&] { return f.dl.ComboBoxUrl->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxUrl->setEditText(t); }},
        {Direct, "direct download", [&] { return f.dl.ComboBoxDirectUrl->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxDirectUrl->setEditText(t); }},
        {Link, "link source", [&] { return f.dl.ComboBoxURLDirect->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxURLDirect->setEditText(t); }},
        {SingleFile, "single file", [&] { return f.dl.EditDownloadLWebFileIndividual->text(); },
         [&](const QString &t) { f.dl.EditDownloadLWebFileIndividual->setText(t); }},
        {Batch, "batch download", [&] { return f.dl.ComboBoxBatchDownloadURL->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxBatchDownloadURL->setEditText(t); }},
        {Editor, "WebGUI", [&] { return f.gui.ComboBoxGUIEditorURL->currentText(); },
         [&](const QString &t) { f.gui.ComboBoxGUIEditorURL->setEditText(t); }},
        {Viewer, "batch viewer", [&] { return f.batch.EditPanelPanelPageControlMainTopTab07BatchPageView->text(); },
         [&](const QString &t) { f.batch.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(t); }},
        {Site, "IP page", [&] { return f.ip.edtHost->currentText(); }, [&](const QString &t) { f.ip.edtHost->setEditText(t); }},
    };
    const QString url = QStringLiteral("http://127.0.0.1:9/new.html"), old = QStringLiteral("http://127.0.0.1:9/old.html");
    const struct {
        const char *event;
        std::function<void()> run;
        unsigned takes;
        QString after;
    } rows[] = {
        {"a page opened in the right pane", [&] { ctx.spreadTargetUrl(url); }, Page | Link | SingleFile | Editor | Viewer | Site,
         url},
        {"a link chosen from the history", [&] { ctx.spreadHistoryUrl(url); }, Page | Editor | Viewer | Site, url},
        {"the search's address lists emptied", [&] { ctx.clearUrlBoxesElsewhere(); }, Page | Direct | Editor | Viewer | Site,
         QString()},
    };
    for (const auto &r : rows) {
        for (const Box &b : boxes) b.set(old);
        r.run();
        for (const Box &b : boxes)
            EXPECT_EQ(b.text(), (r.takes & b.id) ? r.after : old) << r.event << ": " << b.name;
    }
}

TEST(PageHandOver, EachDownloadPageEventFillsItsPagesBoxesAndNoOthers)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    const DownloadPageContext &ctx = f.downloadAllPage->context();
    enum : unsigned { Page = 1, Direct = 2, Link = 4, Batch = 8, Editor = 16, Frameset = 32, Viewer = 64, Site = 128 };
    struct Box {
        unsigned id;
        const char *name;
        std::function<QString()> text;
        std::function<void(const QString &)> set;
    };
    const Box boxes[] = {
        {Page, "download page", [&] { return f.dl.ComboBoxUrl->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxUrl->setEditText(t); }},
        {Direct, "direct download", [&] { return f.dl.ComboBoxDirectUrl->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxDirectUrl->setEditText(t); }},
        {Link, "link source", [&] { return f.dl.ComboBoxURLDirect->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxURLDirect->setEditText(t); }},
        {Batch, "batch download", [&] { return f.dl.ComboBoxBatchDownloadURL->currentText(); },
         [&](const QString &t) { f.dl.ComboBoxBatchDownloadURL->setEditText(t); }},
        {Editor, "WebGUI", [&] { return f.gui.ComboBoxGUIEditorURL->currentText(); },
         [&](const QString &t) { f.gui.ComboBoxGUIEditorURL->setEditText(t); }},
        {Frameset, "WebGUI frameset", [&] { return f.gui.cbDownloadURL->currentText(); },
         [&](const QString &t) { f.gui.cbDownloadURL->setEditText(t); }},
        {Viewer, "batch viewer", [&] { return f.batch.EditPanelPanelPageControlMainTopTab07BatchPageView->text(); },
         [&](const QString &t) { f.batch.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(t); }},
        {Site, "IP page", [&] { return f.ip.edtHost->currentText(); }, [&](const QString &t) { f.ip.edtHost->setEditText(t); }},
    };
    const QString url = QStringLiteral("http://127.0.0.1:9/a/new.html"), old = QStringLiteral("http://127.0.0.1:9/old.html");
    const struct {
        const char *event;
        std::function<void()> run;
        unsigned takes;
    } rows[] = {
        {"the download page's own base folder", [&] {
             f.dl.ComboBoxUrl->setEditText(url);
             pageVerbs(f).download.setMainBaseDir(toSjis(url));
         }, Page | Direct | Link | Batch},
        {"the window's base folder, handed on", [&] {
             f.dl.ComboBoxUrl->setEditText(url);
             SetMainBaseDir(f, toSjis(url));
         }, Page | Direct | Link | Batch | Editor | Site},
        {"the page handed on", [&] { ctx.handOnPage(url); }, Editor | Site},
        {"the editor's address", [&] { ctx.webGui.takeUrl(url); }, Editor},
        {"a frameset shown", [&] { ctx.webGui.browseFrameset(url); }, Frameset},
        {"the batch viewer's address", [&] { ctx.batchTakeUrl(url); }, Viewer},
    };
    for (const auto &r : rows) {
        for (const Box &b : boxes) b.set(old);
        r.run();
        for (const Box &b : boxes) EXPECT_EQ(b.text(), (r.takes & b.id) ? url : old) << r.event << ": " << b.name;
    }
    // The spread address is the one handed on; nothing is spread when Url names no page.
    f.dl.ComboBoxUrl->setEditText(url);
    EXPECT_EQ(pageVerbs(f).download.setMainBaseDir(toSjis(url)), std::optional<QString>(url));
    EXPECT_EQ(pageVerbs(f).download.setMainBaseDir("http://127.0.0.1:9"), std::nullopt);
}

TEST(PageHandOver, TheDownloadRunReadsTheWebGuiPagesOptionsItDescribed)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    const DownloadPageContext &ctx = f.downloadAllPage->context();
    const struct {
        const char *name;
        TRadioGroup *group;
        std::function<int()> read;
        int choices;
    } options[] = {
        {"local files' folder", f.gui.RadioGroupHTMLNodePosition, ctx.webGui.nodePosition, 3},
        {"empty src", f.gui.RadioGroupEmptyElement, ctx.webGui.emptyElement, 2},
    };
    for (const auto &o : options) {
        EXPECT_EQ(o.group->itemCount(), o.choices) << o.name;
        EXPECT_FALSE(o.group->title().isEmpty()) << o.name;
        for (int i = 0; i < o.choices; ++i) {
            o.group->setItemIndex(i);
            EXPECT_EQ(o.read(), i) << o.name;
        }
    }
    // The frameset's copy is edited on the frameset tab, with room for its frames' list.
    ctx.webGui.showFrameTab();
    EXPECT_EQ(f.gui.PageControlWebGUITop->currentWidget(), f.gui.PageControlWebGUITopTab07Frame);
    ctx.webGui.setEditAreaHeight(700);
    EXPECT_EQ(f.gui.PanelPageControlMainBodyDHTMLTop->height(), 700);
}

// The net search hands an address to the other pages by event: each event fills the boxes of
// the pages it names and leaves every other page's box as it was.
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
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

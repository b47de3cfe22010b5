// The " CSS内のurl調整 " tab on the real (offscreen) window: its controls on their tab, the
// run through "置換実行" with its lists, the missing-folder message, and an empty box.
#include "download/pages/CssUrlReplacePage.h"
#include "download/pages/DownloadRepairPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "support/DownloadTabControls.h"
#include "support/MainWindow.h"
#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// One window runs the replacement over a folder holding two sheets at different depths, then
// checks each sheet's new text, the kept original and the row count of the list.
TEST(RepairCssUrl, TheButtonRunsOverTheFolderAndListsTheSheets)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    // The tab holds its controls, the ones the download page's list declared among them.
    EXPECT_TRUE(f.frame.PageControlMainBodyTab03CSSUrl->isAncestorOf(dl.EditCSSURLSearch));
    EXPECT_TRUE(f.frame.PageControlMainBodyTab03CSSUrl->isAncestorOf(rp.btnCSSUrlReplaceExecute));
    // The two boxes start filled, so the run below needs no setup: every "url(/" becomes
    // "url(../", e.g. "url(/img/b.gif)" turns into "url(../img/b.gif)".
    EXPECT_EQ(dl.EditCSSURLSearch->text(), QStringLiteral("url(/"));
    EXPECT_EQ(dl.EditCSSUrlReplace->text(), QStringLiteral("url(../"));

    const QString site = w.dir.filePath(QStringLiteral("site"));
    writeFile(site + QStringLiteral("/css/a.css"), "b{background:url(/img/b.gif)}");
    writeFile(site + QStringLiteral("/top.css"), "@import url(/css/a.css);");
    // The folder is given with its trailing "/".
    dl.BtnEditPageControlMainBodyCSSUrl->setText(site + QStringLiteral("/"));
    rp.btnCSSUrlReplaceExecute->click();
    EXPECT_EQ(readFile(site + QStringLiteral("/css/a.css")), "b{background:url(../img/b.gif)}");
    // The untouched text of css/a.css is expected in css/ZZa.bss beside it, while the sheet itself
    // holds the replaced text.
    EXPECT_EQ(readFile(site + QStringLiteral("/css/ZZa.bss")), "b{background:url(/img/b.gif)}");
    // top.css sits at the folder's root, yet it gets the same "../" as css/a.css one level down:
    // the replacement is the box's text, not a path worked out for each folder.
    EXPECT_EQ(readFile(site + QStringLiteral("/top.css")), "@import url(../css/a.css);");
    // The last pass lists the backups it wrote from.
    EXPECT_EQ(rp.ListBoxListBoxPageControlMainBodyCSSUrlLeftTop->count(), 2);
}

// Two cases on one window: a box of only blanks, which must show nothing and leave the local
// folder box alone, then a folder that does not exist.
TEST(RepairCssUrl, AMissingFolderIsSaidAndAnEmptyBoxDoesNothing)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    QStringList shown;
    setMessageBoxHook([&](const QString &t) { shown << t; });
    dl.BtnEditCSSLocalFolder->setText(QStringLiteral("/somewhere/"));
    // Three blanks count as empty: no message follows and "/somewhere/" stays in the local folder
    // box.
    dl.BtnEditPageControlMainBodyCSSUrl->setText(QStringLiteral("   "));
    dlOf(f).btnCSSUrlReplaceExecute->click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(dl.BtnEditCSSLocalFolder->text(), QStringLiteral("/somewhere/"));

    // "nowhere" is never made under w.dir, so this folder is missing.
    dl.BtnEditPageControlMainBodyCSSUrl->setText(w.dir.filePath(QStringLiteral("nowhere")));
    dlOf(f).btnCSSUrlReplaceExecute->click();
    setMessageBoxHook({});
    ASSERT_EQ(shown.size(), 1);
    // Only parts of the message are checked, the "%1" and "110" text it carries, not the full
    // wording.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("%1"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("110"))) << shown[0].toStdString();
    // The missing folder also empties the local folder box, and the list gets no rows.
    EXPECT_TRUE(dl.BtnEditCSSLocalFolder->text().isEmpty());
    EXPECT_EQ(dlOf(f).ListBoxListBoxPageControlMainBodyCSSUrlLeftTop->count(), 0);
}

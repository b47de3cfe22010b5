// "　取得できなかったimage/CSS " on the real (offscreen) window: the run button with its lists
// filled as the run goes and the stop button enabled at its end, the missing-folder messages,
// and the in-place editor of the name list.
#include "download/pages/DownloadRepairPage.h"
#include "download/pages/NotFoundPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "support/DownloadTabControls.h"
#include "support/FixtureSite.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

// The run button of the not-found tab: its messages for a missing save folder, then a real run
// that fills the found, tried and local lists off the window thread and enables the stop button at
// its end.
TEST(RepairNotFound, TheRunButtonFillsTheListsOffTheWindowThread)
{
    FixtureSite site;
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    NotFoundPage *page = f.downloadPage().repairPage()->notFound;
    EXPECT_TRUE(f.frame.PageControlMainBodyTab09CantObtained->isAncestorOf(dl.ListBoxTriedWebFile));

    QStringList shown;
    setMessageBoxHook([&](const QString &t) { shown << t; });
    // Two server folders are added, "/nowhere" among them, and both stay in the list.
    dl.EditCanNotObtainedSeverUrl->setText(QString::fromStdString(site.url("/nowhere")));
    rp.btnAppendServerDirectory->click();
    dl.EditCanNotObtainedSeverUrl->setText(QString::fromStdString(site.url("/site/img/")));
    rp.btnAppendServerDirectory->click();
    EXPECT_EQ(dl.ListBoxPageControlMainTopRightTab11WebDir->count(), 2);
    dl.EditCanNotObtainedWebUrl->setText(QString::fromStdString(site.url("/x/bg.gif")));
    // One name comes from a web URL through the add button; none.gif goes straight into the names
    // list.
    rp.btnNotFoundFileAdd->click();
    dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->addItem(QStringLiteral("none.gif"));

    // The first click has no save folder at all, the second a folder that does not exist: one
    // message each.
    rp.btnDownLoadNotFoundFile->click();
    dl.BtnEditTriedWebFileSaveFolder->setText(w.dir.filePath(QStringLiteral("missing")));
    rp.btnDownLoadNotFoundFile->click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("「保存」ﾌｫﾙﾀﾞｰが指定されていません"));
    // The second message is only checked for the "%6" text it carries.
    EXPECT_TRUE(shown[1].contains(QStringLiteral("%6")));
    setMessageBoxHook({});

    dl.BtnEditTriedWebFileSaveFolder->setText(w.dir.path() + QStringLiteral("/"));
    // The stop button is disabled first, so its being enabled at the end shows that the run did
    // it.
    rp.btnNitFoundFileStop->setEnabled(false);
    rp.btnDownLoadNotFoundFile->click();
    EXPECT_TRUE(page->running());
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 30000));
    // Events still queued are handled before the button is checked.
    QTest::qWait(0);
    EXPECT_TRUE(rp.btnNitFoundFileStop->isEnabled());
    EXPECT_EQ(dl.ListBoxFoundWebFile->count(), 1);
    // Only bg.gif is found, under /site/img/, and saved under site/img/ in the folder.
    EXPECT_TRUE(dl.ListBoxFoundWebFile->item(0)->text().startsWith(QString::fromStdString(site.url("/site/img/bg.gif"))));
    EXPECT_GE(dl.ListBoxTriedWebFile->count(), 1);
    EXPECT_GE(dl.ListBoxWeb2WinFile->count(), 2);
    EXPECT_TRUE(QFileInfo::exists(w.dir.path() + QStringLiteral("/site/img/bg.gif")));
    EXPECT_GE(dl.ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained->count(), 1);
    // The shared list GNotFoundDownloadList ends with one entry.
    EXPECT_EQ(f.state().list(SharedList::GNotFoundDownloadList).count(), 1);
    EXPECT_EQ(dl.PageControlPanelPageControlMainBodyTab09CantObtainedRight->currentWidget(),
              dl.PageControlMainBodyTab09CantObtainedRightTab01ExistFile);
}

// The editor opens only on a selected row, commits on a press elsewhere, and is then deleted.
TEST(RepairNotFound, AnItemIsEditedInPlace)
{
    MainWindow w;
    TAMainForm &f = w.f;
    TListBox *names = dlOf(f).ListBoxPageControlMainTopRightTab11WebNotFoundFile;
    f.frame.PageControlMainBody->show();
    f.frame.PageControlMainBody->setCurrentWidget(f.frame.PageControlMainBodyTab09CantObtained);
    names->addItem(QStringLiteral("a.gif"));
    names->addItem(QStringLiteral("b.gif"));
    NotFoundPage *page = f.downloadPage().repairPage()->notFound;
    page->openListEditor(names);
    // With no row selected no editor is made.
    EXPECT_EQ(page->listEditor(), nullptr) << "nothing selected";
    names->setCurrentRow(1);
    page->openListEditor(names);
    // QPointer turns null when the editor is deleted, so the test can wait on it below without
    // holding a dangling pointer.
    QPointer<QPlainTextEdit> ed = page->listEditor();
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->toPlainText(), QStringLiteral("b.gif"));
    ed->setPlainText(QStringLiteral("c.gif"));
    // A press elsewhere commits, and the editor goes after that event.
    QTest::mouseClick(dlOf(f).btnClearServerDirectory, Qt::LeftButton);
    EXPECT_EQ(names->item(1)->text(), QStringLiteral("c.gif"));
    EXPECT_EQ(names->item(0)->text(), QStringLiteral("a.gif"));
    EXPECT_EQ(page->listEditor(), nullptr);
    // Deleted later from inside the press's delivery: outside any event loop, only a wait that
    // sends deferred deletes itself lets it go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ed.isNull(); }, 5000));
}

// " 個別ﾀﾞｳﾝﾛｰﾄﾞ  " and " ＣＳＳﾌｧｲﾙ一覧 " on the real (offscreen) window against the fixture site:
// the save button with its labels and list line, the URL message, the hand-over from a web
// file's Enter, and the converting view of an obtained sheet with its backup.
#include "download/pages/DownloadRepairPage.h"
#include "download/pages/IndividualDownloadPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/FixtureSite.h"
#include "support/MainWindow.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include "encoding/JCode.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The individual save button: a folder URL completed to its index page, the labels and list line
// after a fetch, an error page where a sheet was expected, and an ftp URL.
TEST(RepairIndividual, SaveButtonFetchesOffTheWindowThreadAndShowsTheOutcome)
{
    FixtureSite site;
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    IndividualDownloadPage *page = f.downloadPage().repairPage()->individual;
    const QString save = w.dir.filePath(QStringLiteral("save/"));
    dl.BtnEditDownloadDirectFolder->setText(save);

    // The URL ends in "/" and no file name.
    dl.ComboBoxURLDirect->setEditText(QString::fromStdString(site.url("/site/")));
    dlOf(f).btnDownLoadSaveFile->click();
    // The combo box holds "index.html" as soon as the click returns, before the fetch ends.
    EXPECT_EQ(dl.ComboBoxURLDirect->currentText().toStdString(), site.url("/site/index.html"));
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 20000));
    // The local path is the save folder with the URL's path under it.
    const QString local = save + QStringLiteral("site/index.html");
    // The page text is looked for as Utf8ToAnsi converts it.
    EXPECT_NE(readFile(local).find(Utf8ToAnsi("本文です")), std::string::npos);
    EXPECT_TRUE(dl.LabelDownloadDirectWebFilename->text().startsWith(QStringLiteral("○【")));
    EXPECT_TRUE(dl.LabelDownloadDirectLocalFilename->text().contains(local));
    // One list line: the URL, a tab, "○", then the local path.
    ASSERT_EQ(dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS->count(), 1);
    EXPECT_EQ(dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS->item(0)->text(),
              QString::fromStdString(site.url("/site/index.html")) + QStringLiteral("\t○") + local);
    // The fetched text is also kept in the shared state's GDirectText.
    EXPECT_FALSE(f.state().GDirectText.empty());

    // An error page where a style sheet was expected: the "●" label, nothing written.
    dl.ComboBoxURLDirect->setEditText(QString::fromStdString(site.url("/site/css/errpage.css")));
    dlOf(f).btnDownLoadSaveFile->click();
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 20000));
    EXPECT_TRUE(dl.LabelDownloadDirectWebFilename->text().startsWith(QStringLiteral("●　")));
    // The error page writes nothing to the folder.
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral("site/css/errpage.css")));

    QStringList shown;
    setMessageBoxHook([&](const QString &t) { shown << t; });
    dl.ComboBoxURLDirect->setEditText(QStringLiteral("ftp://x/a.css"));
    dlOf(f).btnDownLoadSaveFile->click();
    setMessageBoxHook({});
    ASSERT_EQ(shown.size(), 1);
    // The ftp URL is turned away with a message before any fetch starts.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("URLが指定されていないか")));
}

TEST(RepairIndividual, EnterInTheWebFileHandsItToTheIndividualTab)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    IndividualDownloadPage *page = f.downloadPage().repairPage()->individual;
    const QString save = w.dir.path() + QStringLiteral("/site/");
    dl.BtnEditHTMLPageSaveFolder->setText(save);
    dl.EditWebFile->setText(QStringLiteral("http://h"));
    page->EditWebFileKeyDown();
    EXPECT_TRUE(dl.BtnEditWebSaveLocalFile->text().isEmpty());
    dl.EditWebFile->setText(QStringLiteral("http"));
    page->EditWebFileKeyDown();
    EXPECT_TRUE(dl.BtnEditWebSaveLocalFile->text().isEmpty());
    EXPECT_NE(f.frame.PageControlMainBody->currentWidget(), f.frame.PageControlMainBodyTab05DownloadText);

    // A full URL with a query string, for the worked case below.
    dl.EditWebFile->setText(QStringLiteral("http://www.example.jp/dir/a.css?v=1"));
    page->EditWebFileKeyDown();
    // The host is dropped, and "?v=1" goes into the name before the extension as "_v=1":
    // "dir/a.css?v=1" becomes "dir/a_v=1.css" under the save folder.
    EXPECT_EQ(dl.BtnEditWebSaveLocalFile->text(), save + QStringLiteral("dir/a_v=1.css"));
    // A URL that passes also switches to the download text tab and puts the URL into the combo
    // box.
    EXPECT_EQ(f.frame.PageControlMainBody->currentWidget(), f.frame.PageControlMainBodyTab05DownloadText);
    EXPECT_EQ(dl.ComboBoxURLDirect->currentText(), QStringLiteral("http://www.example.jp/dir/a.css?v=1"));
}

TEST(RepairIndividual, ViewingAnObtainedSheetConvertsItOnceAndKeepsTheOriginal)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    TListBox *list = dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS;
    const QString css = w.dir.filePath(QStringLiteral("s/my sheet.css"));
    const QString js = w.dir.filePath(QStringLiteral("s/app.js"));
    // The sheet is UTF-8 and names it in @charset, and also holds a comment with "utf-8" that must
    // survive.
    const std::string cssBytes = "@charset \"UTF-8\";\n.a:after{content:\"日本\"}\n/* utf-8 */\n";
    const std::string jsBytes = "var c = \"utf-8\"; // 日本\n";
    writeFile(css, cssBytes);
    writeFile(js, jsBytes);
    // Three lines: a PNG, the sheet with the "○◎" marks and a name holding a blank, and a script.
    list->addItem(QStringLiteral("http://h/x.png\t○") + w.dir.filePath(QStringLiteral("s/x.png")));
    list->addItem(QStringLiteral("http://h/s/my sheet.css\t○◎  ") + css);
    list->addItem(QStringLiteral("http://h/s/app.js\t○") + js);

    list->setCurrentRow(0);
    f.downloadPage().repairPage()->individual->ListBoxPageControlMainBodyTab04GetwebFileListCSSClick();
    // The PNG line only puts its URL into the web file box.
    EXPECT_EQ(dl.EditWebFile->text(), QStringLiteral("http://h/x.png"));

    // Each text file is viewed twice, so the backup check below shows the second view did not
    // overwrite the original.
    for (int twice = 0; twice < 2; ++twice) {
        list->setCurrentRow(1);
        f.downloadPage().repairPage()->individual->ListBoxPageControlMainBodyTab04GetwebFileListCSSClick();
        list->setCurrentRow(2);
        f.downloadPage().repairPage()->individual->ListBoxPageControlMainBodyTab04GetwebFileListCSSClick();
    }
    // "ZZ" before each name holds the original bytes.
    EXPECT_EQ(readFile(w.dir.filePath(QStringLiteral("s/ZZmy sheet.css"))), cssBytes);
    EXPECT_EQ(readFile(w.dir.filePath(QStringLiteral("s/ZZapp.js"))), jsBytes);
    const std::string sheet = readFile(css);
    // The sheet's @charset is renamed to Shift_JIS and its text converted with Utf8ToAnsi.
    EXPECT_NE(sheet.find("@charset \"Shift_JIS\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(Utf8ToAnsi("日本")), std::string::npos);
    EXPECT_NE(sheet.find("/* utf-8 */"), std::string::npos) << "only the @charset rule is renamed";
    const std::string script = readFile(js);
    EXPECT_NE(script.find("\"utf-8\""), std::string::npos) << "a script's code is not touched";
    EXPECT_NE(script.find(Utf8ToAnsi("日本")), std::string::npos);
    // The memo shows the script, the last line clicked.
    EXPECT_TRUE(dlOf(f).MemoPageControlMainBodyTab04GetwebFileListRightTab01CSSText->toPlainText().contains(
        QStringLiteral("var c")));
}

// " image/CSS " and " 取得したｲﾒｰｼﾞ・ﾌｧｲﾙ " on the real (offscreen) window against the fixture
// site: the list search, the single-file buttons off the window thread, the image list run again,
// an existing file with blanks in its name, the panel height, the "Folder" menu, and the style
// sheet's image list and download with its fallback marks.
#include "download/DownloadEngine.h"
#include "download/pages/CssImagePage.h"
#include "download/pages/DownloadCssPage.h"
#include "download/pages/DownloadRepairPage.h"
#include "download/pages/ObtainedImagesPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/FixtureSite.h"
#include "support/MainWindow.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

// Searching the image list trims the blanks around the term and matches with case, and each "next"
// goes on past the last hit until none is left.
TEST(RepairImages, SearchFindsEachHitInTurnThenNothing)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    EXPECT_TRUE(f.frame.PageControlMainBodyTab02PageInnerFile->isAncestorOf(rp.btnSearch));
    EXPECT_TRUE(f.frame.PageControlMainBodyTab02PageInnerFile->isAncestorOf(dl.ListBoxAbsExistFile));
    dl.ListBoxBodyPageCSSImage->addItems({QStringLiteral("http://h/Top.png"), QStringLiteral("http://h/b.gif"),
                                          QStringLiteral("http://h/top.png"), QStringLiteral("http://h/x/top.png")});
    // The term is wrapped in an ideographic space and an ASCII blank; the hit at row 0 ("Top.png")
    // shows both are trimmed before matching.
    dl.EditImageSearch->setText(QStringLiteral("　Top "));
    rp.btnSearch->click();
    EXPECT_EQ(dl.ListBoxBodyPageCSSImage->currentRow(), 0);
    // The label shows the row of the hit, so "0" here.
    EXPECT_EQ(rp.LabelSearch->text(), QStringLiteral("0"));
    // Only row 0 holds "Top" with a capital, so the next search finds nothing and says so in the
    // label.
    rp.btnSearchNext->click();
    EXPECT_EQ(rp.LabelSearch->text(), QStringLiteral("見つかりません"));

    dl.EditImageSearch->setText(QStringLiteral("top"));
    // Return in the term box starts a fresh search like the button; the lower-case "top" skips row
    // 0 and first hits row 2.
    QTest::keyClick(dl.EditImageSearch, Qt::Key_Return);
    EXPECT_EQ(rp.LabelSearch->text(), QStringLiteral("2"));
    rp.btnSearchNext->click();
    EXPECT_EQ(dl.ListBoxBodyPageCSSImage->currentRow(), 3);
    // The shared state keeps the row of the last hit, 3 here, and the following "next" finds
    // nothing beyond it.
    EXPECT_EQ(f.state().GSearchNextIndex, 3);
    rp.btnSearchNext->click();
    EXPECT_EQ(rp.LabelSearch->text(), QStringLiteral("見つかりません"));
}

// The single-file buttons against the fixture server: a missing folder, a fetch that keeps a name
// with a blank and capitals, an error page, a target path with a new folder, a refused ".." path,
// a failed fetch, an ftp URL, and the hand-over to the individual download.
TEST(RepairImages, SingleFileButtonsFetchOffTheWindowThread)
{
    FixtureSite site;
    // The name holds a blank and capitals; it is asked for as "Logo%20A.PNG" and must be saved as
    // "Logo A.PNG".
    site.put("/site/img/Logo A.PNG", FixtureSite::png(), "image/png");
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    ObtainedImagesPage *page = f.downloadPage().repairPage()->images;
    QStringList shown;
    setMessageBoxHook([&](const QString &t) { shown << t; });

    // "ﾌｧｲﾙへﾀﾞｳﾝﾛｰﾄﾞ": the folder must exist; the name keeps its case.
    dl.EditDownloadLWebFileIndividual->setText(fromSjis(site.url("/site/img/Logo%20A.PNG")));
    // "nope/" is never made, so this click only gives the message checked below and starts no
    // fetch.
    dl.BtnEditDownloadLocalFileIndividual->setText(w.dir.filePath(QStringLiteral("nope/")));
    rp.btnIndividualDownloadCheck->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("%3")));
    const QString save = w.dir.filePath(QStringLiteral("save/"));
    QDir().mkpath(save);
    dl.BtnEditDownloadLocalFileIndividual->setText(save);
    rp.btnIndividualDownloadCheck->click();
    // The fetch runs off the window thread: running() is true as soon as the click returns, and
    // the test polls until it turns false, for up to 20 seconds.
    EXPECT_TRUE(page->running());
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 20000));
    EXPECT_EQ(readFile(save + QStringLiteral("Logo A.PNG")), FixtureSite::png());
    EXPECT_EQ(rp.LabelDownloadedSuccsessfully->text(), save + QStringLiteral("Logo A.PNG"));
    // Once the fetch ends the button is enabled again.
    EXPECT_TRUE(rp.btnIndividualDownloadCheck->isEnabled());

    dl.EditDownloadLWebFileIndividual->setText(fromSjis(site.url("/site/css/errpage.css")));
    rp.btnIndividualDownloadCheck->click();
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 20000));
    EXPECT_EQ(rp.LabelIndividualDownloadWebFile->text(), QStringLiteral("●　") + fromSjis(site.url("/site/css/errpage.css")));
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral("errpage.css")));
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral("dummy.tmp")));

    // "ｲﾒｰｼﾞ/CSSのﾀﾞｳﾝﾛｰﾄﾞ": the box names the file; its folder is made.
    dl.EditDownloadLWebFileIndividual->setText(fromSjis(site.url("/site/img/bg.gif")));
    // Here the box names the file itself, and its "deep/" folder does not exist yet; the download
    // makes it.
    dl.BtnEditDownloadLocalFileIndividual->setText(save + QStringLiteral("deep/bg.gif"));
    rp.btnDownloadImageAndCSS->click();
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 20000));
    EXPECT_EQ(readFile(save + QStringLiteral("deep/bg.gif")), FixtureSite::gif());
    // The label pairs the URL in "〔 〕" with the written path in "【 】".
    EXPECT_EQ(rp.LabelDownloadedSuccsessfully->text(), QStringLiteral("〔 ") + fromSjis(site.url("/site/img/bg.gif")) +
                                                           QStringLiteral(" 〕 -> 【 ") + save +
                                                           QStringLiteral("deep/bg.gif 】"));
    // A box whose path climbs with ".." is refused, nothing fetched or written.
    dl.BtnEditDownloadLocalFileIndividual->setText(save + QStringLiteral("deep/../../escaped.gif"));
    rp.btnDownloadImageAndCSS->click();
    // The refusal comes before any fetch: running() is still false right after the click, and the
    // last message names "..".
    EXPECT_FALSE(page->running());
    EXPECT_TRUE(shown.last().contains(QStringLiteral("..")));
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral("../escaped.gif")));
    // The box is set back to a valid path so the next case tests only the URL.
    dl.BtnEditDownloadLocalFileIndividual->setText(save + QStringLiteral("deep/bg.gif"));

    // The fetch of none.gif is expected to fail, and the label then ends with "【 ●●● 】" where the
    // local path would go.
    dl.EditDownloadLWebFileIndividual->setText(fromSjis(site.url("/site/img/none.gif")));
    rp.btnDownloadImageAndCSS->click();
    ASSERT_TRUE(waitUntil([&] { return !page->running(); }, 20000));
    EXPECT_TRUE(rp.LabelDownloadedSuccsessfully->text().endsWith(QStringLiteral("【 ●●● 】")));

    // An ftp URL is turned away with a message before anything runs, so there is nothing to wait
    // for.
    dl.EditDownloadLWebFileIndividual->setText(QStringLiteral("ftp://h/x.gif"));
    rp.btnDownloadImageAndCSS->click();
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("URLが指定されていないか")));
    setMessageBoxHook({});

    // "個別に転送" hands the file to the individual download.
    dl.EditDownloadLWebFileIndividual->setText(QStringLiteral("http://h/a/b.css"));
    dl.BtnEditDownloadLocalFileIndividual->setText(QStringLiteral("/tmp/x/b.css"));
    // The transfer puts the URL into the individual download's combo box and cuts the local path
    // after its last "/", so "/tmp/x/b.css" becomes the folder "/tmp/x/".
    rp.btnTranfer2Individual->click();
    EXPECT_EQ(dl.ComboBoxURLDirect->currentText(), QStringLiteral("http://h/a/b.css"));
    EXPECT_EQ(dl.BtnEditDownloadDirectFolder->text(), QStringLiteral("/tmp/x/"));
}

// Running the image list again: an empty list and then an empty page URL each give a message, and
// the real run disables its button, downloads, and enables it again when imageListFinished fires.
TEST(RepairImages, ImageListAgainReusesTheImageStepAndEnablesTheButton)
{
    FixtureSite site;
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    QStringList shown;
    setMessageBoxHook([&](const QString &t) { shown << t; });
    rp.btnListBoxBodyPageCSSImageBtchDownload->click();
    ASSERT_EQ(shown.size(), 1);
    // With no rows in the image list the click gives this one message and goes no further.
    EXPECT_EQ(shown[0], QStringLiteral("ImageListBoxが「 空 」です"));
    dl.ListBoxBodyPageCSSImage->addItems({fromSjis(site.url("/site/img/bg.gif")), fromSjis(site.url("/site/img/a1.png"))});
    dl.ComboBoxUrl->setEditText(fromSjis(site.pageUrl()));
    // This click adds two messages, shown[1] and shown[2]; only the second is checked.
    rp.btnListBoxBodyPageCSSImageBtchDownload->click();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[2], QStringLiteral("ﾍﾟｰｼﾞUrlが「 空 」です"));
    setMessageBoxHook({});

    const QString save = w.dir.filePath(QStringLiteral("save/"));
    QDir().mkpath(save);
    // The page save folder is made first, so the run that follows has a place to write.
    dl.BtnEditHTMLPageSaveFolder->setText(save);
    bool finished = false;
    // The flag is set from the imageListFinished signal, and the wait below polls it for up to 30
    // seconds.
    QObject::connect(f.downloadPage().repairPage()->images, &ObtainedImagesPage::imageListFinished, [&] { finished = true; });
    rp.btnListBoxBodyPageCSSImageBtchDownload->click();
    // The button is disabled as soon as the click returns, while the run goes on.
    EXPECT_FALSE(rp.btnListBoxBodyPageCSSImageBtchDownload->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
    EXPECT_TRUE(rp.btnListBoxBodyPageCSSImageBtchDownload->isEnabled());
    // When the list is done, the CSS page's own run is not left running.
    EXPECT_FALSE(f.downloadPage().cssPage()->running());
    EXPECT_GE(dl.ListBoxBodyImageDownloaded->count(), 2);
    // The server log shows bg.gif asked for exactly once over the whole run.
    EXPECT_EQ(site.requests("/site/img/bg.gif"), 1);
}

// A file name with blanks in the existing-file list, the panel height box with its limits and INI
// write, the "Folder" menu, a downloaded sheet's line, and the frame-set clear button.
TEST(RepairImages, ExistingFilesWithBlanksHeightMenuAndSheetClicks)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    ObtainedImagesPage *page = f.downloadPage().repairPage()->images;

    // A name with blanks, as the post-run list keeps it.
    const QString folder = w.dir.filePath(QStringLiteral("a b/css/"));
    writeFile(folder + QStringLiteral("my sheet.css"), ".x { color: red; }\r\n");
    // The line is the name padded with 28 blanks, then the folder; the name holds a blank of its
    // own, and the click still opens "my sheet.css" rather than cutting the name there.
    dl.ListBoxAbsExistFile->addItem(QStringLiteral("my sheet.css") + QString(28, QLatin1Char(' ')) + folder);
    dl.ListBoxAbsExistFile->setCurrentRow(0);
    page->ListBoxAbsExistFileClick();
    // The file's CRLF shows as one newline, and the left pages switch to the text tab.
    EXPECT_EQ(rp.MemoPageControlMainBodyTab02PageInnerFileLeftTab03Text->toPlainText(), QStringLiteral(".x { color: red; }\n"));
    EXPECT_EQ(rp.PageControlMainBodyTab02PageInnerFileLeft->currentWidget(), rp.PageControlMainBodyTab02PageInnerFileLeftTab03Text);

    // The height applies and is written only on Enter, within 20 to 1000.
    const QString ini = w.dir.filePath(QStringLiteral("VORNKYMB.inf"));
    // The INI starts at 650, so a later write is plain to see.
    writeFile(ini, "[PageHTML]\r\nMainTopPanelHeight=650\r\n");
    f.state().GSettingsFile = toSjis(ini);
    TSpinEdit *spin = dl.SpinEditMainTopPanelHeight;
    EXPECT_EQ(spin->minimum(), 20);
    EXPECT_EQ(spin->maximum(), 1000);
    spin->setValue(480);
    // setValue alone writes nothing: the INI still holds 650 until a key press.
    EXPECT_EQ(TIniFile(toSjis(ini)).ReadInteger("PageHTML", "MainTopPanelHeight"), 650);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(TIniFile(toSjis(ini)).ReadInteger("PageHTML", "MainTopPanelHeight"), 480);
    // Return both writes 480 and sets the panel's height.
    EXPECT_EQ(f.panelMainTopHeight(), 480);
    spin->setValue(5000);
    // 5000 is above the maximum of 1000, and Enter (not only Return) writes the value, which is
    // 1000.
    QTest::keyClick(spin, Qt::Key_Enter);
    EXPECT_EQ(TIniFile(toSjis(ini)).ReadInteger("PageHTML", "MainTopPanelHeight"), 1000);

    // The "Folder" menu.
    page->pickFolder = [&](const std::string &) { return toSjis(w.dir.path()); };
    page->MenuFolderSetDefaultFolder->trigger();
    EXPECT_EQ(f.state().GSaveDefaultFolder, toSjis(w.dir.path()) + "/");
    // An empty pick leaves the stored folder as it was.
    page->pickFolder = [](const std::string &) { return std::string(); };
    page->MenuFolderSetDefaultFolder->trigger();
    EXPECT_EQ(f.state().GSaveDefaultFolder, toSjis(w.dir.path()) + "/");
    // "View" is only triggered, with no check after it; "Remove" then empties the stored folder.
    page->MenuFolderViewDefaultFolder->trigger();
    page->MenuFoldeRemoveDefaultFolder->trigger();
    EXPECT_TRUE(f.state().GSaveDefaultFolder.empty());

    // A downloaded sheet's line fills the individual download with its folder inside the box.
    dl.BtnEditDownloadDirectFolder->setText(w.dir.path() + QStringLiteral("/"));
    dl.BtnEditDownloadDirectLocalFilename->setText(QStringLiteral("old.css"));
    // The line holds the URL, a tab, marks and a local path; the URL goes to the combo box, and
    // the folder comes from the URL's path "/site/css/" joined to the folder box, not from the
    // "/x/..." path on the line.
    dl.ListBoxCSSDownloadedFile->addItem(QStringLiteral("http://h/site/css/a.css\t○◎ /x/site/css/a.css"));
    dl.ListBoxCSSDownloadedFile->setCurrentRow(0);
    page->ListBoxCSSDownloadedFileClick();
    EXPECT_EQ(dl.ComboBoxURLDirect->currentText(), QStringLiteral("http://h/site/css/a.css"));
    EXPECT_EQ(dl.BtnEditDownloadDirectFolder->text(), w.dir.path() + QStringLiteral("/site/css/"));
    // The local file name box is emptied rather than keeping "old.css".
    EXPECT_TRUE(dl.BtnEditDownloadDirectLocalFilename->text().isEmpty());

    rp.btnClearListBoxFrameSet->click();
    // The clear button leaves the frame-set list with no rows.
    EXPECT_EQ(dl.ListBoxFrameSet->count(), 0);
}

TEST(RepairImages, StyleSheetImagesListedAndDownloadedWithFallbacks)
{
    FixtureSite site;
    // only-here.png is put only under /site/css/img/, so the sheet's "../img/" reference reaches
    // it only through a fallback.
    site.put("/site/css/img/only-here.png", FixtureSite::png(), "image/png");
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    CssImagePage *page = f.downloadPage().repairPage()->cssImages;
    EXPECT_TRUE(f.frame.PageControlMainBodyTab06GetDowloadImageFile->isAncestorOf(dl.MemoBatchDownloadCSS));

    const QString sheet = w.dir.filePath(QStringLiteral("sheets/a.css"));
    // Three references: one from the site root, one quoted and relative with "../", and one under
    // img/deep/ that is expected to fail.
    writeFile(sheet, ".a { background: url(/site/img/root.png) }\r\n.b { background: url('../img/only-here.png') }\r\n"
                     ".c { background: url(img/deep/none.gif) }\r\n");
    // pickOpenFile is replaced so no dialog opens; the box's button loads that sheet and shows its
    // path.
    page->pickOpenFile = [&](const std::string &) { return toSjis(sheet); };
    dl.BtnEditBatchCSSFilename->buttonClicked();
    EXPECT_EQ(dl.BtnEditBatchCSSFilename->text(), sheet);
    dl.ComboBoxBatchDownloadURL->setEditText(fromSjis(site.url("/site/css/a.css")));
    const QString out = w.dir.filePath(QStringLiteral("out/"));
    QDir().mkpath(out);
    dl.BtnEditBatchDownloadFolder->setText(out);

    rp.btnBatchDownloadImageFromCSSFile->click();
    // The three references are listed in the sheet's order, the quotes around the second dropped.
    ASSERT_EQ(dl.ListBoxDownloadMainBodyObtainImageFile->count(), 3);
    EXPECT_EQ(dl.ListBoxDownloadMainBodyObtainImageFile->item(1)->text(), QStringLiteral("../img/only-here.png"));
    // The root label holds the scheme and host, and the page label the sheet's folder with no "/"
    // at its end.
    EXPECT_EQ(dl.LabelDownloadURLRoot->text(), QStringLiteral("【 ") + fromSjis("http://" + site.host()) + QStringLiteral(" 】"));
    EXPECT_EQ(dl.LabelDownloadUrlPage->text(), QStringLiteral("[ ") + fromSjis(site.url("/site/css")) + QStringLiteral(" ]"));
    ASSERT_EQ(dl.ListBoxDownloadMainBodyObtainImageFileWeb->count(), 3);
    // Each web line is the absolute URL, a tab, then the output folder with the URL's path under
    // it.
    EXPECT_EQ(dl.ListBoxDownloadMainBodyObtainImageFileWeb->item(0)->text(),
              fromSjis(site.url("/site/img/root.png")) + QStringLiteral("\t") + out + QStringLiteral("site/img/root.png"));

    bool done = false;
    // The flag is set from downloadFinished, which the wait below polls for up to 20 seconds.
    QObject::connect(page, &CssImagePage::downloadFinished, [&](int) { done = true; });
    rp.btnDownloadIndividual->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    QStringList lines;
    for (int i = 0; i < dl.ListBoxDownloadMainBodyObtainImageFileWeb->count(); ++i)
        lines << dl.ListBoxDownloadMainBodyObtainImageFileWeb->item(i)->text();
    // After the run the three lines have become six, and each line carries a mark between " <\t"
    // and ">".
    ASSERT_EQ(lines.size(), 6);
    // root.png is fetched at its own URL and marked "○".
    EXPECT_EQ(lines[0], fromSjis(site.url("/site/img/root.png")) + QStringLiteral(" <\t○>") + out + QStringLiteral("site/img/root.png"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("■１>")));
    // only-here.png is reached under /site/css/img/, marked "△", and saved as
    // out/img/only-here.png rather than under site/.
    EXPECT_EQ(lines[2], fromSjis(site.url("/site/css/img/only-here.png")) + QStringLiteral(" <\t△>") + out +
                            QStringLiteral("img/only-here.png"));
    EXPECT_TRUE(lines[5].contains(QStringLiteral("▼２>")));
    EXPECT_EQ(readFile(out + QStringLiteral("img/only-here.png")), FixtureSite::png());
    // Once the run ends the button is enabled again.
    EXPECT_TRUE(rp.btnDownloadIndividual->isEnabled());

    // The references edited and saved over the sheet.
    rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Remove->click();
    EXPECT_TRUE(rp.MemoBatchDownloadCSSSave->toPlainText().startsWith(QStringLiteral(".a { background: url(site/img/root.png) }")));
    // "上書き保存" writes the edited text over the loaded sheet, CRLF endings kept.
    rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Save->click();
    // The quoted reference loses its "../" too: the sheet finds img/only-here.png where it was saved.
    EXPECT_EQ(readFile(sheet), ".a { background: url(site/img/root.png) }\r\n.b { background: url('img/only-here.png') }\r\n"
                               ".c { background: url(img/deep/none.gif) }\r\n");
}

TEST(RepairImages, TheNoImagesNoteIsNoReferenceToDownload)
{
    // A page whose sheet names no image: the collection leaves its note in the reference list,
    // and "個別にﾀﾞｳﾝﾛｰﾄﾞ" then has nothing to ask the server for.
    FixtureSite site;
    site.put("/site/plain.html", "<html><head><link rel=\"stylesheet\" href=\"plain.css\"></head><body>p</body></html>",
             "text/html");
    site.put("/site/plain.css", "p { color: #123456; }\n", "text/css");
    DownloadEngine e;
    // The engine collects the page's images first, and 0 means the collection succeeded; its
    // reference lines are then copied into the window's list.
    ASSERT_EQ(e.MainTopGetPageImageCSS(site.url("/site/plain.html"), 0), 0);
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    for (const std::string &l : e.Lines("ListBoxDownloadMainBodyObtainImageFile"))
        dl.ListBoxDownloadMainBodyObtainImageFile->addItem(fromSjis(l));
    // The one row is the note the collection leaves when the sheet names no image.
    ASSERT_EQ(dl.ListBoxDownloadMainBodyObtainImageFile->count(), 1);
    dl.ComboBoxBatchDownloadURL->setEditText(fromSjis(site.url("/site/plain.css")));
    dl.BtnEditBatchDownloadFolder->setText(w.dir.path() + QStringLiteral("/"));
    // The log size is taken before the click, so any request the click made would show as growth.
    const std::size_t before = site.log().size();
    dlOf(f).btnDownloadIndividual->click();
    ASSERT_TRUE(waitUntil([&] { return !f.downloadPage().repairPage()->cssImages->running(); }, 20000));
    // The note leads to no request, and the web list stays empty.
    EXPECT_EQ(site.log().size(), before) << ::testing::PrintToString(site.log());
    EXPECT_EQ(dl.ListBoxDownloadMainBodyObtainImageFileWeb->count(), 0);
}

// A style sheet is read in its own encoding (its byte-order mark, its @charset, its bytes) and
// "上書き保存" and "名前を付けて保存" write it back so: only the references change, never the bytes
// of its text. A character its encoding lacks is said, not written as "?".
TEST(RepairImages, AStyleSheetIsWrittenBackInItsOwnEncoding)
{
    // MessagesSeen comes first among the bases, and the messages shown on this window are gathered
    // in w.messages.
    struct Window : MessagesSeen, MainWindow {
        Window() : MainWindow(false) {}
    } w;
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    auto rp = dlOf(f);
    CssImagePage *page = f.downloadPage().repairPage()->cssImages;
    // The edit only drops the leading "/" of the reference; everything else in the sheet must stay
    // byte for byte.
    const std::string rule = ".a { background: url(/img/a.png) }\r\n", edited = ".a { background: url(img/a.png) }\r\n";
    const struct {
        const char *name;
        std::string head, comment;  // "/* のコメント */" in the sheet's encoding
    } sheets[] = {
        {"utf8", "", "\xE3\x81\xAE\xE3\x82\xB3\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88"},
        {"utf8-mark", "\xEF\xBB\xBF", "\xE3\x81\xAE\xE3\x82\xB3\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88"},
        {"euc", "@charset \"EUC-JP\";\r\n", "\xA4\xCE\xA5\xB3\xA5\xE1\xA5\xF3\xA5\xC8"},
        {"sjis", "", "\x82\xCC\x83\x52\x83\x81\x83\x93\x83\x67"},
    };
    // Each sheet is written, loaded, edited, then saved over itself and saved as a copy; both
    // files must hold the original head and comment with only the rule changed.
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.name);
        const QString sheet = w.dir.filePath(QString::fromLatin1(s.name) + QStringLiteral(".css"));
        const QString copy = w.dir.filePath(QString::fromLatin1(s.name) + QStringLiteral("-copy.css"));
        const std::string text = s.head + "/* " + s.comment + " */\r\n";
        writeFile(sheet, text + rule);
        // Both pickers are replaced so no dialog opens; "名前を付けて保存" writes to the copy.
        page->pickOpenFile = [&](const std::string &) { return toSjis(sheet); };
        page->pickSaveFile = [&](const std::string &) { return toSjis(copy); };
        dl.BtnEditBatchCSSFilename->buttonClicked();
        // The comment reading right in the memo shows that the head (none, a byte-order mark, or
        // @charset) was used to pick the encoding.
        EXPECT_TRUE(dl.MemoBatchDownloadCSS->toPlainText().contains(QStringLiteral("/* のコメント */"))) << "read in its own encoding";
        rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Remove->click();
        rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Save->click();
        rp.btnListBoxPageControlTab06GetDowloadImageFileTab01SaveAs->click();
        EXPECT_EQ(readFile(sheet), text + edited);
        EXPECT_EQ(readFile(copy), text + edited);

        // The file's text on the " image/CSS " tab, as the file's encoding reads it.
        dl.ListBoxAbsExistFile->clear();
        const QString name = QString::fromLatin1(s.name) + QStringLiteral(".css");
        // The line is the name padded to 40 columns, then the folder with a "/" at its end.
        dl.ListBoxAbsExistFile->addItem(name + QString(40 - name.size(), QLatin1Char(' ')) + w.dir.path() + QStringLiteral("/"));
        dl.ListBoxAbsExistFile->setCurrentRow(0);
        f.downloadPage().repairPage()->images->ListBoxAbsExistFileClick();
        // The same file read from the " image/CSS " tab decodes to the same text.
        EXPECT_TRUE(rp.MemoPageControlMainBodyTab02PageInnerFileLeftTab03Text->toPlainText().contains(QStringLiteral("のコメント")));
    }
    // All four sheets ran without a single message.
    ASSERT_TRUE(w.messages.isEmpty()) << w.messages.join(QStringLiteral("\n")).toStdString();

    // The Shift_JIS sheet holds no Hangul: it is said, and the sheet keeps its bytes.
    const QString sjisSheet = w.dir.filePath(QStringLiteral("sjis.css"));
    // The last pass loaded sjis.css, so the save below writes to it.
    const std::string before = readFile(sjisSheet);
    // Hangul has no Shift_JIS code, so this text cannot be written.
    rp.MemoBatchDownloadCSSSave->setPlainText(QStringLiteral("/* 한 */"));
    rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Save->click();
    EXPECT_EQ(readFile(sjisSheet), before);
    // The failed save gives exactly one message, naming the encoding.
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_TRUE(w.messages[0].contains(QStringLiteral("Shift_JIS"))) << w.messages[0].toStdString();
}

// The whole-page download through the real (offscreen) window: the folder choice, the button,
// the status bar and the lists as the run goes, a second run into the same folder, the frame
// list, the HTML-only download and the stop button.
#include "DownloadAllWindow.h"
#include "download/pages/DownloadAllPage.h"
#include "download/pages/DownloadCssPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/FixtureSite.h"
#include "support/LoopbackPeer.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "base/FileUtils.h"
#include "net/WebFetch.h"
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QMessageBox>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include "platform/Controls.h"
#include <QTabWidget>
#include <QTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include "support/Gzip.h"
#include "support/FilesUnder.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include "webgui/WebGuiEditorIo.h"

namespace {

bool exists(const QString &p) { return QFile::exists(p); }

std::string readSys(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

} // namespace

TEST(DownloadAllRoad, TheFixturePageLandsWithTheStatusAndTheListsAndASecondRunKeepsTheUsersFile)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    w.setUrl(site.pageUrl());

    // The picker cancelled changes nothing; a folder chosen fills the four boxes.
    w.pickAnswer.clear();
    QTest::mouseClick(dl.btnHTMLPageSaveFolder, Qt::LeftButton);
    EXPECT_EQ(w.picks, 1);
    EXPECT_TRUE(dl.BtnEditHTMLPageSaveFolder->text().isEmpty());
    w.pickAnswer = w.save;
    QTest::mouseClick(dl.btnHTMLPageSaveFolder, Qt::LeftButton);
    const QString folder = w.save + QStringLiteral("/");
    for (QLineEdit *box : {static_cast<QLineEdit *>(dl.BtnEditHTMLPageSaveFolder), static_cast<QLineEdit *>(dl.BtnEditCSSSaveFolder),
                           static_cast<QLineEdit *>(dl.BtnEditDownloadDirectFolder),
                           static_cast<QLineEdit *>(dl.BtnEditTriedWebFileSaveFolder)})
        EXPECT_EQ(box->text(), folder) << box->objectName().toStdString();
    EXPECT_EQ(w.f.state().GLastSaveFolder, toSjis(folder));
    // The settings file takes the choice once the event loop turns.
    const QString ini = fromSjis(w.f.state().GSettingsFile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readSys(ini).find(toSjis(folder)) != std::string::npos; }, 10000))
        << readSys(ini);

    // The saved copy opens in the desktop's browser only when the user ticks the box.
    EXPECT_FALSE(dl.CheckBoxOpenIE->isChecked());
    dl.CheckBoxOpenIE->setChecked(true);
    ASSERT_EQ(w.run(dl.btnDownloadAll), 0) << (w.messages.empty() ? std::string() : w.messages.back().toStdString());
    EXPECT_EQ(w.opened, std::vector<std::string>{toSjis(w.save + QStringLiteral("/index.html"))});
    EXPECT_TRUE(w.messages.empty()) << w.messages.front().toStdString();
    EXPECT_TRUE(dl.btnDownloadAll->isEnabled());
    EXPECT_TRUE(dl.btnDownloadStop->isEnabled());
    EXPECT_EQ(w.f.StatusBar1->panelText(5), QStringLiteral(" [ 4 - HTML download ]"));
    EXPECT_TRUE(exists(w.save + QStringLiteral("/index.html")));
    EXPECT_EQ(w.f.state().GGlobalFile, toSjis(w.save + QStringLiteral("/index.html")));
    // The WebGUI page's local file is the page just saved.
    EXPECT_EQ(guiOf(w.f).BtnEditDownloadLocalFile->text(), w.save + QStringLiteral("/index.html"));
    // Every attempt, newest on top; the not-obtained page in front.
    ASSERT_GT(dl.ListBoxBodyImageDownloaded->count(), 5);
    EXPECT_TRUE(dl.ListBoxBodyImageDownloaded->item(0)->text().startsWith(dl.LabelWebFile->text()));
    EXPECT_EQ(w.f.frame.PageControlMainBody->currentWidget(), w.f.frame.PageControlMainBodyTab09CantObtained);
    EXPECT_FALSE(dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->findItems(QStringLiteral("missing.css"), Qt::MatchExactly).isEmpty());
    EXPECT_GT(dl.LabeDLCnt->text().toInt(), 5);
    EXPECT_FALSE(dl.ListBoxAbsExistFile->count() == 0);

    // A second run with the folder emptied: the user's file stays.
    {
        QFile mine(w.save + QStringLiteral("/mine.txt"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    dl.CheckBoxDoNotEmptyFolder->setChecked(false);
    ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
    EXPECT_EQ(readSys(w.save + QStringLiteral("/mine.txt")), "mine");
    EXPECT_TRUE(exists(w.save + QStringLiteral("/index.html")));
}

// The page edited on the WebGUI page and saved over, a rule added to a sheet by hand, then the
// same page downloaded into the same folder with the default options: the user's bytes stay
// beside the fresh copy under "YY_" + name, the run says so, and what nobody touched is fetched
// anew.
TEST(DownloadAllRoad, ASecondRunKeepsTheFilesTheUserEditedBesideTheFreshCopy)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    w.setUrl(site.pageUrl());
    w.pickAnswer = w.save;
    QTest::mouseClick(dl.btnHTMLPageSaveFolder, Qt::LeftButton);
    ASSERT_FALSE(dl.CheckBoxDoNotEmptyFolder->isChecked());
    ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
    const QString page = w.save + QStringLiteral("/index.html"), sheet = w.save + QStringLiteral("/css/b.css"),
                  image = w.save + QStringLiteral("/img/a1.png");
    const std::string fetchedPage = readSys(page), fetchedSheet = readSys(sheet);
    ASSERT_NE(fetchedSheet, "<missing>") << filesUnder(w.save).join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(readSys(image), FixtureSite::png());

    const std::string edited = fetchedPage + "\r\n<!-- my note -->\r\n";
    ASSERT_TRUE(SavePageOverFile(toSjis(page), edited).Save.ok());
    const std::string byHand = fetchedSheet + ".mine { color: blue; }\n";
    {
        QFile f(sheet);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(".mine { color: blue; }\n");
    }
    site.put("/site/img/a1.png", FixtureSite::gif(), "image/png");
    w.messages.clear();

    ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
    EXPECT_EQ(readSys(w.save + QStringLiteral("/YY_index.html")), edited);
    EXPECT_EQ(readSys(w.save + QStringLiteral("/css/YY_b.css")), byHand);
    EXPECT_EQ(readSys(page), fetchedPage);
    EXPECT_EQ(readSys(sheet), fetchedSheet);
    EXPECT_EQ(readSys(image), FixtureSite::gif());
    EXPECT_FALSE(exists(w.save + QStringLiteral("/img/YY_a1.png")));
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_TRUE(w.messages.front().contains(QStringLiteral("変更されていたﾌｧｲﾙ: 2 個"))) << w.messages.front().toStdString();
    EXPECT_TRUE(w.messages.front().contains(QStringLiteral("YY_b.css"))) << w.messages.front().toStdString();
    const auto kept = dl.ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile->findItems(
        QStringLiteral("変更されていたので「YY_index.html」として残しました"), Qt::MatchContains);
    EXPECT_EQ(kept.size(), 1);
}

TEST(DownloadAllRoad, AFolderChosenWithGoImmediateStartsTheRun)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    // A URL typed in with no local name: the page is "index.html" without a question.
    dl.ComboBoxUrl->setEditText(QString::fromStdString(site.pageUrl()));
    dl.BtnEditLocalFilename->clear();
    int asked = 0;
    w.f.downloadPage().allPage()->dialogs.ask = [&](QWidget *, const QString &, bool) {
        ++asked;
        return int(QMessageBox::Yes);
    };
    dl.CheckBoxGoImmediate->setChecked(true);
    w.pickAnswer = w.save;
    ASSERT_EQ(w.run(dl.btnHTMLPageSaveFolder), 0);
    EXPECT_TRUE(exists(w.save + QStringLiteral("/index.html")));
    EXPECT_EQ(w.picks, 1);
    EXPECT_EQ(asked, 0);
    // The run asked the server for the page once; nothing opened the saved copy.
    EXPECT_EQ(site.requests("/site/index.html"), 1);
    EXPECT_TRUE(w.opened.empty());
}

// A caller that waits for the run's end in an event loop of its own and leaves it from the end's
// handler gets each run's end once, after its page is on disk, run after run.
TEST(DownloadAllRoad, EachRunEndsOnceWhenItsEndLeavesANestedLoop)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    w.setUrl(site.pageUrl());
    dl.CheckBoxGoImmediate->setChecked(true);
    for (int i = 0; i < 5; ++i) {
        QTemporaryDir dir;
        w.pickAnswer = dir.path();
        int ends = 0;
        bool written = false;
        QEventLoop loop;
        const auto c = QObject::connect(w.f.downloadPage().allPage(), &DownloadAllPage::downloadFinished, &loop, [&](int r) {
            ++ends;
            written = r == 0 && exists(dir.path() + QStringLiteral("/index.html"));
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        dl.btnHTMLPageSaveFolder->click();
        if (ends == 0) loop.exec();
        ASSERT_TRUE(waitUntil([&] { return !w.f.downloadPage().cssPage()->running(); }, 60000));
        QObject::disconnect(c);
        EXPECT_EQ(ends, 1) << "run " << i;
        EXPECT_TRUE(written) << "run " << i;
    }
}

TEST(DownloadAllRoad, HtmlOnlyGivesTheButtonBackWhateverTheResult)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    w.setUrl(site.url("/site/none.html"));
    dl.BtnEditLocalFilename->setText(QStringLiteral("none.html"));
    EXPECT_EQ(w.run(dl.btnPageHTMLDownload), -1);
    EXPECT_TRUE(dl.btnPageHTMLDownload->isEnabled());
    EXPECT_TRUE(dl.LabelWebPage->text().contains(QStringLiteral("がＷｅｂサイトに存在しません")));
    EXPECT_FALSE(exists(w.save + QStringLiteral("/none.html")));

    w.setUrl(site.pageUrl());
    dl.BtnEditLocalFilename->setText(QStringLiteral("index.html"));
    EXPECT_EQ(w.run(dl.btnPageHTMLDownload), 0);
    EXPECT_TRUE(dl.btnPageHTMLDownload->isEnabled());
    EXPECT_TRUE(exists(w.save + QStringLiteral("/index.html")));
    EXPECT_FALSE(exists(w.save + QStringLiteral("/img/a.png"))); // the page alone
}

// A page kept in its Western encoding shows in the source view as it reads, not as its bytes
// read as Shift_JIS (half-width katakana for "é").
TEST(DownloadAllRoad, APageKeptInItsWesternEncodingShowsAsItReads)
{
    FixtureSite site;
    site.put("/site/latin.html",
             "<html><head><meta charset=\"iso-8859-1\"><title>t</title></head><body><p>Caf\xE9 \xA9 2026</p></body></html>\n",
             "text/html");
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    for (QPushButton *button : {dl.btnPageHTMLDownload, dl.btnDownloadAll}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QString folder = w.save + QStringLiteral("/") + button->objectName();
        ASSERT_TRUE(QDir().mkpath(folder));
        dl.BtnEditHTMLPageSaveFolder->setText(folder + QStringLiteral("/"));
        dl.RichEditpageHTML->clear();
        w.setUrl(site.url("/site/latin.html"));
        dl.BtnEditLocalFilename->setText(QStringLiteral("latin.html"));
        ASSERT_EQ(w.run(button), 0);
        const QString shown = fromSjis(dl.RichEditpageHTML->text());
        EXPECT_TRUE(shown.contains(QStringLiteral("Caf&#233; &#169; 2026"))) << shown.toStdString();
    }
}

// The two result lines tell of the last run only: a good run of either kind leaves no line of
// an earlier failure beside its own.
TEST(DownloadAllRoad, AGoodRunLeavesNoLineOfAnEarlierFailure)
{
    FixtureSite site;
    // A failed fetch names the page missing from the site, or puts "●●●" for its local name.
    const auto failed = [](const QLabel *l) {
        return l->text().contains(QStringLiteral("がＷｅｂサイトに存在しません")) || l->text().contains(QStringLiteral("●●●"));
    };
    // The HTML-only fetch fails, then a whole-page run succeeds; and the other way round.
    for (bool wholeFirst : {false, true}) {
        SCOPED_TRACE(wholeFirst ? "whole page, then HTML only" : "HTML only, then whole page");
        DownloadAllWindow w;
        auto dl = dlOf(w.f);
        QPushButton *first = wholeFirst ? dl.btnDownloadAll : dl.btnPageHTMLDownload;
        QPushButton *then = wholeFirst ? dl.btnPageHTMLDownload : dl.btnDownloadAll;
        dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
        w.setUrl(site.url("/site/none.html"));
        dl.BtnEditLocalFilename->setText(QStringLiteral("none.html"));
        ASSERT_EQ(w.run(first), -1);
        ASSERT_TRUE(failed(wholeFirst ? dl.LabelDownloadedFile : dl.LabelWebPage));
        w.setUrl(site.pageUrl());
        dl.BtnEditLocalFilename->setText(QStringLiteral("index.html"));
        ASSERT_EQ(w.run(then), 0);
        for (QLabel *line : {static_cast<QLabel *>(dl.LabelDownloadedFile), static_cast<QLabel *>(dl.LabelWebPage)})
            EXPECT_FALSE(failed(line)) << line->objectName().toStdString() << ": " << line->text().toStdString();
    }
}

// A run whose page cannot be fetched says why on the download page, where it was started, in
// Japanese words only; the " CSS " page's label is that page's, not the run's.
TEST(DownloadAllRoad, AFailedRunSaysWhyOnItsOwnPageInJapanese)
{
    const HttpLimits limits = GetHttpLimits();
    HttpLimits small = limits;
    small.PageBytes = std::size_t(1) << 20;
    SetHttpLimits(small);
    const std::string bomb = gzipped("<html><body>" + std::string(std::size_t(16) << 20, ' ') + "</body></html>");
    TestHttpServer srv;
    srv.server().Get(R"(/.*)", [&](const httplib::Request &req, httplib::Response &res) {
        if (req.path == "/bomb/index.html") {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(bomb, "text/html");
        } else if (req.path.rfind("/loop/", 0) == 0) {
            res.status = 302;
            res.set_header("Location", "/loop/again.html");
        } else {
            res.status = 404;
        }
    });
    srv.start();
    const struct {
        const char *road;
        std::string url;
        QString reason;
    } cases[] = {
        {"gzip bomb", srv.url("/bomb/index.html"), QStringLiteral("大きすぎる")},
        {"redirect loop", srv.url("/loop/index.html"), QStringLiteral("ﾘﾀﾞｲﾚｸﾄ")},
        {"refused", "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/x/index.html",
         QStringLiteral("ｻｰﾊﾞｰに接続できません")},
        {"404", srv.url("/none/index.html"), QStringLiteral("がＷｅｂサイトに存在しません")},
    };
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        w.setUrl(c.url);
        dl.BtnEditLocalFilename->setText(QStringLiteral("index.html"));
        ASSERT_EQ(w.run(dl.btnDownloadAll), -1);
        const QString line = dl.LabelDownloadedFile->text();
        EXPECT_TRUE(line.contains(c.reason)) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromStdString(c.url))) << line.toStdString();
        // No word of the network library's English beside the address.
        QString words = line;
        words.remove(QString::fromStdString(c.url));
        EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")))) << line.toStdString();
        EXPECT_TRUE(dl.LabelTopCSSInfo->text().isEmpty()) << dl.LabelTopCSSInfo->text().toStdString();
        EXPECT_TRUE(dl.btnDownloadAll->isEnabled());
    }
    SetHttpLimits(limits);
}

TEST(DownloadAllRoad, AFramesetListsItsFramesAndAClickDownloadsTheInnerUrl)
{
    FixtureSite site;
    site.put("/site/frames.html",
             "<html><frameset cols=\"50%,50%\"><frame src=\"index.html\">"
             "<frame src=\"http://127.0.0.1:@PORT@/jump?to=http://127.0.0.1:@PORT@/site/euc.html\"></frameset></html>",
             "text/html");
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    w.setUrl(site.url("/site/frames.html"));
    ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
    ASSERT_EQ(dl.ListBoxFrameSet->count(), 2);
    EXPECT_EQ(dl.ListBoxFrameSet->item(0)->text().toStdString(), site.url("/site/index.html"));
    EXPECT_EQ(dl.ListBoxFrameSet->item(1)->text().toStdString(), site.url("/site/euc.html"));
    EXPECT_TRUE(dl.CheckBoxDoNotEmptyFolder->isChecked());
    EXPECT_TRUE(exists(w.save + QStringLiteral("/frames.html")));
    ASSERT_FALSE(w.messages.empty());
    EXPECT_EQ(w.messages.back(), QStringLiteral("Framesetﾌｧｲﾙです。各HTMLを個別にﾀﾞｳﾝﾛｰﾄﾞしてください"));

    // A click on the wrapped frame downloads the inner page; the URL box shows the frameset again.
    dl.ListBoxFrameSet->setCurrentRow(1);
    QSignalSpy done(w.f.downloadPage().allPage(), &DownloadAllPage::downloadFinished);
    QTest::mouseClick(dl.ListBoxFrameSet->viewport(), Qt::LeftButton, {},
                      dl.ListBoxFrameSet->visualItemRect(dl.ListBoxFrameSet->item(1)).center());
    EXPECT_EQ(dl.ComboBoxUrl->currentText().toStdString(), site.url("/site/frames.html"));
    ASSERT_TRUE(waitUntil([&] { return done.count() > 0 && !w.f.downloadPage().cssPage()->running(); }, 60000));
    EXPECT_EQ(done.takeFirst().at(0).toInt(), 0);
    EXPECT_TRUE(exists(w.save + QStringLiteral("/euc.html")));
    EXPECT_TRUE(exists(w.save + QStringLiteral("/frames.html"))); // the folder was kept
}

TEST(DownloadAllRoad, StopDuringTheRunGivesMinusOneAndTheButtonBack)
{
    // Each run is held at a fetch the stop is known to land in, however fast the rest would go:
    // the whole page inside its style-sheet steps, the page alone at the page itself. The run's
    // own line says it was stopped, not only the page's address.
    const struct {
        const char *what;
        const char *held;
        bool whole;
    } runs[] = {{"whole page", "/site/css/a.css", true}, {"HTML only", "/site/index.html", false}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.what);
        FixtureSite site;
        DownloadAllWindow w;
        auto dl = dlOf(w.f);
        dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
        w.setUrl(site.pageUrl());
        QSignalSpy done(w.f.downloadPage().allPage(), &DownloadAllPage::downloadFinished);
        site.hold(run.held);
        QPushButton *button = run.whole ? dl.btnDownloadAll : dl.btnPageHTMLDownload;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return site.held() > 0 && (!run.whole || w.f.StatusBar1->panelText(5).contains(QStringLiteral(" - ")));
        }, 30000));
        ASSERT_TRUE(dl.btnDownloadStop->isEnabled());
        QTest::mouseClick(dl.btnDownloadStop, Qt::LeftButton);
        site.release();
        ASSERT_TRUE(waitUntil([&] { return done.count() > 0 && !w.f.downloadPage().cssPage()->running(); }, 60000));
        EXPECT_EQ(done.takeFirst().at(0).toInt(), -1);
        EXPECT_TRUE(dl.btnDownloadStop->isEnabled());
        EXPECT_TRUE(button->isEnabled());
        QLabel *line = run.whole ? dl.LabelDownloadedFile : dl.LabelWebPage;
        EXPECT_TRUE(line->text().contains(QStringLiteral("中止しました"))) << line->text().toStdString();
    }
}

// The status bar's charset panel names the page of the run that just ended, whatever an earlier
// page or run left there; a run that fetched no page names none.
TEST(DownloadAllRoad, TheCharsetPanelNamesThePageOfTheLastRun)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    const QString earlier = QStringLiteral(" 【 shift_jis 】");
    const struct {
        const char *road;
        QPushButton *button;
        const char *path, *name;
        int result;
        QString panel;
    } cases[] = {
        {"HTML only, a UTF-8 page", dl.btnPageHTMLDownload, "/site/utf8.html", "utf8.html", 0, QStringLiteral(" 【 UTF-8 】")},
        {"whole page, a UTF-8 page", dl.btnDownloadAll, "/site/utf8.html", "utf8.html", 0, QStringLiteral(" 【 UTF-8 】")},
        {"HTML only, no page", dl.btnPageHTMLDownload, "/site/none.html", "none.html", -1, QString()},
        {"whole page, no page", dl.btnDownloadAll, "/site/none.html", "none.html", -1, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        // A page on the other roads showed its declaration as the program rewrote it.
        w.f.StatusBar1->setPanelText(0, earlier);
        w.setUrl(site.url(c.path));
        dl.BtnEditLocalFilename->setText(QString::fromUtf8(c.name));
        ASSERT_EQ(w.run(c.button), c.result);
        EXPECT_EQ(w.f.StatusBar1->panelText(0), c.panel);
    }
    // A page fetched by an earlier run is not this failed run's.
    w.setUrl(site.url("/site/utf8.html"));
    dl.BtnEditLocalFilename->setText(QStringLiteral("utf8.html"));
    ASSERT_EQ(w.run(dl.btnPageHTMLDownload), 0);
    w.setUrl(site.url("/site/none.html"));
    dl.BtnEditLocalFilename->setText(QStringLiteral("none.html"));
    ASSERT_EQ(w.run(dl.btnPageHTMLDownload), -1);
    EXPECT_EQ(w.f.StatusBar1->panelText(0), QString());
}

// A page that comes from the net search to the download page is saved under its own name
// without a question: the local name a run of the page before left there was that page's.
TEST(DownloadAllRoad, APageFromTheSearchIsSavedUnderItsOwnNameWithoutAQuestion)
{
    FixtureSite site;
    site.put("/site/first.html", "<html><head><title>first</title></head><body>1</body></html>", "text/html");
    site.put("/site/second.html", "<html><head><title>second</title></head><body>2</body></html>", "text/html");
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    QStringList asked;
    w.f.downloadPage().allPage()->dialogs.ask = [&](QWidget *, const QString &text, bool) {
        asked << text;
        return int(QMessageBox::Yes);
    };
    NetSearchPage &search = w.f.netSearchPage();
    QTabWidget *top = w.f.frame.PageControlMainTop;
    const QString second = QString::fromStdString(site.url("/site/second.html"));
    const auto turnToDownloadPage = [&] {
        top->setCurrentWidget(w.f.frame.PageControlMainTopTab00GoogleSearch);
        top->setCurrentWidget(w.f.frame.PageControlMainTopTab01Main);
    };
    const struct {
        const char *road;
        std::function<void()> take;
    } roads[] = {
        {"the search's address, the download page turned to",
         [&] {
             NetPageControls(w.f).edGoogleURL->setEditText(second);
             turnToDownloadPage();
         }},
        {"a page opened in the right pane", [&] { emit search.targetUrlChanged(second); }},
        {"a link sent to the download page", [&] { emit search.hoveredLinkSent(toSjis(second)); }},
        {"opened on the download page", [&] { emit search.openOnDownloadPageAsked(second); }},
        {"copied to the download page", [&] { emit search.copyToDownloadPageAsked(second); }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        QFile::remove(w.save + QStringLiteral("/second.html"));
        NetPageControls(w.f).edGoogleURL->setEditText(QString());
        top->setCurrentWidget(w.f.frame.PageControlMainTopTab01Main);
        w.setUrl(site.url("/site/first.html"));
        dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
        ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
        ASSERT_EQ(dl.BtnEditLocalFilename->text(), QStringLiteral("first.html"));
        asked.clear();

        r.take();
        top->setCurrentWidget(w.f.frame.PageControlMainTopTab01Main);
        ASSERT_EQ(dl.ComboBoxUrl->currentText(), second);
        EXPECT_NE(dl.BtnEditLocalFilename->text(), QStringLiteral("first.html"));
        // Some roads forget the folder: the page saved before was the other page's.
        dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
        ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(exists(w.save + QStringLiteral("/second.html")));
    }
}

// The status bar's title and charset panels name the download page's page: while a new page
// comes, and on the search page, they name none of an earlier one.
TEST(DownloadAllRoad, TheTitleInTheStatusBarIsThePageOnTheDownloadPage)
{
    FixtureSite site;
    site.put("/site/first.html",
             "<html><head><meta charset=\"utf-8\"><title>first</title></head><body>1</body></html>", "text/html");
    site.put("/site/second.html", "<html><head><title>second</title></head><body>2</body></html>", "text/html");
    DownloadAllWindow w;
    QTabWidget *top = w.f.frame.PageControlMainTop;
    const auto panel = [&](int i) { return w.f.StatusBar1->panelText(i); };
    const auto turnTo = [&](const std::string &url) {
        NetPageControls(w.f).edGoogleURL->setEditText(QString::fromStdString(url));
        top->setCurrentWidget(w.f.frame.PageControlMainTopTab00GoogleSearch);
        EXPECT_EQ(panel(1), QString()) << "the search page shows no title of the download page's page";
        top->setCurrentWidget(w.f.frame.PageControlMainTopTab01Main);
    };
    turnTo(site.url("/site/first.html"));
    ASSERT_TRUE(waitUntil([&] { return panel(1) == QStringLiteral(" 【 first 】"); }, 30000)) << panel(1).toStdString();
    EXPECT_FALSE(panel(0).isEmpty());

    // The next page is held at the server: until it comes the panels name no page.
    site.hold("/site/second.html");
    turnTo(site.url("/site/second.html"));
    ASSERT_TRUE(waitUntil([&] { return site.held() > 0; }, 30000));
    EXPECT_EQ(panel(1), QString());
    EXPECT_EQ(panel(0), QString());
    site.release();
    EXPECT_TRUE(waitUntil([&] { return panel(1) == QStringLiteral(" 【 second 】"); }, 30000)) << panel(1).toStdString();
}

namespace {
// The part of a control the user can see: its rectangle in window coordinates clipped by every
// parent (the top area, the page's scroll area, the window).
QRect seen(QWidget *w, QWidget *window)
{
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}
bool wholeInSight(QWidget *w, QWidget *window) { return w->isVisible() && seen(w, window).size() == w->size(); }
// Not cut at the right or left: the page never runs wider than the window.
bool wholeWidthInSight(QWidget *w, QWidget *window)
{
    const QRect all(w->mapTo(window, QPoint(0, 0)), w->size());
    QRect clip = window->rect();
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractScrollArea *>(p) == nullptr && p->objectName() != QLatin1String("qt_scrollarea_viewport"))
            clip &= QRect(p->mapTo(window, QPoint(0, 0)), p->size()).adjusted(0, -100000, 0, 100000);
    return w->isVisibleTo(window) && all.left() >= clip.left() && all.right() <= clip.right();
}
std::string where(QWidget *c, QWidget *window)
{
    const QPoint p = c->mapTo(window, QPoint(0, 0));
    return c->objectName().toStdString() + " at " + std::to_string(p.x()) + "," + std::to_string(p.y()) + " size " +
           std::to_string(c->width()) + "x" + std::to_string(c->height());
}
} // namespace

// At 1600x1000 the download page fits the window's width, its run controls stand in the top
// area when the page is turned to, and the stop button stays in sight through a run and after.
TEST(DownloadAllRoad, TheRunControlsStayInSightAndThePageFitsTheWindowsWidth)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    w.f.resize(1600, 1000);
    w.f.frame.PageControlMainTop->setCurrentWidget(w.f.frame.PageControlMainTopTab01Main);
    QCoreApplication::processEvents();
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    w.setUrl(site.pageUrl());
    std::vector<QWidget *> run = {dl.ComboBoxUrl, dl.btnDownAllPaste, dl.btnDownAllCOPY, dl.BtnEditLocalFilename,
                                  dl.BtnEditHTMLPageSaveFolder, dl.btnHTMLPageSaveFolder, dl.btnSaveFolderClear,
                                  dl.CheckBoxGoImmediate, dl.btnDownloadAll, dl.btnDownloadStop, dl.btnPageHTMLDownload};
    // The window's own choice of lower page squeezes the top area; the run controls stay.
    w.f.frame.PageControlMainBody->setCurrentWidget(w.f.frame.PageControlMainBodyTab05DownloadText);
    w.f.frame.PageControlMainBody->setCurrentWidget(w.f.frame.PageControlMainBodyTab01Main);
    QCoreApplication::processEvents();
    for (QWidget *c : run) EXPECT_TRUE(wholeInSight(c, &w.f)) << where(c, &w.f);
    QWidget *content = w.f.findChild<QWidget *>(QStringLiteral("PanelDownloadAllTop"))->parentWidget();
    for (QWidget *c : content->findChildren<QWidget *>())
        if (c->isVisibleTo(content) && !qobject_cast<QScrollBar *>(c) && c->parentWidget()->isVisibleTo(content)) {
            EXPECT_TRUE(wholeWidthInSight(c, &w.f)) << where(c, &w.f);
        }

    QSignalSpy done(w.f.downloadPage().allPage(), &DownloadAllPage::downloadFinished);
    site.hold("/site/css/a.css");
    QTest::mouseClick(dl.btnDownloadAll, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return site.held() > 0; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(wholeInSight(dl.btnDownloadStop, &w.f)) << where(dl.btnDownloadStop, &w.f);
    QTest::mouseClick(dl.btnDownloadStop, Qt::LeftButton);
    site.release();
    ASSERT_TRUE(waitUntil([&] { return done.count() > 0 && !w.f.downloadPage().cssPage()->running(); }, 60000));
    QCoreApplication::processEvents();
    for (QWidget *c : {dl.btnDownloadAll, dl.btnDownloadStop}) EXPECT_TRUE(wholeInSight(c, &w.f)) << where(c, &w.f);
}

// The image page below shows the run's last file as it goes: a long escaped URL or a deep
// Japanese path is clipped, never widening the page past the window.
TEST(DownloadAllRoad, TheLastFilesLabelsLeaveTheImagePageWithinTheWindow)
{
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    auto rp = dlOf(w.f);
    w.f.resize(1600, 1000);
    w.f.frame.PageControlMainBody->setCurrentWidget(w.f.frame.PageControlMainBodyTab02PageInnerFile);
    QCoreApplication::processEvents();
    dl.LabelWebFile->setText(QStringLiteral("http://127.0.0.1:8080/") + QStringLiteral("%E7%94%BB%E5%83%8F%20").repeated(16) +
                             QStringLiteral("x.png"));
    dl.LabelLocalFile->setText(QStringLiteral("/tmp/save/") + QStringLiteral("画像 フォルダ/").repeated(16) + QStringLiteral("x.png"));
    QCoreApplication::processEvents();
    for (QWidget *c : std::vector<QWidget *>{dl.EditDownloadLWebFileIndividual, rp.btnGetFromBaseUrl,
                                             dl.BtnEditDownloadLocalFileIndividual, rp.btnSaveIndividualImageFoder,
                                             rp.btnDownloadImageAndCSS, rp.btnIndividualDownloadCheck})
        EXPECT_TRUE(wholeWidthInSight(c, &w.f)) << where(c, &w.f);
    // Clipped, yet with the room its row has left to show what it can.
    EXPECT_GT(dl.LabelWebFile->width() + dl.LabelLocalFile->width(), 400) << where(dl.LabelWebFile, &w.f);
}

// The page's small buttons: "貼付け" spreads a pasted URL and shows the page, the boxes' "..."
// choose a folder and a name (a cancel changes nothing), boxes without an action show no
// "...", and the attempts list goes to the clipboard.
TEST(DownloadAllRoad, TheSmallButtonsOfThePageDoWhatTheySay)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    const QString url = QString::fromStdString(site.pageUrl());
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    QGuiApplication::clipboard()->setText(QStringLiteral("  ") + url + QStringLiteral("\n"));
    QTest::mouseClick(dl.btnDownAllPaste, Qt::LeftButton);
    for (const QString &t : {dl.ComboBoxUrl->currentText(), dl.ComboBoxURLDirect->currentText(),
                             guiOf(w.f).ComboBoxGUIEditorURL->currentText(), dl.ComboBoxBatchDownloadURL->currentText(),
                             batchOf(w.f).EditPanelPanelPageControlMainTopTab07BatchPageView->text()})
        EXPECT_EQ(t, url);
    EXPECT_TRUE(dl.BtnEditHTMLPageSaveFolder->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return dl.WebBrowserMain->LocationURL() == url && !dl.WebBrowserMain->Busy(); }, 30000));

    std::string answer;
    w.f.downloadPage().allPage()->dialogs.openHtml = [&](QWidget *, const std::string &, const std::string &name) {
        EXPECT_EQ(name, "dummy.html");
        return answer;
    };
    w.f.downloadPage().allPage()->dialogs.saveHtml = [&](QWidget *, const std::string &, const std::string &) { return answer; };
    dl.BtnEditHTMLPageSaveFolder->setText(QStringLiteral("/kept/"));
    dl.BtnEditLocalFilename->setText(QStringLiteral("kept.html"));
    answer.clear();
    QTest::mouseClick(dl.BtnEditHTMLPageSaveFolder->button(), Qt::LeftButton);
    QTest::mouseClick(dl.BtnEditLocalFilename->button(), Qt::LeftButton);
    EXPECT_EQ(dl.BtnEditHTMLPageSaveFolder->text(), QStringLiteral("/kept/"));
    EXPECT_EQ(dl.BtnEditLocalFilename->text(), QStringLiteral("kept.html"));
    answer = toSjis(w.save + QStringLiteral("/sub/page"));
    QTest::mouseClick(dl.BtnEditHTMLPageSaveFolder->button(), Qt::LeftButton);
    QTest::mouseClick(dl.BtnEditLocalFilename->button(), Qt::LeftButton);
    EXPECT_EQ(dl.BtnEditHTMLPageSaveFolder->text(), w.save + QStringLiteral("/sub/"));
    EXPECT_EQ(dl.BtnEditLocalFilename->text(), QStringLiteral("page.html"));
    for (TBtnEdit *b : {guiOf(w.f).BtnEditDownloadLocalFile, dl.BtnEditDownloadDirectLocalFilename, dl.BtnEditTriedWebFileSaveFolder,
                        dl.BtnEditPageControlMainBodyCSSUrl, dl.BtnEditPageControlMainBodyHTMLFolder})
        EXPECT_FALSE(b->button()->isVisibleTo(b)) << b->objectName().toStdString();

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    dl.btnListBoxDownloaded2Clipboard->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    dl.ListBoxBodyImageDownloaded->addItems({QStringLiteral("http://h/a.png\t◎  a.png"), QStringLiteral("http://h/b.png\t◎  b.png")});
    dl.btnListBoxDownloaded2Clipboard->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://h/a.png\t◎  a.png\r\nhttp://h/b.png\t◎  b.png"));
}

// The save folder's own "..." with the program's real dialog: a folder with no file in it, an
// empty one or one the user just made, is chosen by the proposed name, which need not exist.
TEST(DownloadAllRoad, TheSaveFoldersButtonChoosesAnEmptyFolder)
{
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    w.f.downloadPage().allPage()->dialogs.openHtml = DownloadAllDialogs::system().openHtml;
    const QString empty = w.save + QStringLiteral("/空のフォルダ");
    ASSERT_TRUE(QDir().mkpath(empty));
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    // What the dialog offers once it is up; then the user goes into the empty folder and presses
    // "Open", and a dialog that refuses is closed so the click returns.
    QString proposed;
    bool openEnabled = false, refused = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        if (d->property("vkPressed").toBool()) {
            refused = true;
            d->reject();
            return;
        }
        d->setProperty("vkPressed", true);
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) proposed = name->text();
        d->setDirectory(empty);
        auto *box = d->findChild<QDialogButtonBox *>();
        QPushButton *open = box ? box->button(QDialogButtonBox::Open) : nullptr;
        openEnabled = open && open->isEnabled();
        if (open) open->click();
    });
    poll.start();
    QTest::mouseClick(dl.BtnEditHTMLPageSaveFolder->button(), Qt::LeftButton);
    poll.stop();
    EXPECT_EQ(proposed, QStringLiteral("dummy.html"));
    EXPECT_TRUE(openEnabled);
    EXPECT_FALSE(refused);
    EXPECT_EQ(dl.BtnEditHTMLPageSaveFolder->text(), empty + QStringLiteral("/"));
    EXPECT_TRUE(QDir(empty).isEmpty()) << "the dialog wrote nothing";
}

TEST(DownloadAllRoad, ListsStandOnSubTabsUnderCaptionsAndTheUsersFilesAreAskedFor)
{
    FixtureSite site;
    DownloadAllWindow w;
    auto dl = dlOf(w.f);
    // Each named list on the sub-tab of the lower page where the run that fills it puts it.
    auto tabOf = [](QWidget *w) -> QString {
        for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget()->parentWidget()))
                if (tabs->indexOf(p) >= 0) return tabs->tabText(tabs->indexOf(p));
        return {};
    };
    auto onPage = [](QWidget *w, QWidget *page) {
        for (QWidget *p = w; p; p = p->parentWidget())
            if (p == page) return true;
        return false;
    };
    const struct {
        QWidget *page;
        QString tab;
        std::vector<TListBox *> lists;
    } want[] = {{w.f.frame.PageControlMainBodyTab09CantObtained, QStringLiteral(" Raw/Localﾌｧｲﾙ "),
                 {dl.ListBoxWebRawWinFile, dl.ListBoxWebMaskedWinFile}},
                {w.f.frame.PageControlMainBodyTab04GetwebFileList, QStringLiteral(" ＣCSの再取得 "), {dl.ListBoxAdjusttedCSS}},
                {w.f.frame.PageControlMainBodyTab04GetwebFileList, QStringLiteral(" CSSのﾀﾞｳﾝﾛｰﾄﾞ "), {dl.ListBoxDownloadedCSSFile}},
                {w.f.frame.PageControlMainBodyTab04GetwebFileList, QStringLiteral(" ＪＳﾌｧｲﾙﾀﾞｳﾝﾛｰﾄﾞ・一覧ﾘｽﾄ "),
                 {dl.ListBoxPageControlMainBodyTab04WebFileListRightTab04CSS, dl.ListBoxPageControlMainBodyTab04LocalFileListRightTab04CSS}},
                {w.f.frame.PageControlMainBodyTab04GetwebFileList, QStringLiteral(" ﾌｧｲﾙ名（変更前 → 変更後） "), {dl.ListBoxReplaceFileList}}};
    for (const auto &t : want)
        for (TListBox *l : t.lists) {
            EXPECT_TRUE(onPage(l, t.page)) << l->objectName().toStdString();
            EXPECT_EQ(tabOf(l), t.tab) << l->objectName().toStdString();
        }
    // Each button beside the list it fills.
    EXPECT_EQ(tabOf(dlOf(w.f).btnReGetPageImageCSS), QStringLiteral(" ＣCSの再取得 "));
    EXPECT_EQ(tabOf(dlOf(w.f).btnCSSRedownload), QStringLiteral(" CSSのﾀﾞｳﾝﾛｰﾄﾞ "));
    // The top page holds no tab of a lower page's caption, and every list left on it stands
    // under a caption a user reads, not a control's name.
    auto *tabs = w.f.findChild<QTabWidget *>(QStringLiteral("PageControlDownloadAllLists"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_NE(tabs->tabText(i), QStringLiteral(" ＣＳＳﾌｧｲﾙ一覧 "));
        EXPECT_NE(tabs->tabText(i), QStringLiteral(" Raw/Localﾌｧｲﾙ "));
        for (TListBox *l : tabs->widget(i)->findChildren<TListBox *>()) {
            auto *caption = w.f.findChild<QLabel *>(l->objectName() + QStringLiteral("Caption"));
            ASSERT_NE(caption, nullptr) << l->objectName().toStdString();
            EXPECT_FALSE(caption->text().trimmed().isEmpty()) << l->objectName().toStdString();
            EXPECT_FALSE(caption->text().contains(QStringLiteral("ListBox"))) << caption->text().toStdString();
        }
    }
    // The options: every group shown has its title and its items, every check box its caption.
    auto *options = w.f.findChild<QWidget *>(QStringLiteral("PanelDownloadAllOptions"));
    ASSERT_NE(options, nullptr);
    for (TRadioGroup *r : options->findChildren<TRadioGroup *>()) {
        if (!r->isVisibleTo(options)) continue;
        EXPECT_FALSE(r->title().trimmed().isEmpty()) << r->objectName().toStdString();
        EXPECT_GT(r->itemCount(), 0) << r->objectName().toStdString();
    }
    for (QCheckBox *c : options->findChildren<QCheckBox *>())
        if (c->isVisibleTo(options)) { EXPECT_FALSE(c->text().trimmed().isEmpty()) << c->objectName().toStdString(); }

    // A file of the user's where the page would go: one question naming it; No keeps it.
    {
        QFile mine(w.save + QStringLiteral("/index.html"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("my own page");
    }
    std::vector<QString> asked;
    w.f.downloadPage().allPage()->dialogs.ask = [&](QWidget *, const QString &text, bool) {
        asked.push_back(text);
        return text.contains(QStringLiteral("置き換えますか")) ? int(QMessageBox::No) : int(QMessageBox::Yes);
    };
    w.setUrl(site.pageUrl());
    dl.BtnEditHTMLPageSaveFolder->setText(w.save + QStringLiteral("/"));
    ASSERT_EQ(w.run(dl.btnDownloadAll), 0);
    int questions = 0;
    for (const QString &q : asked)
        if (q.contains(QStringLiteral("置き換えますか"))) {
            ++questions;
            EXPECT_TRUE(q.contains(QStringLiteral("index.html"))) << q.toStdString();
        }
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(readSys(w.save + QStringLiteral("/index.html")), "my own page");
    // Nothing names the user's file as the copy, and the browser button opens no copy.
    EXPECT_TRUE(w.f.state().GGlobalFile.empty());
    EXPECT_TRUE(dl.LabelDownloadedFile->text().contains(QStringLiteral("書きませんでした"))) << dl.LabelDownloadedFile->text().toStdString();
}

TEST(DownloadAllRoad, TheCloseButtonsCloseTheWindow)
{
    for (int which = 0; which < 2; ++which) {
        DownloadAllWindow w;
        QAbstractButton *b = which == 0 ? static_cast<QAbstractButton *>(dlOf(w.f).btnClose)
                                        : static_cast<QAbstractButton *>(dlOf(w.f).sbClose);
        EXPECT_FALSE(b->text().isEmpty());
        ASSERT_TRUE(w.f.isVisible());
        b->click();
        EXPECT_TRUE(waitUntil([&] { return !w.f.isVisible(); }, 5000)) << which;
    }
}

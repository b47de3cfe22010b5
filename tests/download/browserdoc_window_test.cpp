// The lower tab " メイン " and the CSS page tools through the real (offscreen) window: the page
// beside its source, its images, the raw sheet, the browser buttons, the local-folder reading
// and the frameset copy handed to the WebGUI page.
#include "download/pages/BrowserDocPage.h"
#include "download/pages/CssToolsPage.h"
#include "download/pages/DownloadAllPage.h"
#include "download/pages/DownloadCssPage.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "support/BusyPage.h"
#include "support/DownloadTabControls.h"
#include "support/FixtureSite.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "net/WebFetch.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Window : MessagesSeen, LaunchesSeen, MainWindow {
    Window() { f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main); }
    bool loaded(const std::string &url)
    {
        TWebbrowser *b = dlOf(f).WebBrowserMain;
        return waitUntil([&] { return !b->Busy() && b->LocationURL().toStdString() == url && b->hasDocument(); }, 30000);
    }
};

struct Site {
    std::atomic<int> pdfRequests{0};
    TestHttpServer srv;
    Site()
    {
        auto &s = srv.server();
        s.Get("/pics.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>日本語 © 2026 — Café</p>"
                          "<img src=\"a.png\"><img src=\"sub/b.gif\"><img src=\"/c.png\"></body></html>",
                          "text/html; charset=utf-8");
        });
        // Its own script keeps it busy right after its load, longer than any bounded read waits.
        s.Get("/busy.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<html><head><meta charset=\"utf-8\">" + busyAfterLoadScript() +
                              "</head><body><p>忙しいページ</p><img src=\"busy.png\"></body></html>",
                          "text/html; charset=utf-8");
        });
        s.Get("/noimg.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<html><body><p>no images</p></body></html>", "text/html");
        });
        s.Get("/raw.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<p>一</p>\r\n\r\n\r\n<p>二</p>\n\n<p>三</p>", "text/html; charset=utf-8");
        });
        s.Get("/latin.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<meta charset=\"iso-8859-1\"><p>Caf\xE9 \xA9 \x93q\x94</p>", "text/html");
        });
        s.Get("/doc.PDF", [this](const httplib::Request &, httplib::Response &r) {
            ++pdfRequests;
            r.set_content("%PDF", "application/pdf");
        });
        s.Get(R"(/.*\.(png|gif))", [](const httplib::Request &, httplib::Response &r) {
            r.set_content(FixtureSite::png(), "image/png");
        });
        srv.start();
    }
    std::string url(const std::string &p) const { return srv.url(p); }
};

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

TEST(BrowserDocWindow, ThePageShowsBesideItsSourceAndItsImagesAreListedInDocumentOrder)
{
    Site site;
    Window w;
    auto dl = dlOf(w.f);
    BrowserDocPage &page = *w.f.downloadPage().docPage();

    // Navigate and copy: the clipboard gets the pane's own HTML once it has loaded.
    QSignalSpy copied(&page, &BrowserDocPage::navigateCopied);
    dl.ComboBoxUrl->setEditText(QString::fromStdString(site.url("/pics.html")));
    dlOf(w.f).btnNavigate->click();
    ASSERT_TRUE(waitUntil([&] { return copied.count() > 0; }, 30000));
    const QString clip = QGuiApplication::clipboard()->text();
    // What Shift_JIS lacks (or holds only as another character) is a reference to the character.
    const QString text = u8("<p>日本語 &#169; 2026 &#8212; Caf&#233;</p>");
    EXPECT_TRUE(clip.contains(text)) << clip.toStdString();
    EXPECT_TRUE(clip.contains(QStringLiteral("Shift_JIS"))) << clip.toStdString();
    // The source view fills when the pane's load completes.
    ASSERT_TRUE(waitUntil([&] { return fromSjis(dl.RichEditpageHTML->text()).contains(u8("日本語")); }, 10000))
        << w.f.state().GFormShown << " [" << dl.RichEditpageHTML->text() << "]";
    EXPECT_TRUE(fromSjis(dl.RichEditpageHTML->text()).contains(text)) << dl.RichEditpageHTML->text();

    QStringList images;
    page.GetBrowserImage(images);
    EXPECT_EQ(images, (QStringList{QString::fromStdString(site.url("/a.png")), QString::fromStdString(site.url("/sub/b.gif")),
                                   QString::fromStdString(site.url("/c.png"))}));

    dl.WebBrowserMain->Navigate(QString::fromStdString(site.url("/noimg.html")));
    ASSERT_TRUE(w.loaded(site.url("/noimg.html")));
    page.GetBrowserImage(images);
    EXPECT_TRUE(images.isEmpty());

    // "Navigate" refuses a PDF whatever the letter case; nothing is fetched.
    dl.ComboBoxDirectUrl->setEditText(QString::fromStdString(site.url("/doc.PDF")));
    dlOf(w.f).BtnBrowseSideNavigate->click();
    dl.ComboBoxDirectUrl->setEditText(QString::fromStdString(site.url("/raw.html")));
    dlOf(w.f).BtnBrowseSideNavigate->click();
    ASSERT_TRUE(w.loaded(site.url("/raw.html")));
    EXPECT_EQ(site.pdfRequests.load(), 0);

    // The source is saved under the chosen name with ".html".
    const QString chosen = w.dir.filePath(QStringLiteral("saved.txt"));
    page.dialogs.saveHtml = [&](QWidget *, const std::string &) { return toSjis(chosen); };
    dlOf(w.f).btnSaveDocumentSrc->click();
    QFile saved(w.dir.filePath(QStringLiteral("saved.html")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << dl.RichEditpageHTML->text() << (w.messages.empty() ? "" : w.messages.back().toStdString());
    EXPECT_EQ(saved.readAll().toStdString(), dl.RichEditpageHTML->text());
}

// A page that keeps its renderer busy (its own script at work) answers after any bounded wait
// would have given up: the copy, the source view and the image list still come, once it answers.
TEST(BrowserDocWindow, APageBusyPastAnyWaitStillGivesItsCopySourceAndImages)
{
    Site site;
    Window w;
    auto dl = dlOf(w.f);
    QSignalSpy copied(w.f.downloadPage().docPage(), &BrowserDocPage::navigateCopied);
    const QString busyText = u8("忙しいページ");
    dl.ComboBoxUrl->setEditText(QString::fromStdString(site.url("/busy.html")));
    dl.btnNavigate->click();
    ASSERT_TRUE(waitUntil([&] { return copied.count() > 0; }, 60000)) << "the copy of the navigated page";
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(busyText));
    EXPECT_TRUE(waitUntil([&] { return fromSjis(dl.RichEditpageHTML->text()).contains(busyText); }, 60000))
        << "the source view of the loaded page";

    const struct {
        const char *what;
        TWebbrowser *pane;
        QAbstractButton *button;
        std::function<bool()> filled;
    } reads[] = {
        {"the right pane's source", NetPageControls(w.f).TargetBrowser, dl.btnGetDocumentSrc,
         [&] { return fromSjis(dl.RichEditpageHTML->text()).contains(busyText); }},
        {"the pane's images", dl.WebBrowserMain, dl.btnGetfromOleObject,
         [&] { return dl.ListBoxWebBrowserMainImage->count() == 1; }},
    };
    TWebbrowser *right = reads[0].pane;
    right->Navigate(QString::fromStdString(site.url("/busy.html")));
    ASSERT_TRUE(waitUntil([&] { return right->hasDocument() && !right->Busy(); }, 60000));
    for (const auto &r : reads) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(answersSettled(r.pane));
        dl.RichEditpageHTML->clear();
        dl.ListBoxWebBrowserMainImage->clear();
        keepPageBusy(r.pane);
        r.button->click();
        EXPECT_TRUE(waitUntil(r.filled, 60000));
    }
    EXPECT_EQ(dl.ListBoxWebBrowserMainImage->item(0)->text().toStdString(), site.url("/busy.png"));
}

TEST(BrowserDocWindow, ATypedUrlIsShownOnceConfirmedAndOnlyThePaneLoadsIt)
{
    Site site;
    Window w;
    auto dl = dlOf(w.f);
    // The WebGUI page made, so its hidden editor stands by to be checked below.
    w.f.webGuiPage();
    std::vector<QString> loads;
    QObject::connect(dl.WebBrowserMain, &TWebbrowser::BeforeNavigate2,
                     [&](const QString &url, bool *) { loads.push_back(url); });
    // Typed and confirmed with Enter: one navigation, to the whole URL.
    const std::string typed = site.url("/raw.html");
    QTest::keyClicks(dl.ComboBoxUrl->lineEdit(), QString::fromStdString(typed));
    EXPECT_TRUE(loads.empty());
    QTest::keyClick(dl.ComboBoxUrl->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(w.loaded(typed));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads.back().toStdString(), typed);
    EXPECT_EQ(dl.ComboBoxDirectUrl->currentText().toStdString(), typed);
    ASSERT_TRUE(waitUntil([&] { return fromSjis(dl.RichEditpageHTML->text()).contains(u8("三")); }, 10000));
    // The hidden editor did not load the page a second time behind the user's back.
    TProfDHTMLEdit2 *ed = w.f.state().GTempEditor;
    ASSERT_NE(ed, nullptr);
    // (Once the editor is idle: it may still be making its own first page.)
    ASSERT_TRUE(waitUntil([&] { return !ed->IsBusy(); }, 30000));
    EXPECT_FALSE(ed->GetSource().contains(u8("三")));
}

TEST(BrowserDocWindow, TheRawSheetShowsTheServedTextOrSaysItCouldNotBeFetched)
{
    Site site;
    Window w;
    auto dl = dlOf(w.f);
    BrowserDocPage &page = *w.f.downloadPage().docPage();
    auto turnToRaw = [&](const std::string &url) {
        dl.PageControlMainBodyRight->setCurrentWidget(dl.PageControlmainBodyRightTab01HTMLSrc);
        dl.ComboBoxUrl->setEditText(QString::fromStdString(url));
        QSignalSpy done(&page, &BrowserDocPage::fetchDone);
        dl.PageControlMainBodyRight->setCurrentWidget(dlOf(w.f).PageControlmainBodyRightTab03MemoText);
        return waitUntil([&] { return done.count() > 0; }, 30000);
    };
    // Port 1 on the loopback refuses at once: no network is involved.
    ASSERT_TRUE(turnToRaw("http://127.0.0.1:1/none.html"));
    EXPECT_EQ(dl.MemoDownloadText->toPlainText(), u8("取得できませんでした"));
    ASSERT_TRUE(turnToRaw(site.url("/raw.html")));
    EXPECT_EQ(dl.MemoDownloadText->toPlainText(), u8("<p>一</p>\r\n<p>二</p>\r\n<p>三</p>").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // A Western page as a browser reads it, what Shift_JIS lacks as references.
    ASSERT_TRUE(turnToRaw(site.url("/latin.html")));
    EXPECT_EQ(dl.MemoDownloadText->toPlainText(), u8("<meta charset=\"iso-8859-1\"><p>Caf&#233; &#169; “q”</p>"));
}

TEST(BrowserDocWindow, TheBrowserButtonsOpenOnlyWhatTheyShould)
{
    Window w;
    auto dl = dlOf(w.f);
    // The box's text, and what the desktop's browser is handed ("" for nothing).
    const struct {
        const char *box, *opened;
    } addresses[] = {
        {"ftp://example.invalid/a.html", ""},
        {"https://example.invalid/a.html", "https://example.invalid/a.html"},
        {"  https://example.invalid/b.html ", "https://example.invalid/b.html"},
        {"\thttp://example.invalid/c.html", "http://example.invalid/c.html"},
    };
    for (const auto &a : addresses) {
        w.opened.clear();
        dl.ComboBoxUrl->setEditText(QString::fromLatin1(a.box));
        dlOf(w.f).btnOpenIE->click();
        EXPECT_EQ(w.opened, *a.opened ? std::vector<std::string>{a.opened} : std::vector<std::string>{}) << a.box;
    }
    w.opened.clear();
    dl.ComboBoxUrl->setEditText(QStringLiteral("https://example.invalid/a.html"));
    dlOf(w.f).btnOpenIE->click();
    // The local copy opens only when it exists.
    w.f.state().GGlobalFile = toSjis(w.dir.filePath(QStringLiteral("absent.html")));
    dlOf(w.f).btnIEOpenLocalFile->click();
    EXPECT_EQ(w.opened.size(), 1u);
    dl.btnDownloadStop->setEnabled(false);
    QFile page(w.dir.filePath(QStringLiteral("here.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>x</p>");
    page.close();
    w.f.state().GGlobalFile = toSjis(page.fileName());
    dlOf(w.f).btnIEOpenLocalFile->click();
    EXPECT_EQ(w.opened.back(), toSjis(page.fileName()));
    EXPECT_TRUE(dl.btnDownloadStop->isEnabled());
}

TEST(BrowserDocWindow, ALocalFolderOfStyleSheetsIsReadWithItsProgressAndSaved)
{
    Window w;
    auto dl = dlOf(w.f);
    auto d = dlOf(w.f);
    const QString folder = w.dir.filePath(QStringLiteral("css"));
    QDir().mkpath(folder);
    for (const char *n : {"a.css", "b.css", "c.css"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("x{background:url('img/") + n + ".png')}\r\n/* url(old.png) */\r\n");
    }
    // A folder that is not there is said, and its box emptied.
    dl.BtnEditCSSLocalFolder->setText(w.dir.filePath(QStringLiteral("nowhere")));
    d.btnGetLocalCSSImage->click();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages.back(), u8("ﾌｫﾙﾀﾞｰが存在しません"));
    EXPECT_TRUE(dl.BtnEditCSSLocalFolder->text().isEmpty());

    dl.BtnEditCSSLocalFolder->setText(folder);
    dl.EditFilenameInitial->setText(QStringLiteral(" "));
    dl.ComboBoxExt->setEditText(QStringLiteral("css"));
    const QString joined = w.dir.filePath(QStringLiteral("joined.txt"));
    dl.BtnEditSaveFile->setText(joined);
    QStringList steps;
    QObject::connect(w.f.downloadPage().cssTools(), &CssToolsPage::progress, [&](const QString &s) { steps << s; });
    d.btnGetLocalCSSImage->click();
    EXPECT_EQ(steps, (QStringList{QStringLiteral(" [ 1 / 3 ] "), QStringLiteral(" [ 2 / 3 ] "), QStringLiteral(" [ 3 / 3 ] "),
                                  QString()}));
    EXPECT_TRUE(d.LabelCSSFileCount->text().isEmpty());
    EXPECT_EQ(d.ListBoxCSSFileList->count(), 3);
    EXPECT_EQ(d.ListBoxCSSFileLoaded->count(), 3);
    ASSERT_EQ(d.ListBoxCSSInnerImage->count(), 3);
    EXPECT_EQ(d.ListBoxCSSInnerImage->item(0)->text(), QStringLiteral("img/a.css.png"));
    QFile out(joined);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << w.messages.back().toStdString();
    EXPECT_EQ(out.readAll().count("url("), 6);
    EXPECT_EQ(w.messages.size(), 1u);

    // The save choice cancelled leaves the box as it was; accepted, it ends in ".txt".
    w.f.downloadPage().cssTools()->saveTxt = [](const std::string &) { return std::string(); };
    emit dl.BtnEditSaveFile->buttonClicked();
    EXPECT_EQ(dl.BtnEditSaveFile->text(), joined);
    w.f.downloadPage().cssTools()->saveTxt = [&](const std::string &) { return toSjis(w.dir.filePath(QStringLiteral("all.css"))); };
    emit dl.BtnEditSaveFile->buttonClicked();
    EXPECT_EQ(dl.BtnEditSaveFile->text(), w.dir.filePath(QStringLiteral("all.txt")));
}

TEST(BrowserDocWindow, AFramesetsOwnCopyIsSavedAndTheWebGuiPageListsItsFrames)
{
    FixtureSite site;
    site.put("/site/frames.html",
             "<html><head><title>枠の頁</title></head><frameset cols=\"50%,50%\"><frame src=\"index.html\">"
             "<frame src=\"euc.html\"></frameset></html>",
             "text/html");
    Window w;
    auto dl = dlOf(w.f);
    const QString save = w.dir.filePath(QStringLiteral("save"));
    QDir().mkpath(save);
    const QString copy = w.dir.filePath(QStringLiteral("mine/frames-copy.html"));
    QDir().mkpath(w.dir.filePath(QStringLiteral("mine")));
    w.f.downloadPage().allPage()->dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
    w.f.downloadPage().allPage()->dialogs.saveHtml = [&](QWidget *, const std::string &, const std::string &) { return toSjis(copy); };
    dl.BtnEditHTMLPageSaveFolder->setText(save + QStringLiteral("/"));
    dl.ComboBoxUrl->setEditText(QString::fromStdString(site.url("/site/frames.html")));
    SetMainBaseDir(w.f, site.url("/site/frames.html"));
    // The server names no charset: the user's choice decodes the UTF-8 page.
    dl.RadioGroupCharCodeMode->setItemIndex(2);
    QSignalSpy done(w.f.downloadPage().allPage(), &DownloadAllPage::downloadFinished);
    QTest::mouseClick(dl.btnDownloadAll, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done.count() > 0 && !w.f.downloadPage().cssPage()->running(); }, 60000));
    EXPECT_EQ(done.takeFirst().at(0).toInt(), 0);
    EXPECT_TRUE(fromSjis(dlOf(w.f).RichEditHTMLSrc01->text()).contains(u8("<title>枠の頁</title>")))
        << dlOf(w.f).RichEditHTMLSrc01->text();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<frameset"));
    EXPECT_EQ(w.f.state().GFrameSetPage, toSjis(copy));
    EXPECT_EQ(w.f.frame.PageControlMainTop->currentWidget(), w.f.frame.PageControlMainTopTab06WebGUI);
    EXPECT_EQ(guiOf(w.f).PageControlWebGUITop->currentWidget(), guiOf(w.f).PageControlWebGUITopTab07Frame);
    // The frameset page first, then its two frames.
    TListBox *const frames = guiOf(w.f).ListBoxFrameURL;
    ASSERT_TRUE(waitUntil([&] { return frames->count() == 3; }, 30000));
    EXPECT_TRUE(guiOf(w.f).ListBoxFrameURL->item(1)->text().endsWith(QStringLiteral("index.html")));
    EXPECT_TRUE(guiOf(w.f).ListBoxFrameURL->item(2)->text().endsWith(QStringLiteral("euc.html")));

    // "ﾌﾚｰﾑのｿｰｽ表示とＩＥ閲覧" opens that copy.
    // "ﾌﾚｰﾑのｿｰｽ表示とＩＥ閲覧" opens that copy and shows its text in the program's one source
    // viewer, made on first use when no other road has made it.
    dlOf(w.f).btnOpenIwithFrameset->click();
    EXPECT_EQ(w.opened.back(), toSjis(copy));
    const auto viewers = w.f.findChildren<TFormSource *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_TRUE(viewers.front()->isVisible());
    EXPECT_TRUE(viewers.front()->RichEditSource->text().find("<frameset") != std::string::npos);
    dlOf(w.f).btnOpenIwithFrameset->click();
    EXPECT_EQ(w.f.findChildren<TFormSource *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

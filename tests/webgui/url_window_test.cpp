// The WebGUI page's web road on a real (offscreen) window: addresses opened into the editor
// from a server on 127.0.0.1, the charset choice, framesets read after their load, fetch
// failures, and the editor holding what a local open loaded.
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "support/BatchViewPageControls.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include "support/DownloadTabControls.h"
#include "support/MainWindow.h"
#include "support/WebGuiPageControls.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {


struct Form : MessagesSeen, MainWindow {
    int answer = QMessageBox::Yes;

    Form()
    {
        page().dialogs.ask = [this](QWidget *, const QString &, bool) { return answer; };
        // The hidden editor's second load is not what these tests look at.
        gui().CheckBoxGUIIndent->setChecked(false);
    }
    WebGuiPage &page() { return form->webGuiPage(); }
    WebGuiPageControls &gui() { return gui_(*form); }
    WebGuiPageControlsOf gui_;
    AppState &st() { return form->state(); }
    void open(const std::string &url)
    {
        gui().ComboBoxGUIEditorURL->setEditText(QString::fromStdString(url));
        page().btnGUIEditorURLNavigateClick();
    }
    QString caption() { return gui().PageControlGUILeft->tabText(gui().PageControlGUILeft->currentIndex()); }
};

const std::string kEucWord = SjisToEuc(sj("日本語"), 0);
const std::string kEucPage = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">"
                             "<title>e</title></head><body><p>" + kEucWord + "</p><a href=\"b.html\">b</a>"
                             "<a href=\"a.html\">a</a></body></html>";

}  // namespace

TEST(WebGuiUrl, CharsetChoiceFeedsEditorAndPanes)
{
    TestHttpServer srv;
    srv.server().Get("/euc.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(kEucPage, "text/html");
    });
    srv.start();
    Form f;
    const std::string word = sj("日本語");
    struct Case {
        int item;
        bool editorSjis, panesSjis;  // the word arrives as Shift_JIS
    };
    // Item 3 leaves the editor's text as fetched while the panes get the detected conversion.
    for (const Case c : {Case{0, true, true}, Case{1, true, true}, Case{2, false, false}, Case{3, false, true},
                         Case{4, false, false}}) {
        SCOPED_TRACE(c.item);
        f.gui().RadioGroupGULocalFileICharCode->setItemIndex(c.item);
        f.open(srv.url("/euc.html"));
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
        const std::string editor = f.gui().MemoHTMLSrc->text();
        const std::string panes = f.gui().RichEditPageControlGUIRightEntireSrc->text();
        EXPECT_EQ(editor.find(word) != std::string::npos, c.editorSjis);
        EXPECT_EQ(panes.find(word) != std::string::npos, c.panesSjis);
        EXPECT_EQ(f.st().GGUIFile, srv.url("/euc.html"));
        EXPECT_EQ(f.caption(), QStringLiteral("0[euc]"));
    }
    // The page's links went to the batch viewer's list.
    EXPECT_EQ(batchOf(*f.form).ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->count(), 2);

    // The reload of " HTMLｿｰｽ " reads the page's text (Shift_JIS here) as the download page's
    // " 文字ｺｰﾄﾞ " now says: the user's later choice, not the one at the start.
    f.gui().RadioGroupGULocalFileICharCode->setItemIndex(3);
    f.open(srv.url("/euc.html"));
    for (const auto &[choice, readAsSjis] : {std::pair{1, false}, std::pair{3, true}, std::pair{1, false}}) {
        SCOPED_TRACE(choice);
        dlOf(*f.form).RadioGroupWebCharCode->setItemIndex(choice);
        f.page().btnGUIReloadClick();
        EXPECT_EQ(f.gui().MemoHTMLSrc->text().find(word) != std::string::npos, readAsSjis);
    }
}

TEST(WebGuiUrl, TypingOpensNothingEnterOpensAndTabsBecomeOne)
{
    std::atomic<int> hits{0};
    TestHttpServer srv;
    srv.server().Get("/some/page1.html", [&](const httplib::Request &, httplib::Response &res) {
        ++hits;
        res.set_content("<html><body><p>one</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    // Three tabs holding pages.
    for (int i = 0; i < 2; ++i) f.page().createCanvas();
    ASSERT_EQ(f.gui().PageControlGUILeft->count(), 3);

    // Keys go to the combo box, as the window system delivers them with the focus in the box.
    QComboBox *box = f.gui().ComboBoxGUIEditorURL;
    box->setFocus();
    QTest::keyClicks(box, QString::fromStdString(srv.url("/some/page1.html")));
    EXPECT_EQ(box->currentText(), QString::fromStdString(srv.url("/some/page1.html")));
    QTest::qWait(50);
    EXPECT_EQ(hits.load(), 0);
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(f.gui().PageControlGUILeft->count(), 3);

    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_GT(hits.load(), 0);
    EXPECT_EQ(f.gui().PageControlGUILeft->count(), 1);
    EXPECT_EQ(f.caption(), QStringLiteral("0[page1]"));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    EXPECT_NE(toSjis(f.st().GActiveEditor->GetSource()).find("one"), std::string::npos);
}

// An address holding a character Shift_JIS lacks opens that address: as "?" it asked the server
// for another path with a query.
TEST(WebGuiUrl, AnAddressWithLettersShiftJisLacksOpensItsPage)
{
    std::string asked;
    TestHttpServer srv;
    srv.server().Get(R"(/caf.*)", [&](const httplib::Request &req, httplib::Response &res) {
        asked = req.path + (req.params.empty() ? "" : "?");
        res.set_content("<html><body><p>cafe-page</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    f.open(srv.url("/") + "café.html");
    EXPECT_EQ(asked, "/café.html");
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    EXPECT_NE(toSjis(f.st().GActiveEditor->GetSource()).find("cafe-page"), std::string::npos);
    EXPECT_EQ(f.st().GGUIFile, srv.url("/caf%C3%A9.html"));
}

TEST(WebGuiUrl, HttpsTakesTheUrlRoadAndFailuresAreReported)
{
    std::atomic<int> goneHits{0};
    TestHttpServer srv;
    srv.server().Get("/gone.html", [&](const httplib::Request &, httplib::Response &res) {
        ++goneHits;
        res.status = 404;
        res.set_content("no", "text/plain");
    });
    srv.start();
    Form f;
    // A failure says its cause in Japanese, not in the network library's words.
    const auto inJapanese = [](const QString &m) {
        const QString cause = m.section(QStringLiteral("\r\n"), 1);
        return !cause.isEmpty() && !cause.contains(QRegularExpression(QStringLiteral("[a-z]{3,}")));
    };
    // No TLS server listens: the address is fetched (and fails), never opened as a file name.
    const std::string https = "https://127.0.0.1:" + std::to_string(srv.port()) + "/x.html";
    f.gui().StatusBar->setPanelText(0, QStringLiteral(" H: [ 100 ]"));
    f.open(https);
    EXPECT_EQ(f.gui().StatusBar->panelText(0), QString()) << "no page opened, no charset";
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("取得できませんでした"))) << f.messages[0].toStdString();
    EXPECT_FALSE(f.messages[0].contains(fromSjis(f.st().GMsgPathNotFound)));
    EXPECT_TRUE(inJapanese(f.messages[0])) << f.messages[0].toStdString();
    EXPECT_EQ(f.st().GGUIFile, https);

    f.open(srv.url("/gone.html"));
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_TRUE(f.messages[1].contains(QString::fromStdString(srv.url("/gone.html"))));
    EXPECT_TRUE(f.messages[1].contains(QStringLiteral("ﾍﾟｰｼﾞがありません（HTTP 404）"))) << f.messages[1].toStdString();
    // The editor does not fetch a failed address again.
    QTest::qWait(300);
    EXPECT_EQ(goneHits.load(), 1);

    // Not an address at all: the message, nothing opened.
    f.open("www.example");
    ASSERT_EQ(f.messages.size(), 3);
    EXPECT_TRUE(f.messages[2].startsWith(QStringLiteral("URLが指定されていないか")));
}

namespace {
// A local page whose parts are known, in a folder of its own.
struct KnownPage {
    QTemporaryDir files;
    std::string write(const std::string &name, const std::string &text)
    {
        const QString path = files.filePath(QString::fromStdString(name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::ofstream(ToSystemPath(toSjis(path)), std::ios::binary) << text;
        return toSjis(path);
    }
    QString url(const std::string &name) const
    {
        return QUrl::fromLocalFile(files.filePath(QString::fromStdString(name))).toString();
    }
    std::string path(const std::string &name) const { return toSjis(files.filePath(QString::fromStdString(name))); }
    std::string page;
    KnownPage()
    {
        write("css/a.css", "p{color:red}");
        write("js/one.js", "var one=1;");
        write("js/two.js", "var two=2;");
        write("img/p.png", "x");
        write("img/q.gif", "x");
        write("b.html", "<html><body><p>page b</p></body></html>");
        page = write(
            "parts.html",
            "<html><head><title>parts</title><link rel=\"stylesheet\" href=\"css/a.css\">"
            "<style type=\"text/css\">P.X{COLOR:Blue}</style>\r\n"
            "<script type=\"text/javascript\" src=\"js/one.js\"></script>\r\n"
            "<script type=\"text/javascript\" src=\"js/two.js\"></script>\r\n"
            "<script type=\"text/javascript\" src=\"tracker.php?x=1\"></script>\r\n"
            "<script type=\"text/javascript\">var inline1=1;</script>\r\n</head>\r\n"
            "<body><a name=\"top\"></a><h1><a name=\"second\">s</a></h1>\r\n"
            "<p><a href=\"b.html\">b</a> <a href=\"b.html#one\">b1</a> <a href=\"b.html#two\">b2</a> "
            "<a href=\"http://127.0.0.1:9/x.html\">web</a></p>\r\n"
            "<p><img src=\"img/p.png\"><img src=\"img/q.gif\"><img src=\"img/p.png\"></p>\r\n"
            "<table background=\"img/bg.gif\"><tr><td>t</td></tr></table>\r\n"
            "<script type=\"text/javascript\">var inline2=2;</script>\r\n</body></html>\r\n");
    }
};
}  // namespace

TEST(WebGuiUrl, FramesetIsListedAfterItsLoad)
{
    TestHttpServer other;
    other.server().Get("/far.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><p>far away</p></body></html>", "text/html");
    });
    other.start();
    TestHttpServer srv;
    const std::string farUrl = other.url("/far.html");
    srv.server().Get("/fs.html", [farUrl](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><frameset cols=\"50%,50%\"><frame src=\"near.html\"><frame src=\"" + farUrl +
                            "\"></frameset></html>",
                        "text/html");
    });
    srv.server().Get("/near.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><p>near body</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    // As the window starts (the hidden editor prepared), and after a page with links and images.
    f.gui().CheckBoxGUIIndent->setChecked(true);
    KnownPage k;
    f.page().GUIFileOpenCommon(k.page);
    f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab08Ahref);
    f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab10ImageList);
    ASSERT_GT(f.gui().ListBoxImageList->count(), 0);
    f.open(srv.url("/fs.html"));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    EXPECT_EQ(f.gui().PageControlWebGUITop->currentWidget(), f.gui().PageControlWebGUITopTab07Frame);
    // The frameset page first, as the " FrameSet " sub-tab lists it, then its frames.
    ASSERT_EQ(f.gui().ListBoxFrameURL->count(), 3);
    EXPECT_EQ(f.gui().ListBoxFrameURL->item(0)->text().toStdString(), srv.url("/fs.html"));
    EXPECT_EQ(f.gui().ListBoxFrameURL->item(1)->text().toStdString(), srv.url("/near.html"));
    EXPECT_EQ(f.gui().ListBoxFrameURL->item(2)->text().toStdString(), farUrl);
    const std::string text = f.gui().RichEditFrame->text();
    EXPECT_NE(text.find("near body"), std::string::npos);
    EXPECT_NE(text.find("<-- ********************************* -->"), std::string::npos);
    EXPECT_EQ(text.find("far away"), std::string::npos);
    // The frameset itself is not put into the editor, and the lists hold nothing of the page
    // before.
    EXPECT_TRUE(f.st().GGUIFile.empty());
    for (QWidget *tab : {f.gui().PageControlWebGUITopTab08Ahref, f.gui().PageControlWebGUITopTab10ImageList}) {
        f.gui().PageControlWebGUITop->setCurrentWidget(tab);
        f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab07Frame);
    }
    EXPECT_EQ(f.gui().ListBoxLinkList->count(), 0);
    EXPECT_EQ(f.gui().ListBoxImageList->count(), 0);
    EXPECT_EQ(f.gui().ListBoxFrameURL->count(), 3);
}

TEST(WebGuiUrl, LocalOpenShowsTheFileInTheEditor)
{
    Form f;
    QTemporaryDir files;
    const std::string path = toSjis(files.filePath(QStringLiteral("shown.html")));
    std::ofstream(ToSystemPath(path), std::ios::binary) << "<html><head><title>s</title></head><body><p>visible text</p></body></html>";
    f.page().GUIFileOpenCommon(path);
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_NE(ed, nullptr);
    EXPECT_TRUE(f.gui().PageControlGUILeft->currentWidget()->isAncestorOf(ed));
    EXPECT_NE(ed->ReadDocumentHTML().indexOf(QStringLiteral("visible text")), -1);
    EXPECT_FALSE(ed->IsDirty());
}

namespace {
// Keys through the view, as a user types them, the caret at the end of the page's body. The
// view's input widget is asked for each try: a load into another renderer process replaces it,
// and on a loaded machine that can come after the document reports ready. A page that refuses
// typing refuses every try.
bool typeInto(TProfDHTMLEdit2 *ed, const QString &text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        ed->setFocus();
        QWidget *t = ed->focusTarget();
        if (!waitUntil([&] { return t->hasFocus() || (t->setFocus(), false); }, 30000)) return false;
        ed->evalDoc(QStringLiteral("var r=document.createRange();r.selectNodeContents(document.body);r.collapse(false);"
                                   "var s=getSelection();s.removeAllRanges();s.addRange(r);return '';"));
        if (!waitUntil([&] { return ed->evalDoc(QStringLiteral("return String(document.hasFocus());")).toString() == QStringLiteral("true"); }, 30000))
            return false;
        QTest::keyClicks(t, text);
        if (waitUntil([&] { return ed->evalDoc(QStringLiteral("return document.body.textContent;")).toString().contains(text); }, 5000))
            return true;
    }
    return false;
}
}  // namespace

// A web page leaves its editor in browse mode; a local file opened after it into the same tab
// ("ﾌｧｲﾙ名で開く") is in edit mode and takes typing, and a web page opened again browses.
TEST(WebGuiUrl, EveryOpenLeavesTheEditorInTheModeOfItsRoad)
{
    TestHttpServer srv;
    srv.server().Get("/p.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><head><title>p</title></head><body><p>web page</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    f.form->frame.PageControlMainTop->setCurrentWidget(f.form->frame.PageControlMainTopTab06WebGUI);
    QTemporaryDir files;
    const std::string path = toSjis(files.filePath(QStringLiteral("local.html")));
    std::ofstream(ToSystemPath(path), std::ios::binary) << "<html><head><title>l</title></head><body><p>local page</p></body></html>";

    f.open(srv.url("/p.html"));
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_NE(ed, nullptr);
    ASSERT_TRUE(WaitEditorReady(ed));
    EXPECT_TRUE(ed->BrowseMode());

    guiOf(*f.form).BtnEditDownloadLocalFile->setText(fromSjis(path));
    f.page().btnOpenFileDirectClick();
    ASSERT_EQ(f.gui().PageControlGUILeft->count(), 1);
    ed = f.st().GActiveEditor;
    ASSERT_TRUE(WaitEditorReady(ed));
    ASSERT_NE(ed->ReadDocumentHTML().indexOf(QStringLiteral("local page")), -1);
    EXPECT_FALSE(ed->BrowseMode());
    EXPECT_TRUE(typeInto(ed, QStringLiteral("typed"))) << "the local page refused typing";

    ed->SetDirty(false);
    f.open(srv.url("/p.html"));
    ASSERT_TRUE(WaitEditorReady(f.st().GActiveEditor));
    EXPECT_TRUE(f.st().GActiveEditor->BrowseMode());
}

// "Saved!!" tells of the page as it was saved: typed into again, the page is not that any more
// and the mark goes; the save itself leaves it standing.
TEST(WebGuiUrl, TheSavedMarkGoesWhenThePageIsEditedAgain)
{
    Form f;
    f.form->frame.PageControlMainTop->setCurrentWidget(f.form->frame.PageControlMainTopTab06WebGUI);
    QTemporaryDir files;
    const std::string path = toSjis(files.filePath(QStringLiteral("local.html")));
    std::ofstream(ToSystemPath(path), std::ios::binary) << "<html><head><title>l</title></head><body><p>local page</p></body></html>";
    guiOf(*f.form).BtnEditDownloadLocalFile->setText(fromSjis(path));
    f.page().btnOpenFileDirectClick();
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_TRUE(WaitEditorReady(ed));
    const auto saved = [&] { return f.gui().StatusBar->panelText(2) == QStringLiteral("Saved!!"); };
    ASSERT_TRUE(typeInto(ed, QStringLiteral("first")));
    f.gui().ToolButtonSave->click();
    ASSERT_TRUE(saved()) << f.gui().StatusBar->panelText(2).toStdString();
    ASSERT_TRUE(WaitEditorReady(ed));
    EXPECT_TRUE(saved()) << "the save is no edit";
    EXPECT_TRUE(typeInto(ed, QStringLiteral("again")));
    EXPECT_TRUE(waitUntil([&] { return !saved(); }, 30000));
}

// A local page with an inline frame, opened with "はい", shows as the same page without the frame:
// its image and style sheet from its folder, its charset named; the frame loads nothing.
TEST(WebGuiUrl, AFramedLocalPageShowsLikeThePageWithoutTheFrame)
{
    std::atomic<int> frameHits{0};
    TestHttpServer srv;
    srv.server().Get("/frame.html", [&](const httplib::Request &, httplib::Response &res) {
        ++frameHits;
        res.set_content("<html><body>frame</body></html>", "text/html");
    });
    srv.start();
    Form f;
    QTemporaryDir files;
    const auto write = [&](const char *name, const std::string &bytes) {
        const std::string p = toSjis(files.filePath(QString::fromLatin1(name)));
        std::ofstream(ToSystemPath(p), std::ios::binary) << bytes;
        return p;
    };
    // A 2x3 image, so that a loaded one has a size of its own.
    QImage image(2, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(files.filePath(QStringLiteral("img.png")), "PNG"));
    write("sheet.css", "p { color: rgb(255, 0, 0) }");
    const std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
                             "<title>t</title><link rel=\"stylesheet\" href=\"sheet.css\"></head><body><p id=\"p\">text</p>"
                             "<img id=\"i\" src=\"img.png\">";
    const std::string plain = write("plain.html", page + "</body></html>");
    const std::string framed = write("framed.html", page + "<iframe src=\"" + srv.url("/frame.html") + "\"></iframe></body></html>");

    struct Shown {
        QString look;
        QString charset;
    };
    const auto open = [&](const std::string &file) {
        f.page().GUIFileOpenCommon(file);
        TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
        EXPECT_TRUE(WaitEditorReady(ed));
        const QString look = QStringLiteral(
            "var i=document.getElementById('i'),p=document.getElementById('p');"
            "return (i&&i.complete?i.naturalWidth+'x'+i.naturalHeight:'none')+' '+(p?getComputedStyle(p).color:'none');");
        Shown s;
        waitUntil([&] { return ed->evalDoc(look).toString().startsWith(QStringLiteral("2x3 rgb(255")); }, 10000);
        s.look = ed->evalDoc(look).toString();
        s.charset = f.gui().StatusBar->panelText(0);
        return s;
    };
    const Shown want = open(plain);
    ASSERT_EQ(want.look, QStringLiteral("2x3 rgb(255, 0, 0)"));
    ASSERT_NE(want.charset, QStringLiteral("[  ]"));
    f.answer = QMessageBox::Yes;
    const Shown got = open(framed);
    EXPECT_EQ(got.look, want.look);
    EXPECT_EQ(got.charset, want.charset);
    EXPECT_EQ(f.st().GActiveEditor->evalDoc(QStringLiteral("return document.getElementsByTagName('iframe').length;")).toInt(), 0);
    EXPECT_EQ(frameHits, 0) << "the disabled frame was loaded";
    EXPECT_EQ(LoadTextFile(framed).find("<!-- =="), std::string::npos) << "the user's file stays as it is";
}

// The " CSS " and " JAVA " sub-tabs name the page just opened, before they are visited, on every
// road: a local file, a web page, another local file.
TEST(WebGuiUrl, CssAndJavaLabelsNameThePageJustOpened)
{
    TestHttpServer srv;
    srv.server().Get("/w.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><head><title>w</title></head><body><p>w</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    QTemporaryDir files;
    std::vector<std::string> local;
    for (const char *name : {"a.html", "b.html"}) {
        local.push_back(toSjis(files.filePath(QString::fromLatin1(name))));
        std::ofstream(ToSystemPath(local.back()), std::ios::binary) << "<html><head><title>x</title></head><body><p>x</p></body></html>";
    }
    auto &g = f.gui();
    const auto labels = [&] { return std::pair{g.LabelGUICSS->text(), g.LabelGUIJAVA->text()}; };
    const auto named = [](const QString &what) { return std::pair{QStringLiteral("【 ") + what + QStringLiteral(" 】"), QStringLiteral("【 ") + what + QStringLiteral(" 】")}; };

    f.page().GUIFileOpenCommon(local[0]);
    ASSERT_TRUE(WaitEditorReady(f.st().GActiveEditor));
    EXPECT_EQ(labels(), named(fromSjis(local[0])));
    for (QWidget *tab : {g.PageControlWebGUITopTab05CSS, g.PageControlWebGUITopTab06JAVA, g.PageControlWebGUITopTab01Main})
        g.PageControlWebGUITop->setCurrentWidget(tab);
    EXPECT_EQ(labels(), named(fromSjis(local[0])));

    f.open(srv.url("/w.html"));
    EXPECT_EQ(labels(), named(QString::fromStdString(srv.url("/w.html"))));
    f.page().GUIFileOpenCommon(local[1]);
    ASSERT_TRUE(WaitEditorReady(f.st().GActiveEditor));
    EXPECT_EQ(labels(), named(fromSjis(local[1])));
}

TEST(WebGuiUrl, HtmlToSjisKeepsWhatShiftJisLacks)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"plain ascii ?", "plain ascii ?"},
        {"日本語", "日本語"},
        {"a\u00e9b", "a&#233;b"},
        {"x\U0001F600y", "x&#128512;y"},
        {"漢\ud55c字", "漢&#54620;字"},
    };
    for (const auto &c : cases) EXPECT_EQ(HtmlToSjis(QString::fromUtf8(c.in)), sj(c.out)) << c.in;
}


// Each sub-tab's list or pane against what the page holds, through the control's own readers:
// a link once per page (its fragment cut), every script file once and no script that is no
// ".js" file, the inline scripts in their elements with the separator between them.
TEST(WebGuiUrl, PagePartListsOfAKnownPage)
{
    Form f;
    KnownPage k;
    f.page().GUIFileOpenCommon(k.page);
    WebGuiPageControls &g = f.gui();
    const QString sep = QStringLiteral("<!--") + QString(50, u'*') + QStringLiteral("-->");
    const struct {
        QWidget *tab;
        std::function<QStringList()> read;
        QStringList want;
    } rows[] = {
        {g.PageControlWebGUITopTab08Ahref, [&] { return g.ListBoxLinkList->lines(); },
         {QStringLiteral("b.html"), QStringLiteral("b.html#"), QStringLiteral("http://127.0.0.1:9/x.html")}},
        {g.PageControlWebGUITopTab10ImageList, [&] { return g.ListBoxImageList->lines(); },
         {QString::fromStdString(k.path("img/bg.gif")), QStringLiteral("img/p.png"), QStringLiteral("img/q.gif")}},
        {g.PageControlWebGUITopTab06JAVA, [&] { return g.ListBoxGUIJAVA->lines(); },
         {QStringLiteral("js/one.js"), QStringLiteral("js/two.js")}},
        {g.PageControlWebGUITopTab06JAVA,
         [&] { return QStringList{g.MemoGUIJJavaIndivInner->toPlainText().simplified()}; },
         {QStringLiteral("<script type=\"text/javascript\">var inline1=1;</script> %1 "
                         "<script type=\"text/javascript\">var inline2=2;</script>").arg(sep)}},
        {g.PageControlWebGUITopTab05CSS, [&] { return g.ListBoxGUICSS->lines(); }, {QStringLiteral("css/a.css")}},
        {g.PageControlWebGUITopTab05CSS, [&] { return QStringList{g.MemoGUICSSInner->toPlainText().simplified()}; },
         {QStringLiteral("<style type=\"text/css\">p.x{color:blue}</style>")}},
        {g.PageControlWebGUITopTab04Body, [&] { return g.ListBoxAnchor->lines(); },
         {QStringLiteral("top"), QStringLiteral("second")}},
    };
    for (const auto &r : rows) {
        g.PageControlWebGUITop->setCurrentWidget(r.tab);
        EXPECT_EQ(r.read(), r.want) << g.PageControlWebGUITop->tabText(g.PageControlWebGUITop->currentIndex()).toStdString();
    }
    EXPECT_EQ(g.SpinEditLinkEnd->value(), 2);
    EXPECT_EQ(g.SpinEditImageEnd->value(), 2);

    // Shown again for the same page: not rebuilt; another page fills it again.
    g.ListBoxLinkList->clear();
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab01Main);
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab08Ahref);
    EXPECT_EQ(g.ListBoxLinkList->count(), 0);
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab01Main);
    f.page().GUIFileOpenCommon(k.write("other.html", "<html><body><a href=\"q.html\">q</a></body></html>"));
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab08Ahref);
    EXPECT_EQ(g.ListBoxLinkList->lines(), QStringList{QStringLiteral("q.html")});
    EXPECT_EQ(g.SpinEditLinkEnd->value(), 0);
}

// The page's road on the window: a click in a list shows the entry beside it, " Body " lists
// the anchors, the save leaves its lines in the save list and the local-folder pane, and the
// next page opened leaves nothing of this one.
// A page with <base href="../../"> (every page of LibreOffice's help) names its files from that
// folder: a click on a list entry shows the file the page means, not one beside the page.
TEST(WebGuiUrl, ListEntriesOfAPageWithABaseAreReadAgainstIt)
{
    Form f;
    KnownPage k;
    WebGuiPageControls &g = f.gui();
    const std::string page = k.write("ja/text/c.html", "<html><head><base href=\"../../\"><title>c</title></head><body>"
                                                       "<a href=\"b.html\">b</a><img src=\"img/q.gif\"></body></html>");
    f.page().GUIFileOpenCommon(page);
    for (auto [tab, list, pane, entry, file] :
         {std::tuple{g.PageControlWebGUITopTab08Ahref, g.ListBoxLinkList, g.WebBrowserLink, "b.html", "b.html"},
          std::tuple{g.PageControlWebGUITopTab10ImageList, g.ListBoxImageList, g.WebBrowserImageView, "img/q.gif", "img/q.gif"}}) {
        g.PageControlWebGUITop->setCurrentWidget(tab);
        const auto found = list->findItems(QString::fromLatin1(entry), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << list->lines().join(u'|').toStdString();
        list->setCurrentItem(found[0]);
        emit list->itemClicked(found[0].row());
        EXPECT_TRUE(waitUntil([&] { return pane->LocationURL() == k.url(file); }, 30000)) << pane->LocationURL().toStdString();
    }
}

TEST(WebGuiUrl, LocalPageRoadShowsEntriesSavesAndLeavesNothingBehind)
{
    Form f;
    KnownPage k;
    WebGuiPageControls &g = f.gui();
    f.page().GUIFileOpenCommon(k.page);
    auto click = [](TListBox *list, const QString &item) {
        const auto found = list->findItems(item, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << item.toStdString();
        list->setCurrentItem(found[0]);
        emit list->itemClicked(found[0].row());
    };
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab08Ahref);
    click(g.ListBoxLinkList, QStringLiteral("b.html"));
    EXPECT_TRUE(waitUntil([&] { return g.WebBrowserLink->LocationURL() == k.url("b.html"); }, 30000))
        << g.WebBrowserLink->LocationURL().toStdString();
    EXPECT_EQ(g.EditGUILinkURL->text().toStdString(), k.path("b.html"));
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab10ImageList);
    click(g.ListBoxImageList, QStringLiteral("img/q.gif"));
    EXPECT_TRUE(waitUntil([&] { return g.WebBrowserImageView->LocationURL() == k.url("img/q.gif"); }, 30000))
        << g.WebBrowserImageView->LocationURL().toStdString();
    // A bare path (a background image) is shown too.
    click(g.ListBoxImageList, QString::fromStdString(k.path("img/bg.gif")));
    EXPECT_EQ(g.EditGUIImage->text().toStdString(), k.path("img/bg.gif"));

    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab04Body);
    EXPECT_EQ(g.ListBoxAnchor->count(), 2);
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab06JAVA);
    ASSERT_EQ(g.ListBoxGUIJAVA->count(), 2);
    g.ListBoxGUIJAVA->setCurrentRow(0);
    g.EditlGUISelectedJAVA->setText(QStringLiteral("js/one.js"));

    f.page().ToolButtonSaveClick();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    const QStringList saved = g.ListBoxGUISaveList->lines();
    // The head written on one line keeps its order: the title stays at the start of its line.
    EXPECT_EQ(saved.filter(QStringLiteral("<title>parts</title>")).size(), 1) << saved.join(u'\n').toStdString();
    EXPECT_NE(g.RichEditPageControlGUIRightEntireLocalFolder->text().find("var inline2=2;"), std::string::npos);

    // The second page: nothing of the first stays.
    f.page().GUIFileOpenCommon(k.write("plain.html", "<html><head><title>plain</title></head><body><p>x</p></body></html>"));
    for (TListBox *l : {g.ListBoxLinkList, g.ListBoxImageList, g.ListBoxBackGroundList, g.ListBoxAnchor, g.ListBoxGUIJAVA,
                        g.ListBoxGUICSS, g.ListBoxGUISaveList})
        EXPECT_EQ(l->count(), 0) << l->objectName().toStdString();
    EXPECT_TRUE(g.MemoGUIJJavaIndivInner->toPlainText().isEmpty());
    EXPECT_TRUE(g.MemoGUICSSInner->toPlainText().isEmpty());
    EXPECT_TRUE(g.EditGUILinkURL->text().isEmpty());
    EXPECT_TRUE(g.EditGUIImage->text().isEmpty());
    EXPECT_EQ(g.WebBrowserLink->LocationURL(), QStringLiteral("about:blank"));
    EXPECT_EQ(g.WebBrowserImageView->LocationURL(), QStringLiteral("about:blank"));
    for (QWidget *tab : {g.PageControlWebGUITopTab08Ahref, g.PageControlWebGUITopTab10ImageList,
                         g.PageControlWebGUITopTab04Body, g.PageControlWebGUITopTab06JAVA})
        g.PageControlWebGUITop->setCurrentWidget(tab);
    EXPECT_EQ(g.ListBoxLinkList->count(), 0);
    EXPECT_EQ(g.ListBoxImageList->count(), 0);
    EXPECT_EQ(g.ListBoxAnchor->count(), 0);
    EXPECT_EQ(g.ListBoxGUIJAVA->count(), 0);
    EXPECT_TRUE(g.EditlGUISelectedJAVA->text().isEmpty());
}

TEST(WebGuiUrl, PasteOpensOnlyWebAddresses)
{
    std::atomic<int> hits{0};
    TestHttpServer srv;
    srv.server().Get("/pasted.html", [&](const httplib::Request &, httplib::Response &res) {
        ++hits;
        res.set_content("<html><body><p>pasted</p></body></html>", "text/html");
    });
    srv.start();
    Form f;
    for (const char *text : {"pasted.html", "ftp://127.0.0.1/pasted.html", "see http://127.0.0.1/"}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        f.gui().btnGUIEditorURLPaste->click();
    }
    EXPECT_EQ(hits.load(), 0);
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    QGuiApplication::clipboard()->setText(QStringLiteral("  ") + QString::fromStdString(srv.url("/pasted.html")) +
                                          QStringLiteral(" \r\n"));
    f.gui().btnGUIEditorURLPaste->click();
    EXPECT_GT(hits.load(), 0);
    EXPECT_EQ(f.gui().ComboBoxGUIEditorURL->currentText(), QString::fromStdString(srv.url("/pasted.html")));
    EXPECT_EQ(f.caption(), QStringLiteral("0[pasted]"));
}

TEST(WebGuiUrl, TheBrowserButtonOpensTheTrimmedWebAddress)
{
    struct : Form, LaunchesSeen {} f;
    // The box's text, and what the desktop's browser is handed ("" for nothing).
    const struct {
        const char *box, *opened;
    } addresses[] = {
        {"ftp://example.invalid/a.html", ""},
        {"page.html", ""},
        {"https://example.invalid/a.html", "https://example.invalid/a.html"},
        {"  https://example.invalid/b.html ", "https://example.invalid/b.html"},
        {" http://example.invalid/c.html", "http://example.invalid/c.html"},
    };
    for (const auto &a : addresses) {
        f.opened.clear();
        f.gui().ComboBoxGUIEditorURL->setEditText(QString::fromLatin1(a.box));
        f.gui().sbWebGUIEditorOpenIE->click();
        EXPECT_EQ(f.opened, *a.opened ? std::vector<std::string>{a.opened} : std::vector<std::string>{}) << a.box;
    }
}

// A server that stalls, drips or never ends holds no window: its event loop runs throughout the
// open, the status bar shows the progress, the URL row's button (now "中止") or Esc stops the
// fetch within a second, and a body past the page's bound fails with its reason.
TEST(WebGuiUrl, AFetchThatHoldsOnLeavesTheWindowAnsweringAndStops)
{
    std::atomic<bool> quit{false};
    TestHttpServer srv;
    srv.onStop([&] { quit = true; });
    // Half a page, then silence until the test ends.
    srv.server().Get("/stall.html", [&quit](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/html", [&quit](size_t offset, httplib::DataSink &sink) {
            if (offset == 0) return sink.write("<html><body><p>half", 19);
            for (int i = 0; i < 600 && !quit; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        });
    });
    // A byte now and then, never the end.
    srv.server().Get("/drip.html", [&quit](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/html", [&quit](size_t, httplib::DataSink &sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(quit ? 0 : 50));
            return !quit && sink.write("x", 1);
        });
    });
    // Bytes made as they are sent, far past a page's bound.
    srv.server().Get("/endless.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink &sink) {
            static const std::string chunk(64 << 10, 'e');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    srv.start();
    Form f;
    QPushButton *go = f.gui().btnGUIEditorURLNavigate;
    const QString caption = go->text();
    for (const char *route : {"/stall.html", "/drip.html"}) {
        SCOPED_TRACE(route);
        int ticks = 0;
        bool sawProgress = false, sawStopCaption = false;
        QString progress;
        QTimer tick;
        // What the window showed while the fetch ran (the last tick may come after the stop).
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            if (!f.page().openRunning()) return;
            progress = f.gui().StatusBar->currentMessage();
            sawProgress = sawProgress || progress.contains(QStringLiteral("取得中"));
            sawStopCaption = sawStopCaption || go->text() == QStringLiteral("中止");
        });
        tick.start(20);
        std::chrono::steady_clock::time_point stopAt;
        // The user's stop, once the window has shown it answers: the button for the first
        // server, Esc for the second.
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            if (ticks < 25 || stopAt != std::chrono::steady_clock::time_point()) return;
            stopAt = std::chrono::steady_clock::now();
            if (std::string(route) == "/stall.html")
                go->click();
            else
                QTest::keyClick(f.form.get(), Qt::Key_Escape);
        });
        stopper.start(20);
        // What the lower tabs write there meanwhile must not pass for the page's charset.
        f.gui().StatusBar->setPanelText(0, QStringLiteral(" H: [ 100 ]"));
        f.open(srv.url(route));
        const auto ended = std::chrono::steady_clock::now();
        tick.stop();
        stopper.stop();
        ASSERT_NE(stopAt, std::chrono::steady_clock::time_point()) << "the open ended before the stop";
        EXPECT_LT(ended - stopAt, std::chrono::seconds(1));
        EXPECT_GE(ticks, 25) << "the window's timers ran during the fetch";
        EXPECT_TRUE(sawProgress) << progress.toStdString();
        EXPECT_TRUE(sawStopCaption);
        EXPECT_EQ(go->text(), caption);
        EXPECT_FALSE(f.page().openRunning());
        EXPECT_TRUE(f.gui().StatusBar->panelText(2).contains(QStringLiteral("中止しました")));
        EXPECT_EQ(f.gui().StatusBar->panelText(0), QString()) << "no page opened, no charset";
    }
    EXPECT_TRUE(f.messages.isEmpty()) << "a stop the user asked for needs no message";

    f.gui().StatusBar->setPanelText(0, QStringLiteral(" H: [ 100 ]"));
    f.open(srv.url("/endless.html"));
    EXPECT_EQ(f.gui().StatusBar->panelText(0), QString());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("大きすぎる"))) << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("32 MB"))) << f.messages[0].toStdString();
    quit = true;
}

// The charset panel names the page's own encoding whichever road opened it, from the address row
// or from the file, and a tab switch says the same; once the page is written over its file in
// Shift_JIS it names that on every road, and a save to another file changes nothing.
TEST(WebGuiUrl, TheCharsetPanelAgreesOnEveryRoad)
{
    const std::string text = "<title>t</title></head><body><p>\xE6\x97\xA5\xE6\x9C\xAC</p></body></html>";
    const std::vector<std::string> pages = {
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">" + text,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />" + text,
    };
    std::string served;
    TestHttpServer srv;
    srv.server().Get("/u.html", [&](const httplib::Request &, httplib::Response &res) { res.set_content(served, "text/html"); });
    srv.start();
    Form f;
    QTemporaryDir dir;
    std::string saveAs;
    f.page().dialogs.saveHtml = [&](QWidget *, const std::string &) { return saveAs; };
    const auto panel = [&] { return f.gui().StatusBar->panelText(0).toStdString(); };
    const auto switchBack = [&] { f.page().PageControlGUILeftChange(); };
    for (const std::string &page : pages) {
        SCOPED_TRACE(page.substr(0, 40));
        served = page;
        const std::string path = toSjis(dir.filePath(QStringLiteral("u.html")));
        std::ofstream(ToSystemPath(path), std::ios::binary | std::ios::trunc) << page;
        f.open(srv.url("/u.html"));
        EXPECT_EQ(panel(), "[ UTF-8 ]");
        guiOf(*f.form).BtnEditDownloadLocalFile->setText(fromSjis(path));
        f.page().btnOpenFileDirectClick();
        EXPECT_EQ(panel(), "[ UTF-8 ]");
        // The marked save goes to another file: the page is still the UTF-8 one.
        saveAs = toSjis(dir.filePath(QStringLiteral("other.html")));
        f.page().btnGUISaveLocalHTMLSrcWihtIndentClick();
        ASSERT_TRUE(QFileInfo::exists(fromSjis(saveAs)));
        EXPECT_EQ(panel(), "[ UTF-8 ]");
        switchBack();
        EXPECT_EQ(panel(), "[ UTF-8 ]");
        f.gui().ToolButtonSave->click();
        EXPECT_EQ(panel(), "[ Shift_JIS ]");
        switchBack();
        EXPECT_EQ(panel(), "[ Shift_JIS ]");
    }
}

// An EUC-JP page that declares nothing and holds little but ASCII: the engine alone guesses it
// Western. Opened by its address it is the page the program reads, as when opened as a file,
// and its save keeps its characters.
TEST(WebGuiUrl, AnUndeclaredPageIsReadByTheProgramsOwnDetection)
{
    const std::string page = "<html><head><title>g</title></head><body><p>" + SjisToEuc(sj("ΑΒΓ 日本"), 0) +
                             " alpha beta gamma</p></body></html>";
    TestHttpServer srv;
    srv.server().Get("/g.html", [&](const httplib::Request &, httplib::Response &res) { res.set_content(page, "text/html"); });
    srv.start();
    Form f;
    f.open(srv.url("/g.html"));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->evalDoc(QStringLiteral("return document.body.textContent;")).toString(),
              QStringLiteral("ΑΒΓ 日本 alpha beta gamma"));
    QTemporaryDir dir;
    const std::string saveAs = toSjis(dir.filePath(QStringLiteral("g.html")));
    f.page().dialogs.saveHtml = [&](QWidget *, const std::string &) { return saveAs; };
    f.page().btnGUISaveLocalHTMLSrcWihtIndentClick();
    std::ifstream in(ToSystemPath(saveAs), std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(saved.find("<p>&Alpha;&Beta;&Gamma; " + sj("日本") + " alpha"), std::string::npos) << saved;
    // The hidden editor that the re-indentation reads holds the same page.
    f.page().TimerGUIIndentTimer();
    ASSERT_TRUE(waitUntil([&] { return f.st().GIndentSourceReady; }, 15000));
    f.page().btnGUITDCheckClick();
    const std::string reindented = f.gui().RichEditPageControlGUIRightEntireSrcAfter->text();
    EXPECT_NE(reindented.find(" " + sj("日本") + " alpha"), std::string::npos) << reindented;
    EXPECT_NE(reindented.find("&Alpha;&Beta;&Gamma;"), std::string::npos) << reindented;
}

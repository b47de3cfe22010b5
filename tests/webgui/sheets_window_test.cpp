// The WebGUI page's style sheets, scripts, colour lists and link and frame lists on a real
// (offscreen) window, against a local HTTP server and files in a temporary folder.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "support/DownloadTabControls.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "encoding/JCode.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiToolPages.h"
#include "webgui/WebGuiText.h"
#include "support/MainWindow.h"
#include "support/WebGuiPageControls.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Writes the bytes exactly as given, in binary mode so "\r\n" is never translated. The unnamed
// stream closes at the end of the statement, so the file is complete before the next line reads
// it. A failed open is silent.
void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

int occurrences(const std::string &text, const std::string &s)
{
    int n = 0;
    // The search resumes at at + 1, so overlapping matches count: "aa" occurs 3 times in "aaaa".
    // An empty needle matches at every position, giving text.size() + 1.
    for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) ++n;
    return n;
}

// MessagesSeen is a base listed before MainWindow, so it is constructed first and destroyed last.
// Each Form owns its own temporary folder, which is removed with its contents when the Form is
// destroyed.
struct Form : MessagesSeen, MainWindow {
    QTemporaryDir files;

    Form() : MainWindow(false)
    {
        // The window is sized and shown so that widgets get real geometry. The colour test reads
        // painted pixels, and the link test compares widths, so both depend on this.
        form->resize(1400, 1000);
        show();
        // Makes the WebGUI tab the current top page, so its controls are the ones laid out and
        // visible.
        form->frame.PageControlMainTop->setCurrentWidget(form->frame.PageControlMainTopTab06WebGUI);
    }
    WebGuiSheetsPage &sheets() { return *form->webGuiPage().tools().sheets; }
    WebGuiListsPage &lists() { return *form->webGuiPage().tools().lists; }
    WebGuiPageControls &gui() { return gui_(*form); }
    WebGuiPageControlsOf gui_;
    AppState &st() { return form->state(); }
    // Paths go through toSjis because the page code takes Shift_JIS std::strings. Expected strings
    // built with SheetFileBlock must use this same form to compare equal.
    std::string path(const std::string &name) const { return toSjis(files.filePath(QString::fromStdString(name))); }
    std::string file(const std::string &name, const std::string &text)
    {
        const std::string p = path(name);
        // std::ofstream does not create folders, so missing parents such as site/html/sub are made
        // first. The Shift_JIS path is turned back into a QString for Qt.
        QDir().mkpath(QFileInfo(fromSjis(p)).absolutePath());
        writeFile(p, text);
        return p;
    }
    // Acts like a user's click. Other selections are cleared, the row is made current and
    // selected, then the handler is called directly instead of through a signal. Row must be in
    // range, since item(row) is dereferenced.
    void click(TListBox *l, int row, const std::function<void()> &handler)
    {
        l->clearSelection();
        l->setCurrentRow(row);
        l->item(row)->setSelected(true);
        handler();
    }
};

}  // namespace

// Items in the sheet list are resolved against the editor's address /site/index.html. So
// "css/main.css" becomes /site/css/main.css, "/site/css/inner.css" stays as it is, and "gone.css"
// becomes /site/gone.css.
TEST(WebGuiSheets, AggregationFromTheServer)
{
    TestHttpServer srv;
    auto &s = srv.server();
    s.Get("/site/css/main.css", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("@import \"inner.css\";\r\nbody{color:#FF0000}\r\n", "text/css");
    });
    s.Get("/site/css/inner.css", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("p{color:#00f}\r\n", "text/css");
    });
    // Answers with status 200 and an HTML body. The code must recognise the missing sheet from the
    // content type or body, not from the status.
    s.Get("/site/gone.css", [](const httplib::Request &, httplib::Response &r) {
        // A site that answers a missing file with its own page.
        r.set_content("<!DOCTYPE html><html><body>Not found</body></html>", "text/html");
    });
    s.Get("/site/bom.css", [](const httplib::Request &, httplib::Response &r) {
        // The three bytes EF BB BF are the UTF-8 byte-order mark. Line ends here are bare "\n".
        r.set_content("\xEF\xBB\xBF" "a{color:#0a0a0a}\n", "text/css");
    });
    s.Get("/site/euc.css", [](const httplib::Request &, httplib::Response &r) {
        // Bare "\n" line ends with two blank lines. The expected block has every line end as
        // "\r\n" and keeps the blank lines.
        r.set_content("a{}\n\n\nb{}\n", "text/css");
    });
    s.Get("/site/js/app.js", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("var a=1;var b=2;\n", "application/javascript");
    });
    // Routes are registered before start so the server never answers a request with no handler.
    srv.start();

    Form f;
    auto &g = f.gui();
    g.ComboBoxGUIEditorURL->setEditText(QString::fromStdString(srv.url("/site/index.html")));
    g.ListBoxGUICSS->addItems({QStringLiteral("css/main.css"), QStringLiteral("/site/css/inner.css"), QStringLiteral("gone.css")});

    // One sheet: its block in the single view, appended to the aggregated text, colours listed.
    f.click(g.ListBoxGUICSS, 0, [&] { f.sheets().ListBoxGUICSSClick(); });
    // A single click shows only that sheet. The @import is not followed, which is why the expected
    // block holds main.css's text alone.
    const std::string mainUrl = srv.url("/site/css/main.css");
    const std::string mainBlock = SheetFileBlock(mainUrl, "@import \"inner.css\";\r\nbody{color:#FF0000}\r\n");
    EXPECT_EQ(g.MemoGUICSSIndiv->text(), mainBlock);
    EXPECT_EQ(g.MemoGUICSS->text(), mainBlock);
    EXPECT_EQ(g.PageControlWebGUITopTab05CSSRight->currentWidget(), g.PageControlWebGUITopTab05CSSRightTab02Indiv);
    // The edit box gets the clicked sheet's folder address, with its trailing slash.
    EXPECT_EQ(g.EditGUICSS->text().toStdString(), srv.url("/site/css/"));
    EXPECT_EQ(dlOf(*f.form).ComboBoxURLDirect->currentText().toStdString(), mainUrl);
    // Only main.css's own colour is listed, because inner.css's #00f was not fetched by this
    // click.
    ASSERT_EQ(g.ListBoxGUICSSColorList->count(), 1);
    EXPECT_TRUE(g.ListBoxGUICSSColorList->item(0)->text().startsWith(QStringLiteral("#FF0000")));
    EXPECT_EQ(g.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop->count(), 1);
    // The same reference twice is appended twice.
    f.click(g.ListBoxGUICSS, 0, [&] { f.sheets().ListBoxGUICSSClick(); });
    // There is no de-duplication on this road. A second click appends a second identical block.
    EXPECT_EQ(g.MemoGUICSS->text(), mainBlock + mainBlock);

    // A server that answers with an HTML page: the not-on-server block under the reference.
    f.click(g.ListBoxGUICSS, 2, [&] { f.sheets().ListBoxGUICSSClick(); });
    // The banner, message and closing rule of 77 '=' are compared byte for byte. Changing the
    // banner text or the rule's width breaks this expectation.
    EXPECT_EQ(g.MemoGUICSSIndiv->text(),
              sj("/*********■■【 gone.css 】●● **********/\r\n\r\nＷｅｂファイルがサイトのサーバーに存在しないため、ダウンロードできませんでした\r\n/* ") +
                  std::string(77, '=') + " */\r\n\r\n");

    // "全CSSﾌｧｲﾙの統合" starts from the page's own sheet; the first banner starts a line of its own.
    g.MemoGUICSSInner->setText("h1{}");
    // The inner text "h1{}" has no line end. The check below shows a "\r\n" is put before the
    // first banner.
    g.btnMakeCSSText->click();
    const std::string all = g.MemoGUICSS->text();
    // rfind(x, 0) == 0 is a starts-with test.
    EXPECT_EQ(all.rfind("h1{}\r\n/*****", 0), 0u) << all;
    EXPECT_NE(all.find(SheetFileBlock(srv.url("/site/css/inner.css"), "p{color:#00f}\r\n")), std::string::npos);
    EXPECT_NE(all.find(sj("Ｗｅｂファイル")), std::string::npos);
    // The right-hand source pane mirrors the aggregated text exactly.
    EXPECT_EQ(g.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->text(), all);
    g.btnClearGUICSS->click();
    // Clearing leaves only the inner sheet's text, now ended with "\r\n".
    EXPECT_EQ(g.MemoGUICSS->text(), "h1{}\r\n");

    // Charset items: UTF-8 drops the byte-order mark before the first selector; EUC-JP keeps blank lines.
    g.ListBoxGUICSS->clear();
    // After the clear, row 0 is bom.css and row 1 is euc.css.
    g.ListBoxGUICSS->addItems({QStringLiteral("bom.css"), QStringLiteral("euc.css")});
    g.RadioGroupWebGUICSS->setItemIndex(2);
    f.click(g.ListBoxGUICSS, 0, [&] { f.sheets().ListBoxGUICSSClick(); });
    // The expected block has no byte-order mark, and its "\n" has become "\r\n".
    EXPECT_EQ(g.MemoGUICSSIndiv->text(), SheetFileBlock(srv.url("/site/bom.css"), "a{color:#0a0a0a}\r\n"));
    g.RadioGroupWebGUICSS->setItemIndex(1);
    f.click(g.ListBoxGUICSS, 1, [&] { f.sheets().ListBoxGUICSSClick(); });
    EXPECT_EQ(g.MemoGUICSSIndiv->text(), SheetFileBlock(srv.url("/site/euc.css"), "a{}\r\n\r\n\r\nb{}\r\n"));

    // A script, laid out one statement a line when asked.
    g.ListBoxGUIJAVA->addItem(QStringLiteral("js/app.js"));
    // With this box checked, "var a=1;var b=2;\n" is split after each ';' into "var a=1;\r\nvar
    // b=2;\r\n".
    g.CheckBoxFixJS->setChecked(true);
    f.click(g.ListBoxGUIJAVA, 0, [&] { f.sheets().ListBoxGUIJAVAClick(); });
    const std::string js = g.MemoGUIJJavaIndiv->text();
    EXPECT_NE(js.find("var a=1;\r\nvar b=2;\r\n"), std::string::npos) << js;
    EXPECT_EQ(g.PageControlGUIJAVA->currentWidget(), g.PageControlGUIJAVATab02JavaIndiv);
    g.MemoGUIJJavaIndivInner->setText("//inner\r\n");
    g.btnMakeJAVAText->click();
    // The inner script memo's text leads the joined script text, followed by the fetched files.
    EXPECT_EQ(g.MemoGUIJAVA->text().rfind("//inner\r\n", 0), 0u);
    EXPECT_NE(g.MemoGUIJAVA->text().find("var a=1;"), std::string::npos);
}

// On the local road, each @import is resolved from the importing sheet's own folder. common.css is
// imported by both a.css and b.css, and "../up.css" resolves to site/up.css.
TEST(WebGuiSheets, LocalPageSheetsAndMissingSheet)
{
    Form f;
    auto &g = f.gui();
    const std::string page = f.file("site/html/page.html", "<html></html>");
    f.file("site/html/a.css", "@import \"common.css\";\r\na{}\r\n");
    f.file("site/html/b.css", "@import \"common.css\";\r\n@import \"../up.css\";\r\nb{}\r\n");
    f.file("site/html/common.css", "c{}\r\n");
    f.file("site/up.css", "u{}\r\n");
    f.file("site/html/sub/a.css", "s{}\r\n");
    TListBox *refs = dlOf(*f.form).ListBoxComprehensiveCSSList;
    refs->addItems({QStringLiteral("a.css"), QStringLiteral("sub/a.css"), QStringLiteral("b.css")});
    // Takes the page's path and the reference lines. The result is written into MemoGUICSS.
    f.sheets().GUICSSLocalFile2TextView(page, refs->lines());
    const std::string text = g.MemoGUICSS->text();
    auto count = [&](const std::string &s) { return occurrences(text, s); };
    // Unlike repeated clicks on the server road, this join writes each distinct file once, even
    // when several sheets import it.
    EXPECT_EQ(count(SheetFileBlock(f.path("site/html/common.css"), "c{}\r\n")), 1) << text;
    EXPECT_EQ(count(SheetFileBlock(f.path("site/up.css"), "u{}\r\n")), 1) << text;
    // sub/a.css has the same file name as a.css but is a different file, so it still gets its own
    // block.
    EXPECT_EQ(count(SheetFileBlock(f.path("site/html/sub/a.css"), "s{}\r\n")), 1) << text;
    // A repeated file name hides nothing after it.
    QStringList obtained;
    for (int i = 0; i < dlOf(*f.form).ListBoxObtainedCSS->count(); ++i) obtained << dlOf(*f.form).ListBoxObtainedCSS->item(i)->text();
    EXPECT_TRUE(obtained.filter(QStringLiteral("○　b.css")).size() == 1) << obtained.join(u'|').toStdString();
    // The three references become five, because the join adds entries to this list while it runs.
    EXPECT_EQ(refs->count(), 5);

    // A reference of a local page that is not on disk: the message, and the download box gets it.
    g.ListBoxGUICSS->addItem(QStringLiteral("missing.css"));
    f.st().GGUIFile = page;
    g.ComboBoxGUIEditorURL->setEditText(QStringLiteral("http://h.jp/"));
    f.click(g.ListBoxGUICSS, 0, [&] { f.sheets().ListBoxGUICSSClick(); });
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(fromSjis(f.st().GMsgPathNotFound)));
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("missing.css")));
    EXPECT_EQ(dlOf(*f.form).ComboBoxURLDirect->currentText(), QStringLiteral("http://h.jp/missing.css"));
    // When the file is absent, a message is shown and the single-sheet view is left empty rather
    // than filled with a banner.
    EXPECT_TRUE(g.MemoGUICSSIndiv->text().empty());
}

TEST(WebGuiSheets, OpeningALocalPageJoinsItsSheets)
{
    Form f;
    auto &g = f.gui();
    const std::string page = f.file("site/page.html",
                                    "<html><head><title>t</title>\r\n<link rel=\"stylesheet\" href=\"css/a.css\">\r\n"
                                    "<link rel=\"stylesheet\" href=\"css/b.css\">\r\n<link rel=\"stylesheet\" href=\"gone.css\">\r\n"
                                    "</head><body><p>x</p></body></html>\r\n");
    f.file("site/css/a.css", "@import \"common.css\";\r\na{}\r\n");
    f.file("site/css/b.css", "@import \"common.css\";\r\nb{}\r\n");
    f.file("site/css/common.css", "c{}\r\n");
    // Opening the file reads its <link> sheets, follows their imports from the sheets' folder, and
    // joins them into MemoGUICSS.
    f.form->webGuiPage().GUIFileOpenCommon(page);
    QStringList refs;
    for (int i = 0; i < dlOf(*f.form).ListBoxComprehensiveCSSList->count(); ++i)
        refs << dlOf(*f.form).ListBoxComprehensiveCSSList->item(i)->text();
    // The reference list gains the imported sheet as a full Shift_JIS path.
    EXPECT_TRUE(refs.contains(fromSjis(f.path("site/css/common.css")))) << refs.join(u'|').toStdString();
    const std::string text = g.MemoGUICSS->text();
    auto count = [&](const std::string &s) { return occurrences(text, s); };
    // common.css, imported by both a.css and b.css, is still written once.
    EXPECT_EQ(count(SheetFileBlock(f.path("site/css/common.css"), "c{}\r\n")), 1) << text;
    EXPECT_EQ(count(SheetFileBlock(f.path("site/css/a.css"), "@import \"common.css\";\r\na{}\r\n")), 1) << text;
    // The missing sheet: its banner with nothing under it.
    EXPECT_EQ(count(SheetFileBlock(f.path("site/gone.css"), "")), 1) << text;
    // On this road a missing sheet gets its banner with empty content, not the not-on-server
    // message used for fetched sheets.
    EXPECT_EQ(g.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->text(), text);
}

// A page with <base href="../../"> (LibreOffice's help) names its sheets from that folder.
TEST(WebGuiSheets, ALocalPageWithABaseJoinsTheSheetsItMeans)
{
    Form f;
    auto &g = f.gui();
    // <base href="../../"> from site/ja/text points to site/. So css/a.css means site/css/a.css,
    // not site/ja/text/css/a.css.
    const std::string page = f.file("site/ja/text/page.html",
                                    "<html><head><base href=\"../../\"><title>t</title>\r\n"
                                    "<link rel=\"stylesheet\" href=\"css/a.css\">\r\n</head><body><p>x</p></body></html>\r\n");
    f.file("site/css/a.css", "@import \"common.css\";\r\na{}\r\n");
    f.file("site/css/common.css", "c{}\r\n");
    f.form->webGuiPage().GUIFileOpenCommon(page);
    const std::string text = g.MemoGUICSS->text();
    EXPECT_EQ(occurrences(text, SheetFileBlock(f.path("site/css/a.css"), "@import \"common.css\";\r\na{}\r\n")), 1) << text;
    EXPECT_EQ(occurrences(text, SheetFileBlock(f.path("site/css/common.css"), "c{}\r\n")), 1) << text;
    // A click on the sheet's entry shows that sheet.
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab05CSS);
    // The list holds the href as written in the page. The click must resolve it against the base
    // to find the file.
    ASSERT_EQ(g.ListBoxGUICSS->lines(), QStringList{QStringLiteral("css/a.css")});
    f.click(g.ListBoxGUICSS, 0, [&] { f.sheets().ListBoxGUICSSClick(); });
    // No path-not-found message appears, so the base was applied on the click as well.
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
    EXPECT_NE(g.MemoGUICSSIndiv->text().find("a{}"), std::string::npos) << g.MemoGUICSSIndiv->text();
}

TEST(WebGuiSheets, ColourRowsPaintedAndCopied)
{
    Form f;
    auto &g = f.gui();
    // The colour inside the comment is not listed. With h1, .a, .b, .c and .d, five colours
    // remain.
    g.MemoGUICSSInner->setText("<style type=\"text/css\">\r\n/* #123456 */\r\nh1{color:#FFFFFF}\r\n.a{color:#0A0A0A}\r\n"
                               ".b{color:#808080}\r\n.c{color:#00F}\r\n.d{color:#fff}\r\n</style>\r\n");
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab05CSS);
    g.PageControlWebGUITopTab05CSSRight->setCurrentWidget(g.PageControlWebGUITopTab05CSSRightTab03Inner);
    g.btnGetGUIColor->click();
    TListBox *list = g.ListBoxGUICSSColorList;
    ASSERT_EQ(list->count(), 5);
    // The first row starts with the value and ends with the selector "h1". Nothing from the
    // <style> line leaks into it.
    EXPECT_FALSE(list->item(0)->text().contains(QStringLiteral("style"))) << list->item(0)->text().toStdString();
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("#FFFFFF")));
    EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("h1")));

    // Each row as painted: its own colour behind, a readable text colour.
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->visualItemRect(list->item(4)).height() == 16; }, 3000));
    // Painting follows show() asynchronously, so the grab waits until the list is visible and its
    // rows are 16 px high.
    const QImage shot = list->viewport()->grab().toImage();
    // These are the row colours in hex: FFFFFF = 255,255,255, 0A0A0A = 10,10,10, 808080 =
    // 128,128,128, 00F = 0,0,255, and short fff = white.
    const std::vector<QColor> backs = {QColor(255, 255, 255), QColor(10, 10, 10), QColor(128, 128, 128), QColor(0, 0, 255),
                                       QColor(255, 255, 255)};
    for (int i = 0; i < 5; ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        const qreal dpr = shot.devicePixelRatio();
        // Samples 3 px in from the right edge and 2 px below the top, away from the text at the
        // left. Positions are scaled by the device pixel ratio because the grabbed image is in
        // device pixels.
        EXPECT_EQ(shot.pixelColor(int((r.right() - 3) * dpr), int((r.top() + 2) * dpr)), backs[std::size_t(i)]) << i;
    }

    // A click copies the value; the right pane's list copies it lower-cased.
    f.click(list, 3, [&] { f.sheets().ListBoxGUICSSColorListClick(); });
    // Row 3 is ".c{color:#00F}". The clipboard and colour box get the value as written, and
    // EditGUICSS gets the selector.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#00F"));
    EXPECT_EQ(g.EditCSSColor->text(), QStringLiteral("#00F"));
    EXPECT_EQ(g.EditGUICSS->text(), QStringLiteral(".c"));
    f.click(g.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop, 0,
            [&] { f.sheets().ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTopClick(); });
    // Row 0 of the right pane's list is #FFFFFF, copied lower-cased.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#ffffff"));

    // Without duplicates: sorted values only.
    g.CheckBoxCSSColorDupIgnore->setChecked(true);
    g.btnGetGUIColor->click();
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text().trimmed();
    // The sort ignores case: "#fff" sorts before "#FFFFFF" as a shorter prefix. Both stay, so
    // duplicates are judged by the text and not by the colour value.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("#00F"), QStringLiteral("#0A0A0A"), QStringLiteral("#808080"), QStringLiteral("#fff"),
                            QStringLiteral("#FFFFFF")}));
}

TEST(WebGuiLists, LinksAndFrames)
{
    std::atomic<bool> slowServed{false};
    TestHttpServer srv;
    srv.server().Get("/frames.html", [&](const httplib::Request &, httplib::Response &r) {
        // The 600 ms delay lets the check right after the frame button's click show that the click
        // waited for the load.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        r.set_content("<html><frameset cols=\"50%,50%\"><frame src=\"left.html\"><frame src=\"right.html\"></frameset></html>",
                      "text/html");
        slowServed = true;
    });
    srv.server().Get("/left.html", [](const httplib::Request &, httplib::Response &r) {
        // Three "\r\n" in a row. The frame view expects them collapsed to one.
        r.set_content("<html>\r\n\r\n\r\n<body>left</body></html>", "text/html");
    });
    srv.server().Get("/right.html", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("<html><body>right</body></html>", "text/html");
    });
    srv.server().Get("/plain.html", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("<html><body>plain</body></html>", "text/html");
    });
    srv.start();

    Form f;
    auto &g = f.gui();
    // The sub-tab shows its pane beside the list.
    g.PageControlWebGUITop->setCurrentWidget(g.PageControlWebGUITopTab08Ahref);
    // Layout after a tab switch is not immediate, so the width comparison is polled for up to 3 s.
    EXPECT_TRUE(waitUntil([&] { return g.WebBrowserLink->width() > g.ListBoxLinkList->width(); }, 3000))
        << g.WebBrowserLink->width() << " " << g.ListBoxLinkList->width();
    g.ListBoxLinkList->clear();
    const std::string local = f.file("l.html", "<html><body>local</body></html>");
    g.ListBoxLinkList->addItems({QString::fromStdString(srv.url("/plain.html")), fromSjis(local)});
    f.click(g.ListBoxLinkList, 0, [&] { f.lists().ListBoxLinkListClick(); });
    EXPECT_EQ(g.EditGUILinkURL->text().toStdString(), srv.url("/plain.html"));
    // The browser pane navigates asynchronously, so its location is polled for up to 10 s.
    EXPECT_TRUE(waitUntil([&] { return g.WebBrowserLink->LocationURL().endsWith(QStringLiteral("/plain.html")); }, 10000));
    f.click(g.ListBoxLinkList, 1, [&] { f.lists().ListBoxLinkListClick(); });
    EXPECT_EQ(g.EditGUILinkURL->text(), fromSjis(local));
    // The path shows from its start, in an edit as wide as most of the view it stands above.
    EXPECT_EQ(g.EditGUILinkURL->cursorPosition(), 0);
    EXPECT_GE(g.EditGUILinkURL->width(), g.WebBrowserLink->width() / 2);
    // The index records the last clicked row. A click with nothing selected changes neither index:
    // the link index stays 1 and the image index stays -1.
    EXPECT_EQ(f.st().GLinkViewIndex, 1);
    g.ListBoxLinkList->clearSelection();
    f.lists().ListBoxLinkListClick();
    EXPECT_EQ(f.st().GImageViewIndex, -1);
    EXPECT_EQ(f.st().GLinkViewIndex, 1);

    // A frameset served slowly: its frames are listed once it has loaded.
    g.WebBrowserDownload->Navigate(QString::fromStdString(srv.url("/plain.html")));
    // Waiting until the download browser is idle makes the frameset navigation start from a
    // settled state.
    ASSERT_TRUE(waitUntil([&] { return !g.WebBrowserDownload->Busy(); }, 10000));
    g.cbDownloadURL->setEditText(QString::fromStdString(srv.url("/frames.html")));
    g.sbFrameNavigate->click();
    EXPECT_TRUE(slowServed);
    QStringList frames;
    for (int i = 0; i < g.ListBoxFrameURL->count(); ++i) frames << g.ListBoxFrameURL->item(i)->text();
    // The frames' src values are resolved against frames.html. This road does not list the
    // frameset's own address.
    EXPECT_EQ(frames, (QStringList{QString::fromStdString(srv.url("/left.html")), QString::fromStdString(srv.url("/right.html"))}));

    // A frame's HTML, its triple line breaks made one.
    f.click(g.ListBoxFrameURL, 0, [&] { f.lists().ListBoxFrameURLClick(); });
    EXPECT_EQ(g.RichEditFrame->text(), "<html>\r\n<body>left</body></html>");
    // A clicked frame's address is also put into the download page's URL box.
    EXPECT_EQ(dlOf(*f.form).ComboBoxUrl->currentText().toStdString(), srv.url("/left.html"));

    // "file://" items load without a fetch, the box shows the path.
    g.ListBoxFrameURL->addItem(QStringLiteral("file://") + fromSjis(local));
    f.click(g.ListBoxFrameURL, 2, [&] { f.lists().ListBoxFrameURLClick(); });
    EXPECT_EQ(g.cbDownloadURL->currentText(), fromSjis(local));
    EXPECT_TRUE(g.RichEditFrame->text().empty());
    EXPECT_TRUE(waitUntil([&] { return g.WebBrowserDownload->LocationURL().endsWith(QStringLiteral("/l.html")); }, 10000));

    // A page without frames hands nothing to the download page.
    ASSERT_TRUE(waitUntil([&] { return !g.WebBrowserDownload->Busy(); }, 10000));
    const int before = dlOf(*f.form).ListBoxFrameSet->count();
    g.btnSetFrameSet->click();
    // The download browser now shows l.html, which has no frames, so the frame-set list is left as
    // it was.
    EXPECT_EQ(dlOf(*f.form).ListBoxFrameSet->count(), before);

    // A frameset opened on the WebGUI page: the page first, then its frames.
    g.ComboBoxGUIEditorURL->setEditText(QString::fromStdString(srv.url("/frames.html")));
    // This road lists the frameset's own address first, then its frames, and switches to the Frame
    // tab.
    f.form->webGuiPage().btnGUIEditorURLNavigateClick();
    EXPECT_EQ(g.PageControlWebGUITop->currentWidget(), g.PageControlWebGUITopTab07Frame);
    frames.clear();
    for (int i = 0; i < g.ListBoxFrameURL->count(); ++i) frames << g.ListBoxFrameURL->item(i)->text();
    EXPECT_EQ(frames, (QStringList{QString::fromStdString(srv.url("/frames.html")), QString::fromStdString(srv.url("/left.html")),
                                   QString::fromStdString(srv.url("/right.html"))}));
    EXPECT_NE(g.RichEditFrame->text().find("left"), std::string::npos) << g.RichEditFrame->text();

    // Its frames join the download page's frame list, after what it held.
    TListBox *frameSet = dlOf(*f.form).ListBoxFrameSet;
    frameSet->addItem(QStringLiteral("http://kept.jp/"));
    // The expected list is taken before the click: what the list held, then the two frames in
    // order.
    const QStringList joined = frameSet->lines() + QStringList{QString::fromStdString(srv.url("/left.html")),
                                                               QString::fromStdString(srv.url("/right.html"))};
    g.cbDownloadURL->setEditText(QString::fromStdString(srv.url("/frames.html")));
    g.btnSetFrameSet->click();
    EXPECT_EQ(frameSet->lines(), joined);
}

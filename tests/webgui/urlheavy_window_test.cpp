// The URL row's open of heavy pages served from 127.0.0.1: a long attribute, deep nesting and
// many links. Each open ends, whole or with a Japanese reason, and the window keeps answering.
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "platform/TRichEdit.h"
#include "state/AppState.h"
#include "support/BatchViewPageControls.h"
#include "support/MainWindow.h"
#include "support/Gate.h"
#include "support/HeavyPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include "base/LineEnds.h"
#include "encoding/JCode.h"
#include "html/HtmlNormalize.h"
#include "html/PageSections.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The longest time the window's thread spent awake in one pass of its event loop.
class PassWatch {
public:
    PassWatch()
    {
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
        a_ = QObject::connect(d, &QAbstractEventDispatcher::awake, d, [this] { mark(true); }, Qt::DirectConnection);
        b_ = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [this] { mark(false); }, Qt::DirectConnection);
        t_.start();
    }
    ~PassWatch()
    {
        QObject::disconnect(a_);
        QObject::disconnect(b_);
    }
    qint64 longest() const { return longest_; }

private:
    void mark(bool awake)
    {
        const qint64 now = t_.elapsed();
        if (awake_) longest_ = std::max(longest_, now - last_);
        last_ = now;
        awake_ = awake;
    }
    QElapsedTimer t_;
    QMetaObject::Connection a_, b_;
    qint64 last_ = 0, longest_ = 0;
    bool awake_ = true;
};

struct Form : MessagesSeen, MainWindow {
    Form()
    {
        page().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        gui().CheckBoxGUIIndent->setChecked(false);
    }
    WebGuiPage &page() { return form->webGuiPage(); }
    WebGuiPageControls &gui() { return gui_(*form); }
    WebGuiPageControlsOf gui_;
    void open(const std::string &url)
    {
        gui().ComboBoxGUIEditorURL->setEditText(QString::fromStdString(url));
        page().btnGUIEditorURLNavigateClick();
    }
};

}  // namespace

// Each open ends with the page in the panes or with a reason in Japanese, and no pass of the
// window's thread holds it for the length of the open's own bound (the engine's load wait):
// the " 元HTML " panes, which wrap, laid out a long line for minutes.
TEST(WebGuiUrlHeavy, OpensEndWholeOrWithAJapaneseReason)
{
    struct Case {
        const char *name;
        std::string page;
    };
    const Case cases[] = {{"attribute", longAttribute(std::size_t(1) << 20)},
                          {"nested", nested(5000)},
                          {"links", links(5000)}};
    TestHttpServer srv;
    srv.server().Get(R"(/(\d)\.html)", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(cases[std::stoi(req.matches[1])].page, "text/html");
    });
    srv.start();
    Form f;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        PassWatch w;
        QElapsedTimer t;
        t.start();
        f.open(srv.url("/" + std::to_string(i) + ".html"));
        EXPECT_LT(t.elapsed(), kBrowserWaitMs * 2);
        EXPECT_LT(w.longest(), kBrowserWaitMs / 3);
        for (const QString &m : f.messages)
            EXPECT_FALSE(m.section(QStringLiteral("\r\n"), 0, 0).contains(QRegularExpression(QStringLiteral("[a-z]{4,}"))))
                << m.toStdString();
        if (f.messages.isEmpty()) {
            EXPECT_EQ(f.form->state().GGUIFile, srv.url("/" + std::to_string(i) + ".html"));
            // The raw pane shows the page when it is looked at, unwrapped when a line is too long.
            TRichEdit *org = f.gui().RichEditPageControlGUIRightOrgEntireSrc;
            EXPECT_NE(org->text().find(i == 0 ? "long" : i == 1 ? "deep" : "p4999.html"), std::string::npos);
            EXPECT_EQ(org->lineWrapMode(), i == 2 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        }
        f.messages.clear();
    }
}

// A page past the size whose readings are made off the window's thread (an attribute of 1.5 MB,
// EUC-JP, mixed line ends): every holder gets the text of its own reading, by the charset
// choice, as a small page's do. Item 3 gives the editor the bytes as fetched and the panes the
// page's own reading.
TEST(WebGuiUrlHeavy, ALargePageGivesEveryPaneAndTheEditorItsOwnReading)
{
    const std::string raw =
        "<html lang=\"ja\"  class=\"a\r\n b\"><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=EUC-JP\">\n<base href=\"http://example.invalid/dir/\"><title>t</title></head>\r\n"
        "<body bgcolor=\"#ffffff\"\r\n text=\"#000000\">\n<p title=\"" + std::string(std::size_t(3) << 19, 'x') + "\">" +
        SjisToEuc(sj("日本語"), 0) + "</p>\n<a href=\"a.html\">a</a></body></html>\n";
    TestHttpServer srv;
    srv.server().Get("/large.html", [&](const httplib::Request &, httplib::Response &res) { res.set_content(raw, "text/html"); });
    srv.start();
    Form f;
    AppState &st = f.form->state();
    // What a pane holds of a text (a byte it cannot show comes back as it holds it).
    TRichEdit scratch;
    const auto held = [&scratch](const std::string &sjis) {
        scratch.setText(sjis);
        return scratch.text();
    };
    const std::string own = PageTextToSjis(raw);
    const std::string panes = NormalizeHtmlSource(own);
    ASSERT_NE(own.find(sj("日本語")), std::string::npos);
    for (const int item : {0, 3}) {
        SCOPED_TRACE(item);
        f.gui().RadioGroupGULocalFileICharCode->setItemIndex(item);
        f.open(srv.url("/large.html"));
        ASSERT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
        const std::string editor = item == 3 ? raw : own;
        TProfDHTMLEdit2 *ed = st.GActiveEditor;
        ASSERT_NE(ed, nullptr);
        ASSERT_EQ(ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Whole);
        EXPECT_TRUE(ed->OriginalSource() == fromSjis(editor));
        EXPECT_EQ(ed->GetHtmlStartTag(), fromSjis("<html" + HtmlAttributesText(editor) + ">"));
        EXPECT_EQ(ed->GetImportsCharset(), QStringLiteral("EUC-JP"));
        EXPECT_TRUE(f.gui().MemoHTMLSrc->text() == held(editor));
        EXPECT_TRUE(f.page().MemoHTMLOrg == NormalizeLineBreaks(own));
        // The source panes' column.
        EXPECT_TRUE(st.GPageSource == panes);
        EXPECT_TRUE(st.GGUIRawHtml == panes);
        EXPECT_TRUE(f.page().GLocalPageSource == panes);
        EXPECT_TRUE(f.gui().RichEditPageControlGUIRightEntireSrc->text() == held(panes));
        EXPECT_TRUE(f.gui().RichEditPageControlGUIRightOrgEntireSrc->text() == held(NormalizeLineBreaks(raw)));
        EXPECT_TRUE(f.gui().RichEditPageControlGUIRightAltEntireSrc->text() == held(BodyOfPage(panes)));
        EXPECT_EQ(f.page().GGUIBaseHref, "http://example.invalid/dir/");
        f.messages.clear();
    }
}

// The program's fetch gets the page whole, the editor's own load of it stalls: the open ends
// within the editor's bound and its reset, says why in Japanese, and reads the page it could
// not load no further (its links are not listed).
TEST(WebGuiUrlHeavy, AnEditorLoadPastItsBoundEndsTheOpenWithItsReason)
{
    std::atomic<int> asked{0};
    Gate gate;
    const std::string page = links(50);
    TestHttpServer srv;
    srv.onStop([&] { gate.release(); });
    srv.server().Get("/page.html", [&](const httplib::Request &, httplib::Response &res) {
        if (asked++ == 0) {
            res.set_content(page, "text/html");
            return;
        }
        // The type in capitals: the server would hold a compressed start back until the end.
        res.set_chunked_content_provider("Text/HTML", [&](size_t offset, httplib::DataSink &sink) {
            if (offset == 0) {
                sink.write(page.data(), 100);
                return true;
            }
            gate.waitOpen();
            sink.done();
            return true;
        });
    });
    srv.start();
    Form f;
    TProfDHTMLEdit2 *ed = f.form->state().GActiveEditor;
    ASSERT_NE(ed, nullptr);
    ed->setTimeout(2);
    QElapsedTimer t;
    t.start();
    f.open(srv.url("/page.html"));
    const qint64 took = t.elapsed();
    gate.release();
    EXPECT_GE(asked.load(), 2);
    EXPECT_LT(took, 20000);
    ASSERT_EQ(f.messages.size(), 1) << f.messages.join(u'|').toStdString();
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("ﾍﾟｰｼﾞを最後まで読み込めませんでした"))) << f.messages[0].toStdString();
    EXPECT_EQ(batchOf(*f.form).ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->count(), 0);
    // The panes show the page the program fetched.
    EXPECT_NE(f.gui().RichEditPageControlGUIRightEntireSrc->text().find("p49.html"), std::string::npos);
}

namespace {
// The seconds a wait's status text gives as the open's longest time left; -1 without one.
int statedSeconds(const QString &status)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("最長 (\\d+) 秒")).match(status);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}  // namespace

// From its start the open says how long it may take at most and how to stop it, during the fetch
// and during the editor's load; a load that stalls ends within what was said, and the user's stop
// (the button or Esc) ends it at once, with no message and no second load by the hidden editor.
TEST(WebGuiUrlHeavy, TheOpenSaysItsBoundFromTheStartAndEndsWithinItOrAtTheStop)
{
    const HttpTimeouts timeouts = GetHttpTimeouts();
    HttpTimeouts shorter = timeouts;
    shorter.TotalMs = 5000;
    SetHttpTimeouts(shorter);
    Gate gate;
    const std::string page = links(50);
    TestHttpServer srv;
    srv.onStop([&] { gate.release(); });
    // The program's own fetch gets the page whole; every load by the engine stalls.
    srv.server().Get("/page.html", [&](const httplib::Request &req, httplib::Response &res) {
        if (req.get_header_value("User-Agent") == "MyApp") {
            res.set_content(page, "text/html");
            return;
        }
        res.set_chunked_content_provider("Text/HTML", [&](size_t offset, httplib::DataSink &sink) {
            if (offset == 0) {
                sink.write(page.data(), 100);
                return true;
            }
            gate.waitOpen();
            sink.done();
            return true;
        });
    });
    srv.start();
    Form f;
    f.gui().CheckBoxGUIIndent->setChecked(true);
    f.form->fitToScreen(QRect(0, 0, 1024, 768), true);
    ASSERT_TRUE(waitUntil([&] { return f.form->frameGeometry().size() == QSize(1024, 768); }, 5000));
    f.form->frame.PageControlMainTop->setCurrentWidget(f.form->frame.PageControlMainTopTab06WebGUI);
    TProfDHTMLEdit2 *ed = f.form->state().GActiveEditor;
    ASSERT_NE(ed, nullptr);
    QPushButton *go = f.gui().btnGUIEditorURLNavigate;
    enum class Stop { None, Button, Escape };
    for (const Stop stop : {Stop::None, Stop::Button, Stop::Escape}) {
        SCOPED_TRACE(int(stop));
        // Waited out, the editor's bound is short; stopped, the stop alone ends the load.
        ed->setTimeout(stop == Stop::None ? 2 : 30);
        QString first, loading, cut;
        QElapsedTimer t, loadingSince;
        qint64 stoppedAt = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!f.page().openRunning()) return;
            const QString now = f.gui().StatusBar->currentMessage();
            // Whole on a small screen.
            if (f.gui().StatusBar->fontMetrics().horizontalAdvance(now) >= f.gui().StatusBar->width()) cut = now;
            if (first.isEmpty()) first = now;
            if (loading.isEmpty() && now.contains(QStringLiteral("ｴﾃﾞｨﾀに読み込み中"))) {
                loading = now;
                loadingSince.start();
            }
            if (stop != Stop::None && !loading.isEmpty() && loadingSince.elapsed() > 500 && stoppedAt < 0) {
                stoppedAt = t.elapsed();
                if (stop == Stop::Button)
                    go->click();
                else
                    QTest::keyClick(f.form.get(), Qt::Key_Escape);
            }
        });
        watch.start(20);
        t.start();
        f.open(srv.url("/page.html"));
        const qint64 took = t.elapsed();
        watch.stop();
        EXPECT_TRUE(first.contains(QStringLiteral("中止")) && first.contains(QStringLiteral("Esc"))) << first.toStdString();
        EXPECT_TRUE(cut.isEmpty()) << cut.toStdString();
        const int total = statedSeconds(first), left = statedSeconds(loading);
        EXPECT_GT(total, 0) << first.toStdString();
        ASSERT_GT(left, 0) << loading.toStdString();
        EXPECT_LT(took, qint64(total) * 1000);
        if (stop == Stop::None) {
            EXPECT_LT(loadingSince.elapsed(), qint64(left) * 1000);
            ASSERT_EQ(f.messages.size(), 1) << f.messages.join(u'|').toStdString();
            EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("ﾍﾟｰｼﾞを最後まで読み込めませんでした")));
        } else {
            ASSERT_GE(stoppedAt, 0);
            EXPECT_LT(took - stoppedAt, 1500);
            EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
            EXPECT_TRUE(f.gui().StatusBar->panelText(2).contains(QStringLiteral("中止しました")));
        }
        EXPECT_EQ(go->text(), QStringLiteral("表示"));
        // The panes show the page the program fetched; the hidden editor is not asked for it.
        EXPECT_NE(f.gui().RichEditPageControlGUIRightEntireSrc->text().find("p49.html"), std::string::npos);
        EXPECT_FALSE(f.form->TimerGUIIndent->isActive());
        f.messages.clear();
    }
    gate.release();
    SetHttpTimeouts(timeouts);
}

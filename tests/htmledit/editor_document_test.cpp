// The editing control's document kept across a move to another parent, and the BASE element
// changed in place, on a real engine offscreen against pages served on 127.0.0.1.
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/TWebbrowser.h"
#include "support/DomTreeExpect.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Site {
    TestHttpServer http;
    Site()
    {
        auto page = [](std::string head) {
            return [head](const httplib::Request &, httplib::Response &r) {
                r.set_content("<html><head>" + head + "<title>t</title></head><body><p id=\"p\">text <a href=\"rel.html\">r</a></p></body></html>",
                              "text/html");
            };
        };
        http.server().Get("/none.html", page(""));
        http.server().Get("/mixed.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<!DOCTYPE html><!-- before --><html lang=\"ja\"><head><base href=\"http://a.example/b/\">"
                          "<title>\xE6\x97\xA5 t</title><style>p > b { color: red }</style></head><body bgcolor=#fff>"
                          "<p class=\"x y\" title='a\"b'>one\r\ntwo &amp; \xF0\x9F\x98\x80 <b>12:3</b></p><!--c-->"
                          "<template><i>in template</i></template><svg viewBox=\"0 0 1 1\"><foreignObject/></svg>"
                          "<img src=\"i.png\" alt=\"\"><a href=\"../x.html?a=1&b=2#f\">x</a><input disabled>"
                          "<pre>\n  kept</pre><script>var s = '</p>' + 1;</script></body></html>",
                          "text/html; charset=utf-8");
        });
        http.server().Get("/plain.html", [](const httplib::Request &, httplib::Response &r) {
            r.set_content("<!DOCTYPE html>\n<!-- before --><html><head><title>t</title></head><body>"
                          "<p id=\"p\" title=\"was\">text <a href=\"rel.html\">r</a></p></body></html><!-- after -->",
                          "text/html");
        });
        http.server().Get("/one.html", page("<base href=\"http://a.example/old/\">"));
        http.server().Get("/two.html", page("<base href=\"http://a.example/1/\"><base href=\"http://a.example/2/\">"));
        http.start();
    }
    QString url(const char *p) const { return QString::fromStdString(http.url(p)); }
};

struct Editor {
    QWidget window;
    TProfDHTMLEdit2 *ed = nullptr;
    Editor()
    {
        window.resize(700, 500);
        ed = new TProfDHTMLEdit2(&window);
        ed->resize(700, 500);
        ed->SourceCodeOptions = htmledit::kEditorSourceOptions;
        window.show();
        EXPECT_TRUE(waitUntil([this] { return ed->DocumentReady(); }, 20000));
    }
    QString js(const char *script) { return ed->evalDoc(QString::fromUtf8(script)).toString(); }
    int count(const QString &s, const QString &what) const { return s.count(what, Qt::CaseInsensitive); }
};

} // namespace

// The whole-document text the writer reads and the JSON form of the same live document give the
// same tree: names, attributes with their resolved URLs, text with a line break, a pair of
// surrogates and a ":", comments, the doctype, template content and foreign elements.
TEST(EditorDocument, BothSnapshotFormsOfALiveDocumentAgree)
{
    Site site;
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(site.url("/mixed.html")));
    const QString text = e.js("return e.snapshotText();"), json = e.js("return e.snapshot();");
    ASSERT_TRUE(text.startsWith(QLatin1Char('S')));
    const htmledit::DomSnapshot a = htmledit::ParseSnapshot(text), b = htmledit::ParseSnapshot(json);
    ASSERT_TRUE(a.valid);
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.baseHrefs, b.baseHrefs);
    EXPECT_EQ(a.baseHrefs, QStringList{QStringLiteral("http://a.example/b/")});
    EXPECT_EQ(a.htmlCount + a.headCount + a.bodyCount, 3);
    ASSERT_EQ(a.roots.size(), b.roots.size());
    ASSERT_EQ(a.roots.size(), 3);  // doctype, comment, html
    for (int i = 0; i < a.roots.size(); ++i) expectSameTree(a.roots[i], b.roots[i], "root " + std::to_string(i));
    const QString source = e.ed->GetSource();
    EXPECT_TRUE(source.contains(QStringLiteral("<i>in template</i>"))) << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral("href=\"../x.html?a=1&b=2#f\""))) << source.toStdString();
}

// Moved to another window and back, the control keeps its document, its edits and design
// mode: nothing is loaded again, and typing still goes into the page.
TEST(EditorDocument, AMoveToAnotherParentKeepsTheDocument)
{
    Site site;
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(site.url("/none.html")));
    e.js("document.body.__mark = 7; document.getElementById('p').firstChild.data = 'edited '; return true;");
    const quint64 generation = e.ed->documentGeneration();
    const QString source = e.ed->GetSource();
    ASSERT_TRUE(source.contains(QLatin1String("edited")));

    auto other = std::make_unique<QWidget>();
    other->resize(600, 400);
    other->show();
    for (QWidget *parent : {other.get(), &e.window}) {
        e.ed->setParent(parent);
        e.ed->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent));
        EXPECT_EQ(e.js("return String(document.body.__mark);"), QStringLiteral("7"));
        EXPECT_EQ(e.ed->documentGeneration(), generation);
        EXPECT_EQ(e.ed->GetSource(), source);
        EXPECT_EQ(e.js("return document.designMode;"), QStringLiteral("on"));
    }
    // Typing at the end of the paragraph still reaches the document.
    e.js("var p = document.getElementById('p'), r = document.createRange(); r.selectNodeContents(p); r.collapse(false);"
         "getSelection().removeAllRanges(); getSelection().addRange(r); return true;");
    e.ed->focusTarget()->setFocus();
    QTest::keyClicks(e.ed->focusTarget(), QStringLiteral("xyz"));
    EXPECT_TRUE(waitUntil([&] { return e.js("return document.getElementById('p').textContent;").endsWith(QLatin1String("xyz")); }, 30000));
}

// BASE changes in place: in the document (no new document, so a mark on it stays) and in the
// stored head that the source is written with; one BASE is left, or none for "".
TEST(EditorDocument, SetBaseElementHrefChangesTheBaseInPlace)
{
    Site site;
    Editor e;
    const struct {
        const char *page, *before, *set, *after;
    } rows[] = {
        {"/none.html", "", "http://b.example/dir/", "http://b.example/dir/"},
        {"/one.html", "http://a.example/old/", "http://b.example/new/", "http://b.example/new/"},
        {"/two.html", "ERROR", "http://b.example/x/", "http://b.example/x/"},
        {"/one.html", "http://a.example/old/", "", ""},
        {"/one.html", "http://a.example/old/", "http://b.example/q?a=\"1\"", "http://b.example/q?a=%221%22"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.page) + " -> " + r.set);
        ASSERT_TRUE(e.ed->LoadURL(site.url(r.page)));
        EXPECT_EQ(e.ed->GetBaseElementHref(), QString::fromUtf8(r.before));
        e.js("document.body.__mark = 1; return true;");
        int fired = 0;
        e.ed->OnSetBaseURL = [&](QObject *) { ++fired; };
        e.ed->SetBaseElementHref(QString::fromUtf8(r.set));
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(e.ed->GetBaseElementHref(), QString::fromUtf8(r.after));
        EXPECT_EQ(e.js("return String(document.body.__mark);"), QStringLiteral("1"));
        EXPECT_EQ(e.js("return String(document.getElementsByTagName('base').length);"), QString::number(*r.set ? 1 : 0));
        const QString src = e.ed->GetSource();
        EXPECT_EQ(e.count(src, QStringLiteral("<base")), *r.set ? 1 : 0) << src.toStdString();
        EXPECT_FALSE(src.contains(QLatin1String("a.example/old/"))) << src.toStdString();
        if (*r.set) {
            QString quoted = QString::fromUtf8(r.set);
            quoted.replace(QLatin1Char('"'), QLatin1String("&quot;"));
            EXPECT_TRUE(src.contains(QStringLiteral("<base href=\"") + quoted + QStringLiteral("\">"))) << src.toStdString();
        }
        e.ed->OnSetBaseURL = nullptr;
    }

    // The same href again changes nothing.
    ASSERT_TRUE(e.ed->LoadURL(site.url("/one.html")));
    int fired = 0;
    e.ed->OnSetBaseURL = [&](QObject *) { ++fired; };
    e.ed->SetBaseElementHref(QStringLiteral("http://a.example/old/"));
    EXPECT_EQ(fired, 0);
    e.ed->OnSetBaseURL = nullptr;
}

// A page loaded the moment the control is made (as the program does with a file opened at
// start) waits for the control's first document rather than leaving it empty.
TEST(EditorDocument, ALoadRightAfterCreationWaitsForTheControl)
{
    Site site;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>f</title></head><body><p id=\"p\">from file</p></body></html>");
    }
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        QWidget window;
        window.resize(600, 400);
        auto *ed = new TProfDHTMLEdit2(&window);
        ed->resize(600, 400);
        window.show();
        ASSERT_FALSE(ed->CreationDone());
        const bool ok = fromFile ? ed->LoadFromFile(file.toStdString()) : ed->LoadURL(site.url("/none.html"));
        EXPECT_TRUE(ok) << fromFile;
        EXPECT_EQ(ed->evalDoc(QStringLiteral("return document.getElementById('p').textContent;")).toString(),
                  fromFile ? QStringLiteral("from file") : QStringLiteral("text r"));
    }
}

// Content of PRE and TEXTAREA that begins with a line break keeps it through a read-out and
// a write-back, however often (the reader drops the first line break after the start tag).
TEST(EditorDocument, LeadingLineBreaksInPreAndTextareaSurviveRoundTrips)
{
    Editor e;
    e.ed->SetSource(QStringLiteral("<html><head><title>t</title></head><body><pre id=\"a\">\n\nline</pre>"
                                   "<pre id=\"b\">plain</pre><textarea id=\"c\">\n\nx</textarea></body></html>"));
    const char *read = "return [document.getElementById('a').textContent, document.getElementById('b').textContent,"
                       "document.getElementById('c').value].join('|');";
    const QString before = e.js(read);
    ASSERT_EQ(before, QStringLiteral("\nline|plain|\nx"));
    for (int i = 0; i < 3; ++i) {
        e.ed->SetSource(e.ed->GetSource());
        EXPECT_EQ(e.js(read), before) << i;
    }
    EXPECT_TRUE(e.ed->GetSource().contains(QLatin1String("<pre id=\"b\">plain</pre>")));
}

// The dialog operations: an accepted open loads the file and reports it, a cancelled one leaves
// the document and reports the cancel; a save writes the source (Shift_JIS, or UTF-16 with its
// mark when a character needs it) and binds the document to the new file; a refresh of design
// mode keeps the caret and the document editable.
TEST(EditorDocument, OpenSaveAndRefreshDesignMode)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("open.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>o</title></head><body><p id=\"p\">opened</p></body></html>");
    }
    Editor e;
    int opened = 0, cancelled = 0;
    e.ed->OnOpenDialog = [&](QObject *) { ++opened; };
    e.ed->OnOpenDialogCancel = [&](QObject *) { ++cancelled; };
    QString answer, seenDir;
    e.ed->OpenDialog = [&](QWidget *, const QString &d) {
        seenDir = d;
        return answer;
    };
    QString name = QStringLiteral("x");
    e.ed->OpenDocument(dir.path(), name);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(seenDir, dir.path());
    EXPECT_EQ(name, QString());  // the blank document has no location

    answer = file;
    e.ed->OpenDocument(QString(), name);
    EXPECT_EQ(name, file);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(e.js("return document.getElementById('p').textContent;"), QStringLiteral("opened"));
    EXPECT_EQ(e.ed->GetDocumentLocation(), file);

    // A refresh keeps the caret where it was and the document in design mode.
    e.js("var r=document.createRange();r.setStart(document.getElementById('p').firstChild,3);r.collapse(true);"
         "var s=getSelection();s.removeAllRanges();s.addRange(r);return '';");
    const int caret = e.ed->GetCaretPosition();
    ASSERT_GE(caret, 0);
    e.ed->RefreshDesignMode();
    EXPECT_EQ(e.ed->GetCaretPosition(), caret);
    EXPECT_EQ(e.js("return document.designMode;"), QStringLiteral("on"));

    // A character Shift_JIS lacks comes back as its reference.
    struct Case {
        const char *name, *text, *alt;
    } cases[] = {{"plain.html", "plain", "plain"}, {"wide.html", "\xE2\x82\xAC euro", "&euro; euro"}};
    for (const Case &c : cases) {
        e.js((std::string("document.getElementById('p').textContent='") + c.text + "';return '';").c_str());
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        e.ed->SaveDialog = [&](QWidget *, const QString &) { return target; };
        e.ed->SaveDocumentAs(QString(), name);
        EXPECT_EQ(name, target) << c.name;
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray bytes = f.readAll();
        const QString text = bytes.startsWith("\xFF\xFE")
                                 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                                 : QString::fromLatin1(bytes);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text)) || text.contains(QString::fromLatin1(c.alt))) << c.name << text.toStdString();
        EXPECT_EQ(e.ed->GetDocumentLocation(), target) << c.name;
    }
    // A cancelled save writes nothing and answers no name.
    e.ed->SaveDialog = [](QWidget *, const QString &) { return QString(); };
    e.ed->SaveDocumentAs(QString(), name);
    EXPECT_TRUE(name.isEmpty());
}

// A document too large for one answer comes over in slices: its markup and the writer's source
// read back whole, in order, with no pair of surrogates cut at a slice's end (each half would
// come over as U+FFFD). Bodies of either parity put a pair across the first boundary.
TEST(EditorDocument, ALargeDocumentReadsBackWhole)
{
    Editor e;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const QString &lead : {QString(), QStringLiteral("x")}) {
        QString body = lead;
        for (int i = 0; i < 300000; ++i) body += emoji;
        body += QStringLiteral("<p id=\"end\">end</p>");
        // Both ways: the text goes in in slices too, a pair of surrogates cut at every slice's
        // end in one of the two parities.
        const QString page = QStringLiteral("<html><head><title>t</title></head><body>") + body + QStringLiteral("</body></html>");
        e.ed->SetSource(page);
        ASSERT_EQ(e.js("return document.getElementById('end') ? 'yes' : 'no';"), QStringLiteral("yes"));
        const QString html = e.ed->GetDocumentHTML();
        ASSERT_GT(html.size(), 1 << 19);
        EXPECT_FALSE(html.contains(QChar(0xFFFD))) << lead.size();
        EXPECT_TRUE(html.contains(lead + emoji + emoji)) << lead.size();
        EXPECT_EQ(html.count(emoji), 300000) << lead.size();
        EXPECT_TRUE(html.endsWith(QStringLiteral("<p id=\"end\">end</p></body></html>"))) << lead.size();
        // The writer's read of the same document comes over the same way.
        const QString source = e.ed->GetSource();
        EXPECT_FALSE(source.contains(QChar(0xFFFD))) << lead.size();
        EXPECT_EQ(source.count(emoji), 300000) << lead.size();
        // A page read beside the document, as the re-indentation's round trip reads it.
        const QString beside = e.ed->BodySourceOf(QString(page).replace(QStringLiteral("\"end\""), QStringLiteral("\"beside\"")));
        EXPECT_FALSE(beside.contains(QChar(0xFFFD))) << lead.size();
        EXPECT_EQ(beside.count(emoji), 300000) << lead.size();
        EXPECT_TRUE(beside.contains(QStringLiteral("id=\"beside\""))) << lead.size();
    }
}

// The read made as a load ends stands as the stored source and serves the writer's first read
// too, but only while the document stays as it was: a change after the load, to a text, an
// attribute or the tree, is read afresh.
TEST(EditorDocument, TheReadAsALoadEndsServesOnlyTheUnchangedDocument)
{
    Site site;
    Editor e;
    // A page in the serialization's form, and one with a template (read by the walk).
    for (const char *page : {"/plain.html", "/mixed.html"}) {
        ASSERT_TRUE(e.ed->LoadURL(site.url(page))) << page;
        EXPECT_EQ(e.js("return String(e.sourceUnchanged());"), QStringLiteral("true")) << page;
        EXPECT_EQ(e.ed->OriginalSource(), e.ed->GetDocumentHTML()) << page;
        const QString first = e.ed->GetSource();
        EXPECT_EQ(e.ed->GetSource(), first) << page;
    }
    EXPECT_TRUE(e.ed->OriginalSource().contains(QStringLiteral("<i>in template</i>")));
    ASSERT_TRUE(e.ed->LoadURL(site.url("/plain.html")));
    EXPECT_TRUE(e.ed->OriginalSource().startsWith(QStringLiteral("<!DOCTYPE html>\r\n<!-- before -->\r\n<html>")));
    EXPECT_TRUE(e.ed->GetSource().contains(QStringLiteral("title=\"was\"")));

    const struct {
        const char *change, *script, *expected;
    } rows[] = {
        {"text", "document.getElementById('p').firstChild.data = 'changed ';", "changed <a"},
        {"attribute", "document.getElementById('p').setAttribute('title', 'now');", "title=\"now\""},
        {"tree", "document.body.appendChild(document.createElement('hr'));", "<hr"},
    };
    for (const auto &row : rows) {
        ASSERT_TRUE(e.ed->LoadURL(site.url("/plain.html"))) << row.change;
        e.js((std::string(row.script) + "return true;").c_str());
        EXPECT_EQ(e.js("return String(e.sourceUnchanged());"), QStringLiteral("false")) << row.change;
        const QString source = e.ed->GetSource();
        EXPECT_TRUE(source.contains(QString::fromUtf8(row.expected))) << row.change << "\n" << source.toStdString();
    }
}

// A file the engine reads itself sends its whole read as its parser ends, before the engine lays
// it out; that read must be the loaded document's, as a read asked for once the load has ended
// gives it: the page's own scripts (never run here) leave no trace, frames and inline frames stay
// as written, a read of many slices comes whole, an XHTML page (written over with the program's
// reading after its load) and a change after the load are read afresh.
TEST(EditorDocument, TheReadAPageSendsAsItsParserEndsIsTheLoadedDocuments)
{
    QTemporaryDir dir;
    auto write = [&](const char *name, const QString &text) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return file;
    };
    write("a.html", QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>frame a</p></body></html>"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString many, manyOdd = QStringLiteral("x");
    for (int i = 0; i < 200000; ++i) many += emoji;
    manyOdd += many;
    const QString head = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>t</title>");
    struct Page {
        const char *name;
        QString text;
        bool own;  // the engine's own reading stands (the XHTML page is written over with the program's)
    } pages[] = {
        {"scripts.html",
         head + QStringLiteral("<script>document.addEventListener('DOMContentLoaded', function () {"
                               "document.body.appendChild(document.createElement('hr')); });</script></head>"
                               "<body onload=\"document.body.setAttribute('title', 'loaded')\"><p id=\"p\">text</p>"
                               "<script>document.write('<b>wri' + 'tten</b>');</script></body></html>"),
         true},
        {"frames.html", head + QStringLiteral("</head><frameset cols=\"50%,*\"><frame src=\"a.html\"><frame src=\"a.html\">"
                                              "</frameset></html>"), true},
        {"iframe.html", head + QStringLiteral("</head><body><p>x</p><iframe src=\"a.html\"></iframe><p>y</p></body></html>"), true},
        {"large.html", head + QStringLiteral("</head><body><p>") + many + QStringLiteral("</p><p id=\"end\">end</p></body></html>"), true},
        {"large-odd.html", head + QStringLiteral("</head><body><p>") + manyOdd + QStringLiteral("</p></body></html>"), true},
        {"xhtml.html", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                                      "<head><title>t</title></head><body><h1><a id=\"x\"/>One</h1><p>two</p></body></html>"),
         false},
    };
    Editor sent, asked;
    int slices = 0;
    QObject::connect(sent.ed->browser(), &TWebbrowser::ConsoleMessage, [&](const QString &m) {
        // "vk-edit:" and the editor's id end at 45 characters; "#" begins a slice of the read.
        if (m.startsWith(QLatin1String("vk-edit:")) && m.size() > 45 && m.at(45) == QLatin1Char('#')) ++slices;
    });
    for (const Page &p : pages) {
        const std::string file = write(p.name, p.text).toStdString();
        slices = 0;
        ASSERT_TRUE(sent.ed->LoadFromFile(file)) << p.name;
        // Read once the load has ended, stored as a load that reads its document stores it.
        ASSERT_TRUE(asked.ed->LoadFromFile(file, false, TProfDHTMLEdit2::LoadEndRead::Nothing)) << p.name;
        if (p.own) asked.ed->SetOriginalSource(asked.ed->GetDocumentHTML());
        EXPECT_GT(slices, p.text.size() > (1 << 18) ? 1 : 0) << p.name;
        if (p.own) {
            EXPECT_EQ(sent.ed->OriginalSource(), sent.ed->GetDocumentHTML()) << p.name;
        }
        const QString source = sent.ed->GetSource(), other = asked.ed->GetSource();
        // Where they part, not the whole of a large page.
        qsizetype at = 0;
        while (at < source.size() && at < other.size() && source[at] == other[at]) ++at;
        EXPECT_TRUE(source == other) << p.name << " at " << at << " of " << source.size() << " and " << other.size() << ": "
                                     << source.mid(std::max<qsizetype>(0, at - 40), 80).toStdString() << " | "
                                     << other.mid(std::max<qsizetype>(0, at - 40), 80).toStdString();
        EXPECT_FALSE(source.contains(QChar(0xFFFD))) << p.name;
        EXPECT_FALSE(source.contains(QLatin1String("<hr"), Qt::CaseInsensitive)) << p.name;
        EXPECT_FALSE(source.contains(QLatin1String("written"))) << p.name;
        EXPECT_FALSE(source.contains(QLatin1String("\"loaded\""))) << p.name;
        if (p.text.size() > (1 << 18)) {
            EXPECT_EQ(source.count(emoji), 200000) << p.name;
        }
    }
    // The XHTML page as the program reads it: its empty anchor ended where the page ended it.
    EXPECT_TRUE(sent.ed->GetSource().contains(QStringLiteral("<a id=\"x\"></a>One")));
    // A change after the load: the read sent before it serves no later read.
    ASSERT_TRUE(sent.ed->LoadFromFile(dir.filePath(QStringLiteral("scripts.html")).toStdString()));
    sent.js("document.getElementById('p').setAttribute('title', 'now'); return true;");
    EXPECT_TRUE(sent.ed->GetSource().contains(QStringLiteral("title=\"now\"")));
}

// Work given the source while the page is asked whether the document is still as its load's read
// found it stands only when it is: a change made after the load is read afresh and the work on
// the earlier read does not stand; a load that read nothing owes no check and runs no work.
TEST(EditorDocument, WorkBesideTheCheckStandsOnlyOnTheUnchangedDocument)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><meta charset=\"utf-8\"><title>t</title></head>"
                "<body><p id=\"p\">text</p><table><tr><td>cell</td></tr></table></body></html>");
    }
    const struct {
        const char *name;
        TProfDHTMLEdit2::LoadEndRead read;
        const char *change;  // a script run after the load, or none
        bool stands;
    } rows[] = {
        {"unchanged", TProfDHTMLEdit2::LoadEndRead::Document, nullptr, true},
        {"changed", TProfDHTMLEdit2::LoadEndRead::Document,
         "document.getElementById('p').setAttribute('title', 'now'); return true;", false},
        {"nothing read", TProfDHTMLEdit2::LoadEndRead::Nothing, nullptr, false},
    };
    Editor e;
    for (const auto &row : rows) {
        ASSERT_TRUE(e.ed->LoadFromFile(file.toStdString(), false, row.read)) << row.name;
        if (row.change) e.js(row.change);
        auto given = std::make_shared<QString>();
        QString source;
        const bool stands = e.ed->GetSourceBeside(source, [given](const QString &s) { *given = s; });
        EXPECT_EQ(stands, row.stands) << row.name;
        if (stands) {
            EXPECT_EQ(*given, source) << row.name;
        }
        // What a read of the document as it now is gives.
        EXPECT_EQ(source, e.ed->GetSource()) << row.name;
        EXPECT_TRUE(source.contains(QStringLiteral("cell"))) << row.name;
        EXPECT_EQ(source.contains(QStringLiteral("title=\"now\"")), row.change != nullptr) << row.name;
    }
}

// The control reads and writes a page as the rest of the program does: its own loads (by name
// and through the open dialog) read a page that declares no encoding by the program's one
// detection, not the engine's guess ("序文" in EUC-JP is not "进矢"), and its saves write
// Shift_JIS with a reference for what Shift_JIS lacks, never UTF-16, the page's declaration
// naming Shift_JIS and a script's charset (its file's encoding, which the save leaves) kept.
TEST(EditorDocument, LoadsAndSavesReadAndWriteAsTheProgramDoes)
{
    QTemporaryDir dir;
    auto write = [&](const char *name, const std::string &bytes) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return file;
    };
    const struct {
        const char *name, *bytes, *text;
    } pages[] = {
        // EUC-JP and Shift_JIS declaring nothing; JIS X 0212 ("\xC3\xA9" é) too.
        {"euc.html", "<html><head><title>t</title></head><body><p id=\"p\">\xBD\xF8\xCA\xB8 Andr\x8F\xAB\xB1s</p></body></html>",
         "\xE5\xBA\x8F\xE6\x96\x87 Andr\xC3\xA9s"},
        {"sjis.html", "<html><head><title>t</title></head><body><p id=\"p\">\x8F\x98\x95\xB6</p></body></html>",
         "\xE5\xBA\x8F\xE6\x96\x87"},
        {"utf8.html",
         "<html><head><meta charset=\"utf-8\"><script src=\"lib.js\" charset=\"utf-8\"></script><title>t</title></head>"
         "<body><p id=\"p\">\xE5\xBA\x8F\xE6\x96\x87 \xC2\xA9 \xE2\x80\x94 \xE4\xB8\x82</p></body></html>",
         "\xE5\xBA\x8F\xE6\x96\x87 \xC2\xA9 \xE2\x80\x94 \xE4\xB8\x82"},
        // An XML declaration of UTF-8 over Shift_JIS bytes that a meta tag declares: the
        // bytes are not UTF-8, and the declaration they bear out is the one read.
        {"contradicted.html",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=Shift_JIS\" /><title>t</title></head><body><p id=\"p\">\x8F\x98\x95\xB6<a id=\"y\"/></p></body></html>",
         "\xE5\xBA\x8F\xE6\x96\x87"},
    };
    Editor e;
    for (const auto &p : pages) {
        const QString file = write(p.name, p.bytes);
        for (bool dialog : {false, true}) {
            const std::string what = std::string(p.name) + (dialog ? " through the open dialog" : "");
            e.js("document.body.innerHTML='';return '';");
            if (dialog) {
                e.ed->OpenDialog = [&](QWidget *, const QString &) { return file; };
                QString name;
                e.ed->OpenDocument(QString(), name);
                EXPECT_EQ(name, file) << what;
            } else {
                ASSERT_TRUE(e.ed->LoadFromFile(file.toStdString())) << what;
            }
            EXPECT_EQ(e.js("var p=document.getElementById('p');return p?p.textContent:'';"), QString::fromUtf8(p.text)) << what;
            EXPECT_EQ(e.ed->GetDocumentLocation(), file) << what;
            EXPECT_EQ(e.ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Whole) << what;
        }
    }
    // A page with a byte its encoding cannot read is shown with a replacement where it was, the
    // bytes not read counted until the next load, whatever is written into the document.
    ASSERT_TRUE(e.ed->LoadFromFile(write("damaged.html", "<html><head><meta charset=\"Shift_JIS\"></head><body>"
                                                         "<p id=\"p\">\x8F\x98\x95\xB6\xFF</p></body></html>").toStdString()));
    EXPECT_EQ(e.ed->UnreadBytes(), 1u);
    EXPECT_EQ(e.ed->UnreadCharset(), QStringLiteral("Shift_JIS"));
    e.ed->SetSource(QStringLiteral("<html><body><p>other</p></body></html>"));
    EXPECT_EQ(e.ed->UnreadBytes(), 1u);
    // An XHTML page: its empty anchor ends where the page ended it, and its XML declaration is
    // written back as one.
    const QString xhtml = write("x.html", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
                                          "<body><h1><a id=\"x\"/>One</h1><p>two</p><p>three</p></body></html>");
    ASSERT_TRUE(e.ed->LoadFromFile(xhtml.toStdString()));
    EXPECT_EQ(e.ed->UnreadBytes(), 0u);
    EXPECT_EQ(e.js("return document.querySelectorAll('[id=x]').length+':'+document.getElementById('x').childNodes.length;"),
              QStringLiteral("1:0"));
    const QString source = e.ed->GetSource();
    EXPECT_TRUE(source.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral("<a id=\"x\"></a>One"))) << source.toStdString();

    // The save: the UTF-8 page with its script read again.
    ASSERT_TRUE(e.ed->LoadFromFile(dir.filePath(QStringLiteral("utf8.html")).toStdString()));
    const QString target = dir.filePath(QStringLiteral("saved.html"));
    ASSERT_TRUE(e.ed->SaveToFile(target.toStdString()));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string saved = f.readAll().toStdString();
    EXPECT_NE(saved.compare(0, 2, "\xFF\xFE"), 0);
    // "©" and the em dash as the writer's entities, a JIS X 0212 kanji as its reference.
    EXPECT_NE(saved.find("\x8F\x98\x95\xB6 &copy; &mdash; &#19970;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("charset=\"Shift_JIS\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("src=\"lib.js\" charset=\"utf-8\""), std::string::npos) << saved;
}

// A page read beside the document whose slices did not all come over (a new document in the
// editor takes those given so far with it) is refused: never read as an empty page's body, nor
// as the editor's own document in its place.
TEST(EditorDocument, AReadBesideTheDocumentThatLostItsSlicesIsRefused)
{
    Editor e;
    QString page = QStringLiteral("<html><head><title>t</title></head><body>");
    for (int i = 0; page.size() < (3 << 19); ++i) page += QStringLiteral("<p>member %1 returns a value</p>\n").arg(i);
    // A "%2" in a link is the page's text, nothing the read fills in.
    page += QStringLiteral("<p><a href=\"a%2Fb.html\">a%2Fb</a></p>");
    page += QStringLiteral("</body></html>");
    e.ed->SetSource(QStringLiteral("<html><head></head><body><p>own document</p></body></html>"));
    const QString whole = e.ed->BodySourceOf(page);
    EXPECT_TRUE(whole.contains(QStringLiteral("member 1000 returns"))) << whole.left(200).toStdString();
    EXPECT_TRUE(whole.contains(QStringLiteral("a%2Fb.html"))) << whole.right(200).toStdString();
    // A small page goes over in one piece: the same.
    EXPECT_TRUE(e.ed->BodySourceOf(QStringLiteral("<html><body><a href=\"x%2F%20y\">%2</a></body></html>")).contains(QStringLiteral("x%2F%20y")));

    // Every slice but the last lost, then every one.
    e.js("e.realGive = e.give; e.give = function (p) { e.given = []; return e.realGive(p); }; return true;");
    EXPECT_EQ(e.ed->BodySourceOf(page), htmledit::kError);
    e.js("e.give = function (p) { e.given = []; return true; }; return true;");
    EXPECT_EQ(e.ed->BodySourceOf(page), htmledit::kError);
    e.js("e.give = e.realGive; return true;");
    // The editor's own document and its source are as they were.
    EXPECT_TRUE(e.ed->GetBodySource().contains(QStringLiteral("own document")));
    EXPECT_TRUE(e.ed->BodySourceOf(page).contains(QStringLiteral("member 1000 returns")));
}

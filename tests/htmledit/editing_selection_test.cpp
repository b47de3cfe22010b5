// Selection, tables and the page's lists of the editing control with a real engine, offscreen.
#include "htmledit/PageParts.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "support/EditorWindow.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "base/StringList.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The page for the selection, link and table-info tests. It has an image inside a link and one
// outside it, a plain span, a captioned table with the attributes the info call reads, a table
// whose width is not a number, and anchors with a name, with only an id and with an empty name.
const char *kSelPage =
    "<html><head><title>s</title></head><body>"
    "<p id=\"a\">Tom &amp; Jerry <b id=\"b\">bold</b> end</p>"
    "<p id=\"c\">second <i>it</i></p>"
    "<p id=\"pics\"><a id=\"lk\" href=\"/x.html#frag\" target=\"_blank\"><img id=\"im\" src=\"/i.png\" width=\"40\" height=\"40\"></a> "
    "<img id=\"bare\" src=\"/j.png\" width=\"40\" height=\"40\"> <span id=\"plain\">plain text</span></p>"
    "<table id=\"tb\" width=\"100px\" border=\"2\" cellspacing=\"3\" bgcolor=\"#ff0000\" align=\"center\"><caption>Cap</caption>"
    "<tr><td id=\"c11\">1</td><td>2</td><td>3</td></tr><tr><td id=\"c21\" colspan=\"2\">4</td><td>5</td></tr></table>"
    "<table id=\"bad\" width=\"wide\"><tr><td id=\"badcell\">x</td></tr></table>"
    "<p><a name=\"nm\">n</a><a id=\"idonly\">i</a><a name=\"\">e</a></p>"
    "</body></html>";

// A three-row table whose second row starts with a two-column cell, and whose third row's first
// cell holds a nested table. Commands must therefore pick the innermost cell and count columns by
// position. The paragraph and image after the table give a caret and a control selection outside
// any table.
const char *kTables =
    "<html><head><title>t</title></head><body><table id=\"t\"><tbody>"
    "<tr><td id=\"a1\">a1</td><td id=\"a2\">a2</td><td id=\"a3\">a3</td></tr>"
    "<tr><td id=\"b1\" colspan=\"2\" rowspan=\"1\">b1</td><td id=\"b3\">b3</td></tr>"
    "<tr><td id=\"c1\">c1<table id=\"inner\"><tbody><tr><td id=\"in1\">in1</td><td id=\"in2\">in2</td></tr></tbody></table></td>"
    "<td id=\"c2\">c2</td><td id=\"c3\">c3</td></tr>"
    "</tbody></table><p id=\"out\">out</p><img id=\"img\" src=\"/i.png\" width=\"30\" height=\"30\"></body></html>";

struct Editor : EditorWindow {
    // A range from the Start-th unit of the element A to the End-th of B (text offsets in the
    // first text node, or child indexes with a negative offset meaning "whole node").
    void select(const char *A, int Start, const char *B, int End)
    {
        // pt turns an id and an offset into a DOM boundary. -1 means just before the element in
        // its parent and -2 just after it; any other offset is clamped to the length of the
        // element's first text node, and an element without text gives its own start. For example,
        // select("a",0,"a",11) covers "Tom & Jerry" in the first paragraph.
        js(QStringLiteral("function pt(id,o){var n=document.getElementById(id);if(o===-1)return [n.parentNode,Array.prototype.indexOf.call(n.parentNode.childNodes,n)];"
                          "if(o===-2)return [n.parentNode,Array.prototype.indexOf.call(n.parentNode.childNodes,n)+1];"
                          "var w=document.createTreeWalker(n,NodeFilter.SHOW_TEXT);var t=w.nextNode();return t?[t,Math.min(o,t.length)]:[n,0];}"
                          "var a=pt('%1',%2),b=pt('%3',%4);var r=document.createRange();r.setStart(a[0],a[1]);r.setEnd(b[0],b[1]);"
                          "getSelection().removeAllRanges();getSelection().addRange(r);return '';")
               .arg(QLatin1String(A))
               .arg(Start)
               .arg(QLatin1String(B))
               .arg(End));
    }
    // Start and end at the same point: a collapsed range, so nothing is selected.
    void caret(const char *Id, int Offset = 0) { select(Id, Offset, Id, Offset); }
    // Spans from the element's index in its parent to the next index, so the element is selected
    // as a whole node.
    void selectNode(const char *Id) { select(Id, -1, Id, -2); }
    // Comma-joined ids of all matches in document order, with '?' for a match without an id; an
    // empty string when nothing matches.
    QString ids(const char *Selector)
    {
        return js(QStringLiteral("return Array.prototype.map.call(document.querySelectorAll('%1'),function(n){return n.id||'?';}).join(',');")
                      .arg(QLatin1String(Selector)));
    }
};

// One local HTTP server serves the whole suite, so LoadURL gets real addresses and relative ones
// resolve against it.
class SelectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TestHttpServer;
        server->server().Get("/sel.html", [](const httplib::Request &, httplib::Response &r) { r.set_content(kSelPage, "text/html"); });
        server->server().Get("/tables.html", [](const httplib::Request &, httplib::Response &r) { r.set_content(kTables, "text/html"); });
        server->server().Get("/parts.html", [](const httplib::Request &, httplib::Response &r) {
            // The parts page has two inline scripts and one external script, two style blocks and
            // a body background. Its links include one with a fragment, a bare '#' and addresses
            // with non-ASCII characters; it also holds three images, an iframe and three anchors.
            // It is served as UTF-8 so those characters reach the engine as written.
            r.set_content("<html><head><title>p</title><script type=\"text/javascript\">var A=1;</script>"
                          "<script type=\"text/javascript\" src=\"lib.js\"></script>"
                          "<style type=\"text/css\">P{Font-Family:Gothic}</style><style type=\"text/css\">B{color:Red}</style></head>"
                          "<body background=\"bg.png\"><p>line one<br>line two</p>"
                          "<a href=\"/doc.html#sec\">l1</a><a href=\"#\">l2</a><a href=\"http://other.example/p\">l3</a>"
                          "<a href=\"http://other.example/Balance_à_tabac.jpg\">l4</a><a href=\"http://other.example/漢字—\">l5</a>"
                          "<img src=\"/img/a.png\"><img src=\"b.png\"><img src=\"c_é.png\">"
                          "<iframe src=\"frame.html\"></iframe><a name=\"n1\"></a><a id=\"i1\"></a><a name=\"\"></a>"
                          "<script type=\"text/javascript\">var B=2;</script></body></html>",
                          "text/html; charset=utf-8");
        });
        server->start();
    }
    static void TearDownTestSuite()
    {
        // The pointer is reset after deletion so the static member never refers to a deleted
        // server.
        delete server;
        server = nullptr;
    }
    // Absolute address of a path on the suite's server.
    static QString url(const char *path) { return QString::fromStdString(server->url(path)); }
    static TestHttpServer *server;
};
TestHttpServer *SelectionTest::server = nullptr;

TEST_F(SelectionTest, SelectionSourceWritesOnlyTheSelection)
{
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(url("/sel.html")));
    // A collapsed caret gives an empty selection source.
    e.caret("a", 3);
    EXPECT_EQ(e.ed->GetSelectionSource(), QString());
    e.select("a", 0, "a", 11);
    // The source keeps the entity escaped, while the selected text is plain.
    EXPECT_EQ(e.ed->GetSelectionSource(), QStringLiteral("Tom &amp; Jerry"));
    EXPECT_EQ(e.ed->GetSelectedText(), QStringLiteral("Tom & Jerry"));
    e.selectNode("b");
    // A whole-node selection writes the element with its attributes.
    EXPECT_EQ(e.ed->GetSelectionSource(), QStringLiteral("<b id=\"b\">bold</b>"));
    // The range runs from offset 4 in the first paragraph to offset 3 in the second, so "Jerry"
    // and "sec" fall inside. "Tom" lies before the start and "second" past the end, and the tables
    // come later in the page; none of them may appear, and the output may hold no added span.
    e.select("a", 4, "c", 3);
    const QString across = e.ed->GetSelectionSource();
    EXPECT_FALSE(across.contains(QLatin1String("span"), Qt::CaseInsensitive)) << across.toStdString();
    EXPECT_TRUE(across.contains(QLatin1String("Jerry")) && across.contains(QLatin1String("sec"))) << across.toStdString();
    EXPECT_FALSE(across.contains(QLatin1String("Tom")) || across.contains(QLatin1String("table")) ||
                 across.contains(QLatin1String("second")))
        << across.toStdString();
    // An image is selected whole: its own source; text queries give nothing, and a text
    // write leaves it.
    e.selectNode("bare");
    // An image selected whole is a control selection: it has no text and a caret position of -1,
    // and SetSelectedText leaves the image in place, shown by its id still being found.
    EXPECT_TRUE(e.ed->IsImageSelected());
    EXPECT_TRUE(e.ed->GetSelectionSource().startsWith(QLatin1String("<img"))) << e.ed->GetSelectionSource().toStdString();
    EXPECT_EQ(e.ed->GetSelectedText(), QString());
    EXPECT_EQ(e.ed->GetCaretPosition(), -1);
    e.ed->SetSelectedText(QStringLiteral("zz"));
    EXPECT_EQ(e.ids("#bare"), QStringLiteral("bare"));
    // The selected element is the image itself; with a caret, it is the element holding the caret.
    EXPECT_EQ(e.ed->GetSelectedElementId(), QStringLiteral("bare"));
    e.caret("c", 2);
    EXPECT_EQ(e.ed->GetSelectedElementId(), QStringLiteral("c"));
    e.caret("plain", 2);
    // For a caret inside the span, the element source is the span's full outer markup.
    EXPECT_EQ(e.ed->GetSelectedElementSource(), QStringLiteral("<span id=\"plain\">plain text</span>"));

    // A click on an image selects it, and the host's click handler sees that selection.
    bool imageOnClick = false;
    // The handler reads the selection at the moment it fires, so a true flag shows the click had
    // already selected the image.
    e.ed->OnClick = [&](QObject *) { imageOnClick = e.ed->IsImageSelected(); };
    // The image's centre in viewport coordinates, read from the page as JSON.
    const QJsonArray box = QJsonDocument::fromJson(
        e.js(QStringLiteral("var r=document.getElementById('bare').getBoundingClientRect();return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);"))
            .toUtf8()).array();
    const QPoint at(int(box.at(0).toDouble()), int(box.at(1).toDouble()));
    // The mouse is moved, then clicked, on the widget that takes input; the flag is then polled
    // until it is set or the time limit passes.
    QTest::mouseMove(e.ed->focusTarget(), at);
    QTest::mouseClick(e.ed->focusTarget(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(waitUntil([&] { return imageOnClick; }, 30000)) << e.ed->GetSelectionSource().toStdString();
}

TEST_F(SelectionTest, CaretLinksAndTableInfo)
{
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(url("/sel.html")));
    // In the text "Tom & Jerry bold end", position 7 is the 'e' after 'J', so the five characters
    // from there are "erry ".
    e.caret("a", 0);
    e.ed->SetCaretPosition(7);
    EXPECT_EQ(e.ed->GetCaretPosition(), 7);
    // Writing back the position just read must not move the caret.
    e.ed->SetCaretPosition(e.ed->GetCaretPosition());
    EXPECT_EQ(e.ed->GetCaretPosition(), 7);
    e.ed->SetSelectionLength(5);
    EXPECT_EQ(e.ed->GetSelectionLength(), 5);
    EXPECT_EQ(e.ed->GetSelectedText(), QStringLiteral("erry "));
    // A negative position is clamped to 0.
    e.ed->SetCaretPosition(-3);
    EXPECT_EQ(e.ed->GetCaretPosition(), 0);
    EXPECT_FALSE(e.ed->IsWholeDocumentSelected());
    EXPECT_EQ(e.ed->GetBlockFormat(), QStringLiteral("p"));
    // A caret in a plain paragraph reports "p", which is also the default block format, and "p"
    // heads the list of formats.
    EXPECT_TRUE(e.ed->IsDefaultBlockFormat());
    StringList formats;
    ASSERT_TRUE(e.ed->GetBlockFormats(formats));
    EXPECT_EQ(formats[0], "p");

    QString href, target;
    e.selectNode("im");
    // An image inside a link gives that link's href and target; the href is checked only by its
    // ending, since it may come back as a full address.
    ASSERT_TRUE(e.ed->GetSelectedLink(href, target));
    EXPECT_TRUE(href.endsWith(QLatin1String("/x.html#frag"))) << href.toStdString();
    EXPECT_EQ(target, QStringLiteral("_blank"));
    e.caret("c", 1);
    // Outside a link the call fails and clears both outputs.
    EXPECT_FALSE(e.ed->GetSelectedLink(href, target));
    EXPECT_TRUE(href.isEmpty() && target.isEmpty());

    // The sentinel values show that a failing call leaves the counts and caption unwritten.
    int rows = -7, cols = -7;
    QString caption = QStringLiteral("untouched");
    htmledit::TProfDHTMLEditTableAttrs attrs;
    EXPECT_FALSE(e.ed->InTableCell());
    EXPECT_FALSE(e.ed->IsInTable());
    EXPECT_FALSE(e.ed->GetSelectedTableInfo(rows, cols, caption, &attrs));
    EXPECT_EQ(rows, -7);
    EXPECT_EQ(caption, QStringLiteral("untouched"));
    e.caret("c11", 0);
    EXPECT_TRUE(e.ed->InTableCell());
    EXPECT_TRUE(e.ed->IsInTable());
    // The table has two rows and three columns; the second row reaches three through its colspan
    // of 2 plus one cell.
    ASSERT_TRUE(e.ed->GetSelectedTableInfo(rows, cols, caption, &attrs));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(caption, QStringLiteral("Cap"));
    EXPECT_EQ(attrs.Width, 100);
    EXPECT_FALSE(attrs.WidthInPercent);
    EXPECT_EQ(attrs.BorderSize, 2);
    EXPECT_EQ(attrs.CellSpacing, 3);
    EXPECT_EQ(attrs.CellPadding, 0);
    // bgcolor #ff0000 comes back as 0x0000FF, with red in the low byte.
    EXPECT_EQ(attrs.BgColor, 0x0000FFu);
    // With no bordercolor and no cellpadding attribute, the results are clNone and 0.
    EXPECT_EQ(attrs.BorderColor, htmledit::clNone);
    EXPECT_EQ(attrs.Align, htmledit::haCenter);
    // The attribute block is optional: with a null pointer the call still succeeds.
    ASSERT_TRUE(e.ed->GetSelectedTableInfo(rows, cols, caption, nullptr));
    // A width that cannot be read: False, and nothing of the attributes written.
    e.caret("badcell", 0);
    // fresh starts with the structure's defaults, border 1 and width 75, and must still hold them
    // after the failed call.
    htmledit::TProfDHTMLEditTableAttrs fresh;
    rows = -7;
    EXPECT_FALSE(e.ed->GetSelectedTableInfo(rows, cols, caption, &fresh));
    EXPECT_EQ(fresh.BorderSize, 1);
    EXPECT_EQ(fresh.Width, 75);
    EXPECT_EQ(rows, -7);

    // "#top" in a new document stays "#top".
    ASSERT_TRUE(e.ed->NewDocument());
    e.ed->SetSource(QStringLiteral("<html><head></head><body><p><a id=\"top\" href=\"#top\">t</a></p></body></html>"));
    // The caret sits inside the link text at offset 1, so the link is found from a caret, not a
    // node selection.
    e.caret("top", 1);
    ASSERT_TRUE(e.ed->GetSelectedLink(href, target));
    EXPECT_EQ(href, QStringLiteral("#top"));
}

TEST_F(SelectionTest, InsertingMarkupAndTables)
{
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(url("/sel.html")));
    // Replacing a selected element with identical markup must leave the body exactly as it was,
    // which shows InsertHTML replaces the selection instead of adding beside it.
    const QString before = e.js(QStringLiteral("return document.body.innerHTML;"));
    e.selectNode("b");
    EXPECT_TRUE(e.ed->InsertHTML(QStringLiteral("<b id=\"b\">bold</b>")));
    EXPECT_EQ(e.js(QStringLiteral("return document.body.innerHTML;")), before);

    e.caret("c", 6);
    // The class value contains a quote: the selector below finds all six cells of the 2x3 table
    // only if the value was written as one intact class name.
    e.ed->TableCellAttrs.ObjectClass = QStringLiteral("k\"x");
    EXPECT_TRUE(e.ed->CanInsertTable());
    ASSERT_TRUE(e.ed->InsertTable(2, 3, QStringLiteral("<new>")));
    const QString s = e.ed->GetSource();
    // The caption text is HTML-escaped.
    EXPECT_TRUE(s.contains(QLatin1String("<caption>&lt;new&gt;</caption>"))) << s.toStdString();
    EXPECT_EQ(e.js(QStringLiteral("return String(document.querySelectorAll('td.k\\\\\"x').length);")), QStringLiteral("6"));
    // A cellspacing of 1 is expected in the new table even though the test never sets it.
    EXPECT_TRUE(s.contains(QLatin1String("cellspacing=\"1\""), Qt::CaseInsensitive)) << s.toStdString();

    // A document-wide base font stays in the head, moved there without a rewrite.
    e.ed->SetSource(QStringLiteral("<html><head><title>b</title></head><body><basefont size=\"4\"><p id=\"p\">x</p></body></html>"));
    // The marker property lives on the body element object. If the insert rebuilt the body, the
    // marker would read as undefined; the expected "1:1" also needs exactly one basefont in head.
    e.js(QStringLiteral("document.body.__mark=1;return '';"));
    e.caret("p", 1);
    ASSERT_TRUE(e.ed->InsertHTML(QStringLiteral("<i>y</i>")));
    EXPECT_EQ(e.js(QStringLiteral("return String(document.head.getElementsByTagName('basefont').length+':'+document.body.__mark);")),
              QStringLiteral("1:1"));
    EXPECT_TRUE(e.js(QStringLiteral("return document.body.innerHTML;")).contains(QLatin1String("<i>y</i>")));

    // Browse mode refuses both markup and table insertion.
    e.ed->SetBrowseMode(true);
    EXPECT_FALSE(e.ed->InsertHTML(QStringLiteral("<b>z</b>")));
    EXPECT_FALSE(e.ed->CanInsertTable());
}

TEST_F(SelectionTest, TableConditionsOverSelections)
{
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(url("/tables.html")));
    // Each case sets a selection, and every table query must then match its flags. Insert and
    // delete share one flag each for rows and columns. A caret allows everything but merging; a
    // selection across cells allows deletion and merging; one across rows allows only deletion.
    struct Case {
        const char *what;
        std::function<void()> sel;
        bool inTable, row, column, cell, split, del, merge;
    } cases[] = {
        {"caret", [&] { e.caret("a1", 1); }, true, true, true, true, true, true, false},
        {"cross-cell", [&] { e.select("a1", 0, "a3", 2); }, true, true, false, false, false, true, true},
        {"cross-row", [&] { e.select("a1", 0, "b3", 2); }, true, false, false, false, false, true, false},
        {"control", [&] { e.selectNode("img"); }, false, false, false, false, false, false, false},
        {"outside", [&] { e.caret("out", 1); }, false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        c.sel();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(e.ed->IsInTable(), c.inTable);
        EXPECT_EQ(e.ed->CanInsertRow(), c.row);
        EXPECT_EQ(e.ed->CanDeleteRow(), c.row);
        EXPECT_EQ(e.ed->CanInsertColumn(), c.column);
        EXPECT_EQ(e.ed->CanDeleteColumn(), c.column);
        EXPECT_EQ(e.ed->CanInsertCell(), c.cell);
        EXPECT_EQ(e.ed->CanSplitCell(), c.split);
        EXPECT_EQ(e.ed->CanDeleteCells(), c.del);
        EXPECT_EQ(e.ed->CanMergeCells(), c.merge);
        // Inserting a table is offered for every one of these selections.
        EXPECT_TRUE(e.ed->CanInsertTable());
    }
    // A selected table counts as in a table, and nothing else is offered for it.
    e.selectNode("t");
    EXPECT_TRUE(e.ed->IsInTable());
    EXPECT_FALSE(e.ed->CanInsertRow() || e.ed->InsertRow() || e.ed->DeleteCells());
}

TEST_F(SelectionTest, TableCommands)
{
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(url("/tables.html")));
    const QString fixture = QString::fromUtf8(kTables);
    // Each command starts again from the original fixture, because each one changes the table.
    auto reset = [&] { e.ed->SetSource(fixture); };
    // Describes row i of the outer table by its cells' ids, with 'new' for a cell without an id
    // and '*n' for a column span of n. For example, b1 spanning two columns followed by b3 reads
    // "b1*2,b3".
    auto row = [&](int i) {
        return e.js(QStringLiteral("var r=document.getElementById('t').rows[%1];return Array.prototype.map.call(r.cells,function(c){"
                                   "return (c.id||'new')+(c.colSpan>1?'*'+c.colSpan:'');}).join(',');")
                        .arg(i));
    };

    // The innermost cell goes, the outer one holding the inner table stays.
    reset();
    e.caret("in1", 1);
    ASSERT_TRUE(e.ed->DeleteCells());
    EXPECT_EQ(e.ids("#inner td"), QStringLiteral("in2"));
    // The third row is intact: c1 still holds the inner table.
    EXPECT_EQ(row(2), QStringLiteral("c1,c2,c3"));

    // The cells covering the column, by column position.
    reset();
    e.caret("a2", 1);
    // a2 is in column 2 and b1 covers columns 1 and 2, so b1 is removed along with it; the nested
    // table inside c1 is left alone.
    ASSERT_TRUE(e.ed->DeleteColumn());
    EXPECT_EQ(row(0), QStringLiteral("a1,a3"));
    EXPECT_EQ(row(1), QStringLiteral("b3"));
    EXPECT_EQ(row(2), QStringLiteral("c1,c3"));
    EXPECT_EQ(e.ids("#inner td"), QStringLiteral("in1,in2"));

    // Merged cells add their own spans; their contents are joined.
    reset();
    e.select("b1", 0, "b3", 2);
    ASSERT_TRUE(e.ed->MergeCells());
    // b1 spans 2 and b3 spans 1, so the merged cell spans 3 and keeps b1's id.
    EXPECT_EQ(row(1), QStringLiteral("b1*3"));
    EXPECT_EQ(e.js(QStringLiteral("return document.getElementById('b1').textContent;")), QStringLiteral("b1b3"));
    reset();
    e.select("a1", 1, "a3", 2);  // a1 only partly selected: a2 and a3 merge
    ASSERT_TRUE(e.ed->MergeCells());
    EXPECT_EQ(row(0), QStringLiteral("a1,a2*2"));

    // A new row above with the model row's spans but no row span.
    reset();
    e.caret("b3", 1);
    ASSERT_TRUE(e.ed->InsertRow());
    // With the caret in b3, the new row goes above row 1 and copies its spans: a two-column cell
    // and then a single one.
    EXPECT_EQ(row(1), QStringLiteral("new*2,new"));
    EXPECT_EQ(e.js(QStringLiteral("return String(document.getElementById('t').rows[1].cells[0].hasAttribute('rowspan'));")), QStringLiteral("false"));
    // The original second row has moved down to index 2.
    EXPECT_EQ(row(2), QStringLiteral("b1*2,b3"));

    // Split: a new cell after, and the cells starting at that column elsewhere widen.
    reset();
    e.caret("a3", 1);
    ASSERT_TRUE(e.ed->SplitCell());
    EXPECT_EQ(row(0), QStringLiteral("a1,a2,a3,new"));
    // b3 and c3 start at the split cell's column, so each widens to span 2 and every row keeps
    // four columns.
    EXPECT_EQ(row(1), QStringLiteral("b1*2,b3*2"));
    EXPECT_EQ(row(2), QStringLiteral("c1,c2,c3*2"));

    // A column before the selection's column in every row.
    reset();
    e.caret("a2", 1);
    ASSERT_TRUE(e.ed->InsertColumn());
    EXPECT_EQ(row(0), QStringLiteral("a1,new,a2,a3"));
    // b1 covers column 2, where the new column goes, so in that row the new cell comes after b1.
    EXPECT_EQ(row(1), QStringLiteral("b1*2,new,b3"));
    EXPECT_EQ(row(2), QStringLiteral("c1,new,c2,c3"));

    reset();
    e.caret("a1", 1);
    ASSERT_TRUE(e.ed->InsertCell());
    // The new cell goes before the caret's cell.
    EXPECT_EQ(row(0), QStringLiteral("new,a1,a2,a3"));

    // Several rows: only the cells wholly inside go, then empty rows.
    reset();
    e.select("a2", 0, "b3", 2);
    // From the start of a2 to the end of b3: a2, a3, b1 and b3 are wholly inside and go, so the
    // second row empties and is removed, while a1 stays.
    ASSERT_TRUE(e.ed->DeleteCells());
    EXPECT_EQ(row(0), QStringLiteral("a1"));
    EXPECT_EQ(row(1), QStringLiteral("c1,c2,c3"));

    // The last row takes its table along.
    e.ed->SetSource(QStringLiteral("<html><head></head><body><table id=\"one\"><tr><td id=\"x\">x</td></tr></table><p>p</p></body></html>"));
    e.caret("x", 1);
    // Deleting the only row removes the table.
    ASSERT_TRUE(e.ed->DeleteRow());
    EXPECT_EQ(e.ids("table"), QString());

    // Each command is one step of the engine's undo history: one Ctrl+Z gives the table back
    // as it was, the page around it too.
    struct Step {
        const char *what;
        std::function<void()> sel;
        std::function<bool()> run;
    } steps[] = {
        {"delete column", [&] { e.caret("a2", 1); }, [&] { return e.ed->DeleteColumn(); }},
        {"insert row", [&] { e.caret("b3", 1); }, [&] { return e.ed->InsertRow(); }},
        {"delete row", [&] { e.caret("c2", 1); }, [&] { return e.ed->DeleteRow(); }},
        {"merge", [&] { e.select("b1", 0, "b3", 2); }, [&] { return e.ed->MergeCells(); }},
        {"split", [&] { e.caret("a3", 1); }, [&] { return e.ed->SplitCell(); }},
        {"insert column", [&] { e.caret("a2", 1); }, [&] { return e.ed->InsertColumn(); }},
        {"inner cell", [&] { e.caret("in1", 1); }, [&] { return e.ed->DeleteCells(); }},
        {"cells over rows", [&] { e.select("a2", 0, "b3", 2); }, [&] { return e.ed->DeleteCells(); }},
    };
    // The steps compare the whole body, so the undo must restore the surrounding page exactly.
    auto body = [&] { return e.js(QStringLiteral("return document.body.innerHTML;")); };
    // Laid out over lines, as pages are: the blanks between rows come back too.
    QString spaced = fixture;
    // Whitespace text nodes between rows, which an exact undo must also restore.
    spaced.replace(QLatin1String("</tr>"), QLatin1String("</tr>\n  "));
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        e.ed->SetSource(spaced);
        const QString before = body();
        st.sel();
        ASSERT_TRUE(st.run());
        ASSERT_NE(body(), before);
        // Focus is requested again on each poll until the engine's input widget has it, so the
        // Ctrl+Z reaches the editor.
        e.ed->setFocus();
        QWidget *t = e.ed->focusTarget();
        ASSERT_TRUE(waitUntil([&] { return t->hasFocus() || (t->setFocus(), false); }, 30000));
        QTest::keyClick(t, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return body() == before; }, 30000)) << body().toStdString();
    }
    // A table that goes with its last row comes back whole.
    e.ed->SetSource(QStringLiteral("<html><head></head><body><table id=\"one\"><tr><td id=\"x\">x</td></tr></table><p>p</p></body></html>"));
    const QString one = body();
    e.caret("x", 1);
    ASSERT_TRUE(e.ed->DeleteRow());
    ASSERT_EQ(e.ids("table"), QString());
    // Here the undo goes through the page's own execCommand instead of a key press.
    e.js(QStringLiteral("document.execCommand('undo');return '';"));
    EXPECT_EQ(body(), one);
}

TEST_F(SelectionTest, PageLists)
{
    Editor e;
    ASSERT_TRUE(e.ed->LoadURL(url("/parts.html")));
    // The base address is set so that relative addresses in the lists are read against the served
    // page.
    e.ed->SetBaseURL(url("/parts.html"));
    const QString scripts = e.ed->ExtractScriptBlocks();
    EXPECT_TRUE(scripts.contains(QLatin1String("var A=1;")) && scripts.contains(QLatin1String("var B=2;"))) << scripts.toStdString();
    // The external script contributes no block: only inline code is extracted, and the parts are
    // joined by the separator.
    EXPECT_FALSE(scripts.contains(QLatin1String("lib.js")));
    EXPECT_TRUE(scripts.contains(htmledit::kPartSeparator));
    const QString styles = e.ed->ExtractStyleBlocks();
    EXPECT_TRUE(styles.contains(QLatin1String("Font-Family:Gothic")) && styles.contains(QLatin1String("color:Red"))) << styles.toStdString();

    StringList l;
    // The background is resolved against the given page address into a full URL.
    ASSERT_TRUE(e.ed->GetBackgroundImageList(toSjis(url("/parts.html")), false, l));
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l[0], server->url("/bg.png"));
    ASSERT_TRUE(e.ed->GetIFrameList(l));
    // The iframe's relative src is listed unresolved.
    EXPECT_EQ(l.text(), "frame.html\r\n");  // as the source writes it: a relative value as the page wrote it
    ASSERT_TRUE(e.ed->GetScriptFileList(l));
    EXPECT_EQ(l.text(), "lib.js\r\n");

    // A character Shift_JIS lacks, or holds only as another, stays in the address as a browser
    // sends it; as "?" it named another address.
    ASSERT_TRUE(e.ed->GetImageList(&l));
    ASSERT_EQ(l.count(), 3);
    EXPECT_EQ(l[0], "/img/a.png");
    EXPECT_EQ(l[1], "b.png");
    // é is percent-encoded from its UTF-8 bytes.
    EXPECT_EQ(l[2], "c_%C3%A9.png");
    EXPECT_TRUE(e.ed->GetImageList(&l, true));
    // With the second argument true the list holds six entries instead of three.
    EXPECT_EQ(l.count(), 6);
    // Without a list to fill, the call fails.
    EXPECT_FALSE(e.ed->GetImageList(nullptr));
    ASSERT_TRUE(e.ed->GetLinkList(&l));
    ASSERT_EQ(l.count(), 5);
    // The fragment name is dropped: "/doc.html#sec" is listed as "/doc.html#".
    EXPECT_EQ(l[0], "/doc.html#");
    EXPECT_EQ(l[1], "#");
    EXPECT_EQ(l[2], "http://other.example/p");
    EXPECT_EQ(l[3], "http://other.example/Balance_%C3%A0_tabac.jpg");
    // The kanji that Shift_JIS holds are converted to it, while the em dash is percent-encoded
    // from UTF-8.
    EXPECT_EQ(l[4], toSjis(QStringLiteral("http://other.example/漢字")) + "%E2%80%94");
    ASSERT_TRUE(e.ed->GetAnchorList(l));
    // Anchors are listed by name, or by id when there is no name, one per line; the empty name
    // gives an empty line.
    EXPECT_EQ(l.text(), "n1\r\ni1\r\n\r\n");

    e.ed->UseBrOnCarriageReturn = e.ed->UseDivOnCarriageReturn = false;
    // With neither flag set, the <br> inside the paragraph reads as a blank line; with
    // UseBrOnCarriageReturn it reads as a single line end.
    EXPECT_TRUE(e.ed->GetDocumentText().startsWith(QLatin1String("line one\r\n\r\nline two"))) << e.ed->GetDocumentText().toStdString();
    e.ed->UseBrOnCarriageReturn = true;
    EXPECT_TRUE(e.ed->GetDocumentText().startsWith(QLatin1String("line one\r\nline two")));

    e.ed->SetModified(true);
    // SetModified drives IsDirty both ways.
    EXPECT_TRUE(e.ed->IsDirty());
    e.ed->SetModified(false);
    EXPECT_FALSE(e.ed->IsDirty());

    // The link under a point: an image in a link gives the link; a bare image and text nothing.
    ASSERT_TRUE(e.ed->LoadURL(url("/sel.html")));
    auto centre = [&](const char *id) {
        const QJsonArray a = QJsonDocument::fromJson(
            e.js(QStringLiteral("var r=document.getElementById('%1').getBoundingClientRect();return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);")
                     .arg(QLatin1String(id)))
                .toUtf8()).array();
        // An element's centre in viewport coordinates serves as the hit point.
        return QPoint(int(a.at(0).toDouble()), int(a.at(1).toDouble()));
    };
    const QPoint im = centre("im"), bare = centre("bare"), plain = centre("plain");
    // An image inside a link yields that link's href, checked by its ending; a bare image and
    // plain text give an empty string.
    EXPECT_TRUE(e.ed->GetHrefAtPoint(im.x(), im.y()).endsWith(QLatin1String("/x.html#frag"))) << e.ed->GetHrefAtPoint(im.x(), im.y()).toStdString();
    EXPECT_EQ(e.ed->GetHrefAtPoint(bare.x(), bare.y()), QString());
    EXPECT_EQ(e.ed->GetHrefAtPoint(plain.x(), plain.y()), QString());
}

} // namespace

// The editor reads its document for the writer from the engine's own serialization, and takes
// the node-by-node walk where that serialization cannot carry the tree. Both must give the
// writer the same document: each fixture is written from the read the control makes and from
// the walk, under the program's options and under none, with a real engine offscreen.
#include "htmledit/SourceWriter.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "support/WaitUntil.h"
#include <QApplication>
#include <gtest/gtest.h>

using namespace htmledit;

namespace {

// One fixture: markup set as the document, an optional script that reshapes the tree after
// parsing, and which read path the control is expected to take for it.
struct Case {
    const char *name;
    const char *html;
    // The scripts build shapes that markup alone cannot give a parser: split or empty text nodes,
    // a comment holding "-->", elements in another namespace, or an attribute name in capitals.
    const char *script;  // run on the document after it is set, or nullptr
    // The test checks this flag against the control's actual read, so a fixture that moves to the
    // other path fails instead of passing on whichever path ran.
    bool serialized;     // read from the serialization, not the walk
};

// Fixtures marked true probe what the serialization must carry faithfully: raw text, foreign
// content, entities and references. The last four, marked false, hold shapes it cannot carry.
const Case kCases[] = {
    {"Japanese, table, comments", "<html><head><title>日本語</title></head><body><p>漢字かなｶﾀｶﾅ～①</p>"
     "<table border=0><tr><td>セル</td></tr></table><!-- コメント --><!--x----><!----></body></html>", nullptr, true},
    {"leading line ends of pre, textarea, listing", "<html><body><pre>\n\nx</pre><textarea>\na < b &amp; c\nd</textarea>"
     "<listing>\n\nl</listing></body></html>", nullptr, true},
    {"raw text elements", "<html><head><style>a > b { x: \"&amp;\" }</style></head><body><iframe>a &amp; b < c</iframe>"
     "<noembed>n &amp; <</noembed><noframes>f</noframes><noscript>s &amp; <b>x</b> a < b</noscript><xmp>x &amp; <</xmp>"
     "<script>if (a < b && c > d) x(\"</scr\" + \"ipt>\");</script><plaintext>p &amp; < </p>", nullptr, true},
    {"entities, odd attribute names, URLs",
     "<!DOCTYPE html><!-- before --><html lang=ja><head><base href=\"http://example.com/dir/\"></head>"
     "<body><p title=\"a&b &amp; &quot; ' < > &nbsp;\" =x=\"1\" a\"b=\"2\">t &nbsp; &lt; &gt; &amp; \" '</p>"
     "<p>&#9;tab&#13;cr &#x1F600; é</p><a href=\"x.html?a=1&amp;b=2#f\">l</a><img src=\"../i.png\" usemap=\"#m\">"
     "<form action=\"/post\"></form><blockquote cite=\"c.html\">q</blockquote><a href=\"\">e</a>"
     "<a href=\"http://[bad\">bad</a></body></html><!-- after -->", nullptr, true},
    {"void and unknown elements", "<html><body><br><wbr><input type=checkbox checked><embed src=a.swf><keygen>"
     "<bgsound src=a.wav><hr noshade><o:p>w</o:p><my-el>c</my-el><x:y a=1><b>t</b></x:y></body></html>", nullptr, true},
    {"text split by editing", "<html><body><div>  one   <b>two</b>  three  </div><p>x</p></body></html>",
     "var d=document.querySelector('div');d.firstChild.splitText(3);d.appendChild(document.createTextNode(''));"
     "d.insertBefore(document.createTextNode('  '),d.firstChild);return true;", true},
    // Elements outside HTML: their own case, no void or raw-text rules, HTML again inside them.
    {"foreign content", "<html><body><svg viewBox=\"0 0 1 1\"><foreignObject><p>x<br><img src=\"f.png\"></p>"
     "</foreignObject><linearGradient/></svg></body></html>", nullptr, true},
    {"SVG text, style and links", "<html><body><p>a<br>b</p><svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
     "<style>a > b { fill: \"&amp;\" }</style><a href=\"s.html\"><text x=\"1\">&lt;t&gt; &amp; &nbsp;</text></a>"
     "<use xlink:href=\"#i\"/><image href=\"i.png\"/></svg><img src=\"after.png\"></body></html>", nullptr, true},
    {"MathML with HTML inside", "<html><body><math><mi>x</mi><annotation-xml encoding=\"text/html\"><b>h</b><br>"
     "</annotation-xml><mtext><i>t</i></mtext></math><br></body></html>", nullptr, true},
    {"foreign roots inside foreign roots, after deep siblings",
     "<html><body><div><b>x<i>y</i></b><br></div><svg><g><svg><rect/></svg></g><foreignObject><math><mi>m</mi>"
     "</math><p>h<br></p></foreignObject></svg><p>after<br></p><math><mi>n</mi></math></body></html>", nullptr, true},
    {"elements made by a script in another namespace", "<html><body><svg id=\"s\"></svg><p id=\"p\">x</p></body></html>",
     "var s=document.getElementById('s'),h='http://www.w3.org/1999/xhtml',g='http://www.w3.org/2000/svg';"
     "var d=document.createElementNS(h,'div');d.appendChild(document.createElementNS(h,'br'));s.appendChild(d);"
     "var b=document.createElementNS(g,'br');b.appendChild(document.createTextNode('a<b&c'));s.appendChild(b);"
     "var st=document.createElementNS(g,'style');st.textContent='p > q';s.appendChild(st);"
     "document.getElementById('p').appendChild(document.createElementNS(g,'img'));return true;", true},
    // References to places in the page, those the URL parser encodes or trims among them.
    {"in-page references", "<html><head><base href=\"http://example.com/d/p.html#old\"></head><body><a href=\"#x\">a</a>"
     "<a href=\"#\">b</a><a href=\"#a b\">c</a><a href=\"#\xC3\xA4\">d</a><a href=\"#a`b\">e</a><a href=\"#%41&lt;\">f</a>"
     "<a href=\"#a#b{|}~\">g</a><a href=\"#t&#9;\">h</a><a href=\" #s\">i</a><img src=\"#i\"></body></html>", nullptr, true},
    // What the serialization cannot carry goes to the walk.
    {"template", "<html><body><template><b>t</b><a href=\"t.html\">t</a></template></body></html>", nullptr, false},
    {"comment holding its own end", "<html><body><div><p>a</p></div></body></html>",
     "document.querySelector('div').appendChild(document.createComment('c-->d'));return true;", false},
    {"script text holding an end tag", "<html><body><script><!--<script></script>--></script><p>a</p></body></html>",
     nullptr, false},
    {"attribute name in capitals", "<html><body><p id=v>x</p></body></html>",
     "document.getElementById('v').setAttributeNS(null,'HREF','a.html');return true;", false},
};

QString walkSource(TProfDHTMLEdit2 &ed, unsigned options)
{
    // The page-side walk returns snapshot JSON as text, parsed here into the same structure the
    // writer's unit tests feed it.
    const DomSnapshot walk = ParseSnapshot(ed.evalDoc(QStringLiteral("return e.snapshotText();")).toString());
    WriterContext c;
    c.options = options;
    c.documentUrl = walk.url;
    // A base URL goes to the writer only when the walk found exactly one; with none or several,
    // baseHref stays empty.
    c.baseHref = walk.baseHrefs.size() == 1 ? walk.baseHrefs.first() : QString();
    // The document type is taken from the editor, so the reference and the control's output are
    // written with the same one.
    return GenerateSource(walk, c, ed.DOCTYPE);
}

} // namespace

TEST(SourceRead, SerializationGivesTheWalksDocument)
{
    QWidget window;
    window.resize(800, 600);
    // The window is the Qt parent and deletes the editor along with itself when the test ends.
    auto *ed = new TProfDHTMLEdit2(&window);
    ed->resize(800, 600);
    window.show();
    // Every fixture needs a loaded engine, so the test stops here if the document is not ready
    // within the bound given to waitUntil.
    ASSERT_TRUE(waitUntil([ed] { return ed->DocumentReady(); }, 20000));
    // One editor serves every fixture in turn; each SetSource replaces the previous document, and
    // a script runs only on that fixture's document.
    for (const Case &k : kCases) {
        ed->SetSource(QString::fromUtf8(k.html));
        if (k.script) ed->evalDoc(QString::fromUtf8(k.script));
        const QString read = ed->evalDoc(QStringLiteral("return e.sourceText();")).toString();
        // The read counts as coming from the serialization only when it begins with 'H' and also
        // parses as a valid snapshot. That outcome must match the fixture's flag.
        EXPECT_EQ(read.startsWith(QLatin1Char('H')) && ParseSnapshot(read).valid, k.serialized) << k.name;
        // Both the editor's option set and zero are checked, so the two paths must agree even with
        // every rewriting option off.
        for (unsigned o : {kEditorSourceOptions, 0u}) {
            WriterContext c;
            c.options = o;
            // The walk's output is the reference: GenerateSource on the control must match it
            // whichever path its own read took.
            const QString expected = walkSource(*ed, o);
            EXPECT_EQ(ed->GenerateSource(c).toStdString(), expected.toStdString()) << k.name << " options " << o;
            // If both sides returned the "ERROR" marker they would compare equal, so the reference
            // itself must not be the marker.
            EXPECT_NE(expected, QStringLiteral("ERROR")) << k.name;
        }
    }
}

// The source writer over snapshot fixtures (the page-side script's JSON form), under the
// editors' option set and with single options switched.
#include "htmledit/SourceWriter.h"
#include <gtest/gtest.h>

using namespace htmledit;

namespace {
// A document with Body as the body's children (snapshot JSON nodes).
QString doc(const char *body, const char *head = R"({"t":1,"n":"TITLE","a":[],"c":[{"t":3,"d":"T"}]})")
{
    // Snapshot nodes carry DOM node type numbers in "t" (1 element, 3 text, 8 comment, 10 document
    // type), names in "n", attributes in "a" and children in "c". arg fills %1 with the head's
    // nodes and %2 with the body's, giving HTML with HEAD and BODY under a fixed page URL.
    return QStringLiteral(R"({"url":"http://h/dir/p.html","title":"T","base":[],"counts":[1,1,1],"nodes":[)"
                          R"({"t":1,"n":"HTML","a":[],"c":[{"t":1,"n":"HEAD","a":[],"c":[%1]},)"
                          R"({"t":1,"n":"BODY","a":[],"c":[%2]}]}]})")
        .arg(QString::fromUtf8(head), QString::fromUtf8(body));
}

// Writes only the body element, so every expected string starts at "<body>". The file, when given,
// becomes the document's own path, against which same-file references are reduced.
QString body(const char *json, unsigned options = kEditorSourceOptions, const char *file = "")
{
    WriterContext c;
    c.options = options;
    c.documentFile = QString::fromUtf8(file);
    const DomSnapshot s = ParseSnapshot(doc(json));
    // A malformed fixture then fails here as a parse error, not as an unexplained output mismatch
    // further on.
    EXPECT_TRUE(s.valid);
    return GenerateElementSource(s, QStringLiteral("body"), c);
}

// One row: the body's children as snapshot JSON, the options to write under and the exact body
// source expected.
struct Row {
    const char *what;
    const char *json;
    unsigned options;
    const char *expected;
};

// Rows switch a single option off with E & ~Flag, so each expectation differs from the editor's
// set by that flag alone.
const unsigned E = kEditorSourceOptions;

TEST(SourceWriter, TableOfFixturesAndOptions)
{
    // An attribute is [name, value], or for URL attributes [name, as written, as resolved]. Output
    // uses CR LF and two blanks per level for block elements, while inline ones such as IMG, SPAN
    // or TEXTAREA stay on the line. In the table row, for example, TBODY is indented four blanks
    // and TD eight.
    const Row rows[] = {
        {"empty P gets nbsp", R"({"t":1,"n":"P","a":[],"c":[]})", E, "<body>\r\n  <p>&nbsp;</p>\r\n</body>"},
        {"empty P without AddNbsp", R"({"t":1,"n":"P","a":[],"c":[]})", E & ~AddNbsp, "<body>\r\n  <p></p>\r\n</body>"},
        {"a P or DIV of blanks only is not empty: it keeps its blanks, no nbsp",
         R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"\n  "}]},{"t":1,"n":"DIV","a":[],"c":[{"t":3,"d":" "},{"t":8,"d":"c"}]},{"t":1,"n":"DIV","a":[],"c":[{"t":3,"d":" "}]})",
         E, "<body>\r\n  <p>\r\n  </p>\r\n  <div><!--c --></div>\r\n  <div> </div>\r\n</body>"},
        {"no nbsp in TEXTAREA, SELECT", R"({"t":1,"n":"TEXTAREA","a":[],"c":[]},{"t":1,"n":"SELECT","a":[],"c":[]})", E,
         "<body><textarea></textarea>\r\n  <select></select>\r\n</body>"},
        {"no nbsp in an empty table, row or row group: it would stand before the table",
         R"({"t":1,"n":"TABLE","a":[],"c":[{"t":1,"n":"THEAD","a":[],"c":[]},{"t":1,"n":"TBODY","a":[],"c":[{"t":1,"n":"TR","a":[],"c":[]}]}]},{"t":1,"n":"TABLE","a":[],"c":[]})",
         E, "<body>\r\n  <table>\r\n    <thead></thead>\r\n    <tbody>\r\n      <tr></tr>\r\n    </tbody>\r\n  </table>\r\n  <table></table>\r\n</body>"},
        {"external script gets nbsp", R"({"t":1,"n":"SCRIPT","a":[["src","a.js","http://h/dir/a.js"]],"c":[]})", E,
         "<body>\r\n  <script src=\"a.js\">&nbsp;</script>\r\n</body>"},
        {"wbr and embed are void", R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"a"},{"t":1,"n":"WBR","a":[],"c":[]},{"t":3,"d":"b"}]})",
         E, "<body>\r\n  <p>a<wbr />b</p>\r\n</body>"},
        {"FONT without attributes unwrapped", R"({"t":1,"n":"P","a":[],"c":[{"t":1,"n":"FONT","a":[],"c":[{"t":3,"d":"x"}]}]})",
         E, "<body>\r\n  <p>x</p>\r\n</body>"},
        {"BR terminated", R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"a"},{"t":1,"n":"BR","a":[],"c":[]}]})", E,
         "<body>\r\n  <p>a<br /></p>\r\n</body>"},
        {"BR without terminating", R"({"t":1,"n":"BR","a":[],"c":[]})", E & ~TerminateEmptyElements, "<body><br></body>"},
        {"upper-case names kept without lower-casing", R"({"t":1,"n":"BR","a":[],"c":[]})", E & ~LowercaseElementNames,
         "<BODY><BR /></BODY>"},
        {"namespaced element gone with its content", R"({"t":1,"n":"O:P","a":[],"c":[{"t":3,"d":"gone"}]},{"t":3,"d":"kept"})",
         E, "<body>kept</body>"},
        {"table in body: four blanks, end tag indented", R"({"t":1,"n":"TABLE","a":[],"c":[{"t":1,"n":"TBODY","a":[],"c":[{"t":1,"n":"TR","a":[],"c":[{"t":1,"n":"TD","a":[],"c":[{"t":3,"d":"c"}]}]}]}]})",
         E, "<body>\r\n  <table>\r\n    <tbody>\r\n      <tr>\r\n        <td>c</td>\r\n      </tr>\r\n    </tbody>\r\n  </table>\r\n</body>"},
        {"no indent without IndentSource", R"({"t":1,"n":"DIV","a":[],"c":[{"t":1,"n":"P","a":[],"c":[{"t":3,"d":"x"}]}]})",
         E & ~IndentSource, "<body>\r\n<div>\r\n<p>x</p>\r\n</div>\r\n</body>"},
        {"inline stays on the text's line", R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"a "},{"t":1,"n":"B","a":[],"c":[{"t":3,"d":"b"}]},{"t":3,"d":" c"}]})",
         E, "<body>\r\n  <p>a <b>b</b> c</p>\r\n</body>"},
        {"block-boundary whitespace is the writer's", R"({"t":3,"d":"\n  "},{"t":1,"n":"P","a":[],"c":[{"t":3,"d":"\n x \n"}]},{"t":3,"d":"\n"})",
         E, "<body>\r\n  <p>x</p>\r\n</body>"},
        // Content that begins with a line break gets one more, which a reader drops.
        {"PRE untouched", R"({"t":1,"n":"PRE","a":[],"c":[{"t":3,"d":"\n  a\n"},{"t":1,"n":"DIV","a":[],"c":[{"t":3,"d":" b "}]},{"t":3,"d":"c  \n"}]})",
         E, "<body>\r\n  <pre>\r\n\r\n  a\r\n<div> b </div>c  \r\n</pre>\r\n</body>"},
        {"quote in a value", R"({"t":1,"n":"IMG","a":[["alt","say \"hi\""]],"c":[]})", E,
         "<body><img alt=\"say &quot;hi&quot;\" /></body>"},
        {"unquoted without the option", R"({"t":1,"n":"TD","a":[["width","100"],["title","a b"]],"c":[{"t":3,"d":"x"}]})",
         E & ~QuoteAttributeValues, "<body>\r\n  <td width=100 title=\"a b\">x</td>\r\n</body>"},
        {"quoted anyway: = < > ' and backtick", R"({"t":1,"n":"TD","a":[["title","a=b"],["abbr","x'y"],["axis","`z"]],"c":[]})",
         E & ~QuoteAttributeValues & ~AddNbsp, "<body>\r\n  <td title=\"a=b\" abbr=\"x'y\" axis=\"`z\"></td>\r\n</body>"},
        {"ampersand raw unless it reads as a reference", R"({"t":1,"n":"IMG","a":[["alt","a&b &amp; &#1; &copy"]],"c":[]})", E,
         "<body><img alt=\"a&b &amp;amp; &amp;#1; &amp;copy\" /></body>"},
        {"booleans unminimised", R"({"t":1,"n":"INPUT","a":[["type","checkbox"],["checked",""]],"c":[]})", E,
         "<body>\r\n  <input type=\"checkbox\" checked=\"checked\" />\r\n</body>"},
        {"booleans minimised", R"({"t":1,"n":"INPUT","a":[["checked",""]],"c":[]})", E & ~UnminimizeBooleanAttributes,
         "<body>\r\n  <input checked />\r\n</body>"},
        {"entities on", R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"\u00e9 \" < & \u00a0 日本"}]})", E,
         "<body>\r\n  <p>&eacute; &quot; &lt; &amp; &nbsp; 日本</p>\r\n</body>"},
        {"entities off", R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"\u00e9 \" < & \u00a0"}]})", E & ~UseEntityReferences,
         "<body>\r\n  <p>\u00e9 \" &lt; &amp; &nbsp;</p>\r\n</body>"},
        {"text ending in ?> is escaped", R"({"t":1,"n":"P","a":[],"c":[{"t":3,"d":"<?x ?>"}]})", E,
         "<body>\r\n  <p>&lt;?x ?&gt;</p>\r\n</body>"},
        {"raw script and style", R"({"t":1,"n":"SCRIPT","a":[],"c":[{"t":3,"d":"if (a < b && c) x();"}]},{"t":1,"n":"STYLE","a":[],"c":[{"t":3,"d":"p > a { color: red }"}]})",
         E, "<body>\r\n  <script>if (a < b && c) x();</script>\r\n  <style>p > a { color: red }</style>\r\n</body>"},
        {"comments terminated, line ends CR LF", R"({"t":8,"d":"a\nb"},{"t":8,"d":" c "})", E,
         "<body><!--a\r\nb --><!-- c -->\r\n</body>"},
        {"comments as they stand without the option", R"({"t":8,"d":"a"})", E & ~TerminateComments, "<body><!--a--></body>"},
        {"style attribute names lower-cased", R"({"t":1,"n":"SPAN","a":[["STYLE","COLOR: RED; FONT-SIZE: 12PT"]],"c":[{"t":3,"d":"s"}]})",
         E, "<body><span style=\"color: RED; font-size: 12PT\">s</span></body>"},
        {"generator META dropped", R"({"t":1,"n":"META","a":[["name","GENERATOR"],["content","MSHTML 11"]],"c":[]},{"t":1,"n":"META","a":[["content","text/html; charset=unicode"]],"c":[]})",
         E, "<body>\r\n  <meta content=\"text/html; charset=Shift_JIS\" />\r\n</body>"},
        {"URL under ExcludeFileProtocol: local path", R"({"t":1,"n":"IMG","a":[["src","file:///d/a.png","file:///d/a.png"]],"c":[]})", E,
         "<body><img src=\"/d/a.png\" /></body>"},
        // What the page wrote relative to itself is written as it stands.
        {"relative values stay as written",
         R"({"t":1,"n":"P","a":[],"c":[{"t":1,"n":"A","a":[["href","../ch04.ja.html#s","file:///d/ch04.ja.html#s"]],"c":[]},)"
         R"({"t":1,"n":"IMG","a":[["src","images/prev.png","file:///d/doc/images/prev.png"]],"c":[]},)"
         R"({"t":1,"n":"A","a":[["href","/site.html","file:///site.html"]],"c":[]},)"
         R"({"t":1,"n":"A","a":[["href","?q=1","file:///d/doc/p.html?q=1"]],"c":[]}]})",
         E, "<body>\r\n  <p><a href=\"../ch04.ja.html#s\"></a><img src=\"images/prev.png\" /><a href=\"/site.html\"></a><a href=\"?q=1\"></a></p>\r\n</body>"},
        // A full address keeps the page's spelling, not the engine's encoded and slashed one.
        {"absolute values stay as written",
         R"({"t":1,"n":"P","a":[],"c":[{"t":1,"n":"A","a":[["href","https://ja.example.org/wiki/標準C","https://ja.example.org/wiki/%E6%A8%99%E6%BA%96C"]],"c":[{"t":3,"d":"x"}]},)"
         R"({"t":1,"n":"A","a":[["href","https://h.example.org","https://h.example.org/"]],"c":[{"t":3,"d":"y"}]}]})",
         E, "<body>\r\n  <p><a href=\"https://ja.example.org/wiki/標準C\">x</a><a href=\"https://h.example.org\">y</a></p>\r\n</body>"},
        {"URL as file URL without it", R"({"t":1,"n":"IMG","a":[["src","a.png","file:///d/a.png"]],"c":[]})",
         E & ~ExcludeFileProtocol & ~ExcludeBaseURL, "<body><img src=\"file:///d/a.png\" /></body>"},
        {"same-file anchor is bare", R"({"t":1,"n":"A","a":[["href","#n","file:///d/p.html#n"]],"c":[{"t":3,"d":"x"}]})", E,
         "<body><a href=\"#n\">x</a></body>"},
        {"new document anchor stays", R"({"t":1,"n":"A","a":[["href","#top","about:blank#top"]],"c":[{"t":3,"d":"x"}]})", E,
         "<body><a href=\"#top\">x</a></body>"},
        {"unconvertible value as it stands", R"({"t":1,"n":"A","a":[["href","mailto:a@b","mailto:a@b"]],"c":[{"t":3,"d":"m"}]})", E,
         "<body><a href=\"mailto:a@b\">m</a></body>"},
    };
    for (const Row &r : rows) {
        // Labels any failure with the row's description.
        SCOPED_TRACE(r.what);
        const char *file = std::string(r.what).find("same-file") != std::string::npos ? "/d/p.html" : "";
        // Both sides go through std::string so that gtest prints the differing sources as readable
        // text.
        EXPECT_EQ(body(r.json, r.options, file).toStdString(), std::string(r.expected));
    }
}

TEST(SourceWriter, TagSubstitutionLastMatchWins)
{
    WriterContext c;
    c.options = kEditorSourceOptions;
    // Both entries name the B element, in different case. The expected "<em>" is the replacement
    // from the later entry.
    c.substitutions = {{QStringLiteral("b"), QStringLiteral("strong")}, {QStringLiteral("B"), QStringLiteral("em")}};
    const DomSnapshot s = ParseSnapshot(doc(R"({"t":1,"n":"B","a":[],"c":[{"t":3,"d":"x"}]})"));
    // Substitution renames the tags only; the text and the body around it are written as usual.
    EXPECT_EQ(GenerateElementSource(s, QStringLiteral("body"), c), QStringLiteral("<body><em>x</em></body>"));
}

// ConvertUrlAttribute takes the element name, the value as the page wrote it and the resolved URL.
// The value is empty in these calls, so only the resolved URL and the context decide the result.
TEST(SourceWriter, UrlsRelativeToTheBaseElement)
{
    WriterContext c;
    c.options = kEditorSourceOptions;
    c.baseHref = QStringLiteral("http://h/dir/");
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("img"), QString(), QStringLiteral("http://h/dir/i/a.png"), c),
              QStringLiteral("i/a.png"));
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QStringLiteral("http://h/x.html?a=1#f"), c),
              QStringLiteral("../x.html?a=1#f"));
    // Another host stays absolute; the BASE element itself is never made relative.
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QStringLiteral("http://o/x.html"), c),
              QStringLiteral("http://o/x.html"));
    // A base element's own href stays absolute, even though it equals the base.
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("base"), QString(), QStringLiteral("http://h/dir/"), c),
              QStringLiteral("http://h/dir/"));
    c.baseHref = QStringLiteral("file:///site/sub/index.html");
    // The file name at the end of the base is not a folder. Against /site/sub/index.html,
    // /site/img/a.png is one level up from /site/sub/, giving "../img/a.png".
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("img"), QString(), QStringLiteral("file:///site/img/a.png"), c),
              QStringLiteral("../img/a.png"));
    // The site prefix comes off the start of a value only, keeping the path's "/".
    WriterContext s;
    s.options = kEditorSourceOptions;
    s.stripPrefix = QStringLiteral("http://h");
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QStringLiteral("http://h/d/x.html"), s),
              QStringLiteral("/d/x.html"));
    // Here the prefix appears inside the query string, not at the start of the value, so nothing
    // is taken off.
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QStringLiteral("http://o/?u=http://h/d"), s),
              QStringLiteral("http://o/?u=http://h/d"));
    EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QStringLiteral("http://hx/d"), s),
              QStringLiteral("http://hx/d"));
    // The page's folder on this machine comes off with its "/": the rest reads against the
    // page (a leading "/" would name a file at the root of the disk).
    s.stripPrefix = QStringLiteral("/usr/share/doc/m");
    // Each resolved file URL is paired with what should be written once the file scheme is
    // dropped. Under the folder, the prefix and its "/" come off. The folder itself with nothing
    // after it, a sibling file, and a folder whose name merely starts with "m" all keep the full
    // path.
    const struct {
        const char *absolute, *written;
    } local[] = {
        {"file:///usr/share/doc/m/scope.html", "scope.html"},
        {"file:///usr/share/doc/m/sub/x.html", "sub/x.html"},
        {"file:///usr/share/doc/m/", "/usr/share/doc/m/"},
        {"file:///usr/share/doc/other.html", "/usr/share/doc/other.html"},
        {"file:///usr/share/doc/mx/a.html", "/usr/share/doc/mx/a.html"},
    };
    for (const auto &c : local)
        EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QString::fromUtf8(c.absolute), s),
                  QString::fromUtf8(c.written)) << c.absolute;
    // An empty href names the page itself, by its own name, on disk and on a web site alike.
    const struct {
        const char *documentFile, *documentUrl, *absolute, *written;
    } self[] = {
        {"/usr/share/doc/m/scope.html", "", "file:///usr/share/doc/m/scope.html", "scope.html"},
        {"", "http://h/d/index.html", "http://h/d/index.html", "index.html"},
        {"", "http://h/d/%E7%AB%A0.html", "http://h/d/%E7%AB%A0.html", "%E7%AB%A0.html"},
        {"", "http://h/d/", "http://h/d/", "/d/"},
        {"", "http://h/d/index.html?q=1", "http://h/d/index.html?q=1", "/d/index.html?q=1"},
    };
    // Rows with a web address use the site prefix; the loop switches to the disk folder only for a
    // row that has a document file.
    s.stripPrefix = QStringLiteral("http://h");
    for (const auto &c : self) {
        // Both fields are set on every row, so one row's file or URL does not carry into the next.
        s.documentFile = QString::fromUtf8(c.documentFile);
        s.documentUrl = QString::fromUtf8(c.documentUrl);
        if (!s.documentFile.isEmpty()) s.stripPrefix = QStringLiteral("/usr/share/doc/m");
        EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString(), QString::fromUtf8(c.absolute), s),
                  QString::fromUtf8(c.written)) << c.absolute;
        // Restores the web prefix, so one row's disk folder does not leak into the rows after it.
        s.stripPrefix = QStringLiteral("http://h");
    }
}

TEST(SourceWriter, AReferenceKeepsTheCaseOfItsHost)
{
    // The engine resolves a host into small letters; the page's own spelling names the same
    // place and stays. A path's case is the file's and is never folded.
    WriterContext c;
    c.options = kEditorSourceOptions;
    const struct {
        // written is the page's value, absolute the engine's resolved URL with the host in small
        // letters, and out the expected value.
        const char *written, *absolute, *out;
    } rows[] = {
        {"//SCI/modules/x.html", "file://sci/modules/x.html", "//SCI/modules/x.html"},
        {"//Example.ORG/A.html", "file://example.org/A.html", "//Example.ORG/A.html"},
        {"/usr/share/Doc/A.html", "file:///usr/share/Doc/A.html", "/usr/share/Doc/A.html"},
        {"//sci/modules/x.html", "file://SCI/Modules/x.html", "//sci/Modules/x.html"},
        {"file://SCI/modules/x.html", "file://sci/modules/x.html", "//SCI/modules/x.html"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString::fromUtf8(r.written), QString::fromUtf8(r.absolute), c)
                      .toStdString(),
                  r.out)
            << r.written;
}

TEST(SourceWriter, WholeDocumentAndMarkers)
{
    WriterContext c;
    c.options = kEditorSourceOptions;
    // A frameset document type becomes the snapshot's first node, spliced in ahead of the HTML
    // element.
    const QString frameset = QStringLiteral(
        R"({"t":10,"d":"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">"},)");
    QString json = doc(R"({"t":3,"d":"b"})");
    json.replace(QStringLiteral(R"("nodes":[)"), QStringLiteral(R"("nodes":[)") + frameset);
    const DomSnapshot s = ParseSnapshot(json);
    const QString dt = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    // The doctype passed in is written, not the snapshot's frameset one. The head's TITLE sits
    // four blanks in, and a body holding only text stays on one line.
    EXPECT_EQ(GenerateSource(s, c, dt).toStdString(),
              (dt + QStringLiteral("\r\n<html>\r\n  <head>\r\n    <title>T</title>\r\n  </head>\r\n  <body>b</body>\r\n</html>"))
                  .toStdString());
    // With no doctype passed, output starts at <html>, so the snapshot's own document type node is
    // not written either.
    EXPECT_TRUE(GenerateSource(s, c, QString()).startsWith(QStringLiteral("<html>")));
    // Two bodies, or none: the whole result is the marker, never a marker inside a source.
    DomSnapshot two = s;
    // Only the body count changes, so the marker in the next line comes from that count alone.
    two.bodyCount = 2;
    EXPECT_EQ(GenerateSource(two, c, QString()), QStringLiteral("ERROR"));
    // Writing the body element alone gives the same marker, not a partial body.
    EXPECT_EQ(GenerateElementSource(two, QStringLiteral("body"), c), QStringLiteral("ERROR"));
    // Unparsable input gives the marker as well.
    EXPECT_EQ(GenerateSource(ParseSnapshot(QStringLiteral("not json")), c, QString()), QStringLiteral("ERROR"));
}

TEST(SourceWriter, RepairsEndWhereTheTextEnds)
{
    // The first href is closed by its quote; the second runs on to the end of the text.
    QString s = QStringLiteral("<a href=\"x?a=1&amp;b=2\">y</a><a href=\"z&amp;");
    UnescapeHrefAmpersands(s);
    // Only the closed value's "&amp;" becomes "&"; the unterminated value is left as written.
    EXPECT_EQ(s, QStringLiteral("<a href=\"x?a=1&b=2\">y</a><a href=\"z&amp;"));
    QString t = QStringLiteral("<head><title>old</title></head>");
    RestoreTitle(t, QStringLiteral("new"));
    EXPECT_EQ(t, QStringLiteral("<head><title>new</title></head>"));
    // "<titles/>" does not start a title. The capitalised TITLE with an attribute does, and its
    // tag stays as written.
    QString d = QStringLiteral("<head><titles/><TITLE xmlns:d=\"urn:d\">old</TITLE></head>");
    RestoreTitle(d, QStringLiteral("new"));
    EXPECT_EQ(d, QStringLiteral("<head><titles/><TITLE xmlns:d=\"urn:d\">new</TITLE></head>"));
    QString h = QStringLiteral("<html><head><title>x</title></head><body></body>");
    // The second argument's head scripts, whatever their tag case, are inserted just before
    // </head> in the first, each followed by CR LF.
    RestoreHeadScripts(h, QStringLiteral("<head><script>a()</script><SCRIPT src=b></SCRIPT></head>"));
    EXPECT_EQ(h, QStringLiteral("<html><head><title>x</title><script>a()</script>\r\n<SCRIPT src=b></SCRIPT>\r\n</head><body></body>"));
}

// The title's text is replaced up to where a browser ends it: "</title" followed by a blank,
// "/" or ">"; what follows that end tag stays as written.
TEST(SourceWriter, RestoreTitleEndsWhereABrowserEndsTheTitle)
{
    const struct {
        // In the fourth case "</titles>" is no end, so everything up to the next "</title>",
        // "a</titles>b", is replaced. In the last case no end exists at all, and nothing changes.
        const char *source, *expected;
    } cases[] = {
        {"<head><title>a\t</title b</title></head>", "<head><title>new</title b</title></head>"},
        {"<title>a</TITLE\r\n></title>", "<title>new</TITLE\r\n></title>"},
        {"<title>a</title/>x</title>", "<title>new</title/>x</title>"},
        {"<title>a</titles>b</title>", "<title>new</title>"},
        {"<title>a</titles>", "<title>a</titles>"},
    };
    for (const auto &c : cases) {
        QString s = QString::fromLatin1(c.source);
        RestoreTitle(s, QStringLiteral("new"));
        EXPECT_EQ(s, QString::fromLatin1(c.expected)) << c.source;
    }
}

// The table bodies the engine's parser adds go; those the page wrote, and any the writer
// cannot pair with the page's own tables, stay.
TEST(SourceWriter, ImpliedTableBodiesGo)
{
    const struct {
        // original is the page's markup, written is the writer's output for it, and expected is
        // written after the implied bodies are dropped.
        const char *what, *original, *written, *expected;
    } rows[] = {
        {"own line", "<table>\n<tr><td>a</td></tr>\n</table>",
         "  <table>\r\n    <tbody>\r\n      <tr><td>a</td></tr>\r\n    </tbody>\r\n  </table>\r\n",
         "  <table>\r\n      <tr><td>a</td></tr>\r\n  </table>\r\n"},
        {"on one line, tags in capitals", "<table><tr><td>a</td></tr></table>",
         "<TABLE><TBODY><TR><TD>a</TD></TR></TBODY></TABLE>", "<TABLE><TR><TD>a</TD></TR></TABLE>"},
        {"the page's own body", "<table><tbody><tr><td>a</td></tr></tbody></table>",
         "<table><tbody><tr><td>a</td></tr></tbody></table>", "<table><tbody><tr><td>a</td></tr></tbody></table>"},
        {"nested: outer implied, inner own",
         "<table><tr><td><table><tbody><tr><td>x</td></tr></tbody></table></td></tr></table>",
         "<table><tbody><tr><td><table><tbody><tr><td>x</td></tr></tbody></table></td></tr></tbody></table>",
         "<table><tr><td><table><tbody><tr><td>x</td></tr></tbody></table></td></tr></table>"},
        {"a body with attributes is no parser's", "<table><tr><td>a</td></tr></table>",
         "<table><tbody class=\"k\"><tr><td>a</td></tr></tbody></table>",
         "<table><tbody class=\"k\"><tr><td>a</td></tr></tbody></table>"},
        {"tbody in the page's comment, script and attribute counts for nothing",
         "<!-- <tbody> --><script>w('<tbody>')</script><table title=\"<tbody>\"><tr><td>a</td></tr></table>",
         "<!-- <tbody> --><script>w('<tbody>')</script><table title=\"<tbody>\"><tbody><tr><td>a</td></tr></tbody></table>",
         "<!-- <tbody> --><script>w('<tbody>')</script><table title=\"<tbody>\"><tr><td>a</td></tr></table>"},
        {"a table added in the editor: nothing paired, nothing taken", "<table><tr><td>a</td></tr></table>",
         "<table><tbody><tr><td>a</td></tr></tbody></table><table><tbody><tr><td>b</td></tr></tbody></table>",
         "<table><tbody><tr><td>a</td></tr></tbody></table><table><tbody><tr><td>b</td></tr></tbody></table>"},
    };
    // DropImpliedTableBodies takes the written source first and the page's own source second. In
    // the first row the TBODY lines go with their line ends, while the rows inside keep their
    // six-blank indent.
    for (const auto &r : rows)
        EXPECT_EQ(DropImpliedTableBodies(QString::fromUtf8(r.written), QString::fromUtf8(r.original)), QString::fromUtf8(r.expected))
            << r.what;
}
} // namespace

// What the user did not touch is written as the page wrote it: an XHTML page's XML declaration
// (a comment "?xml ...?" to an HTML parser) as the declaration, not as "<!--?xml ...?-->", and an
// apostrophe in an address as the apostrophe, not the engine's "%27".
TEST(SourceWriter, ThePagesOwnSpellingStays)
{
    WriterContext c;
    c.options = kEditorSourceOptions;
    const struct {
        // Each row puts one comment node ahead of the HTML element. The \" sequences in the raw
        // strings are JSON escapes, which the parse decodes to plain quotes.
        const char *comment, *written;
    } prologue[] = {
        {R"(?xml version=\"1.0\" encoding=\"UTF-8\"?)", R"(<?xml version="1.0" encoding="UTF-8"?>)"},
        {"?php echo 1 ?", "<?php echo 1 ?>"},
        {" a comment ", "<!-- a comment -->"},
        {"?a>b", "<!--?a>b -->"}, // only a comment can hold ">"
    };
    // A comment whose text starts and ends with "?" is written as a processing instruction. One
    // holding ">" stays a comment, and a plain comment gets a blank before "-->" under the editor
    // options.
    for (const auto &p : prologue) {
        QString json = doc(R"({"t":3,"d":"b"})");
        // The comment node goes first among the nodes, before the HTML element.
        json.replace(QStringLiteral(R"("nodes":[)"),
                     QStringLiteral(R"("nodes":[{"t":8,"d":"%1"},)").arg(QString::fromUtf8(p.comment)));
        const DomSnapshot s = ParseSnapshot(json);
        ASSERT_TRUE(s.valid) << p.comment;
        // The declaration or comment must stand on its own line directly ahead of <html>. On
        // failure, the message prints the whole output.
        EXPECT_TRUE(GenerateSource(s, c, QString()).startsWith(QString::fromUtf8(p.written) + QStringLiteral("\r\n<html>")))
            << GenerateSource(s, c, QString()).toStdString();
    }
    const struct {
        // value is the page's spelling, absolute is the engine's with the apostrophe as %27, and
        // prefix is the site prefix for that row.
        const char *value, *absolute, *prefix, *written;
    } urls[] = {
        {"http://o/search?q=it's", "http://o/search?q=it%27s", "", "http://o/search?q=it's"},
        {"http://h/d/x.html?q=it's", "http://h/d/x.html?q=it%27s", "http://h", "/d/x.html?q=it's"},
        {"x.html?q=it's", "http://h/d/x.html?q=it%27s", "http://h", "x.html?q=it's"},
        {"http://o/a%27b?q=1", "http://o/a%27b?q=1", "", "http://o/a%27b?q=1"}, // written escaped: stays
    };
    for (const auto &u : urls) {
        // c is reused across rows, so the prefix is set on every row.
        c.stripPrefix = QString::fromUtf8(u.prefix);
        // The page's apostrophe comes back in full, prefix-stripped and relative forms alike. A
        // value the page itself wrote with %27 keeps that escape.
        EXPECT_EQ(ConvertUrlAttribute(QStringLiteral("a"), QString::fromUtf8(u.value), QString::fromUtf8(u.absolute), c),
                  QString::fromUtf8(u.written))
            << u.value;
    }
}

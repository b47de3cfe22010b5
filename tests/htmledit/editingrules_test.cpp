// The editing control's plain decisions and text scans, without an engine.
#include "htmledit/EditingRules.h"
#include "htmledit/PageParts.h"
#include "htmledit/TableMarkup.h"
#include <gtest/gtest.h>

using namespace htmledit;

namespace {

// Each row of the table below runs through two paths, DecideKeyRule and the KeyRuleTable string
// looked up by KeyRuleIndex, so the two must agree for every row. Browse mode is then checked as
// an override of the whole decision.
TEST(KeyRules, DecisionTable)
{
    // The flags are, in order, the modifier keys, whether the caret is in a list, whether the
    // block has the default format, and whether the selection covers the whole document; br and
    // div are the two editing options.
    struct Case {
        KeyClass cls;
        bool shift, ctrl, alt, inList, defaultFormat, whole;
        bool br, div;
        KeyAction want;
    };
    // The KeyAction values compare as single characters, so a row's want can be matched against
    // one character of the string KeyRuleTable returns.
    const KeyAction D = KeyAction::Default, L = KeyAction::LineBreak, A = KeyAction::AppendBlank, C = KeyAction::Cleanup,
                    V = KeyAction::DivSnapshot;
    // With both options on, the rows show the line-break rules deciding; no row with both options
    // on gives DivSnapshot. With neither option on, even a whole-document Delete stays Default.
    const Case cases[] = {
        // Enter under the line-break option
        {KeyClass::Enter, false, false, false, false, true, false, true, false, L},
        {KeyClass::Enter, false, false, false, false, false, false, true, false, A},  // heading
        {KeyClass::Enter, false, false, false, true, true, false, true, false, C},    // list
        {KeyClass::Enter, true, false, false, false, true, false, true, false, D},
        {KeyClass::Enter, false, true, false, false, true, false, true, false, D},
        {KeyClass::Enter, false, false, true, false, true, true, true, false, D},
        // both options: the line-break rules hold, no DIV conversion
        {KeyClass::Enter, false, false, false, false, true, false, true, true, L},
        {KeyClass::Delete, false, false, false, false, true, true, true, true, C},
        // whole-document edits
        {KeyClass::Delete, false, false, false, false, true, true, true, false, C},
        {KeyClass::Delete, false, false, false, false, true, false, true, false, D},
        {KeyClass::Delete, false, false, true, false, true, true, true, false, D},
        {KeyClass::Delete, true, false, false, false, true, true, true, false, C},  // Shift+Delete cuts
        {KeyClass::Backspace, true, false, false, false, true, true, true, false, C},
        {KeyClass::Backspace, false, true, false, false, true, true, true, false, D},
        {KeyClass::X, false, true, false, false, true, true, true, false, C},
        {KeyClass::X, false, false, false, false, true, true, true, false, D},
        {KeyClass::Char, false, false, false, false, true, true, true, false, C},
        {KeyClass::Char, false, false, false, false, true, false, true, false, D},
        {KeyClass::Modifier, false, false, false, false, true, true, true, false, D},
        {KeyClass::Other, false, false, false, false, true, true, true, false, D},
        // the DIV option alone
        {KeyClass::Enter, false, false, false, false, true, false, false, true, V},
        {KeyClass::Enter, true, false, false, false, true, false, false, true, D},
        {KeyClass::Enter, true, false, false, false, true, true, false, true, V},
        {KeyClass::Other, false, false, false, false, true, true, false, true, V},
        {KeyClass::Char, false, false, false, false, true, true, false, true, V},
        // neither option
        {KeyClass::Enter, false, false, false, false, true, false, false, false, D},
        {KeyClass::Delete, false, false, false, false, true, true, false, false, D},
    };
    // Both k and f are rebuilt on each pass, so turning browse mode on at the end of one row does
    // not carry into the next.
    for (const Case &c : cases) {
        KeyContext k{c.shift, c.ctrl, c.alt, c.inList, c.defaultFormat, c.whole};
        // BrowseMode starts false here and is turned on only after both lookups have been checked.
        KeyRuleFlags f{c.br, c.div, false};
        // The trace prints the class number and then each flag as 0 or 1 with no separators, so a
        // failing row reads as a run of digits in field order.
        SCOPED_TRACE(testing::Message() << int(c.cls) << c.shift << c.ctrl << c.alt << c.inList << c.defaultFormat << c.whole
                                        << c.br << c.div);
        // The flags here include browse mode off, so this checks the plain decision.
        EXPECT_EQ(char(DecideKeyRule(c.cls, k, f)), char(c.want));
        // The table the page indexes says the same.
        EXPECT_EQ(KeyRuleTable(f)[KeyRuleIndex(c.cls, k)].toLatin1(), char(c.want));
        // With browse mode on, every row, whatever its keys and options, must fall back to
        // Default.
        f.BrowseMode = true;
        EXPECT_EQ(DecideKeyRule(c.cls, k, f), KeyAction::Default);
    }
    // Only these three codes are checked: 13 maps to Enter, 17 to Modifier, and a letter to Other.
    EXPECT_EQ(ClassOfKey(13), KeyClass::Enter);
    EXPECT_EQ(ClassOfKey(17), KeyClass::Modifier);
    EXPECT_EQ(ClassOfKey('A'), KeyClass::Other);
}

// Going by the comments below, paste-as-text needs exactly one of two chords, Ctrl with 'V' or
// Shift with 45. Adding the other modifier, or Alt, refuses it.
TEST(KeyRules, PasteAsTextKeys)
{
    EXPECT_TRUE(IsPasteAsTextKey('V', false, true, false));
    EXPECT_TRUE(IsPasteAsTextKey(45, true, false, false));
    EXPECT_FALSE(IsPasteAsTextKey('V', true, true, false));   // Ctrl+Shift+V
    EXPECT_FALSE(IsPasteAsTextKey(45, true, true, false));    // Ctrl+Shift+Insert
    EXPECT_FALSE(IsPasteAsTextKey('V', false, false, false));
    EXPECT_FALSE(IsPasteAsTextKey(45, false, true, false));   // Ctrl+Insert copies
    EXPECT_FALSE(IsPasteAsTextKey('V', false, true, true));
}

// Paragraph tags are renamed to DIV only in the stretch where after differs from before. The part
// both strings share at the start and end keeps its tags.
TEST(KeyRules, NewParagraphsBecomeDivsInTheChangedRegionOnly)
{
    const QString before = QStringLiteral("<p>one</p><p>two</p>");
    const QString after = QStringLiteral("<p>one</p><p>tw</p><p>o</p>");
    // A paragraph split in two: both halves whole DIVs, never a P closed by a DIV end tag.
    EXPECT_EQ(ConvertNewParagraphsToDiv(before, after), QStringLiteral("<p>one</p><div>tw</div><div>o</div>"));
    // A new block after a paragraph, before another block: its own end tag is renamed with it.
    EXPECT_EQ(ConvertNewParagraphsToDiv(QStringLiteral("<p id=\"t\">first</p><div id=\"d\">b</div>"),
                                         QStringLiteral("<p id=\"t\">first</p><p id=\"t\"><br></p><div id=\"d\">b</div>")),
              QStringLiteral("<p id=\"t\">first</p><div id=\"t\"><br></div><div id=\"d\">b</div>"));
    // Nothing to do: equal, no paragraph, or only tags in capitals.
    EXPECT_EQ(ConvertNewParagraphsToDiv(before, before), before);
    // With no paragraph tag in the changed region, the new text comes back unchanged.
    EXPECT_EQ(ConvertNewParagraphsToDiv(QStringLiteral("a"), QStringLiteral("a<br>b")), QStringLiteral("a<br>b"));
    // The match is case-sensitive: upper-case P tags are left alone even in the changed region.
    EXPECT_EQ(ConvertNewParagraphsToDiv(QStringLiteral("<P>x</P>"), QStringLiteral("<P>x</P><P>y</P>")),
              QStringLiteral("<P>x</P><P>y</P>"));
    // Common start and end overlap (a repeated run): an empty region, nothing written twice.
    const QString o = QStringLiteral("<p>aa</p>"), n = QStringLiteral("<p>aaa</p>");
    // Scanned without a bound, these strings share a start of 5 characters ("<p>aa") and an end of
    // 6 ("aa</p>"). That is 11 in all against the old string's 9, so the changed region must be
    // clamped to empty.
    EXPECT_EQ(ConvertNewParagraphsToDiv(o, n), n);
    const QString o2 = QStringLiteral("<p>x</p><p>x</p>"), n2 = QStringLiteral("<p>x</p><p>x</p><p>x</p>");
    const QString r2 = ConvertNewParagraphsToDiv(o2, n2);
    // Which of the three paragraphs gets renamed is left open. The check only requires that
    // swapping div back to p gives the new text, so nothing but tag names may change.
    EXPECT_EQ(QString(r2).replace(QStringLiteral("div"), QStringLiteral("p")), n2);  // only tags renamed
}

TEST(PageParts, ScriptAndStyleBlocks)
{
    // Extracted blocks are joined by the separator comment with a blank line, written as CRLF
    // pairs, on each side.
    const QString sep = QStringLiteral("\r\n\r\n") + kPartSeparator + QStringLiteral("\r\n\r\n");
    EXPECT_EQ(kPartSeparator, QStringLiteral("<!--**************************************************-->"));
    struct Case {
        const char *source, *want;
    } scripts[] = {
        {"<script type=\"a\">A()</script>\r\n<script src=\"x.js\"></script>\r\n<script type=\"b\">B()</script>",
         "<script type=\"a\">A()</script>@@<script type=\"b\">B()</script>"},
        {"<p>x</p><script src=\"only.js\"></script>", "<script src=\"only.js\"></script>"},
        {"<p>no scripts</p>", ""},
        // "src=" in the script's text does not make it external
        {"<script type=\"a\">var s='src=1'</script>\r\n<script type=\"b\">B()</script>",
         "<script type=\"a\">var s='src=1'</script>@@<script type=\"b\">B()</script>"},
        // a missing end tag ends the scan
        {"<script type=\"a\">A()</script>\r\n<script type=\"b\">B()", "<script type=\"a\">A()</script>"},
        {"<script type=\"a\">A()", ""},
        // a bare tag opens a block as one with attributes does
        {"<script>A()</script>\r\n<script src=\"x.js\"></script>\r\n<SCRIPT>B()</SCRIPT>",
         "<script>A()</script>@@<SCRIPT>B()</SCRIPT>"},
        {"<p>x</p><script>only()</script>", "<script>only()</script>"},
    };
    // A block with a src attribute in its own tag is left out. A missing end tag stops the scan
    // and keeps only the blocks already closed.
    for (const Case &c : scripts) {
        QString want = QString::fromUtf8(c.want);
        // Each @@ in an expected string is replaced by the separator before comparing.
        want.replace(QStringLiteral("@@"), sep);
        EXPECT_EQ(ExtractScriptBlocks(QString::fromUtf8(c.source)), want) << c.source;
    }
    // Two style blocks keep their case; a linked one is left out.
    const QString styles = QStringLiteral("<style type=\"text/css\">P{Font-Family:\"MS Gothic\"}</style>\r\n"
                                          "<style href=\"x.css\"></style>\r\n"
                                          "<style type=\"text/css\">A{background:url(Img/Bg.PNG)}</style>");
    // A tag that only begins with a similar name, such as scriptx, neither ends nor hides the
    // style blocks around it.
    EXPECT_EQ(ExtractStyleBlocks(QStringLiteral("<style>p{}</style><scriptx><style media=\"all\">q{}</style>")),
              QStringLiteral("<style>p{}</style>") + sep + QStringLiteral("<style media=\"all\">q{}</style>"));
    // The blocks come back with their text's case intact, and the style with href is dropped.
    EXPECT_EQ(ExtractStyleBlocks(styles), QStringLiteral("<style type=\"text/css\">P{Font-Family:\"MS Gothic\"}</style>") + sep +
                                              QStringLiteral("<style type=\"text/css\">A{background:url(Img/Bg.PNG)}</style>"));
}

// Background attribute values are resolved against the page's location. A relative value joins the
// page's folder, a "/" value joins the host root, and a "//" value takes the page's scheme.
// Absolute values are kept.
TEST(PageParts, BackgroundImages)
{
    const QString src = QStringLiteral(
        "<body background=\"bg.png\"><table background=\"/img/t.png\"><tr><td background=\"https://cdn/x.png\">"
        "<td background=\"//cdn/y.png\"><td background=\"http://h/z.png\"></table>");
    QStringList l;
    // The location ends in "/", so it is itself the folder. The result is true because at least
    // one background was found.
    EXPECT_TRUE(ScanBackgroundImages(src, QStringLiteral("http://host/dir/"), l));
    EXPECT_EQ(l, (QStringList{QStringLiteral("http://host/dir/bg.png"), QStringLiteral("http://host/img/t.png"),
                              QStringLiteral("https://cdn/x.png"), QStringLiteral("http://cdn/y.png"),
                              QStringLiteral("http://h/z.png")}));
    l.clear();
    // Here the file name page.html is dropped to get the folder, and the https scheme carries into
    // scheme-relative values.
    ScanBackgroundImages(src, QStringLiteral("https://host/dir/page.html"), l);
    EXPECT_EQ(l[0], QStringLiteral("https://host/dir/bg.png"));
    EXPECT_EQ(l[3], QStringLiteral("https://cdn/y.png"));  // "//" takes the page's scheme
    // A local page: relative values join its folder; a "/" path stays as it is.
    l.clear();
    ScanBackgroundImages(src, QStringLiteral("/home/u/site/index.html"), l);
    EXPECT_EQ(l[0], QStringLiteral("/home/u/site/bg.png"));
    EXPECT_EQ(l[1], QStringLiteral("/img/t.png"));
    l.clear();
    // A file URL is turned into a plain local path before joining.
    ScanBackgroundImages(src, QStringLiteral("file:///home/u/site/index.html"), l);
    EXPECT_EQ(l[0], QStringLiteral("/home/u/site/bg.png"));
    // None, and a missing closing quote ends the scan.
    l.clear();
    EXPECT_FALSE(ScanBackgroundImages(QStringLiteral("<p>x</p>"), QStringLiteral("http://h/"), l));
    // The open quote leaves the value unterminated, so nothing is added and the result is false.
    EXPECT_FALSE(ScanBackgroundImages(QStringLiteral("<td background=\"open"), QStringLiteral("http://h/"), l));
    EXPECT_TRUE(l.isEmpty());
}

// ScanIFrames collects src values in document order and matches the tag name in any case. A frame
// without src is skipped.
TEST(PageParts, FramesAndScriptFiles)
{
    QStringList l;
    EXPECT_FALSE(ScanIFrames(QStringLiteral("<p>none</p>"), l));
    EXPECT_TRUE(ScanIFrames(QStringLiteral("<iframe src=\"a.html\"></iframe><iframe name=\"n\"></iframe>"
                                           "<IFRAME src=\"http://h/b.html\" width=1></iframe><iframe src=\"c.html\""),
                            l));
    EXPECT_EQ(l, (QStringList{QStringLiteral("a.html"), QStringLiteral("http://h/b.html")}));  // the tag without ">" ends the scan

    l.clear();
    // Only .js sources are collected, and a relative one is kept as written rather than resolved.
    // A "//" source takes the page's scheme. Text inside a script is not read as a src.
    ScanScriptFiles(QStringLiteral("<script src=\"a.js\"></script><script src=\"//cdn/b.js\"></script>"
                                   "<script src=\"https://s/c.js\"></script><script src=\"d.txt\"></script>"
                                   "<script type=\"x\">var src=\"e.js\"</script>"
                                   "<script language=\"javascript\" src=\"f.js\"></script><script src=\"g.js\""),
                    QStringLiteral("https://host/"), l);
    // f.js, whose src follows another attribute, comes first, so the list is not in document
    // order. d.txt and the unclosed g.js are absent.
    EXPECT_EQ(l, (QStringList{QStringLiteral("f.js"), QStringLiteral("a.js"), QStringLiteral("https://cdn/b.js"),
                           QStringLiteral("https://s/c.js")}));
}

TEST(PageParts, ListEntriesAndSelectionWriting)
{
    // Everything after '#' is dropped but the '#' itself stays. A scheme-relative link gets the
    // given scheme, and a file URL loses one of its three slashes.
    EXPECT_EQ(FinishLinkUrl(QStringLiteral("http://h/p.html#sec"), QStringLiteral("http")), QStringLiteral("http://h/p.html#"));
    EXPECT_EQ(FinishLinkUrl(QStringLiteral("#"), QStringLiteral("http")), QStringLiteral("#"));
    EXPECT_EQ(FinishLinkUrl(QStringLiteral("//h/x"), QStringLiteral("https")), QStringLiteral("https://h/x"));
    EXPECT_EQ(FinishLinkUrl(QStringLiteral("file:///a"), QStringLiteral("http")), QStringLiteral("file://a"));
    // A link into the page itself, whatever name it gives the page, is its bare location.
    const struct {
        const char *absolute, *documentFile, *location;
    } self[] = {
        {"file:///d/page.html#sec", "/d/page.html", "#sec"},
        {"file:///d/page.html#%E7%AB%A0", "/d/page.html", "#%E7%AB%A0"},
        {"file:///d/page.html", "/d/page.html", ""},
        {"file:///d/other.html#sec", "/d/page.html", ""},
        {"http://h/d/page.html#sec", "/d/page.html", ""},
        {"file:///d/page.html#sec", "", ""},
        {"http://h/d/page.html#sec", "http://h/d/page.html", "#sec"},
        {"http://h/d/page.html?q=1#sec", "http://h/d/page.html", ""},
        {"http://h/d/other.html#sec", "http://h/d/page.html", ""},
        {"http://h/d/page.html", "http://h/d/page.html", ""},
    };
    // Only a link that names exactly the document file and has a fragment gives the '#' part, with
    // escapes kept as written. A different file or scheme, a query, no fragment, or an empty
    // document file all give an empty result.
    for (const auto &c : self)
        EXPECT_EQ(SameDocumentLocation(QString::fromUtf8(c.absolute), QString::fromUtf8(c.documentFile)),
                  QString::fromUtf8(c.location)) << c.absolute << " in " << c.documentFile;
    EXPECT_EQ(FinishImageUrl(QStringLiteral("//www.www.h/i.png"), QStringLiteral("http")), QStringLiteral("http://www.h/i.png"));
    EXPECT_EQ(FinishImageUrl(QStringLiteral("i.png"), QStringLiteral("http")), QStringLiteral("i.png"));

    // Attribute names are matched in any case, and the spaces around the markup are trimmed.
    EXPECT_EQ(RemoveDesignTimeAttributes(QStringLiteral(" <a DesignTimeUrl=\"x\" href=\"y\" designtimesp=\"1\">t</a> ")),
              QStringLiteral("<a href=\"y\">t</a>"));
    // No closing quote: the scan stops instead of finding the same place again.
    EXPECT_EQ(RemoveDesignTimeAttributes(QStringLiteral("<a designtimeurl=\"x>")), QStringLiteral("<a designtimeurl=\"x>"));

    // The outer span tags are matched in any case, and the line breaks and indentation just inside
    // them go with them.
    EXPECT_EQ(UnwrapSpanSource(QStringLiteral("<span>\r\n  <b>x</b>\r\n</span>")), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(UnwrapSpanSource(QStringLiteral("<SPAN>a<i>b</i></SPAN>")), QStringLiteral("a<i>b</i>"));
}

TEST(TableMarkup, Builder)
{
    TProfDHTMLEditTableAttrs t;
    TProfDHTMLEditTableCellAttrs c;
    // Default attributes give border, spacing and padding of 1 and a width of 75%. Each row is a
    // TR and each cell an empty TD.
    EXPECT_EQ(BuildTableMarkup(2, 2, QString(), t, c),
              QStringLiteral("<TABLE border=1 cellSpacing=1 cellPadding=1 width=75%><TBODY><TR><TD></TD><TD></TD></TR>"
                             "<TR><TD></TD><TD></TD></TR></TBODY></TABLE>"));
    // A zero first count yields an empty TBODY even with three in the second, so the first count
    // is rows.
    EXPECT_EQ(BuildTableMarkup(0, 3, QString(), t, c),
              QStringLiteral("<TABLE border=1 cellSpacing=1 cellPadding=1 width=75%><TBODY></TBODY></TABLE>"));
    // A table colour of clDefault writes no bgcolor attribute.
    t.BgColor = clDefault;
    // Colours are written with their bytes reversed: 0x0000FF becomes #FF0000, while 0x00FF00
    // keeps its middle byte and stays #00FF00.
    t.BorderColor = 0x0000FF;  // red in the low byte
    t.Align = haCenter;
    t.Width = 400;
    t.WidthInPercent = false;
    // The quote in the background name must come out as &quot; inside the attribute.
    t.Background = "bg\".png";
    c.BgColor = 0x00FF00;
    c.NoWrap = true;
    c.Align = haRight;
    c.VAlign = haBaseline;
    c.Width = 50;
    c.WidthInPercent = true;
    c.Height = 20;
    // The class text is escaped like any attribute value, so its quote and angle brackets cannot
    // end the TD tag.
    c.ObjectClass = QStringLiteral("a\"><script>");
    // The caption text is escaped into a CAPTION element placed before TBODY. A width without
    // percent is written bare (400), and one in percent gets a % (50%).
    EXPECT_EQ(BuildTableMarkup(1, 1, QStringLiteral("<b>&</b>"), t, c),
              QStringLiteral("<TABLE border=1 cellSpacing=1 cellPadding=1 width=400 bordercolor=\"#FF0000\" Align=\"center\" "
                             "BACKGROUND=\"bg&quot;.png\"><CAPTION>&lt;b&gt;&amp;&lt;/b&gt;</CAPTION><TBODY><TR>"
                             "<TD bgcolor=\"#00FF00\" nowrap Align=\"right\" VAlign=\"baseline\" width=50% height=20 "
                             "CLASS=\"a&quot;&gt;&lt;script&gt;\"></TD></TR></TBODY></TABLE>"));
}

} // namespace

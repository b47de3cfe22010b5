#include "platform/FolderPicker.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TRichEdit.h"
#include "support/corpus/Packages.h"
#include "html/HtmlRtf.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include "platform/Controls.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const QColor kRed(255, 0, 0), kFuchsia(255, 0, 255), kTeal(0, 128, 128), kBlue(0, 0, 255), kBlack(0, 0, 0);

// Shift_JIS: ソ 表 十 (trail 0x5C), 宮 (trail 0x7B), 急 (trail 0x7D), 日本語, あ.
const std::string kSo = "\x83\x5c", kHyo = "\x95\x5c", kJu = "\x8f\x5c", kMiya = "\x8b\x7b", kKyu = "\x8b\x7d";
const std::string kNihongo = "\x93\xfa\x96\x7b\x8c\xea", kA = "\x82\xa0";

struct View {
    TRichEdit edit;
    TListBox list;
    View()
    {
        edit.resize(400, 200);
        edit.show();
    }
};

std::string lines(int n, const std::string& prefix = "line")
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += prefix + std::to_string(i) + "\r\n";
    return s;
}

std::vector<std::string> items(const TListBox& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.count(); ++i)
        out.push_back(l.item(i)->text().toStdString());
    return out;
}

} // namespace

TEST(SjisCharMap, LineBreaksAndDoubleByteCharactersCountOnce)
{
    const std::string t = "a" + kHyo + "\r\nb\rc\n" + kA + "d";
    // byte offset -> character index
    const std::vector<std::pair<std::size_t, int>> table = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3},
                                                            {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 7}, {11, 8}, {12, 9}};
    TSjisCharMap forward(t);
    for (const auto& [byte, ch] : table)
        EXPECT_EQ(forward.charIndex(byte), ch) << byte;
    TSjisCharMap backward(t);
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        EXPECT_EQ(backward.charIndex(it->first), it->second) << it->first;
    TSjisCharMap back(t);
    for (int ch : {8, 0, 1, 2, 5, 7, 3})
        EXPECT_EQ(back.charIndex(back.byteOffset(ch)), ch);
    EXPECT_EQ(back.byteOffset(2), 3u);
    EXPECT_EQ(back.byteOffset(99), t.size());
}

TEST(RichEdit, TextRoundTripsWithLineEndsMadeCrLf)
{
    View v;
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"", ""},
             {"a\r\nb", "a\r\nb"},
             {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
             {kSo + kHyo + "{" + kMiya + "}\\" + kKyu, kSo + kHyo + "{" + kMiya + "}\\" + kKyu},
             {std::string("a\0b", 3), std::string("a\0b", 3)},
         }) {
        v.edit.setText(c.in);
        EXPECT_EQ(v.edit.text(), c.out);
    }
    v.edit.setText("x\r\n" + kNihongo + "\r\n");
    EXPECT_EQ(v.edit.lineCount(), 3);
    EXPECT_EQ(v.edit.lines(), (std::vector<std::string>{"x", kNihongo, ""}));
    SetRichText(&v.edit, QString::fromUtf8("é\r\n😀"));
    EXPECT_EQ(v.edit.toPlainText(), QString::fromUtf8("é\n😀"));
}

// The writer's document for a short Japanese fixture, byte for byte, and what the view
// makes of it: the same characters (trail bytes 0x5C, 0x7B, 0x7D included) in the colours
// of their tokens.
TEST(RichEdit, ColouredDocumentLoadsIntoTheView)
{
    const std::string html = "<b>" + kHyo + kMiya + "{}\\" + kKyu + "</b>\r\n" + kSo;
    TqelHTMLRTF writer;
    writer.SetText(html);
    const std::string rtf = writer.GetRtfText();
    const std::string body = rtf.substr(rtf.find("\\f0 ", rtf.find("\\fs20")));
    EXPECT_EQ(body, "\\f0 \\cf7 <\\cf4 b\\cf7 >\\cf8 \\'95\\'5c\\'8b\\'7b\\{\\}\\\\\\'8b\\'7d\\cf7 <\\cf4 /b\\cf7 >"
                    "\\par \\cf5 \r\n\\cf8 \\'83\\'5c\\par }");

    View v;
    v.edit.setPlainTextMode(false);
    ASSERT_TRUE(v.edit.loadFromStream(rtf));
    EXPECT_EQ(v.edit.toPlainText(), QString::fromUtf8("<b>表宮{}\\急</b>\nソ"));
    EXPECT_EQ(v.edit.text(), html);
    struct At {
        int index;
        QColor color;
    };
    for (const At& a : std::vector<At>{{0, kFuchsia}, {1, kRed}, {2, kFuchsia}, {3, kBlue}, {8, kBlue}, {9, kFuchsia},
                                       {10, kRed}, {14, kBlue}})
        EXPECT_EQ(v.edit.colorAt(a.index), a.color) << a.index;
}

// A line too long to lay out whole is shown in pieces no longer than the wrap bound, on every
// road a text comes in by (set, coloured, an RTF document read), and whatever callers read or set
// through the control is the text as it was set: its bytes, lines, positions, selections, colours
// and what is copied; a line end typed inside a piece is a line end of the text.
TEST(RichEdit, ALongLineIsShownInPiecesAndReadAsSet)
{
    // A unit of an odd number of characters, so that the pieces' cuts fall on every offset in it
    // and between the two bytes of a double-byte character.
    const std::string unit = "<a href=\"x\">" + kNihongo + "</a> " + kSo;
    const int unitChars = 21;
    std::string longLine;
    while (longLine.size() < 3 * TRichEdit::kWrapLineBound)
        longLine += unit;
    const std::string text = "first\r\n" + longLine + "\r\n" + kA + "short\r\n" + longLine + "end";
    const std::vector<std::string> textLines = {"first", longLine, kA + "short", longLine + "end"};
    TqelHTMLRTF writer;
    writer.SetText(text);
    const std::string rtf = writer.GetRtfText();
    const std::vector<std::pair<std::string, std::function<void(TRichEdit&)>>> roads = {
        {"set", [&](TRichEdit& e) { e.setText(text); }},
        {"coloured", [&](TRichEdit& e) { ColorHTMLRichEdit((e.setText(text), &e)); }},
        {"RTF read", [&](TRichEdit& e) {
             e.setPlainTextMode(false);
             ASSERT_TRUE(e.loadFromStream(rtf));
         }},
    };
    for (const auto& [road, in] : roads) {
        View v;
        in(v.edit);
        int longest = 0;
        for (QTextBlock b = v.edit.document()->begin(); b.isValid(); b = b.next())
            longest = std::max(longest, b.length());
        EXPECT_LE(longest, TRichEdit::kWrapLineBound) << road;
        EXPECT_EQ(v.edit.text(), text) << road;
        EXPECT_EQ(RichRawTextToSjis(v.edit.rawText()), text) << road;
        EXPECT_EQ(v.edit.toPlainText(), TRichEdit::shownText(text)) << road;
        EXPECT_EQ(v.edit.lines(), textLines) << road;
        ASSERT_EQ(v.edit.lineCount(), 4) << road;
        TSjisCharMap map(text);
        std::size_t byte = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v.edit.lineIndex(i), map.charIndex(byte)) << road << " line " << i;
            EXPECT_EQ(v.edit.lineFromChar(map.charIndex(byte) + 1), i) << road << " line " << i;
            if (i % 2) {
                EXPECT_EQ(v.edit.lineFromChar(map.charIndex(byte) + 2 * TRichEdit::kPieceChars + 7), i)
                    << road << " line " << i;
            }
            byte += textLines[std::size_t(i)].size() + 2;
        }
        v.edit.setFirstVisibleLine(3);
        EXPECT_EQ(v.edit.firstVisibleLine(), 3) << road;

        // A selection across a cut, and what a copy of it gives.
        const int line1 = v.edit.lineIndex(1);
        const int from = line1 + TRichEdit::kPieceChars - 5;
        v.edit.setSelStart(from);
        v.edit.setSelLength(30);
        EXPECT_EQ(v.edit.selStart(), from) << road;
        EXPECT_EQ(v.edit.selLength(), 30) << road;
        v.edit.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), v.edit.toPlainText().mid(from, 30)) << road;

        // Every unit of the long line has the colours of the first.
        std::string diff;
        for (int u = 1; u * unitChars < 3 * TRichEdit::kPieceChars && diff.empty(); ++u)
            for (int j = 0; j < unitChars && diff.empty(); ++j)
                if (v.edit.colorAt(line1 + u * unitChars + j) != v.edit.colorAt(line1 + j) ||
                    v.edit.boldAt(line1 + u * unitChars + j) != v.edit.boldAt(line1 + j))
                    diff = "unit " + std::to_string(u) + " character " + std::to_string(j);
        EXPECT_EQ(diff, "") << road;

        // A line end typed inside a piece.
        const int at = line1 + TRichEdit::kPieceChars + 3 * unitChars + 4;
        v.edit.setSelStart(at);
        QTest::keyClick(&v.edit, Qt::Key_Return);
        std::string typed = text;
        typed.insert(map.byteOffset(at), "\r\n");
        EXPECT_EQ(v.edit.text(), typed) << road;
        EXPECT_EQ(v.edit.lineCount(), 5) << road;
        EXPECT_EQ(v.edit.lineIndex(2), at + 1) << road;
    }
}

// A long line pasted keeps its shaped glyphs between paints, so a repaint draws it instead of
// shaping it whole again; other lines keep Qt's default.
TEST(RichEdit, ALongLinePastedKeepsItsGlyphs)
{
    View v;
    v.edit.setText("a\r\nb");
    QTextCursor c(v.edit.document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString(TRichEdit::kWrapLineBound + 10, QLatin1Char('x')));
    std::vector<bool> cached;
    for (QTextBlock b = v.edit.document()->begin(); b.isValid(); b = b.next())
        cached.push_back(b.layout()->cacheEnabled());
    EXPECT_EQ(cached, (std::vector<bool>{false, true}));
}

// The view's text and colours made straight from the tokens are what reading the written
// document gives: line breaks of every kind, tabs and control bytes, RTF's own characters,
// double-byte characters with trail bytes 0x5C, 0x7B and 0x7D and a lone lead byte, a script
// comment after blanks and a quoted value (colours chosen from the written token), under both
// colour sets.
TEST(RichEdit, ContentFromTheTokensIsWhatTheDocumentReadsAs)
{
    const std::vector<std::string> texts = {
        "",
        "\r\n",
        "a\nb\rc\r\n\r\nd\r\n",
        "<p align=\"left\" title='x'>\tone\x01two\x1f &amp; &#9; &nbsp</p>",
        "<script>\r\n\t// note {x}\r\n  //" + kSo + "\r\nvar s = \"\\\\\";\r\n</script>",
        "<b>" + kHyo + kMiya + "{}\\" + kKyu + "</b>\r\n" + kSo + kNihongo + "\x83",
        "<!-- " + kA + " --><% server \"x\" %><?xml ?><unknown a=b>\t</unknown>\r\n",
        "<a href=\"x\"\r\n   title=\"" + kJu + "\">x</a>\r\n\r\n",
    };
    for (const bool alternate : {false, true}) {
        for (const std::string& text : texts) {
            TqelHTMLRTF writer, tokens;
            if (alternate) {
                writer.SetAlternateColors();
                tokens.SetAlternateColors();
            }
            writer.SetText(text);
            TRtfContent read;
            ASSERT_TRUE(readRtf(writer.GetRtfText(), read)) << text;
            tokens.SetText(text);
            const TRtfContent made = RtfContentOf(tokens);
            EXPECT_EQ(made.text, read.text) << text;
            EXPECT_EQ(made.colors, read.colors) << text;
            ASSERT_EQ(made.runs.size(), read.runs.size()) << text;
            for (std::size_t i = 0; i < made.runs.size(); ++i) {
                EXPECT_EQ(made.runs[i].start, read.runs[i].start) << text << " run " << i;
                EXPECT_EQ(made.runs[i].length, read.runs[i].length) << text << " run " << i;
                EXPECT_EQ(made.runs[i].color, read.runs[i].color) << text << " run " << i;
                EXPECT_EQ(made.runs[i].bold, read.runs[i].bold) << text << " run " << i;
            }
        }
    }
}

TEST(RichEdit, WhatTheReaderRefusesIsShownAsPlainText)
{
    View v;
    v.edit.setPlainTextMode(false);
    for (const std::string& bad : {std::string("{\\rtf1 unclosed"), std::string("no rtf"), std::string("{\\rtf1 \\'zz}")}) {
        EXPECT_FALSE(v.edit.loadFromStream(bad));
        EXPECT_EQ(v.edit.text(), bad);
    }
    TqelHTMLRTF writer;
    writer.SetText("<p>");
    const std::string rtf = writer.GetRtfText();
    v.edit.setPlainTextMode(true);
    EXPECT_FALSE(v.edit.loadFromStream(rtf));
    EXPECT_EQ(v.edit.text().rfind("{\\", 0), 0u);

    TRtfContent c;
    ASSERT_TRUE(readRtf("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}{\\*\\x hidden}a\\b b\\b0\\cf1 c\\plain d\\par }", c));
    EXPECT_EQ(c.text, "abcd");
    ASSERT_EQ(c.colors.size(), 2u);
    EXPECT_FALSE(c.colors[0].isValid());
    EXPECT_EQ(c.colors[1], QColor(1, 2, 3));
    ASSERT_EQ(c.runs.size(), 4u);
    EXPECT_TRUE(c.runs[1].bold);
    EXPECT_EQ(c.runs[2].color, 1);
    EXPECT_EQ(c.runs[3].color, 0);
}

TEST(FindAndColorText, HitLinesColoursAndPlacesByCharacter)
{
    View v;
    // Line 12 holds the word at column 5; line 13 has it after Japanese text, twice, adjacent.
    v.edit.setText(lines(11) + "abc KEY\r\n" + kNihongo + "KEYKEY" + kHyo + "\r\nend");
    EXPECT_EQ(FindAndColorText(&v.edit, " KEY ", &v.list, 0), 3);
    EXPECT_EQ(items(v.list), (std::vector<std::string>{"  12/05", "  13/04", "  13/07"}));

    const int line13 = v.edit.lineIndex(12);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v.edit.colorAt(line13 + i), kBlack) << "Japanese before the hit stays black";
    for (int i = 3; i < 9; ++i) {
        EXPECT_EQ(v.edit.colorAt(line13 + i), kRed) << i;
        EXPECT_TRUE(v.edit.boldAt(line13 + i)) << i;
    }
    EXPECT_EQ(v.edit.colorAt(line13 + 9), kBlack);
    EXPECT_EQ(v.edit.selStart(), v.edit.lineIndex(11) + 4) << "caret on the first hit";
    EXPECT_EQ(v.edit.selLength(), 0);

    // A second word adds its hits in its own colour; the first word keeps its colour.
    EXPECT_EQ(FindAndColorText(&v.edit, "end", &v.list, 2), 1);
    EXPECT_EQ(items(v.list).size(), 4u);
    EXPECT_EQ(items(v.list).back(), "  14/01");
    EXPECT_EQ(v.edit.colorAt(v.edit.lineIndex(13)), kTeal);
    EXPECT_EQ(v.edit.colorAt(line13 + 3), kRed);

    // A new search (Mode 0) starts over.
    EXPECT_EQ(FindAndColorText(&v.edit, "abc", &v.list, 0), 1);
    EXPECT_EQ(items(v.list), (std::vector<std::string>{"  12/01"}));
    EXPECT_EQ(v.edit.colorAt(line13 + 3), kBlack);
    EXPECT_FALSE(v.edit.boldAt(line13 + 3));
}

TEST(FindAndColorText, SearchCases)
{
    struct Case {
        const char* name;
        std::string text, word;
        int result;
        std::vector<std::string> list;
    };
    const std::vector<Case> cases = {
        {"adjacent hits all count", "ababab", "ab", 3, {"   1/01", "   1/03", "   1/05"}},
        {"overlapping candidates resume after the hit", "aaaa", "aa", 2, {"   1/01", "   1/03"}},
        {"no hit on the trail byte of a double-byte character", kHyo + "\\" + kSo, "\\", 1, {"   1/02"}},
        {"a katakana whose trail byte is a letter is no letter", "\x83\x41" "A", "A", 1, {"   1/02"}},
        {"word of blanks only", "abc", "   ", 0, {}},
        {"no hit", "abc", "x", 0, {}},
        {"empty word", "abc", "", -1, {"old"}},
        {"empty control", "", "a", -2, {"old"}},
    };
    for (const Case& c : cases) {
        View v;
        v.list.addItem(QStringLiteral("old"));
        v.edit.setText(c.text);
        EXPECT_EQ(FindAndColorText(&v.edit, c.word, &v.list, 0), c.result) << c.name;
        EXPECT_EQ(items(v.list), c.list) << c.name;
    }
}

TEST(FindAndColorText, FirstHitLineComesToTheTop)
{
    View v;
    v.edit.setText(lines(80) + "needle\r\n" + lines(80));
    EXPECT_EQ(FindAndColorText(&v.edit, "needle", &v.list, 0), 1);
    EXPECT_EQ(v.edit.firstVisibleLine(), 80);
    EXPECT_EQ(v.edit.selStart(), v.edit.lineIndex(80));

    GotoLineColumn(&v.edit, 3, 2);
    EXPECT_EQ(v.edit.selStart(), v.edit.lineIndex(3) + 2);
    ScrollLineToTop(&v.edit, 41);
    EXPECT_EQ(v.edit.firstVisibleLine(), 40);

    // Wrapped lines take several display lines; scrolling still goes by text line.
    v.edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v.edit.setText(lines(120, std::string(300, 'w') + " "));
    QApplication::processEvents();
    ScrollLineToTop(&v.edit, 31);
    EXPECT_EQ(v.edit.firstVisibleLine(), 30);
    ScrollLineToTop(&v.edit, 3);
    EXPECT_EQ(v.edit.firstVisibleLine(), 2);
}

TEST(ColorHTMLRichEdit, SameTextColouredWithViewCaretAndHandlerKept)
{
    View v;
    const std::string html = lines(300, "<p class=\"c\">" + kHyo + "{x}\\ ") + "<!-- end -->";
    v.edit.setText(html);
    int changes = 0;
    v.edit.setOnChange([&] { ++changes; });
    v.edit.setFirstVisibleLine(120);
    v.edit.setSelStart(5000);
    v.edit.setSelLength(3);
    ASSERT_EQ(v.edit.firstVisibleLine(), 120);

    ColorHTMLRichEdit(&v.edit);

    EXPECT_EQ(changes, 0);
    EXPECT_EQ(v.edit.text(), html);
    EXPECT_EQ(v.edit.firstVisibleLine(), 120);
    EXPECT_EQ(v.edit.selStart(), 5000);
    EXPECT_EQ(v.edit.selLength(), 0);
    EXPECT_TRUE(v.edit.plainTextMode());
    EXPECT_EQ(v.edit.colorAt(0), kFuchsia); // "<"
    EXPECT_EQ(v.edit.colorAt(1), kRed);     // p
    EXPECT_EQ(v.edit.colorAt(3), kRed);     // class, an attribute name
    EXPECT_EQ(v.edit.colorAt(9), QColor(0, 128, 0)); // the quoted value
    v.edit.setSelStart(0);
    v.edit.insertPlainText(QStringLiteral("x"));
    EXPECT_EQ(changes, 1) << "the handler is attached again";

    TRichEdit empty;
    empty.setOnChange([&] { ++changes; });
    ColorHTMLRichEdit(&empty);
    EXPECT_FALSE(empty.plainTextMode());
    EXPECT_EQ(changes, 1);
}

// A large page is coloured into a document made off the window's thread: the view keeps the font
// its document was given (the source views' own), shows the colours, and an edit still drops
// the colours of the line it changes, as in a document coloured in place.
TEST(ColorHTMLRichEdit, ALargePageColouredOffTheWindowThreadKeepsFontAndEditRules)
{
    View v;
    QFont font(QStringLiteral("Monospace"), 13);
    font.setBold(false);
    v.edit.document()->setDefaultFont(font);
    const std::string html = lines(40000, "<p class=\"c\">" + kNihongo + "</p> ");
    ASSERT_GT(html.size(), 1u << 20) << "large enough to be coloured off the window's thread";

    SetColouredHtml(&v.edit, html);

    EXPECT_EQ(v.edit.text(), html);
    EXPECT_EQ(v.edit.document()->defaultFont().pointSize(), 13);
    EXPECT_EQ(v.edit.document()->thread(), v.edit.thread());
    const int line = v.edit.lineIndex(20000);
    EXPECT_EQ(v.edit.colorAt(line), kFuchsia);
    EXPECT_EQ(v.edit.colorAt(line + 1), kRed);
    v.edit.setSelStart(line + 1);
    v.edit.insertPlainText(QStringLiteral("x"));
    EXPECT_EQ(v.edit.colorAt(line), kBlack) << "the edited line drops its colours";
    EXPECT_EQ(v.edit.colorAt(v.edit.lineIndex(20001)), kFuchsia) << "the next keeps them";
}

// A large page's pane, plain or coloured, is emptied by giving it a fresh document (the old one
// freed off the window's thread): the pane reports the change once, keeps its font, its lines
// unwrapped and its edit rules, and takes text and typing as before.
TEST(RichEdit, ALargePaneIsEmptiedWithItsLookAndRulesKept)
{
    const std::string html = lines(40000, "<p class=\"c\">" + kNihongo + "</p> ");
    ASSERT_GT(html.size(), 1u << 20);
    for (const bool coloured : {false, true}) {
        SCOPED_TRACE(coloured ? "coloured" : "plain");
        View v;
        QFont font(QStringLiteral("Monospace"), 13);
        v.edit.document()->setDefaultFont(font);
        if (coloured)
            SetColouredHtml(&v.edit, html);
        else
            v.edit.setText(html);
        ASSERT_EQ(v.edit.text(), html);
        int changes = 0;
        v.edit.setOnChange([&] { ++changes; });

        v.edit.clear();

        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(v.edit.hasText());
        EXPECT_EQ(v.edit.text(), "");
        EXPECT_EQ(v.edit.document()->defaultFont().pointSize(), 13);
        EXPECT_EQ(v.edit.document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
        EXPECT_EQ(v.edit.document()->thread(), v.edit.thread());
        v.edit.insertPlainText(QStringLiteral("typed"));
        EXPECT_EQ(v.edit.text(), "typed");
        EXPECT_EQ(changes, 2);
        // Coloured again and edited: the edited line drops its colours, the next keeps them.
        SetColouredHtml(&v.edit, html);
        const int line = v.edit.lineIndex(20000);
        v.edit.setSelStart(line + 1);
        v.edit.insertPlainText(QStringLiteral("x"));
        EXPECT_EQ(v.edit.colorAt(line), kBlack);
        EXPECT_EQ(v.edit.colorAt(v.edit.lineIndex(20001)), kFuchsia);
        v.edit.clear();
        EXPECT_EQ(v.edit.text(), "");
    }
}

TEST(ColorHTMLRichEdit, AHiddenViewIsColouredWhenShownUnlessItsTextChangedMeanwhile)
{
    const std::string html = lines(20, "<p class=\"c\">");
    QWidget page;
    auto* edit = new TRichEdit(&page);
    edit->setText(html);
    ColorHTMLRichEditWhenShown(edit);
    EXPECT_EQ(edit->colorAt(0), QColor(Qt::black)) << "nobody looks: not coloured yet";
    page.show();
    EXPECT_EQ(edit->colorAt(0), kFuchsia);
    EXPECT_EQ(edit->text(), html);

    // Replaced before it is shown again: the new text is left as it is.
    page.hide();
    edit->setText(html);
    ColorHTMLRichEditWhenShown(edit);
    edit->setText("<b>plain</b>");
    page.show();
    EXPECT_EQ(edit->colorAt(0), QColor(Qt::black));

    // On screen: coloured at once.
    edit->setText(html);
    ColorHTMLRichEditWhenShown(edit);
    EXPECT_EQ(edit->colorAt(0), kFuchsia);
}

TEST(RichEdit, AHiddenViewTakesItsTextWhenShownOrRead)
{
    const std::string html = lines(20, "<p class=\"c\">");
    QWidget page;
    auto* edit = new TRichEdit(&page);
    int changes = 0;
    QObject::connect(edit, &QPlainTextEdit::textChanged, [&] { ++changes; });

    // Hidden: nothing is laid into the document until the view is shown, and then coloured.
    edit->setTextWhenShown(html);
    ColorHTMLRichEditWhenShown(edit);
    EXPECT_EQ(changes, 0);
    page.show();
    EXPECT_EQ(edit->text(), html);
    EXPECT_EQ(edit->colorAt(0), kFuchsia);

    // Every reader sees the waiting text: through the control's own readers and Qt's.
    page.hide();
    edit->setTextWhenShown("one\r\ntwo");
    EXPECT_EQ(edit->lineCount(), 2);
    edit->setTextWhenShown("three");
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("three"));
    edit->setTextWhenShown("four");
    EXPECT_EQ(edit->document()->toPlainText(), QStringLiteral("four"));

    // What replaces the text meanwhile wins over the waiting one, also after the view is shown.
    edit->setTextWhenShown("stale");
    edit->clear();
    page.show();
    EXPECT_EQ(edit->text(), "");
    page.hide();
    edit->setTextWhenShown("stale");
    edit->setText("kept");
    page.show();
    EXPECT_EQ(edit->text(), "kept");

    // On screen: at once.
    edit->setTextWhenShown("now");
    EXPECT_EQ(edit->QPlainTextEdit::toPlainText(), QStringLiteral("now"));
}

TEST(PlainRichEdit, ColouredTextTurnsBlackAndPlainWithTheCaretAtTheStart)
{
    View v;
    const std::string html = lines(40, "<b class=\"c\">" + kHyo + "</b>");
    v.edit.setText(html);
    ColorHTMLRichEdit(&v.edit);
    v.edit.setSelStart(200);
    ASSERT_EQ(v.edit.colorAt(0), kFuchsia);

    PlainRichEdit(&v.edit);

    EXPECT_EQ(v.edit.text(), html);
    EXPECT_EQ(v.edit.selStart(), 0);
    EXPECT_EQ(v.edit.selLength(), 0);
    for (int i = 0; i < 300; i += 7) {
        EXPECT_EQ(v.edit.colorAt(i), QColor(Qt::black)) << i;
        EXPECT_FALSE(v.edit.boldAt(i)) << i;
    }
    v.edit.insertPlainText(QStringLiteral("y"));
    EXPECT_EQ(v.edit.colorAt(0), QColor(Qt::black)) << "typed text is plain too";
}

namespace {

// How many pixels of the view come close to colour c (glyph strokes of that colour).
int pixelsOf(TRichEdit& edit, const QColor& c)
{
    const QImage img = edit.viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

} // namespace

// The loaded colours are drawn, answer colorAt, give way to attributes set on top, and an
// edit never leaves them on characters they did not belong to.
TEST(ColorHTMLRichEdit, ColoursShowAndGiveWayToKeywordsAndEdits)
{
    View v;
    v.edit.setText(lines(5, "<p class=\"c\">x ") + "end");
    ColorHTMLRichEdit(&v.edit);
    EXPECT_GT(pixelsOf(v.edit, kFuchsia), 0);
    EXPECT_GT(pixelsOf(v.edit, kRed), 0);

    // A keyword coloured on top (Mode 1 adds): its characters take its colour and bold, the
    // rest of the line keeps the page's colours.
    EXPECT_EQ(FindAndColorText(&v.edit, "class", &v.list, 1), 5);
    const int line2 = v.edit.lineIndex(1);
    EXPECT_EQ(v.edit.colorAt(line2 + 3), kFuchsia);
    EXPECT_TRUE(v.edit.boldAt(line2 + 3));
    EXPECT_EQ(v.edit.colorAt(line2), kFuchsia) << "<";
    EXPECT_EQ(v.edit.colorAt(line2 + 1), kRed) << "p";
    EXPECT_FALSE(v.edit.boldAt(line2 + 1));
    EXPECT_EQ(v.edit.colorAt(line2 + 9), QColor(0, 128, 0)) << "the quoted value";

    // Typing over one character drops its colour only; an insert drops the colours of its
    // line only; so does joining two lines.
    QTextCursor c(v.edit.document());
    c.setPosition(line2 + 1);
    c.setPosition(line2 + 2, QTextCursor::KeepAnchor);
    c.insertText(QStringLiteral("q"));
    EXPECT_EQ(v.edit.colorAt(line2 + 1), kBlack);
    EXPECT_EQ(v.edit.colorAt(line2), kFuchsia);
    EXPECT_EQ(v.edit.colorAt(line2 + 9), QColor(0, 128, 0));
    c.setPosition(line2);
    c.insertText(QStringLiteral("zz"));
    for (int i : {0, 2, 3, 11})
        EXPECT_EQ(v.edit.colorAt(line2 + i), kBlack) << i;
    EXPECT_EQ(v.edit.colorAt(0), kFuchsia) << "the line above keeps its colours";
    EXPECT_EQ(v.edit.colorAt(v.edit.lineIndex(2) + 1), kRed) << "the line below too";
    c.setPosition(v.edit.lineIndex(3) - 1);
    c.deleteChar();
    EXPECT_EQ(v.edit.colorAt(v.edit.lineIndex(2) + 1), kBlack);
    EXPECT_EQ(v.edit.colorAt(v.edit.lineIndex(3) + 1), kRed);

    // A new search (Mode 0) makes everything black, on screen as well.
    EXPECT_EQ(FindAndColorText(&v.edit, "end", &v.list, 0), 1);
    EXPECT_EQ(v.edit.colorAt(0), kBlack);
    EXPECT_EQ(pixelsOf(v.edit, kFuchsia), 0);
    EXPECT_GT(pixelsOf(v.edit, kRed), 0) << "the hit";

    // Loading plain text over a coloured page leaves no colour behind.
    ColorHTMLRichEdit(&v.edit);
    ASSERT_EQ(v.edit.colorAt(0), kFuchsia);
    v.edit.setText("plain\r\ntext");
    EXPECT_EQ(v.edit.colorAt(0), kBlack);
    EXPECT_EQ(pixelsOf(v.edit, kFuchsia), 0);
}

// A page's lines out of view take their colours only when painted or asked; edits and format
// changes made before that leave every character as it is on a page whose lines all had theirs.
TEST(ColorHTMLRichEdit, LinesNotYetPaintedTakeTheColoursTheyWouldHaveHad)
{
    std::string page;
    for (int i = 0; i < 300; ++i)
        page += "<p class=\"c" + std::to_string(i) + "\">" + kNihongo + " <b>x</b> <!-- " + kA + " --></p>\r\n";
    const std::vector<std::pair<std::string, std::function<void(TRichEdit&)>>> edits = {
        {"a line inserted near the top", [](TRichEdit& e) {
             QTextCursor c(e.document());
             c.setPosition(e.lineIndex(1) + 3);
             c.insertText(QStringLiteral("ab\ncd"));
         }},
        {"lines joined and a line removed", [](TRichEdit& e) {
             QTextCursor c(e.document());
             c.setPosition(e.lineIndex(2) - 1);
             c.deleteChar();
             c.setPosition(e.lineIndex(10));
             c.setPosition(e.lineIndex(12), QTextCursor::KeepAnchor);
             c.removeSelectedText();
         }},
        {"a character typed over far below", [](TRichEdit& e) {
             QTextCursor c(e.document());
             c.setPosition(e.lineIndex(250) + 2);
             c.setPosition(e.lineIndex(250) + 3, QTextCursor::KeepAnchor);
             c.insertText(QStringLiteral("q"));
         }},
        {"part of a far line and a whole one given colours",
         [](TRichEdit& e) { e.setRangeAttributes({{e.lineIndex(200) + 4, e.lineIndex(200) + 9}, {e.lineIndex(201), e.lineIndex(202)}}, Qt::blue, true); }},
    };
    for (const auto& [name, edit] : edits) {
        View eager, lazy;
        for (View* v : {&eager, &lazy}) {
            v->edit.setText(page);
            ColorHTMLRichEdit(&v->edit);
        }
        const int chars = eager.edit.document()->characterCount();
        for (int i = 0; i < chars; ++i)
            eager.edit.colorAt(i);
        edit(eager.edit);
        edit(lazy.edit);
        ASSERT_EQ(lazy.edit.text(), eager.edit.text()) << name;
        std::string diff;
        for (int i = 0; i + 1 < lazy.edit.document()->characterCount() && diff.empty(); ++i)
            if (lazy.edit.colorAt(i) != eager.edit.colorAt(i) || lazy.edit.boldAt(i) != eager.edit.boldAt(i))
                diff = "character " + std::to_string(i) + " on line " + std::to_string(lazy.edit.lineFromChar(i));
        EXPECT_EQ(diff, "") << name;
    }
}

namespace {

// Runs SelectFolder and lets act answer the dialog once it is up. The poll only looks for
// the dialog; the bound just stops a broken run from hanging.
std::string pickFolder(const QString& caption, const std::string& start, const std::function<void(QFileDialog*)>& act,
                       QString* seenTitle = nullptr)
{
    QTimer poll;
    QElapsedTimer bound;
    bound.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            if (seenTitle)
                *seenTitle = d->windowTitle();
            act(d);
        } else if (bound.elapsed() > 20000) {
            poll.stop();
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        }
    });
    poll.start(10);
    return SelectFolder(caption, start);
}

} // namespace

TEST(SelectFolder, CancelGivesEmptyChoiceGivesPath)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string start = tmp.path().toStdString();
    QString title;
    EXPECT_EQ(pickFolder(QString::fromUtf8(kSelectFolderCaption), start, [](QFileDialog* d) { d->reject(); }, &title),
              "");
    EXPECT_EQ(title, QString::fromUtf8("フォルダの指定"));

    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("sub")));
    const QString sub = tmp.path() + QStringLiteral("/sub");
    EXPECT_EQ(pickFolder(QStringLiteral("t"), start,
                         [&](QFileDialog* d) {
                             d->setDirectory(sub);
                             QMetaObject::invokeMethod(d, "accept");
                         }),
              sub.toStdString());

    // A folder whose name Shift_JIS cannot hold is no usable answer, and unlike a cancel the
    // user is told so, with the folder named.
    const QString odd = tmp.path() + QString::fromUtf8("/a😀");
    ASSERT_TRUE(QDir().mkdir(odd));
    QString told;
    EXPECT_EQ(pickFolder(QStringLiteral("t"), start,
                         [&](QFileDialog* d) {
                             // The message comes up once the dialog has closed.
                             auto* watch = new QTimer(qApp);
                             auto* bound = new QElapsedTimer;
                             bound->start();
                             QObject::connect(watch, &QTimer::timeout, [watch, bound, &told] {
                                 auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                 if (m)
                                     told = m->text();
                                 if (m || bound->elapsed() > 20000) {
                                     if (QWidget* w = QApplication::activeModalWidget())
                                         w->close();
                                     watch->stop();
                                     watch->deleteLater();
                                     delete bound;
                                 }
                             });
                             watch->start(10);
                             d->setDirectory(odd);
                             QMetaObject::invokeMethod(d, "accept");
                         }),
              "");
    EXPECT_EQ(told, UnnamableFolderText(odd));
}

namespace {

// Every block's text and coloured runs, as one comparable text.
std::string shownWithColours(const TRichEdit &e)
{
    std::string out = e.text();
    for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
        e.colorAt(b.position());  // a line not painted yet takes its colours when asked
        out += "\n#" + std::to_string(b.blockNumber());
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            out += " " + std::to_string(r.start) + "+" + std::to_string(r.length) + ":" +
                   r.format.foreground().color().name().toStdString() + (r.format.fontWeight() > QFont::Normal ? "b" : "");
    }
    return out;
}

}  // namespace

// The source panes of a page are set coloured in one go; they must show what setting the text
// and colouring it did: the same characters, colours, caret and one change event. Real pages of
// the Japanese reference manual and the line ends and characters a view treats apart.
TEST(SetColouredHtml, ShowsWhatSettingAndColouringShowed)
{
    std::vector<std::pair<std::string, std::string>> pages = {
        {"line ends", "<p>a</p>\r\n<p>b</p>\n<p>c</p>\r<p>d</p>\r\n\r\n"},
        {"Shift_JIS with 0x5C trail bytes", "<p title=\"" + kSo + kHyo + "\">" + kNihongo + kJu + "</p><!-- " + kA + " -->"},
        {"no markup", "plain " + kNihongo},
        {"no line end at all", "<b>x</b>"},
        {"bytes Shift_JIS does not define", "<p>\x81</p>\x85\x40 \xfd\xa0\x80 \xef\xfc x\x81"},
    };
    std::string missing;
    for (const std::string &f : corpus::PackageFiles({"debian-reference-ja"}, {".ja.html"}, missing)) {
        QFile file(QString::fromStdString(f));
        if (file.open(QIODevice::ReadOnly)) pages.push_back({f, toSjis(QString::fromUtf8(file.readAll()))});
    }
    EXPECT_EQ(missing, "") << "not installed (scripts/install-deps installs it)";
    for (const auto &[name, sjis] : pages) {
        View before, after;
        int changes = 0;
        after.edit.setOnChange([&] { ++changes; });
        SetRichText(&before.edit, fromSjis(sjis));
        ColorHTMLRichEdit(&before.edit);
        const std::string held = SetColouredHtml(&after.edit, sjis);
        EXPECT_TRUE(shownWithColours(before.edit) == shownWithColours(after.edit)) << name;
        EXPECT_EQ(held, after.edit.text()) << name;
        EXPECT_EQ(after.edit.selStart(), before.edit.selStart()) << name;
        EXPECT_EQ(after.edit.firstVisibleLine(), 0) << name;
        EXPECT_EQ(changes, 1) << name;
    }
}

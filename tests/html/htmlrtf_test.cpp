/*
 * Checks the tokenizer and RTF writer of the HTML highlighter. The tokenizer test calls SetText,
 * then reads TokenKind and GetToken before each Next until GetEol, and compares whole token
 * streams printed as strings. Other tests check single runs through FormatToken and EscapeToken, a
 * full document with its font and colour tables through GetRtfText, and the second palette through
 * SetAlternateColors. A seeded fuzz loop checks that tokens of random text join back to that text,
 * that the scan ends, and that the RTF closes with \par }.
 */
#include "html/HtmlRtf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<THtmlTokenKind, std::string>>;

// Reads the kind and text of the current token before Next moves on; empty text gives no tokens,
// because GetEol already holds right after SetText.
Tokens tokenize(const std::string& text)
{
    TqelHTMLRTF h;
    h.SetText(text);
    Tokens out;
    while (!h.GetEol()) {
        out.emplace_back(h.TokenKind(), h.GetToken());
        h.Next();
    }
    return out;
}

std::string kindName(THtmlTokenKind k)
{
    // Indexed by the kind's numeric value, so this order must follow the declaration order of
    // THtmlTokenKind for the printed names to be right.
    static const char* const names[] = {"Entity", "ServerScript", "Comment", "AttrName", "Tag", "End",
                                        "Space", "String", "Symbol", "Text", "UnknownTag", "AttrValue"};
    return names[k];
}

// Prints a stream as one string such as Tag[P] Space[ ], so a failing case shows both streams side
// by side rather than one mismatched pair.
std::string show(const Tokens& t)
{
    std::string s;
    for (const auto& [k, text] : t)
        s += kindName(k) + "[" + text + "] ";
    return s;
}

} // namespace

TEST(HtmlRtf, TokenStreams)
{
    struct Case {
        const char* name;
        std::string input;
        Tokens expected;
    };
    // Notable rules: a comment or server script that is left open or spread over lines gives one
    // token per line, with each line break as a Space token. Text that starts with an entity
    // yields an empty Text token first. Single quotes quote nothing, so 'x y' splits at the blank.
    // A double-byte character right after < gives an empty UnknownTag and then an AttrName.
    const std::vector<Case> cases = {
        {"paragraph line",
         "<P align=\"center\">word</P>",
         {{htkSymbol, "<"}, {htkTag, "P"}, {htkSpace, " "}, {htkAttrName, "align"}, {htkSymbol, "="},
          {htkAttrValue, "\"center\""}, {htkSymbol, ">"}, {htkText, "word"}, {htkSymbol, "<"}, {htkTag, "/P"},
          {htkSymbol, ">"}}},
        {"unclosed comment runs to the end, one token per line",
         "<!-- a\r\nb <p>",
         {{htkComment, "<!--"}, {htkComment, " a"}, {htkSpace, "\r\n"}, {htkComment, "b <p>"}}},
        {"comment closed on its line",
         "<!-- x -->y",
         {{htkComment, "<!--"}, {htkComment, " x -->"}, {htkText, "y"}}},
        {"server script over several lines",
         "<% a\r\nb %>c",
         {{htkServerScript, "<%"}, {htkServerScript, " a"}, {htkSpace, "\r\n"}, {htkServerScript, "b %>"},
          {htkText, "c"}}},
        {"entity against a bare ampersand",
         "a&amp;b & c",
         {{htkText, "a"}, {htkEntity, "&amp;"}, {htkText, "b & c"}}},
        {"text that begins with an entity",
         "&lt;x",
         {{htkText, ""}, {htkEntity, "&lt;"}, {htkText, "x"}}},
        {"short texts beginning with an ampersand read nothing beyond their end",
         "&am",
         {{htkText, "&am"}}},
        {"closing form that the keyword list lacks",
         "</BR>",
         {{htkSymbol, "<"}, {htkUnknownTag, "/BR"}, {htkSymbol, ">"}}},
        {"lower-case and numbered tag names",
         "<table><h1>",
         {{htkSymbol, "<"}, {htkTag, "table"}, {htkSymbol, ">"}, {htkSymbol, "<"}, {htkTag, "h1"}, {htkSymbol, ">"}}},
        {"single quotes make no string",
         "<a href='x y'>",
         {{htkSymbol, "<"}, {htkTag, "a"}, {htkSpace, " "}, {htkAttrName, "href"}, {htkSymbol, "="},
          {htkAttrValue, "'x"}, {htkSpace, " "}, {htkAttrName, "y'"}, {htkSymbol, ">"}}},
        {"unquoted value and a string inside a tag",
         "<td width=100 \"q\">",
         {{htkSymbol, "<"}, {htkTag, "td"}, {htkSpace, " "}, {htkAttrName, "width"}, {htkSymbol, "="},
          {htkAttrValue, "100"}, {htkSpace, " "}, {htkString, "\"q\""}, {htkSymbol, ">"}}},
        {"text before any tag is text",
         "Hello world<b>",
         {{htkText, "Hello world"}, {htkSymbol, "<"}, {htkTag, "b"}, {htkSymbol, ">"}}},
        {"tag name hashing to 244 or more",
         "<ZZZZZZZZZZ>",
         {{htkSymbol, "<"}, {htkAttrName, "ZZZZZZZZZZ"}, {htkSymbol, ">"}}},
        {"unknown tag name",
         "<foo>",
         {{htkSymbol, "<"}, {htkUnknownTag, "foo"}, {htkSymbol, ">"}}},
        {"a tab starts its own blank run; LF alone is a blank token",
         "a \t b\nc",
         {{htkText, "a "}, {htkSpace, "\t "}, {htkText, "b"}, {htkSpace, "\n"}, {htkText, "c"}}},
        {"scanning goes on past a zero byte",
         std::string("a\0b<p>", 6),
         {{htkText, "a"}, {htkSpace, std::string(1, '\0')}, {htkText, "b"}, {htkSymbol, "<"}, {htkTag, "p"},
          {htkSymbol, ">"}}},
        {"Shift_JIS text and a lead byte right after <",
         "\x95\x5c<\x82\xa0>",
         {{htkText, "\x95\x5c"}, {htkSymbol, "<"}, {htkUnknownTag, ""}, {htkAttrName, "\x82\xa0"}, {htkSymbol, ">"}}},
        {"nothing", "", {}},
    };
    // Each case's name is streamed on failure, so the failing input can be told apart within this
    // one test.
    for (const Case& c : cases)
        EXPECT_EQ(show(tokenize(c.input)), show(c.expected)) << c.name;
}

TEST(HtmlRtf, KeywordsAreFoundInEitherCase)
{
    // Each keyword is tried as written and lower-cased; <name> must give exactly three tokens with
    // a Tag in the middle, so a miss shows as an UnknownTag or as the name split apart.
    for (const char* kw : {"!DOCTYPE", "BLOCKQUOTE", "/BLOCKQUOTE", "H6", "/XMP", "WBR", "A", "/A"}) {
        std::string lower = kw;
        // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : {std::string(kw), lower}) {
            const Tokens t = tokenize("<" + name + ">");
            ASSERT_EQ(t.size(), 3u) << name;
            EXPECT_EQ(t[1].first, htkTag) << name;
        }
    }
}

TEST(HtmlRtf, RunColours)
{
    TqelHTMLRTF h;
    struct Case {
        int kind;
        std::string token;
        std::string run;
    };
    // A token that starts with // after any blanks takes colour 2 whatever its kind, and a
    // double-quoted token of kind 10 takes colour 6. Otherwise the colour index equals the kind
    // number: \cf8 for kind 8, \cf10 for kind 10. The blank after \cfN only ends the control word.
    for (const Case& c : std::vector<Case>{
             {8, "  // note", "\\cf2   // note"},
             {8, "a // b", "\\cf8 a // b"},
             {8, "/", "\\cf8 /"},
             {10, "\"v\"", "\\cf6 \"v\""},
             {10, "v", "\\cf10 v"},
             {10, "//v", "\\cf2 //v"},
         })
        EXPECT_EQ(h.FormatToken(c.kind, c.token), c.run) << c.token;
}

TEST(HtmlRtf, EscapingKeepsDoubleByteCharactersWhole)
{
    TqelHTMLRTF h;
    struct Case {
        std::string in;
        std::string out;
    };
    // Backslash and braces gain a backslash. A tab becomes \tab, and bytes below 0x20 other than
    // CR and LF become \'hh. A double-byte character is written as two \'hh escapes, so a trail
    // byte of 0x5C or 0x7B is never read as a backslash or a brace.
    for (const Case& c : std::vector<Case>{
             {"a\\b{c}", "a\\\\b\\{c\\}"},
             // ソ 表 十 with trail bytes 0x5C, 0x5C, 0x7B; 申 with 0x5C; ｱ half-width.
             {"\x83\x5c\x95\x5c\x8f\x5c", "\\'83\\'5c\\'95\\'5c\\'8f\\'5c"},
             {"\x8f\x7b}", "\\'8f\\'7b\\}"},
             {"\xb1x", "\\'b1x"},
             {"\x81", "\\'81"}, // a lone lead byte at the end stays a byte of its own
             {"\t", "\\tab "},
             {std::string("\0\x01", 2), "\\'00\\'01"},
             {"\r\n", "\r\n"},
         }) {
        // EscapeToken rewrites its argument in place, so each case escapes a copy.
        std::string t = c.in;
        h.EscapeToken(t);
        EXPECT_EQ(t, c.out);
    }
}

TEST(HtmlRtf, GoldenDocument)
{
    TqelHTMLRTF h;
    // One line holds a tag with an unquoted value, a double-byte character, RTF's special
    // characters and an entity; a CR LF line and a lone-LF line follow it.
    h.SetText("<p class=x>\x95\x5c{}\\ &amp;</p>\r\nz\n");
    // The header sets code page 932, one font and a twelve-entry colour table, and each token is
    // written as \cfN plus its escaped text. A line-break token is preceded by \par, so each break
    // becomes \par \cf5 and the break itself, and the document ends with one more \par and the
    // closing brace.
    const std::string expected =
        "{\\rtf1\\ansi\\ansicpg932\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern\\fcharset128 Courier New;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red0\\green128\\blue0;\\red128\\green0\\blue0;\\red255\\green0\\blue0;"
        "\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;\\red255\\green0\\blue255;"
        "\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;}\r\n"
        "\\deflang1033\\pard\\plain\\f0\\fs20\\f0 "
        "\\cf7 <\\cf4 p\\cf5  \\cf3 class\\cf7 =\\cf10 x\\cf7 >\\cf8 \\'95\\'5c\\{\\}\\\\ \\cf11 &amp;"
        "\\cf7 <\\cf4 /p\\cf7 >\\par \\cf5 \r\n\\cf8 z\\par \\cf5 \n\\par }";
    EXPECT_EQ(h.GetRtfText(), expected);
}

TEST(HtmlRtf, AlternateColours)
{
    TqelHTMLRTF h;
    h.SetAlternateColors();
    // The palette keeps twelve entries in the same slots, so every \cf index the runs use still
    // exists; slot 8, which plain text takes in the golden document, is black here.
    EXPECT_EQ(h.FColorTable,
              "{\\colortbl\\red0\\green0\\blue0;\\red0\\green128\\blue0;\\red128\\green0\\blue0;\\red0\\green0\\blue0;"
              "\\red0\\green0\\blue255;\\red0\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;"
              "\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;}\r\n");
}

// Random bytes drawn mostly from the scanner's special characters: every byte ends up in
// exactly one token, in order, and the scan ends. Run under AddressSanitizer this also
// proves that no handler reads past the end.
TEST(HtmlRtf, FuzzTokensCoverTheTextExactly)
{
    // A fixed seed makes every round reproducible, so a failing round number identifies its input.
    std::mt19937 rng(12345);
    // The literal holds a zero byte, so its length comes from sizeof less the terminating NUL; the
    // (pointer, length) constructor keeps the embedded zero.
    const char raw[] = "<>=\"&!-%/ \t\r\n\0amp;lt#1PpZ\x81\x5c\x95\xe0{}\\";
    const std::string alphabet(raw, sizeof raw - 1);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 39, and about one byte in four is any of the 256 values rather
        // than one from the alphabet.
        std::string text(rng() % 40, ' ');
        for (char& c : text)
            c = (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        TqelHTMLRTF h;
        h.SetText(std::string(text)); // a temporary: the object must not keep a reference to it
        std::string joined;
        std::size_t steps = 0;
        // The bound allows for empty tokens, such as the Text before a leading entity, and turns
        // an endless scan into a failed assertion rather than a hung test.
        while (!h.GetEol() && steps <= 3 * text.size() + 3) {
            joined += h.GetToken();
            h.Next();
            ++steps;
        }
        ASSERT_TRUE(h.GetEol()) << "no end for round " << round;
        ASSERT_EQ(joined, text) << "round " << round;
        // A fresh object builds the RTF; taking the last six characters needs no length guard,
        // since the header alone is longer than that.
        TqelHTMLRTF g;
        g.SetText(text);
        const std::string rtf = g.GetRtfText();
        EXPECT_EQ(rtf.substr(rtf.size() - 6), "\\par }");
    }
}

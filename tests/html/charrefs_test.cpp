// Character references of a result title: every name HTML knows reads as an HTML5 parser (gumbo)
// reads it, each turned into Shift_JIS by the rule of the numeric references.
#include "html/CharacterReferences.h"

#include "encoding/JCode.h"
#include "encoding/NumericReference.h"
#include "net/UrlMap.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <string>

namespace {

struct NamedReference {
    const char *name;
    const char *utf8;
    bool legacy;
};
constexpr NamedReference kNames[] =
#include "html/NamedReferences.inc"
    ;

// The text gumbo reads from a paragraph holding Text.
std::string gumboText(const std::string &Text)
{
    const std::string page = "<!DOCTYPE html><body><p>" + Text;
    GumboOutput *out = gumbo_parse(page.c_str());
    const GumboNode *body = static_cast<const GumboNode *>(out->root->v.element.children.data[1]);
    const GumboNode *p = static_cast<const GumboNode *>(body->v.element.children.data[0]);
    const GumboNode *t = static_cast<const GumboNode *>(p->v.element.children.data[0]);
    std::string s = t->v.text.text;
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return s;
}

// The value gumbo reads from an attribute written as Value.
std::string gumboAttr(const std::string &Value)
{
    const std::string page = "<!DOCTYPE html><body><a href=\"" + Value + "\">";
    GumboOutput *out = gumbo_parse(page.c_str());
    const GumboNode *body = static_cast<const GumboNode *>(out->root->v.element.children.data[1]);
    const GumboNode *a = static_cast<const GumboNode *>(body->v.element.children.data[0]);
    std::string s = gumbo_get_attribute(&a->v.element.attributes, "href")->value;
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return s;
}

// A parser's UTF-8 text as a title shows it: a no-break space a blank, every other character
// by the rule of the numeric references.
std::string asTitle(const std::string &utf8)
{
    std::string want;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = 1;
        while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
        const std::string ch = utf8.substr(i, n);
        want += ch == "\xC2\xA0" ? " " : n == 1 ? ch : Utf8ToSjisWith(ch, TSjisMissing::Question);
        i += n;
    }
    return want;
}

} // namespace

TEST(CharacterReferences, EveryNamedReferenceReadsAsAnHtml5ParserReadsIt)
{
    EXPECT_GT(std::size(kNames), 2000u);
    for (const NamedReference &r : kNames) {
        const std::string ref = std::string("&") + r.name + ";";
        EXPECT_EQ(DecodeCharacterReferences("a" + ref + "b"), "a" + asTitle(gumboText(ref)) + "b") << ref;
    }
    // Result titles as pages write them.
    EXPECT_EQ(DecodeCharacterReferences("Caf&eacute; &rarr; &hearts; &CounterClockwiseContourIntegral;"),
              Utf8ToAnsi("Caf? → ? ?"));
    EXPECT_EQ(DecodeCharacterReferences("&alpha;&Omega;&sup2;&frac12;"), Utf8ToAnsi("αΩ??"));
}

// One reading of a numeric reference's number; a title shows "?" for one that names no
// character, a link keeps its text as written.
TEST(CharacterReferences, NumericReferencesByOneRule)
{
    struct Case {
        std::string body;
        NumericReference kind;
        char32_t cp;
        std::string title, url;
    };
    const Case cases[] = {
        {"#65", NumericReference::Character, U'A', "A", "A"},
        {"#x41", NumericReference::Character, U'A', "A", "A"},
        {"#X3042", NumericReference::Character, U'\u3042', "\x82\xA0", "%E3%81%82"},
        {"#00000065", NumericReference::Character, U'A', "A", "A"},
        {"#x10FFFF", NumericReference::Character, U'\U0010FFFF', "?", "%F4%8F%BF%BF"},
        {"#0", NumericReference::NotACharacter, 0, "?", "&#0;"},
        {"#xD800", NumericReference::NotACharacter, 0, "?", "&#xD800;"},
        {"#57343", NumericReference::NotACharacter, 0, "?", "&#57343;"}, // U+DFFF
        {"#x110000", NumericReference::NotACharacter, 0, "?", "&#x110000;"},
        {"#99999999", NumericReference::NotACharacter, 0, "?", "&#99999999;"},
        // A title reads the number as a parser does, leading zeros and all.
        {"#000000065", NumericReference::Malformed, 0, "A", "&#000000065;"},
        {"#", NumericReference::Malformed, 0, "&#;", "&#;"},
        {"#x", NumericReference::Malformed, 0, "&#x;", "&#x;"},
        // A title reads the digits a parser reads: "&#4" and the text "a;".
        {"#4a", NumericReference::Malformed, 0, "\x04" "a;", "&#4a;"},
        {"#xG1", NumericReference::Malformed, 0, "&#xG1;", "&#xG1;"},
        {"#+65", NumericReference::Malformed, 0, "&#+65;", "&#+65;"},
        {"# 65", NumericReference::Malformed, 0, "&# 65;", "&# 65;"},
    };
    for (const Case &c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(ReadNumericReference(std::string_view(c.body), cp), c.kind) << c.body;
        if (c.kind == NumericReference::Character) {
            EXPECT_EQ(cp, c.cp) << c.body;
        }
        const std::u16string wide(c.body.begin(), c.body.end());
        char32_t wideCp = 0;
        EXPECT_EQ(ReadNumericReference(std::u16string_view(wide), wideCp), c.kind) << c.body;
        EXPECT_EQ(wideCp, cp) << c.body;
        EXPECT_EQ(DecodeCharacterReferences("&" + c.body + ";"), c.title) << c.body;
        EXPECT_EQ(AttrValueToUrl("&" + c.body + ";"), c.url) << c.body;
    }
}

// The forms without ";" that pages still write, in a text and in an attribute, against gumbo:
// every legacy name before a blank, a letter, "=" and ";x", names that begin with one, numeric
// references ended by what is no digit, and the numbers a parser reads as windows-1252's.
TEST(CharacterReferences, ReferencesWithoutSemicolonReadAsAnHtml5ParserReadsThem)
{
    std::vector<std::string> texts = {"&#65 x", "&#x41g", "&#X3042;x", "&#65", "&#0 x", "&# 65", "&#x;", "&#xg",
                                      "&notit;", "&notin;", "&copyright", "&ampx", "&unknown;", "&", "a & b",
                                      "&amp;amp", "&lt&gt", "&#169&copy", "&#000000065;", "&#99999999999;", "&#x0000000041",
                                      "&#147;q&#148; &#150; &#x80; &#129; &#153;"};
    for (const NamedReference &r : kNames)
        if (r.legacy)
            for (const char *after : {" 2024", "x", "=1", ";x", ""}) texts.push_back(std::string("&") + r.name + after);
    for (const std::string &t : texts) {
        EXPECT_EQ(DecodeCharacterReferences(t), asTitle(gumboText(t))) << t;
        // An attribute's reading, "&" kept where the parser keeps it.
        EXPECT_EQ(DecodeCharacterReferences(t, true), asTitle(gumboAttr(t))) << t;
    }
}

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

} // namespace

TEST(CharacterReferences, EveryNamedReferenceReadsAsAnHtml5ParserReadsIt)
{
    EXPECT_GT(std::size(kNames), 2000u);
    for (const NamedReference &r : kNames) {
        const std::string ref = std::string("&") + r.name + ";";
        const std::string utf8 = gumboText(ref);
        // A no-break space is a blank in a title; the rest as the numeric references of it.
        std::string want;
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t n = 1;
            while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
            const std::string ch = utf8.substr(i, n);
            want += ch == "\xC2\xA0" ? " " : n == 1 ? ch : Utf8ToSjisWith(ch, TSjisMissing::Question);
            i += n;
        }
        EXPECT_EQ(DecodeCharacterReferences("a" + ref + "b"), "a" + want + "b") << ref;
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
        {"#000000065", NumericReference::Malformed, 0, "&#000000065;", "&#000000065;"},
        {"#", NumericReference::Malformed, 0, "&#;", "&#;"},
        {"#x", NumericReference::Malformed, 0, "&#x;", "&#x;"},
        {"#4a", NumericReference::Malformed, 0, "&#4a;", "&#4a;"},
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

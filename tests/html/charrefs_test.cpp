// Character references of a result title: every name HTML knows reads as an HTML5 parser (gumbo)
// reads it, each turned into Shift_JIS by the rule of the numeric references.
#include "html/CharacterReferences.h"

#include "encoding/JCode.h"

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

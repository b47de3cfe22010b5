// The CSS reference tokenizer: what counts as a reference, and whole-token rewrites.
#include "html/CssScan.h"
#include <gtest/gtest.h>

TEST(CssScan, FindsReferencesOutsideCommentsAndStrings)
{
    const struct {
        const char *css;
        std::vector<std::string> values;
    } table[] = {
        {"a{background:url(x.png)}", {"x.png"}},
        {"a{background:URL( \"x y.png\" )}", {"x y.png"}},
        {"a{b:url('q.png')}", {"q.png"}},
        {"@import \"b.css\";@import 'c.css' screen;@import url(d.css);", {"b.css", "c.css", "d.css"}},
        {"/* url(no.png) @import \"no.css\"; */ a{b:url(yes.png)}", {"yes.png"}},
        {"a{content:\"url(no.png)\"} b{c:url(yes.png)}", {"yes.png"}},
        {"a{b:myurl(no.png)}", {}},
        {"a{b:url(unclosed.png}", {}},
        {"a{b:url(\"x.png)}", {}},
        // A string that never closes runs over the line ends escaped in it; one cut by a line end
        // ends there, and what follows is read again.
        {"a{c:\"q\\\n} b{d:url(x)}", {}},
        {"a{c:'q\\\r\nr} b{d:url(x)}", {}},
        {"a{c:\"q\\\nr\n} b{d:url(y)}", {"y"}},
        {"/* never closed url(x.png)", {}},
        // Shift_JIS "表" ends in 0x5C: it is a character, not an escape of the closing quote.
        {"a{content:\"\x95\x5C\"} b{c:url(after.png)} d{e:url(\x83\x5C.png)}", {"after.png", "\x83\x5C.png"}},
        // UTF-8 "あ" (E3 81 82) is no Shift_JIS pair: the quote after it still closes the string.
        {"a{content:\"\xE3\x81\x82\"} b{c:url(u.png)}", {"u.png"}},
        // A string continued over lines by "\" (an SVG icon in a data URI), with LF or CR LF line
        // ends: one reference, and the quotes inside it open no strings of their own.
        {"a{b:url('data:image/svg+xml, \\\n<svg d=\"url(n.png)\">\\\n</svg>')} c{d:url(e.png)}",
         {"data:image/svg+xml, \\\n<svg d=\"url(n.png)\">\\\n</svg>", "e.png"}},
        {"a{b:url('data:image/svg+xml, \\\r\n<svg d=\"url(n.png)\">\\\r\n</svg>')} c{d:url(e.png)}",
         {"data:image/svg+xml, \\\r\n<svg d=\"url(n.png)\">\\\r\n</svg>", "e.png"}},
    };
    for (const auto &t : table) {
        std::vector<std::string> got;
        for (const CssRef &r : ScanCssRefs(t.css)) got.push_back(CssRefValue(t.css, r));
        EXPECT_EQ(got, t.values) << t.css;
    }
}

TEST(CssScan, ReferencesAreReadWithTheirEscapesAsCssReadsThem)
{
    const struct {
        const char *css;
        std::vector<std::string> urls;
    } table[] = {
        // A UTF-8 sheet's "é" that Shift_JIS lacks, written as an escape: a character, never a "/".
        {"a{b:url(\"l'\\E9t\\E9.png\")}", {"l'%C3%A9t%C3%A9.png"}},
        {"a{b:url(sp\\ ace.png)}", {"sp ace.png"}},
        // The blank after a hex escape belongs to the escape, in an unquoted url() too.
        {"a{b:url(\\61 b.png)} c{d:url(\\0000e9x.png)}", {"ab.png", "%C3%A9x.png"}},
        {"a{b:url(\\61\r\nb.png)}", {"ab.png"}},
        {"a{b:url('p\\(1\\).png')} c{d:url('\\\\x')}", {"p(1).png", "\\x"}},
        {"a{b:url('long\\\nname.png')}", {"longname.png"}},
        {"a{b:url(\\0 .png)} c{d:url(\\D800 .png)}", {"%EF%BF%BD.png", "%EF%BF%BD.png"}},
        // A Shift_JIS character whose second byte is 0x5C is no escape.
        {"a{b:url(\x95\x5C.png)} c{d:url('\x83\x5C\\41')}", {"\x95\x5C.png", "\x83\x5C" "A"}},
    };
    for (const auto &t : table) {
        std::vector<std::string> got;
        for (const CssRef &r : ScanCssRefs(t.css)) got.push_back(CssRefUrl(t.css, r));
        EXPECT_EQ(got, t.urls) << t.css;
    }
}

TEST(CssScan, RewriteReplacesWholeTokensWithQuotesAsAPair)
{
    const auto root = [](const CssRef &, const std::string &v) -> std::optional<std::string> {
        if (v.empty() || v[0] != '/') return std::nullopt;
        return "R" + v;
    };
    const struct {
        const char *in, *out;
    } table[] = {
        {"a{b:url(/x.png)}", "a{b:url(R/x.png)}"},
        {"a{b:url( '/x.png' )}", "a{b:url('R/x.png')}"},
        {"a{b:url(\"/x.png\")}", "a{b:url(\"R/x.png\")}"},
        {"@import \"/b.css\";", "@import \"R/b.css\";"},
        {"@import url('/b.css');", "@import url('R/b.css');"},
        {"a{b:url(rel.png)} /* url(/c.png) */", "a{b:url(rel.png)} /* url(/c.png) */"},
    };
    for (const auto &t : table) EXPECT_EQ(RewriteCssRefs(t.in, root), t.out) << t.in;
    // Written as itself, each token keeps its value: an escaped blank at its end is no padding.
    const auto same = [](const CssRef &, const std::string &v) { return std::optional<std::string>(v); };
    for (const char *sheet : {"a{b:url('x\\ ')}", "a{b:url(\"x\\ \")}", "a{b:url('x\\\\')}", "a{b:url('x\rq.png')}",
                              "a{b:url(\\61 b.png)}", "a{b:url(\"l'\\E9t\\E9.png\")}", "a{b:url(\"\\\n\")}"})
        EXPECT_EQ(RewriteCssRefs(sheet, same), sheet) << sheet;
    // A new value is written so that reading it back gives it again, after a string cut by a
    // line end too.
    const auto writes = [](const char *v) {
        return [v](const CssRef &, const std::string &) { return std::optional<std::string>(v); };
    };
    for (const char *v : {"a\\b", "it's", "x\ry\nz", "\x95\x5C.png", "sp ace", "p(1)", "l'%C3%A9.png"})
        for (const char *sheet : {"a{b:url(x)}", "a{b:url('x')}", "a{b:url(\"x\")}", "a{c:\"q\\\nr\n} b{d:url(x)}"}) {
            const std::string out = RewriteCssRefs(sheet, writes(v));
            const std::vector<CssRef> refs = ScanCssRefs(out);
            ASSERT_EQ(refs.size(), 1u) << out;
            EXPECT_EQ(CssRefUrl(out, refs[0]), v) << out;
        }
    // A new value that needs quotes gets a balanced pair.
    EXPECT_EQ(RewriteCssRefs("a{b:url(x)}", [](const CssRef &, const std::string &) { return std::optional<std::string>("a b"); }),
              "a{b:url(\"a b\")}");
}

TEST(CssScan, ReplaceRefTextLeavesCommentsStringsAndOtherHostsAlone)
{
    const struct {
        const char *text, *from, *to;
        bool sheet;
        const char *want;
    } table[] = {
        {"a{b:url(/i.png)} c{d:URL(/j.png)}", "url(/", "url(../", true, "a{b:url(../i.png)} c{d:url(../j.png)}"},
        {"a{b:url(//cdn.example/i.png)} c{d:url(/j.png)}", "url(/", "url(../", true,
         "a{b:url(//cdn.example/i.png)} c{d:url(../j.png)}"},
        {"/* old: url(/o.png) */ a{content:\"url(/s.png)\"} b{c:url(/k.png)}", "url(/", "url(", true,
         "/* old: url(/o.png) */ a{content:\"url(/s.png)\"} b{c:url(k.png)}"},
        // A match that opens a string goes on after that string, whatever it holds.
        {"a{b:url(\"/x'y.png\")} c{d:url(\"/z.png\")}", "url(\"/", "url(\"../", true,
         "a{b:url(\"../x'y.png\")} c{d:url(\"../z.png\")}"},
        // Shift_JIS: a string ending in "表" does not hide the reference after it.
        {"a{content:\"\x95\x5C\"} b{c:url(/k.png)}", "url(/", "url(", true, "a{content:\"\x95\x5C\"} b{c:url(k.png)}"},
        // A string that never closes holds the rest of the line its escaped line ends continue.
        {"a{c:\"q\\\n b{c:url(/k.png)}\nd{e:url(/m.png)}", "url(/", "url(", true,
         "a{c:\"q\\\n b{c:url(/k.png)}\nd{e:url(m.png)}"},
        // Not a sheet (a page): every occurrence but another host's.
        {"<p style=\"background:url(/a.png)\">url(//h/b.png) don't url(/c.png)", "url(/", "url(", false,
         "<p style=\"background:url(a.png)\">url(//h/b.png) don't url(c.png)"},
    };
    for (const auto &t : table) EXPECT_EQ(ReplaceRefText(t.text, t.from, t.to, t.sheet), t.want) << t.text;
}

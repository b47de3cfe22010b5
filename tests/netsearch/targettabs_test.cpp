// The right pane's tab numbering and the charset shown for its documents.
#include "netsearch/TargetTabs.h"
#include "encoding/SjisLiteral.h"
#include <gtest/gtest.h>

TEST(TargetTabs, CaptionNumbersAndCharsetLabel)
{
    EXPECT_EQ(TargetTabNumber(0, false, 1, 2), 2);
    EXPECT_EQ(TargetTabNumber(0, true, 7, 2), 8);
    EXPECT_EQ(TargetTabNumber(12, true, 7, 2), 12);
    const struct {
        const char *html, *label;
    } rows[] = {
        {"<META content=\"text/html; charset=EUC-JP\">", "euc-jp"},
        {"<meta charset=\"UTF-8\" />", "utf-8"},
        {"<meta charset='Shift_JIS'>", "shift_jis"},
        {"<meta charset=utf-8>", "utf-8"},
        {"<meta charset=\"ISO-2022-JP\">", "charset=iso-2022-jp"},
        {"<meta content=\"text/html; charset=iso-2022-jp\">", "charset=iso-2022-jp"},
        {"<meta charset=\"ISO-2022-JP-2\">", "charset=iso-2022-jp"},
        {"<meta content=\"text/html; charset=ISO-8859-1\">", "iso-8859-1"}, // libxslt's manual: no JIS page
        {"<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8;\">", "utf-8"},
        {"<p>no declaration</p>", ""},
        // The words in the page's text declare nothing (python3.11-doc's email.contentmanager).
        {"<head></head><body><em>charset='utf-8'</em>, cte=None</body>", ""},
        {"<p>charset=\"euc-jp\"</p><META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", "shift_jis"},
    };
    for (const auto &r : rows) EXPECT_EQ(DeclaredCharsetLabel(r.html), r.label) << r.html;
}

TEST(TargetTabs, NameOfATabOpenedFromTheLinkHistory)
{
    const struct {
        const char *url, *name;
    } rows[] = {
        {"http://www.example.jp/dir/page.html", "dir/page"},
        {"http://a.jp/x", "ajp/x"},
        {"https://www.b.co.jp/", "bco.jp/"},
        // Eight characters, not eight bytes: a double-byte character is never cut in two.
        {"http://a.jp/日本語abc.html", "p/日本語abc"},
    };
    for (const auto &r : rows) EXPECT_EQ(ForwardTabCaptionSource(sj(r.url)), sj(r.name)) << r.url;
}

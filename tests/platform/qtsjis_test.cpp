// Addresses between the window's text and the program's Shift_JIS.
#include "platform/QtSjis.h"
#include <gtest/gtest.h>

// What Shift_JIS holds stays as written; what it lacks, or holds only as another character, is
// the percent-encoded UTF-8 a browser sends, never "?" (which starts a query) or a look-alike.
TEST(QtSjis, AnAddressKeepsEveryCharacterItNames)
{
    const struct {
        const char *utf8, *sjisAsUtf8;
    } rows[] = {
        {"http://a.example/p?q=1&r=~x#top", "http://a.example/p?q=1&r=~x#top"},
        {"http://a.example/wiki/日本語ｶﾅ", "http://a.example/wiki/日本語ｶﾅ"},
        {"http://a.example/Balance_à_tabac.JPG", "http://a.example/Balance_%C3%A0_tabac.JPG"},
        {"http://a.example/a—b", "http://a.example/a%E2%80%94b"},  // Shift_JIS holds U+2015 only
        {"http://a.example/¥100", "http://a.example/%C2%A5100"},    // not its "\"
        {"http://a.example/😀", "http://a.example/%F0%9F%98%80"},
        {"file:///home/u/café/page.html", "file:///home/u/caf%C3%A9/page.html"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(urlToSjis(QString::fromUtf8(r.utf8)), toSjis(QString::fromUtf8(r.sjisAsUtf8))) << r.utf8;
}

// A source literal read without the window comes out as the window's own conversion of it:
// half-width katakana, the wave dash and the dashes Shift_JIS holds as other code points.
TEST(QtSjis, ASourceLiteralIsTheWindowsShiftJis)
{
    for (const char *utf8 : {"", "abc", "読込みが終わらないまま", "ﾍﾟｰｼﾞ・ﾀﾞｳﾝﾛｰﾄﾞ", "〜～", "―—‐", "①Ⅻ㈱", "¥\\", "😀é"})
        EXPECT_EQ(sj(utf8), toSjis(QString::fromUtf8(utf8))) << utf8;
}

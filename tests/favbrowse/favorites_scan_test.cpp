// The favourites folder scan and its menu, the fixed sites' URLs and the encyclopedia and video queries:
// pure functions on a temporary folder and on tables of cases.
#include "favbrowse/FavoritesMenu.h"
#include "favbrowse/FavoritesScan.h"
#include "favbrowse/SiteUrls.h"
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Binary mode writes the bytes exactly, with no line-ending translation.
void write(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string shortcut(const std::string &url, const char *eol = "\r\n")
{
    return std::string("[InternetShortcut]") + eol + "URL=" + url + eol;
}
std::vector<std::string> captions(const std::vector<FavoriteNode> &nodes)
{
    std::vector<std::string> out;
    for (const auto &n : nodes) out.push_back(n.caption);
    return out;
}
// A scan that hangs fails the test instead of the whole run.
std::vector<FavoriteNode> boundedScan(const std::string &folder)
{
    // The scan runs on its own thread so the test can give up on it after 20 seconds.
    auto fut = std::async(std::launch::async, [folder] { return ScanFavorites(folder); });
    if (fut.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the scan did not end";
        // Returning here would destroy a std::async future, which waits for the hung thread. _Exit
        // ends the process without that wait.
        std::_Exit(1);
    }
    return fut.get();
}
} // namespace

TEST(FavoritesScan, FoldersFirstThenPagesInNameOrderAndHiddenDotFolders)
{
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    ::mkdir((root + "/news").c_str(), 0755);
    ::mkdir((root + "/news/Papers").c_str(), 0755);
    ::mkdir((root + "/Beta").c_str(), 0755);
    ::mkdir((root + "/.hidden").c_str(), 0755);
    // A shortcut inside a dot folder must not show up anywhere in the tree.
    write(root + "/.hidden/x.url", shortcut("http://hidden.jp/"));
    write(root + "/Links.url", shortcut("http://links.jp/"));
    write(root + "/apple.url", shortcut("http://apple.jp/"));
    write(root + "/Zeta.url", shortcut("http://zeta.jp/"));
    write(root + "/item10.url", shortcut("http://item10.jp/"));
    write(root + "/item9.url", shortcut("http://item9.jp/"));
    write(root + "/いろは.url", shortcut("http://iroha.jp/"));
    write(root + "/あいう.url", shortcut("http://aiu.jp/"));
    write(root + "/news/Papers/asahi.url", shortcut("http://asahi.jp/"));
    write(root + "/news/b.url", shortcut("http://b.jp/"));

    const auto tree = boundedScan(root);
    // Folders come before pages. Names compare without regard to case ("apple", "Links", "Zeta")
    // and by number value ("item9" before "item10"). Kana names follow the ASCII names in kana
    // order.
    EXPECT_EQ(captions(tree), (std::vector<std::string>{"Beta", "news", "apple", "item9", "item10", "Links", "Zeta",
                                                        "あいう", "いろは"}));
    // An empty folder is still listed, with no children.
    EXPECT_TRUE(tree[0].folder && tree[0].children.empty());
    const FavoriteNode &news = tree[1];
    ASSERT_TRUE(news.folder);
    EXPECT_EQ(captions(news.children), (std::vector<std::string>{"Papers", "b"}));
    ASSERT_TRUE(news.children[0].folder);
    ASSERT_EQ(news.children[0].children.size(), 1u);
    EXPECT_EQ(news.children[0].children[0].url, "http://asahi.jp/");
    // Index 5 is "Links": two folders, then "apple", "item9" and "item10" come before it.
    EXPECT_EQ(tree[5].url, "http://links.jp/");
    // A folder that does not exist gives an empty tree rather than an error.
    EXPECT_TRUE(ScanFavorites(root + "/missing").empty());
}

TEST(FavoritesMenu, AnEmptyFolderSaysSo)
{
    auto tree = std::make_shared<std::vector<FavoriteNode>>();
    FavoriteNode empty;
    empty.folder = true;
    empty.caption = "Empty";
    tree->push_back(empty);
    QMenu top;
    TFavoritesMenu menu;
    // Build places its entries in MenuItem, so it is set first.
    menu.MenuItem = &top;
    menu.Build(tree);
    ASSERT_EQ(top.actions().size(), 1);
    QMenu *sub = top.actions()[0]->menu();
    ASSERT_NE(sub, nullptr);
    // A folder's submenu is filled by populate, called here by hand. An empty folder gets one
    // disabled placeholder entry.
    TFavoritesMenu::populate(sub);
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_EQ(sub->actions()[0]->text(), QStringLiteral("（空）"));
    EXPECT_FALSE(sub->actions()[0]->isEnabled());
}

TEST(FavoritesScan, CaptionsFromFileNames)
{
    const struct {
        const char *name, *caption;
    } rows[] = {
        {"Links.url", "Links"}, {"abc", "abc"},   {"Q&A.url", "Q&A"},      {"a.b.URL", "a.b"},
        {".url", ".url"},       {"ab", "ab"},     {"日本語.url", "日本語"}, {"x.日本語", "x"}, {"x.日本", "x.日本"},
        {"新聞ab", "新聞ab"},
    };
    // The table shows the rule. A three-character extension is dropped whatever its case, counted
    // in characters, not bytes, so "x.日本語" gives "x". A two-character extension ("x.日本"), a name
    // with no dot, and a name that is only ".url" stay as they are.
    for (const auto &r : rows) EXPECT_EQ(FavoriteCaption(r.name), r.caption) << r.name;
}

TEST(FavoritesScan, FilesThatAreNotShortcutsGiveNoItem)
{
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    // Has the right section but no URL key.
    write(root + "/nourl.url", "[InternetShortcut]\r\nIconIndex=1\r\n");
    // Has a URL key, but under the wrong section.
    write(root + "/otherSection.url", "[Other]\r\nURL=http://x.jp/\r\n");
    write(root + "/empty.url", "");
    write(root + "/emptyurl.url", "[InternetShortcut]\r\nURL=\r\n");
    // The length of 11 keeps the NUL bytes in the string.
    write(root + "/binary.url", std::string("\x00\xFF\x7F\x01[Intern\x00", 11));
    // The padding makes the file exceed kMaxShortcutBytes even though its shortcut text is valid,
    // and such a file gives no item.
    write(root + "/big.url", shortcut("http://big.jp/") + std::string(kMaxShortcutBytes, ' '));
    ::symlink((root + "/gone.url").c_str(), (root + "/dangling.url").c_str());
    // The scan opens and reads shortcut files. boundedScan keeps a scan that hangs on this FIFO
    // from stopping the whole run.
    ASSERT_EQ(::mkfifo((root + "/fifo.url").c_str(), 0644), 0);
    ::mkdir((root + "/sub").c_str(), 0755);
    // The only shortcut inside sub; the loop link placed beside it must add nothing.
    write(root + "/sub/inner.url", shortcut("http://inner.jp/"));
    // A link back to a parent folder must not be walked round and round.
    ::symlink(root.c_str(), (root + "/sub/loop").c_str());
    ::symlink((root + "/sub/inner.url").c_str(), (root + "/linked.url").c_str());
    // Among the root's entries, only "ok", "linked" and the folder "sub" survive.
    write(root + "/ok.url", shortcut("http://ok.jp/"));

    const auto tree = boundedScan(root);
    // The dangling link, FIFO, oversized file and malformed files are all dropped. The link to a
    // real shortcut is read through to its target.
    EXPECT_EQ(captions(tree), (std::vector<std::string>{"sub", "linked", "ok"}));
    // The followed link keeps its own file name as caption but takes the URL of the file it points
    // to.
    EXPECT_EQ(tree[1].url, "http://inner.jp/");
    ASSERT_EQ(tree[0].children.size(), 1u);
    // The loop link under sub adds no entry; only inner is listed.
    EXPECT_EQ(tree[0].children[0].caption, "inner");
}

TEST(FavoritesScan, ShortcutTextForms)
{
    const struct {
        const char *what;
        std::string bytes;
        std::string url;
    } rows[] = {
        {"CRLF", shortcut("http://a.jp/"), "http://a.jp/"},
        {"LF", shortcut("http://a.jp/", "\n"), "http://a.jp/"},
        {"byte-order mark", "\xEF\xBB\xBF" + shortcut("http://bom.jp/"), "http://bom.jp/"},
        {"section and key case", "[internetshortcut]\r\nurl=http://c.jp/\r\n", "http://c.jp/"},
        {"other keys around", "[DEFAULT]\r\nBASEURL=http://x/\r\n[InternetShortcut]\r\nIDList=\r\nURL=http://d.jp/\r\nIconIndex=0\r\n",
         "http://d.jp/"},
        // "日本" in UTF-8 and in Shift_JIS.
        {"UTF-8 URL", shortcut("http://j.jp/\xE6\x97\xA5\xE6\x9C\xAC"), "http://j.jp/\xE6\x97\xA5\xE6\x9C\xAC"},
        {"Shift_JIS URL", shortcut("http://j.jp/\x93\xFA\x96\x7B"), "http://j.jp/\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const auto &r : rows) {
        // Returns an optional; every row here must yield a URL.
        const auto url = ReadInternetShortcutUrl(r.bytes);
        ASSERT_TRUE(url.has_value()) << r.what;
        // A Shift_JIS URL comes back as UTF-8, so both the UTF-8 and Shift_JIS rows expect the
        // same bytes.
        EXPECT_EQ(*url, r.url) << r.what;
    }
}

TEST(SiteUrls, EveryMenuItemAndSubTabWithAndWithoutBase)
{
    for (const auto *rows : {&NewsSites(), &ConvenienceSites()}) {
        for (const SiteRow &r : *rows) {
            // The empty base gives each site's own address; a base replaces scheme and host.
            const std::string own = SiteUrl(r, "");
            const std::string local = SiteUrl(r, "http://127.0.0.1:8080");
            // A row with an empty host has no address, with or without a base.
            if (!*r.host) {
                EXPECT_EQ(own, "") << r.item;
                EXPECT_EQ(local, "") << r.item;
                continue;
            }
            EXPECT_EQ(own.rfind("https://", 0), 0u) << r.item;
            // With a base, the row's host is dropped and its path is appended to the base.
            EXPECT_EQ(local, std::string("http://127.0.0.1:8080") + r.path) << r.item;
        }
    }
    // Checked after the loop so that a changed table size fails on its own, apart from the per-row
    // checks.
    EXPECT_EQ(NewsSites().size(), 21u);
    EXPECT_EQ(ConvenienceSites().size(), 10u);
    const struct {
        const char *item;
        const char *url;
    } fixed[] = {
        {"MenuNewspaperAsahi", "https://www.asahi.com/"},
        {"MenuNewspaperFTAsia", "https://www.ft.com/home/asia/"},
        {"MenuNewspaperFTUS", "https://www.ft.com/home/us/"},
        {"MenuNewspaperFTEurope", "https://www.ft.com/home/europe/"},
        {"MenuNewspaperNYTimes", "https://www.nytimes.com/"},
        {"MenuCovinienceWikipedia", "https://ja.wikipedia.org/"},
        {"MenuCovinienceMinutes", ""},
    };
    // Each listed item must exist in one of the two tables and map to exactly this URL.
    for (const auto &f : fixed) {
        bool found = false;
        for (const auto *rows : {&NewsSites(), &ConvenienceSites()})
            for (const SiteRow &r : *rows)
                if (std::string(r.item) == f.item) {
                    found = true;
                    EXPECT_EQ(SiteUrl(r, ""), f.url) << f.item;
                }
        EXPECT_TRUE(found) << f.item;
    }

    // Each row gives a sub-tab index with its start and home URLs. Only index 9 has a home that
    // differs from its start.
    const struct {
        int index;
        const char *start, *home;
    } tabs[] = {
        {0, "", ""},
        {1, "https://dic.yahoo.co.jp/", "https://dic.yahoo.co.jp/"},
        {3, "https://www.google.co.jp/maps?ie=UTF-8&oe=UTF-8&hl=ja&tab=wl&q=",
         "https://www.google.co.jp/maps?ie=UTF-8&oe=UTF-8&hl=ja&tab=wl&q="},
        {4, "https://ja.wikipedia.org/wiki/%E3%83%A1%E3%82%A4%E3%83%B3%E3%83%9A%E3%83%BC%E3%82%B8",
         "https://ja.wikipedia.org/wiki/%E3%83%A1%E3%82%A4%E3%83%B3%E3%83%9A%E3%83%BC%E3%82%B8"},
        {5, "https://www.nicovideo.jp/video_top/", "https://www.nicovideo.jp/video_top/"},
        {6, "https://www.youtube.com/?gl=JP%26hl=ja", "https://www.youtube.com/?gl=JP%26hl=ja"},
        {8, "", ""},
        {9, "https://www.nhk.or.jp/", "https://www.nhk.or.jp/doga/"},
        {10, "", ""},
    };
    for (const auto &t : tabs) {
        EXPECT_EQ(ConviStartUrl(t.index, ""), t.start) << t.index;
        EXPECT_EQ(ConviHomeUrl(t.index, ""), t.home) << t.index;
    }
    EXPECT_EQ(ConviStartUrl(3, "http://127.0.0.1:9"), "http://127.0.0.1:9/maps?ie=UTF-8&oe=UTF-8&hl=ja&tab=wl&q=");
    EXPECT_EQ(ConviHomeUrl(9, "http://127.0.0.1:9"), "http://127.0.0.1:9/doga/");
}

TEST(SiteUrls, EncyclopediaAndVideoQueries)
{
    // Texts are Shift_JIS: "使い方" 8E 67 82 A2 95 FB, full-width blank 81 40, "＿" 81 51.
    const struct {
        const char *what;
        std::string text;
        int ime;
        std::string shown, url;
    } wiki[] = {
        {"two words", "Free software", 0, "Free_software", "https://en.wikipedia.org/wiki/Free_software"},
        {"two blanks", "Free  software", 0, "Free_software", "https://en.wikipedia.org/wiki/Free_software"},
        {"full-width blank", "Free\x81\x40software", 0, "Free_software", "https://en.wikipedia.org/wiki/Free_software"},
        {"C#", "C#", 0, "C#", "https://en.wikipedia.org/wiki/C%23"},
        {"a&b", "a&b", 0, "a&b", "https://en.wikipedia.org/wiki/a%26b"},
        {"Japanese loses blanks", "iPhone \x8E\x67\x82\xA2\x95\xFB", 1, "iPhone\x8E\x67\x82\xA2\x95\xFB",
         "https://ja.wikipedia.org/wiki/iPhone%E4%BD%BF%E3%81%84%E6%96%B9"},
        {"Japanese low line", "a\x81\x51" "b", 1, "ab", "https://ja.wikipedia.org/wiki/ab"},
        {"blanks only", "   ", 0, "", ""},
    };
    for (const auto &r : wiki) {
        // The second argument picks the language: 0 for English rows and 1 for Japanese rows,
        // judged by the hosts expected.
        const EncyclopediaQuery q = EncyclopediaQueryUrl(r.text, r.ime, "");
        EXPECT_EQ(q.text, r.shown) << r.what;
        EXPECT_EQ(q.url, r.url) << r.what;
    }
    // With a base, the path "/wiki/Qt" is added to the base and the language host is dropped.
    EXPECT_EQ(EncyclopediaQueryUrl("Qt", 0, "http://127.0.0.1:9").url, "http://127.0.0.1:9/wiki/Qt");

    const struct {
        const char *what;
        std::string text;
        std::string url;
    } video[] = {
        {"words joined", "cat video", "https://www.youtube.com/results?search_query=catvideo&aq=o"},
        {"a&b", "a&b", "https://www.youtube.com/results?search_query=a%26b&aq=o"},
        {"Japanese", "\x8E\x67\x82\xA2\x81\x40\x95\xFB", "https://www.youtube.com/results?search_query=%E4%BD%BF%E3%81%84%E6%96%B9&aq=o"},
        {"blanks only", " \x81\x40 ", ""},
    };
    // Blanks of either width are removed rather than escaped ("cat video" becomes "catvideo"), and
    // text that is only blanks gives an empty URL.
    for (const auto &r : video) EXPECT_EQ(VideoQueryUrl(r.text, ""), r.url) << r.what;
}

// A query's words keep RFC 3986's unreserved bytes and escape every other ASCII byte.
TEST(SiteUrls, QueryTextKeepsOnlyTheUnreservedBytes)
{
    const std::string_view listed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    // Byte 0 is skipped, so every other ASCII byte is tried once.
    for (int b = 1; b < 0x80; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string got = EncodeQueryText(one);
        // Any byte outside the list becomes three characters, a percent escape such as "%26" for
        // "&".
        if (listed.find(one[0]) != std::string_view::npos) EXPECT_EQ(got, one) << b;
        else EXPECT_EQ(got.size(), 3u) << b << ": " << got;
    }
}

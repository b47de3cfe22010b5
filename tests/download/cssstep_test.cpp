// The style-sheet and script step against a real local server: encodings, the url() and
#include "encoding/SjisLiteral.h"
// @import rewrites by option and depth, scripts left as code, failures as lines and no file,
// and the manifest of what was written.
#include "download/DownloadEngine.h"
#include "support/FixtureSite.h"
#include "base/FileUtils.h"
#include "support/TestFiles.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

// Converts the path with ToSystemPath and hands it to Qt as UTF-8; the failure tests use it to
// show that no file was left behind.
bool exists(const std::string &path) { return QFile::exists(QString::fromUtf8(ToSystemPath(path).c_str())); }

// Turns each CRLF into LF by erasing the carriage return, so a saved file can be compared with a
// body written with "\n". For example, "a\r\nb\r\n" becomes "a\nb\n", and the loop ends once find
// returns npos.
std::string lf(std::string s)
{
    for (std::size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// One fixture per case: a local site to fetch from, a temporary folder that holds the saved tree,
// and an engine.
struct Step {
    FixtureSite site;
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir already exists when root reads its
    // path; moving root above dir would read an unconstructed QTemporaryDir.
    std::string root = dir.path().toStdString();
    DownloadEngine e;
    // Fills the ListBoxPageCSS list with the references and sets the page URL. It then starts the
    // style-sheet step with root plus "/" as the save folder, an empty page folder by default, and
    // a final argument that is always 0 here.
    void run(const std::vector<std::string> &refs, const std::string &page, const std::string &baseWebDir = "")
    {
        e.Set("ListBoxPageCSS", refs);
        e.PageBaseUrl = page;
        e.MainTopCSSdownload(page, root + "/", baseWebDir, 0);
    }
};

} // namespace

TEST(CssStep, EncodingsBecomeShiftJisAndTheFetchedCopyKeepsTheBytes)
{
    // Only the EUC sheet is put here, so utf8.css and sjis.css come from the fixture site as
    // served. The EUC body is made by converting a Shift_JIS literal.
    Step s;
    s.site.put("/site/css/euc.css", SjisToEuc(FixtureSite::sjis(".e:after { content: \"日本\"; }\n"), 0), "text/css; charset=EUC-JP");
    s.run({s.site.url("/site/css/utf8.css"), s.site.url("/site/css/sjis.css"), s.site.url("/site/css/euc.css")},
          s.site.pageUrl());
    const struct {
        const char *path, *mustHave;
    } table[] = {
        {"/site/css/utf8.css", "@charset \"Shift_JIS\";"},
        {"/site/css/utf8.css", "content: \"日本語\""},
        {"/site/css/utf8.css", "content: \"\\A9\\A0\""},
        {"/site/css/sjis.css", "/* utf-8 ではありません */"},
        {"/site/css/sjis.css", "content: \"漢字\""},
        {"/site/css/euc.css", "content: \"日本\""},
    };
    // Each saved sheet must contain the expected text in Shift_JIS. The copy with "ZZ" before the
    // name, in the same folder, must equal the served bytes. For example, "/site/css/utf8.css"
    // splits into "/site/css/" and "utf8.css", so that copy is "/site/css/ZZutf8.css".
    for (const auto &t : table) {
        EXPECT_NE(readFile(s.root + t.path).find(FixtureSite::sjis(t.mustHave)), std::string::npos) << t.path << " " << t.mustHave;
        const std::string folder = std::string(t.path).substr(0, std::string(t.path).rfind('/') + 1);
        const std::string name = std::string(t.path).substr(folder.size());
        EXPECT_EQ(readFile(s.root + folder + "ZZ" + name), s.site.body(t.path)) << t.path;
    }
}

TEST(CssStep, RootRelativeReferencesByOptionAndDepth)
{
    // One sheet holds an @import plus a quoted and an unquoted url(), all rooted at "/". With
    // items 0 and 2, the root becomes one "../" per folder the sheet sits below the site root:
    // none for d0, one for d1, two for d2. Item 1 leaves the root as it is, and item 3 puts the
    // local save root in front.
    const std::string sheet = "@import \"/b.css\";\n.a { background: url(/img/a.png); }\n.q { background: url('/img/a.png'); }\n";
    const struct {
        int item;
        const char *path; // served and saved at
        const char *import, *unquoted, *quoted;
    } table[] = {
        {0, "/d0.css", "@import \"b.css\"", "url(img/a.png)", "url('img/a.png')"},
        {0, "/x/d1.css", "@import \"../b.css\"", "url(../img/a.png)", "url('../img/a.png')"},
        {2, "/x/d1.css", "@import \"../b.css\"", "url(../img/a.png)", "url('../img/a.png')"},
        {0, "/x/y/d2.css", "@import \"../../b.css\"", "url(../../img/a.png)", "url('../../img/a.png')"},
        {1, "/x/d1.css", "@import \"/b.css\"", "url(/img/a.png)", "url('/img/a.png')"},
        {3, "/x/d1.css", "@import \"@ROOT@/b.css\"", "url(@ROOT@/img/a.png)", "url('@ROOT@/img/a.png')"},
    };
    for (const auto &t : table) {
        // A fresh Step per row, so one row's server and files cannot affect another row.
        Step s;
        s.site.put(t.path, sheet, "text/css");
        s.e.Opt.RemoveCSSRoot = t.item;
        s.run({s.site.url(t.path)}, s.site.url("/x/page.html"));
        const std::string got = readFile(s.root + t.path);
        for (std::string want : {std::string(t.import), std::string(t.unquoted), std::string(t.quoted)}) {
            // "@ROOT@" is replaced by the temporary save folder, which is known only at run time;
            // 6 is the length of "@ROOT@".
            for (std::size_t p; (p = want.find("@ROOT@")) != std::string::npos;) want.replace(p, 6, s.root);
            EXPECT_NE(got.find(want), std::string::npos) << t.item << " " << t.path << " wants " << want << "\n" << got;
        }
    }
}

TEST(CssStep, PageFolderCopyIsWrittenOnceAndItsReferencesCountFromItsOwnPlace)
{
    Step s;
    s.site.put("/dir/css/a.css", ".a { background: url(/dir/img/a.png); }\n", "text/css");
    // The page folder is passed with a backslash. The sheet is written at its mirrored path, where
    // "/dir/img" becomes "../img", and again as "css/a.css" under the save root, where the same
    // image is "../dir/img" counted from that place. The step records one line in
    // ListBoxAdjLocalFile.
    s.run({s.site.url("/dir/css/a.css")}, s.site.url("/dir/page.html"), "dir\\");
    EXPECT_NE(readFile(s.root + "/dir/css/a.css").find("url(../img/a.png)"), std::string::npos);
    EXPECT_NE(readFile(s.root + "/css/a.css").find("url(../dir/img/a.png)"), std::string::npos);
    EXPECT_EQ(s.e.Lines("ListBoxAdjLocalFile").size(), 1u);

    // A second run keeps the page-folder copy and rewrites the mirrored one and its copies.
    QFile fp(QString::fromStdString(s.root + "/css/a.css"));
    // The page-folder copy is overwritten so the test can tell whether the second run touches it.
    ASSERT_TRUE(fp.open(QIODevice::WriteOnly));
    fp.write("edited by the user");
    fp.close();
    s.site.put("/dir/css/a.css", ".a { color: blue; }\n", "text/css");
    // A new engine uses the same save root, now with "dir/" and a forward slash. The edited copy
    // must survive, while the mirrored sheet and its ZZ copy take the new body.
    DownloadEngine again;
    again.Set("ListBoxPageCSS", {s.site.url("/dir/css/a.css")});
    again.PageBaseUrl = s.site.url("/dir/page.html");
    again.MainTopCSSdownload(again.PageBaseUrl, s.root + "/", "dir/", 0);
    EXPECT_EQ(readFile(s.root + "/css/a.css"), "edited by the user");
    EXPECT_EQ(lf(readFile(s.root + "/dir/css/a.css")), ".a { color: blue; }\n");
    EXPECT_EQ(readFile(s.root + "/dir/css/ZZa.css"), ".a { color: blue; }\n");
}

TEST(CssStep, ScriptsKeepTheirCode)
{
    Step s;
    s.e.Opt.RemoveCSSRoot = 0;
    // "?ver=2" becomes "_ver=2" before the extension in the saved name. After CRLF folding the
    // body must equal the served script, so the code is not rewritten. The single list line pairs
    // the URL with the local path.
    s.run({s.site.url("/site/js/app.js?ver=2")}, s.site.pageUrl());
    EXPECT_EQ(lf(readFile(s.root + "/site/js/app_ver=2.js")), s.site.body("/site/js/app.js"));
    EXPECT_EQ(s.e.Lines("ListBoxMainTopDownloadList"),
              std::vector<std::string>{s.site.url("/site/js/app.js?ver=2") + sj("\t◎○") + s.root + "/site/js/app_ver=2.js"});

    Step js;
    // A .js body that starts with GIF bytes and ends with a zero and a 0xff byte goes through
    // MainTopJSdownload and must be saved byte for byte.
    js.site.put("/img.js", FixtureSite::gif() + std::string("\x00\xff", 2), "application/javascript");
    js.e.Set("ListBoxPageCSS", {js.site.url("/img.js")});
    js.e.MainTopJSdownload(js.site.url("/p.html"), js.root + "/", 0);
    EXPECT_EQ(readFile(js.root + "/img.js"), js.site.body("/img.js"));

    // What is no script (a PNG, a font) is kept byte for byte, without a converted copy.
    Step other;
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 17);
    const std::string font = std::string("wOF2\0\n\r\n\x93\xfa", 10);
    other.site.put("/logo.png", png, "image/png");
    other.site.put("/f.woff2", font, "font/woff2");
    other.e.Set("ListBoxPageCSS", {other.site.url("/logo.png"), other.site.url("/f.woff2")});
    other.e.MainTopJSdownload(other.site.url("/p.html"), other.root + "/", 0);
    EXPECT_EQ(readFile(other.root + "/logo.png"), png);
    EXPECT_EQ(readFile(other.root + "/f.woff2"), font);
    // No XXU2JIS side copy is made for either file.
    EXPECT_FALSE(exists(other.root + "/XXU2JISlogo.png"));
    EXPECT_FALSE(exists(other.root + "/XXU2JISf.woff2"));
}

TEST(CssStep, FailuresGiveExactlyTheNotObtainedLinesAndNoFile)
{
    Step s;
    s.site.put("/site/css/empty.css", "", "text/css");
    // The missing, error-page and empty sheets each give their failure lines and no file.
    // "/a+b.css" and "/x.php?f=a.css" are never requested and appear in no list.
    s.run({s.site.url("/site/css/missing.css"), s.site.url("/site/css/errpage.css"), s.site.url("/site/css/empty.css"),
           s.site.url("/a+b.css"), s.site.url("/x.php?f=a.css")},
          s.site.pageUrl());
    const std::string m = s.root + "/site/css/missing.css", e = s.root + "/site/css/errpage.css",
                      y = s.root + "/site/css/empty.css";
    EXPECT_EQ(s.e.Lines("ListBoxMainTopDownloadList"),
              (std::vector<std::string>{s.site.url("/site/css/missing.css") + sj("\t■ ") + m,
                                        s.site.url("/site/css/errpage.css") + sj("\t■ ") + e,
                                        s.site.url("/site/css/empty.css") + sj("\t■ ") + y}));
    EXPECT_EQ(s.e.Lines("ListBoxDowloadLocalFile"), (std::vector<std::string>{sj("▼") + m, sj("▼") + e, sj("▼") + y}));
    EXPECT_EQ(s.e.Lines("ListBoxPageControlMainTopRightTab11WebNotFoundFile"),
              (std::vector<std::string>{"missing.css", "errpage.css", "empty.css"}));
    // The empty sheet is listed by name alone here, and without the mark in the next list, while
    // the other two carry the full local path.
    EXPECT_EQ(s.e.Lines("ListBoxMainBodyTab04GetwebFileListRightTab03CSSNotGetFileList"),
              (std::vector<std::string>{sj("▼") + m, sj("▼") + e, sj("▼empty.css")}));
    EXPECT_EQ(s.e.Lines("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile"),
              (std::vector<std::string>{sj("▼") + m, sj("▼") + e, "empty.css"}));
    for (const std::string &p : {m, e, y}) EXPECT_FALSE(exists(p)) << p;
    EXPECT_FALSE(exists(s.root + "/a+b.css"));
    EXPECT_EQ(s.site.requests("/a+b.css"), 0);
    EXPECT_EQ(s.site.requests("/x.php"), 0);
}

TEST(CssStep, SideCopiesNeverReplaceAFileOfTheSiteAndTheManifestNamesWhatWasWritten)
{
    Step s;
    s.site.put("/s/a.css", ".a{}\n", "text/css");
    s.site.put("/s/ZZa.css", ".site-own{}\n", "text/css");
    // The site serves its own ZZa.css; fetching a.css afterwards must leave that file with the
    // site's body.
    s.run({s.site.url("/s/ZZa.css"), s.site.url("/s/a.css")}, s.site.url("/s/p.html"));
    EXPECT_EQ(lf(readFile(s.root + "/s/ZZa.css")), ".site-own{}\n");

    std::set<std::string> onDisk;
    // Collects every file under the save root, hidden ones included, as a path relative to the
    // root. The manifest itself is left out of the comparison.
    QDirIterator it(QString::fromStdString(s.root), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) onDisk.insert(it.next().toStdString().substr(s.root.size() + 1));
    onDisk.erase(kManifestName);
    std::set<std::string> listed;
    // SaveTree reads the manifest back. Its entry paths must match the files on disk exactly,
    // including the XYU2JIS copy of a.css.
    const SaveTree tree(s.root);
    for (const auto &[rel, url] : tree.Entries()) listed.insert(rel);
    EXPECT_EQ(onDisk, listed);
    EXPECT_TRUE(listed.count("s/a.css") && listed.count("s/XYU2JISa.css"));
}

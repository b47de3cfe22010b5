#include "base/FileUtils.h"

#include "encoding/JCode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path &p, const std::string &data)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// Every entry below a folder, as paths relative to it (links not followed).
std::set<std::string> listTree(const fs::path &dir)
{
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        out.insert(fs::relative(it->path(), dir).string());
    return out;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vk-fileutils-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // Read-only folders left by a test would stop remove_all.
        for (auto &e : fs::recursive_directory_iterator(dir_))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string path(const std::string &rel) const { return (dir_ / rel).string(); }

    fs::path dir_;
};

} // namespace

TEST_F(TempDir, LoadTextFileMakesEveryLineEndCrLf)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\r\rb", "a\r\n\r\nb"}, // a blank line in a CR-only file stays
        {"a\n\nb\r\n\r\nc\r\rd", "a\r\n\r\nb\r\n\r\nc\r\n\r\nd"},
        {std::string("x\0y\nz", 5), std::string("x\0y\r\nz", 6)},
        {"", ""},
    };
    for (const auto &c : cases) {
        writeFile(dir_ / "t.txt", c.in);
        bool ok = false;
        EXPECT_EQ(LoadTextFile(path("t.txt"), &ok), c.out);
        EXPECT_TRUE(ok);
    }
    bool ok = false;
    EXPECT_EQ(LoadTextFile(path("missing.txt"), &ok), "");
    EXPECT_TRUE(ok); // a missing file is simply empty
    EXPECT_EQ(LoadTextFile("", &ok), "");
    EXPECT_EQ(LoadTextFile(dir_.string(), &ok), "");
    EXPECT_FALSE(ok); // there, but not readable as a file
}

TEST_F(TempDir, SaveTextFileRefusals)
{
    const std::string d = dir_.string() + "/";
    const struct {
        std::string text, name;
        SaveStatus status;
    } cases[] = {
        {"", d + "empty.txt", SaveStatus::EmptyText},
        {"x", "   ", SaveStatus::EmptyName},
        {"x", d + "folder/", SaveStatus::EmptyName},
        {"x", "http://example.com/a.txt", SaveStatus::UrlName},
        {"x", "http%3A%2F%2Fexample.com", SaveStatus::UrlName},
        {"x", d + "a%3A%2F%2Fb.txt", SaveStatus::UrlName},
        {"x", d + "https:x.txt", SaveStatus::UrlName},
        {"x", d + "file:///etc/x.txt", SaveStatus::UrlName},
        {"x", d + "page.htm/a.txt", SaveStatus::WebFileFolder},
        {"x", d + "a/index.html/b.txt", SaveStatus::WebFileFolder},
        {"x", d + "x/style.css/a.txt", SaveStatus::WebFileFolder},
        {"x", d + "../escape.txt", SaveStatus::UnsafePath},
        {"x", d + "a/../../escape.txt", SaveStatus::UnsafePath},
        {"x", "noFolder.txt", SaveStatus::FolderFailed},
        {"x", d + std::string(256, 'n') + ".txt", SaveStatus::TooLong},
    };
    for (const auto &c : cases) {
        const SaveResult r = SaveTextFile(c.text, c.name);
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_FALSE(r.ok());
    }
    std::string longFolder = d;
    for (int i = 0; i < 220; ++i) longFolder += "twenty-characters-x/";
    EXPECT_EQ(SaveTextFile("x", longFolder + "a.txt").Status, SaveStatus::TooLong);
    EXPECT_TRUE(listTree(dir_).empty());
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.txt"));
}

TEST_F(TempDir, SaveTextFileWritesIntoAnExistingFolderNamedLikeAPage)
{
    // Debian's manuals keep their style sheets in "expat.html/" and "policy.html/_static/": a
    // folder that is there is a folder, whatever its name; only a new one is refused.
    const std::string d = dir_.string() + "/";
    fs::create_directories(dir_ / "policy.html" / "_static");
    EXPECT_TRUE(SaveTextFile("x", d + "policy.html/_static/a.css").ok());
    EXPECT_TRUE(SaveTextFile("y", d + "policy.html/b.css").ok());
    EXPECT_EQ(SaveTextFile("z", d + "policy.html/new.htm/c.css").Status, SaveStatus::WebFileFolder);
    EXPECT_FALSE(fs::exists(dir_ / "policy.html" / "new.htm"));
}

TEST_F(TempDir, SaveTextFileWritesBytesAndMapsNames)
{
    const std::string d = dir_.string() + "/";
    const std::string text = std::string("a\0b\rc\r\n\x82\xA0", 9);
    const struct {
        std::string name, written;
    } cases[] = {
        {"a?b.txt", "a_b.txt"},
        {"a|b.txt", "a~b.txt"},
        {"q?x/f.txt", "q_x/f.txt"},
        {"s*t/f.txt", "s;t/f.txt"},
        {"c++/f.txt", "c++/f.txt"},   // "+" stays without "&"
        {"a&b+c/f.txt", "a_b_c/f.txt"},
        {"www.html5rocks.com/f.txt", "www.html5rocks.com/f.txt"},
        {"www.cssnite.jp/f.txt", "www.cssnite.jp/f.txt"},
        {"www.jstage.jst.go.jp/x/f.txt", "www.jstage.jst.go.jp/x/f.txt"},
        {"deep/new/tree/f.txt", "deep/new/tree/f.txt"},
        // A last folder name above 32 characters is cut to 31, and the file goes there.
        {std::string(40, 'L') + "/f.txt", std::string(31, 'L') + "/f.txt"},
        {std::string(130, 'p') + ".txt", std::string(130, 'p') + ".txt"}, // beyond the old 128 limit
    };
    for (const auto &c : cases) {
        GCreatedDirList().clear();
        const SaveResult r = SaveTextFile(text, d + c.name);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(r.Path, d + c.written);
        EXPECT_EQ(readFile(dir_ / c.written), text) << c.name;
        ASSERT_EQ(GCreatedDirList().count(), 1);
        EXPECT_EQ(GCreatedDirList()[0], d + c.written.substr(0, c.written.rfind('/') + 1));
    }
    // A folder that is there already keeps its name, long or with "&": the file goes where it was asked.
    for (const std::string &existing : {std::string(40, 'E'), std::string("x&y+z")}) {
        fs::create_directories(dir_ / existing);
        const SaveResult r = SaveTextFile(text, d + existing + "/f.txt");
        ASSERT_TRUE(r.ok()) << existing;
        EXPECT_EQ(r.Path, d + existing + "/f.txt");
        EXPECT_EQ(readFile(dir_ / existing / "f.txt"), text) << existing;
    }
    // Replacing keeps no temporary file beside the target.
    fs::permissions(dir_ / "a_b.txt", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_TRUE(SaveTextFile("second", d + "a_b.txt").ok());
    EXPECT_EQ(readFile(dir_ / "a_b.txt"), "second");
    EXPECT_EQ(fs::status(dir_ / "a_b.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    for (const auto &e : listTree(dir_)) EXPECT_EQ(e.find(".vk-tmp"), std::string::npos) << e;
}

TEST_F(TempDir, SaveTextFilePercentEncodedFolders)
{
    const std::string d = dir_.string() + "/";
    const std::string pad = std::string(100, 'a') + "/";
    // "日本" percent-encoded as UTF-8: decoded, held as Shift_JIS, on disk as UTF-8 again.
    const SaveResult r = SaveTextFile("x", d + pad + "%E6%97%A5%E6%9C%AC/f.txt");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Path, d + pad + "\x93\xFA\x96\x7B/f.txt");
    EXPECT_EQ(readFile(dir_ / (pad + "\xE6\x97\xA5\xE6\x9C\xAC/f.txt")), "x");

    // Dots that only appear after decoding must not lead out of the folder either.
    for (const char *escape : {"%2e%2e/%2e%2e/esc/", "%2E%2E%2F%2E%2E%2Fesc/", "x/..%2fesc/"}) {
        const std::string name = d + pad + escape + "f.txt";
        EXPECT_EQ(SaveTextFile("x", name).Status, SaveStatus::UnsafePath) << escape;
    }
    EXPECT_FALSE(fs::exists(dir_ / "esc"));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "esc"));
    EXPECT_EQ(SaveTextFile("x", d + pad + "%00/f.txt").Status, SaveStatus::UnsafePath);
}

TEST_F(TempDir, SaveTextFileWriteFailureKeepsNothing)
{
    fs::create_directories(dir_ / "target.txt"); // a folder where the file should go
    EXPECT_EQ(SaveTextFile("x", path("target.txt")).Status, SaveStatus::WriteFailed);
    EXPECT_EQ(listTree(dir_), (std::set<std::string>{"target.txt"}));
}

TEST_F(TempDir, ShiftJisNamesArriveAsUtf8)
{
    const std::string sjis = "\x83\x5C\x83\x74\x83\x67/\x95\x5C.txt"; // "ソフト/表.txt": trail bytes 0x5C
    ASSERT_TRUE(SaveTextFile("data", dir_.string() + "/" + sjis).ok());
    EXPECT_EQ(readFile(dir_ / SjisToUtf8(sjis)), "data");
    EXPECT_EQ(LoadTextFile(dir_.string() + "/" + sjis), "data");
}

// Three rules: a file (a link counts as what it points to), a folder, and a file that is not a link.
TEST_F(TempDir, FileFolderAndPlainFileExist)
{
    writeFile(dir_ / "f.txt", "x");
    writeFile(dir_ / SjisToUtf8("\x95\x5C/\x83\x5C.txt"), "x"); // "表/ソ.txt": trail bytes 0x5C
    fs::create_symlink(dir_ / "f.txt", dir_ / "to-file");
    fs::create_symlink(dir_ / "sub", dir_ / "to-folder");
    fs::create_directories(dir_ / "sub");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling");
    struct Case {
        std::string rel;
        bool file, folder, plain;
    };
    for (const Case &c : {Case{"f.txt", true, false, true}, Case{"\x95\x5C/\x83\x5C.txt", true, false, true},
                          Case{"\x95\x5C", false, true, false}, Case{"sub", false, true, false},
                          Case{"to-file", true, false, false}, Case{"to-folder", false, true, false},
                          Case{"dangling", false, false, false}, Case{"missing", false, false, false}}) {
        const std::string p = dir_.string() + "/" + c.rel;
        EXPECT_EQ(FileExists(p), c.file) << c.rel;
        EXPECT_EQ(FolderExists(p), c.folder) << c.rel;
        EXPECT_EQ(PlainFileExists(p), c.plain) << c.rel;
    }
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_FALSE(PlainFileExists(""));
}

TEST(FileNames, ChangeFileExtension)
{
    const struct {
        std::string name, ext, out;
    } cases[] = {
        {"x", ".txt", "x.txt"},
        {"/a/b.c/file", ".txt", "/a/b.c/file.txt"}, // a dot in a folder name is not an extension
        {"/a/b.c/file.htm", ".html", "/a/b.c/file.html"},
        {"x.gif3", "", "x."},
        {"x.tar.gz", " ..zip ", "x.tar.zip"},
        {"/p/prog", ".inf", "/p/prog.inf"},
        {"x.a", std::string("txt\0zz", 6), "x.txt"},
    };
    for (const auto &c : cases) EXPECT_EQ(ChangeFileExtension(c.name, c.ext), c.out) << c.name;
}

// The download's lists name a file by the path a run mapped (always "/") or a box a user typed
// (maybe "\\"): one rule serves both, and a trail byte 0x5C ("表" 0x95 0x5C, "ソ" 0x83 0x5C) is
// never a separator. filePart, for paths the program makes, agrees wherever no "\\" stands alone.
TEST(FileNames, FileNameOfEndsAtSlashOrBackslashOfItsOwn)
{
    const struct {
        std::string path, name;
        bool asFilePart; // filePart gives the same
    } cases[] = {
        {"a/b/c.html", "c.html", true},
        {"c.html", "c.html", true},
        {"a/b/", "", true},
        {"", "", true},
        {"img/\x95\x5C.gif", "\x95\x5C.gif", true},             // 表.gif
        {"\x83\x5C\x83\x74\x83\x67/a.css", "a.css", true},        // ソフト/a.css
        {"\x83\x5C\x83\x74\x83\x67.html", "\x83\x5C\x83\x74\x83\x67.html", true}, // ソフト.html
        {"C:\\site\\\x95\x5C.html", "\x95\x5C.html", false},     // a box typed with "\\"
        {"site/sub\\page.html", "page.html", false},
        {"\x95", "\x95", true},                                      // a lead byte cut short
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(filePart(c.path) == c.name, c.asFilePart) << c.path;
    }
}

TEST_F(TempDir, CreateFolderTree)
{
    EXPECT_FALSE(CreateFolderTree(""));
    EXPECT_TRUE(CreateFolderTree(dir_.string()));
    EXPECT_TRUE(CreateFolderTree(path("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
    writeFile(dir_ / "file", "x");
    EXPECT_FALSE(CreateFolderTree(path("file/sub")));
}

TEST_F(TempDir, GetFileList)
{
    for (const char *f : {"a.css", "B.CSS", "readme", "z.txt", ".hidden.css", "sub/c.css", "sub/deeper/d.Css",
                          "x.css/inner.css", "sub2/e.css"})
        writeFile(dir_ / f, "x");
    writeFile(dir_ / SjisToUtf8("\x95\x5C.css"), "x");  // "表.css"
    writeFile(dir_ / "\xF0\x9F\x98\x80.css", "x");      // an emoji: kept as a reference in the path text
    char outsideTmpl[] = "/tmp/vk-outside-XXXXXX";
    ASSERT_NE(::mkdtemp(outsideTmpl), nullptr);
    const fs::path outside = outsideTmpl;
    writeFile(outside / "o.css", "x");
    fs::create_symlink(outside / "o.css", dir_ / "link.css");
    fs::create_directory_symlink(outside, dir_ / "linkdir");

    const std::string d = dir_.string() + "/";
    EXPECT_EQ(GetFileList(d + "*.css"),
              (std::vector<std::string>{d + "&#128512;.css", d + ".hidden.css", d + "B.CSS", d + "a.css", d + "\x95\x5C.css",
                                        d + "sub/c.css", d + "sub/deeper/d.Css", d + "sub2/e.css",
                                        d + "x.css/inner.css"}));
    EXPECT_EQ(GetFileList(d + "*.*", 1),
              (std::vector<std::string>{d + "&#128512;.css", d + "B.CSS", d + "a.css", d + "readme", d + "z.txt", d + "\x95\x5C.css",
                                        d + "sub/c.css", d + "sub/deeper/d.Css", d + "sub2/e.css",
                                        d + "x.css/inner.css"}));
    EXPECT_EQ(GetFileList(d + "?.txt"), (std::vector<std::string>{d + "z.txt"}));
    EXPECT_EQ(GetFileList(d + "\x95\x5C.*"), (std::vector<std::string>{d + "\x95\x5C.css"}));
    EXPECT_TRUE(GetFileList(d + "missing/*.*").empty());
    fs::remove_all(outside);
}

namespace {

// A save folder with a read-only file, a read-only sub-folder, nesting and links that point
// out of it; beside it a folder that must survive everything.
struct DeleteFixture {
    fs::path save, outside;
    explicit DeleteFixture(const fs::path &base)
        : save(base / "save"), outside(base / "outside")
    {
        writeFile(outside / "keep.txt", "keep");
        writeFile(outside / "sub/keep2.txt", "keep");
        writeFile(save / "a.txt", "x");
        writeFile(save / "ro.txt", "x");
        fs::permissions(save / "ro.txt", fs::perms::owner_read, fs::perm_options::replace);
        writeFile(save / "n1/n2/n3/deep.txt", "x");
        writeFile(save / "rodir/f.txt", "x");
        fs::permissions(save / "rodir", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        fs::create_symlink(outside / "keep.txt", save / "filelink");
        fs::create_directory_symlink(outside, save / "dirlink");
    }
    bool outsideIntact() const
    {
        return readFile(outside / "keep.txt") == "keep" && readFile(outside / "sub/keep2.txt") == "keep";
    }
};

} // namespace

TEST_F(TempDir, DeleteFolderTreeEmptiesTheChosenFolder)
{
    DeleteFixture f(dir_);
    EXPECT_TRUE(DeleteFolderTree(f.save.string() + "/", f.save.string()));
    EXPECT_TRUE(fs::is_directory(f.save));
    EXPECT_TRUE(listTree(f.save).empty());
    EXPECT_TRUE(f.outsideIntact());

    // A folder below the chosen one: only it is emptied.
    writeFile(f.save / "keep.txt", "x");
    writeFile(f.save / "sub/x/y.txt", "x");
    EXPECT_TRUE(DeleteFolderTree((f.save / "sub").string(), f.save.string()));
    EXPECT_EQ(listTree(f.save), (std::set<std::string>{"keep.txt", "sub"}));
}

TEST_F(TempDir, DeleteFolderTreeRefusals)
{
    DeleteFixture f(dir_);
    const std::string save = f.save.string();
    fs::create_directory_symlink(f.outside, dir_ / "rootlink");
    fs::create_directory_symlink("/", dir_ / "slash");
    const char *home = std::getenv("HOME");
    const struct {
        std::string path, root;
    } cases[] = {
        {"", save},
        {save, ""},
        {"/", "/"},
        {"/tmp", "/tmp"},                       // too shallow
        {"/usr/share", "/usr/share"},           // a system folder
        {home ? home : "/root", home ? home : "/root"},
        {fs::path(home ? home : "/root").parent_path().string(), "/"},
        {f.outside.string(), save},             // not below the chosen folder
        {save + "/../outside", save},           // ".." segments
        {"save/n1", "save"},                    // relative paths
        {save + "/dirlink", save},              // a link below the chosen folder is never followed
        {save + "/dirlink/sub", save},
        {(dir_ / "slash").string(), (dir_ / "slash").string()}, // the chosen folder is really "/"
        {save + "/missing", save},
        {save, save + "/n1"},                   // the chosen folder is the lower one
    };
    for (const auto &c : cases) EXPECT_FALSE(DeleteFolderTree(c.path, c.root)) << c.path << " in " << c.root;
    EXPECT_TRUE(f.outsideIntact());
    EXPECT_TRUE(fs::exists(f.save / "n1/n2/n3/deep.txt"));
    EXPECT_TRUE(fs::exists(f.save / "a.txt"));

    // Through a link the user chose, the real folder is emptied, but still without following
    // links inside it.
    EXPECT_TRUE(DeleteFolderTree((dir_ / "rootlink").string(), (dir_ / "rootlink").string()));
    EXPECT_TRUE(listTree(f.outside).empty());
    EXPECT_TRUE(fs::exists(f.save / "a.txt"));
}

// A name with characters Shift_JIS cannot hold faithfully reaches the file system as the user
// gave it, and a literal "&#" in a name is no reference.
TEST(FileUtils, PathsKeepCharactersShiftJisLacks)
{
    for (const std::string name : {"/tmp/\xED\x95\x9C\xEA\xB8\x80_caf\xC3\xA9.html", "/tmp/\xE8\xB3\x87\xE6\x96\x99\xE3\x80\x9C" "2024.html",
                                   "/tmp/a&#65;b&#.html", "/tmp/\xE6\x97\xA5\xE6\x9C\xAC.html", "/tmp/plain.html"}) {
        const std::string sjis = Utf8PathToSjis(name);
        EXPECT_EQ(ToSystemPath(sjis), name) << sjis;
        EXPECT_EQ(FromSystemName(name), sjis);
    }
    EXPECT_EQ(Utf8PathToSjis("/tmp/\xE6\x97\xA5.html"), "/tmp/\x93\xFA.html");  // Shift_JIS bytes where it can
    const std::string dir = "/tmp/vk-path-\xED\x95\x9C\xE3\x80\x9C";
    ASSERT_TRUE(CreateFolderTree(Utf8PathToSjis(dir) + "/"));
    EXPECT_TRUE(SaveTextFile("x", Utf8PathToSjis(dir + "/f.html")).ok());
    EXPECT_TRUE(IsSystemDirectory(dir));
    std::remove((dir + "/f.html").c_str());
    ::rmdir(dir.c_str());
}

// --- whole-or-nothing writes ---------------------------------------------------------------

#include "support/KillAtEveryStep.h"

#include <fcntl.h>
#include <sys/file.h>

TEST_F(TempDir, ASaveKilledAtAnyStepLeavesTheOldFileOrTheWholeNewOne)
{
    const std::string target = path("page.html");
    const std::string before(100000, 'o'), after(300000, 'n');
    writeFile(target, before);
    const int steps = killAtEveryStep([&] { SaveTextFile(after, target); },
                                      [&](int step) {
                                          const std::string now = readFile(target);
                                          EXPECT_TRUE(now == before || now == after) << now.size() << " bytes";
                                          if (step == 0) { EXPECT_EQ(now, after); }
                                          for (const std::string &f : listTree(dir_))
                                              EXPECT_TRUE(f == "page.html" || f.rfind(".vk-tmp-", 0) == 0) << f;
                                          writeFile(target, before);
                                      });
    EXPECT_GE(steps, 4) << "open, write, sync and rename are each a step";
    // What the killed writers left is removed by the next write into the folder.
    ASSERT_TRUE(SaveTextFile(after, target).ok());
    EXPECT_EQ(listTree(dir_), std::set<std::string>{"page.html"});
}

TEST_F(TempDir, ACopyKilledAtAnyStepIsNoneOrWhole)
{
    // Larger than one piece of the copy, so a cut copy would show.
    std::string from(3 << 20, 'c');
    for (std::size_t i = 0; i < from.size(); i += 4099) from[i] = static_cast<char>('a' + i % 26);
    writeFile(path("s.ini"), from);
    killAtEveryStep([&] { CopyFileWhole(path("s.ini"), path("s.ini.bak")); },
                    [&](int step) {
                        const bool there = fs::exists(path("s.ini.bak"));
                        if (there) { EXPECT_EQ(readFile(path("s.ini.bak")), from); }
                        if (step == 0) { EXPECT_TRUE(there); }
                        fs::remove(path("s.ini.bak"));
                    });
    // A file that cannot be read leaves no copy.
    EXPECT_EQ(CopyFileWhole(path("none.ini"), path("none.ini.bak")), ENOENT);
    EXPECT_EQ(CopyFileWhole(dir_.string(), path("d.bak")), EISDIR);
    EXPECT_FALSE(fs::exists(path("none.ini.bak")));
    EXPECT_FALSE(fs::exists(path("d.bak")));
}

TEST_F(TempDir, LeftoversOfALiveWriterAndOtherNamesStay)
{
    writeFile(path("w/.vk-tmp-1-dead"), "cut");
    writeFile(path("w/.vk-tmp-2-alive"), "being written");
    writeFile(path("w/.vk-tmpfile"), "the user's");
    writeFile(path("outside/.vk-tmp-3"), "not ours");
    fs::create_symlink(path("outside/.vk-tmp-3"), path("w/.vk-tmp-4-link"));
    // Another process's write in progress holds its file locked.
    const int held = ::open(path("w/.vk-tmp-2-alive").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(SaveTextFile("new", path("w/a.txt")).ok() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(held);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(path("w"))) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", ".vk-tmp-2-alive", ".vk-tmpfile", ".vk-tmp-4-link"}));
    EXPECT_EQ(readFile(path("outside/.vk-tmp-3")), "not ours");
}

TEST_F(TempDir, TheUsersOwnFileThatIsALinkIsWrittenThrough)
{
    writeFile(path("real/page.html"), "old");
    fs::create_directories(path("work"));
    fs::create_symlink("../real/page.html", path("work/page.html"));
    ASSERT_TRUE(SaveTextFile("new", path("work/page.html")).ok());
    EXPECT_TRUE(fs::is_symlink(path("work/page.html"))) << "the link stays";
    EXPECT_EQ(readFile(path("real/page.html")), "new");
    EXPECT_EQ(listTree(path("real")), std::set<std::string>{"page.html"});
    // A name the program chose replaces a link standing there, never writing through it.
    ASSERT_EQ(WriteFileWhole(path("work/page.html"), std::string_view("mine"), LinkAtName::Replace), 0);
    EXPECT_FALSE(fs::is_symlink(path("work/page.html")));
    EXPECT_EQ(readFile(path("real/page.html")), "new");
}

TEST_F(TempDir, FoldersAreEnteredOnlyWhereTheyStayInside)
{
    fs::create_directories(path("root/in"));
    fs::create_directories(path("outside"));
    fs::create_symlink(path("outside"), path("root/out"));
    fs::create_symlink("in", path("root/alias"));
    const int rootFd = ::open(path("root").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(rootFd, 0);
    const std::string real = fs::canonical(path("root")).string();
    std::vector<std::string> made;
    const auto open = [&](const std::string &rel) {
        const int fd = OpenFolderInside(rootFd, real, rel, true, [&](const std::string &m) { made.push_back(m); });
        const int err = errno;
        if (fd >= 0) ::close(fd);
        return fd >= 0 ? 0 : err;
    };
    EXPECT_EQ(open("out"), EXDEV);
    EXPECT_EQ(open("out/deeper"), EXDEV);
    EXPECT_EQ(open("alias/x"), 0) << "a link that stays inside is entered";
    EXPECT_EQ(open("new/a/b"), 0);
    EXPECT_EQ(made, (std::vector<std::string>{"alias/x/", "new/", "new/a/", "new/a/b/"}));
    ::close(rootFd);
    EXPECT_TRUE(listTree(path("outside")).empty());
    EXPECT_TRUE(fs::is_directory(path("root/in/x")));
}

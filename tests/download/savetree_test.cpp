// Writing a file of the save tree again: the file on disk always ends up holding the bytes
// written last, whatever was there before, and the manifest names the URL written last.
#include "download/SaveTree.h"
#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "encoding/SjisLiteral.h"
#include <cerrno>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void overwriteBehindTheTree(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace

TEST(SaveTree, AWriteAgainLeavesTheLastBytesAndUrlWhateverWasThere)
{
    struct Case {
        const char *what;
        std::string firstUrl, firstBytes;
        std::string behind; // written to the file by someone else in between ("" for nothing)
        std::string secondUrl, secondBytes;
    };
    const Case cases[] = {
        {"the same bytes for the same URL", "http://h/a.css", "a{color:red}", "", "http://h/a.css", "a{color:red}"},
        {"other bytes of the same length", "http://h/a.css", "a{color:red}", "", "http://h/a.css", "a{color:tan}"},
        {"longer bytes", "http://h/a.css", "a{}", "", "http://h/a.css", "a{color:red}"},
        {"shorter bytes", "http://h/a.css", "a{color:red}", "", "http://h/a.css", "a{}"},
        {"the same bytes for another URL", "http://h/a.css", "a{color:red}", "", "http://h/b.css", "a{color:red}"},
        {"the same bytes after the file was changed to as many other bytes", "http://h/a.css", "a{color:red}",
         "a{color:tan}", "http://h/a.css", "a{color:red}"},
        {"the same bytes after the file was cut short", "http://h/a.css", "a{color:red}", "a{", "http://h/a.css",
         "a{color:red}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        const std::string file = root + "/css/a.css";
        SaveTree tree(root, true);
        ASSERT_TRUE(tree.Write(file, c.firstBytes, c.firstUrl).ok());
        if (!c.behind.empty()) overwriteBehindTheTree(file, c.behind);
        ASSERT_TRUE(tree.Write(file, c.secondBytes, c.secondUrl).ok());
        EXPECT_EQ(readAll(file), c.secondBytes);
        EXPECT_EQ(tree.Entries().at("css/a.css"), c.secondUrl);
        ASSERT_TRUE(tree.SaveManifest());
        EXPECT_EQ(SaveTree(root).Entries().at("css/a.css"), c.secondUrl);
    }

    // A link put in the file's place, to a file of the same bytes: the file is a file again,
    // and the link's target stays as it was.
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string file = root + "/a.css", elsewhere = root + "/other.css";
    SaveTree tree(root, true);
    ASSERT_TRUE(tree.Write(file, "a{color:red}", "http://h/a.css").ok());
    overwriteBehindTheTree(elsewhere, "a{color:red}");
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
    ASSERT_TRUE(tree.Write(file, "a{color:red}", "http://h/a.css").ok());
    struct stat st;
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readAll(file), "a{color:red}");
}

// --- links in the save folder, and writes killed at every step ------------------------------

#include "support/KillAtEveryStep.h"
#include <filesystem>
#include <set>

namespace {
namespace fs = std::filesystem;

// Every entry below a folder, links not followed.
std::set<std::string> entriesUnder(const std::string &dir)
{
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        out.insert(fs::relative(it->path(), dir).string());
    return out;
}
} // namespace

TEST(SaveTree, LinksInTheSaveFolderLeadNothingOutside)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/save", outside = dir.path().toStdString() + "/outside";
    fs::create_directories(root + "/real");
    fs::create_directories(outside);
    overwriteBehindTheTree(outside + "/keep.html", "the user's");
    fs::create_symlink(outside, root + "/img");                    // a folder leading out
    fs::create_symlink(outside + "/keep.html", root + "/a.html"); // a file leading out
    fs::create_symlink("real", root + "/inner");                  // a folder that stays inside
    {
        SaveTree tree(root, false);
        for (const char *name : {"/img/x.png", "/img/sub/y.png"}) {
            const SaveResult r = tree.Write(root + name, "png", "http://h/x.png");
            EXPECT_EQ(r.Status, SaveStatus::UnsafePath) << name;
            EXPECT_FALSE(SaveFailureText(r).empty());
        }
        EXPECT_TRUE(tree.Write(root + "/a.html", "page", "http://h/a.html").ok());
        EXPECT_TRUE(tree.Write(root + "/inner/b.css", "sheet", "http://h/b.css").ok());
        ASSERT_TRUE(tree.SaveManifest());
    }
    EXPECT_EQ(entriesUnder(outside), std::set<std::string>{"keep.html"});
    EXPECT_EQ(readAll(outside + "/keep.html"), "the user's");
    EXPECT_FALSE(fs::is_symlink(root + "/a.html")) << "the link at the name was replaced, not followed";
    EXPECT_EQ(readAll(root + "/real/b.css"), "sheet");

    // Emptying what a run wrote never reaches through a link either.
    {
        std::ofstream manifest(root + "/.vornkym-files", std::ios::binary | std::ios::app);
        manifest << "img/keep.html\thttp://h/k\r\n";
    }
    SaveTree again(root, false);
    EXPECT_EQ(again.EmptyRecorded(), 2); // a.html and inner/b.css, never img/keep.html
    EXPECT_EQ(readAll(outside + "/keep.html"), "the user's");
}

TEST(SaveTree, ARunKilledAtAnyStepLeavesWholeFilesThatTheNextRunKnows)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string oldPage = "<html>old</html>", newPage(200000, 'p'), image(300000, 'i');
    const auto reset = [&] {
        fs::remove_all(root + "/img");
        std::remove((root + "/.vornkym-files").c_str());
        std::remove((root + "/index.html").c_str());
        SaveTree first(root, true);
        ASSERT_TRUE(first.Write(root + "/index.html", oldPage, "http://h/").ok());
        ASSERT_TRUE(first.SaveManifest());
    };
    reset();
    killAtEveryStep(
        [&] {
            SaveTree run(root, true);
            run.Write(root + "/index.html", newPage, "http://h/");
            run.Write(root + "/img/huge.png", image, "http://h/huge.png");
            run.SaveManifest();
        },
        [&](int) {
            const std::string page = readAll(root + "/index.html");
            EXPECT_TRUE(page == oldPage || page == newPage) << page.size();
            SaveTree next(root, true);
            if (fs::exists(root + "/img/huge.png")) {
                EXPECT_EQ(readAll(root + "/img/huge.png"), image);
                ASSERT_TRUE(next.Entries().count("img/huge.png")) << "the next run knows the file as its own";
                EXPECT_EQ(next.Entries().at("img/huge.png"), "http://h/huge.png");
                // Written again, it is replaced, not held as the user's.
                EXPECT_TRUE(next.Write(root + "/img/huge.png", "again", "http://h/huge.png").ok());
                EXPECT_TRUE(next.HeldFiles().empty());
            }
            for (const std::string &f : entriesUnder(root))
                EXPECT_TRUE(f == "index.html" || f == ".vornkym-files" || f == "img" || f == "img/huge.png" ||
                            f.find(".vk-tmp-") != std::string::npos)
                    << f;
            reset();
        });
}

namespace {
std::vector<std::string> &stepsSeen()
{
    static std::vector<std::string> s;
    return s;
}
void noteStep(const char *Step) { stepsSeen().push_back(Step); }
} // namespace

TEST(SaveTree, ARunsFilesReachTheDiskInOneFlushAndTheUsersDocumentsEachInTheirOwn)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    stepsSeen().clear();
    SetWriteStepHook(noteStep);
    {
        SaveTree tree(root, false);
        for (const char *name : {"/a.png", "/img/b.png", "/c.css"})
            EXPECT_TRUE(tree.Write(root + name, name, std::string("http://h") + name).ok()) << name;
        EXPECT_TRUE(tree.SaveManifest());
    }
    const auto count = [](const char *step) { return std::count(stepsSeen().begin(), stepsSeen().end(), step); };
    // One flush for the three files and the manifest, after the manifest took its name.
    EXPECT_EQ(count("sync all"), 1);
    EXPECT_EQ(count("sync"), 0);
    EXPECT_EQ(count("rename"), 4);
    EXPECT_EQ(stepsSeen().back(), "sync all");
    EXPECT_EQ(readAll(root + "/img/b.png"), "/img/b.png");
    // A document of the user's own is flushed before it takes its name, and the folder that
    // holds the name after, so that a power cut cannot bring the old file back.
    stepsSeen().clear();
    EXPECT_EQ(WriteFileWhole(root + "/mine.html", "mine"), 0);
    EXPECT_EQ(stepsSeen(), (std::vector<std::string>{"open", "write", "sync", "rename", "sync folder"}));
    EXPECT_EQ(readAll(root + "/mine.html"), "mine");
    SetWriteStepHook(nullptr);
}

// A failed write's reason is the system's text every message shares; an error that text names
// only by its number still says which write failed, and a write that failed without a system
// reason falls back to the status.
TEST(SaveTree, FailureTextsTakeTheSystemsReason)
{
    struct Case {
        SaveStatus status;
        int error;
        std::string reason, text;
    };
    const std::string disk = sj("ﾃﾞｨｽｸに空きがありません"), io = sj("ﾃﾞｨｽｸの読み書きに失敗しました");
    const Case cases[] = {
        {SaveStatus::WriteFailed, ENOSPC, disk, sj("ﾌｧｲﾙを書き込めません（") + disk + sj("）")},
        {SaveStatus::FolderFailed, EACCES, sj("書き込みの権限がありません"),
         sj("ﾌｫﾙﾀﾞｰを作成できません（書き込みの権限がありません）")},
        {SaveStatus::WriteFailed, EIO, io, sj("ﾌｧｲﾙを書き込めません（") + io + sj("）")},
        {SaveStatus::WriteFailed, 0, "", sj("ﾌｧｲﾙを書き込めません")},
        {SaveStatus::TooLong, ENAMETOOLONG, sj("ﾊﾟｽが長すぎます"), sj("ﾊﾟｽが長すぎて書き込めません")},
        {SaveStatus::Saved, 0, "", ""},
    };
    for (const Case &c : cases) {
        SaveResult r;
        r.Status = c.status;
        r.Error = c.error;
        EXPECT_EQ(SaveFailureReason(r), c.reason) << c.error;
        EXPECT_EQ(SaveFailureText(r), c.text) << c.error;
    }
    SaveResult odd;
    odd.Error = 12345;
    EXPECT_EQ(SaveFailureReason(odd), SystemErrorText(12345));
    EXPECT_NE(SaveFailureText(odd).find("12345"), std::string::npos);
}

// --- the user's edits between runs ---------------------------------------------------------

namespace {
void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
} // namespace

// A second run into the same folder: a file edited since the first (by hand, or by the WebGUI
// page's overwrite save, which moves the downloaded page to "YY_" + its name first) keeps the
// user's bytes beside the fresh copy; a file nobody touched is simply fetched anew; a name the
// user holds something else under is never written over.
TEST(SaveTree, ASecondRunKeepsWhatTheUserChangedBesideTheFreshCopy)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string page = root + "/index.html", sheet = root + "/css/style.css", image = root + "/img/a.png";
    {
        SaveTree first(root, true);
        ASSERT_TRUE(first.Write(page, "<html>v1</html>", "http://h/").ok());
        ASSERT_TRUE(first.Write(sheet, "a{color:red}\r\n", "http://h/css/style.css").ok());
        ASSERT_TRUE(first.Write(image, "PNG1", "http://h/img/a.png").ok());
        ASSERT_TRUE(first.SaveManifest());
    }
    // The WebGUI save: the old page to its backup, the edit in its place. A rule added by hand.
    writeBytes(root + "/YY_index.html", readAll(page));
    writeBytes(page, "<html>my edit</html>");
    writeBytes(sheet, "a{color:red}\r\n.mine{color:blue}\r\n");
    // Emptied with the default options, then written again: the edits survive beside.
    {
        SaveTree second(root, true);
        EXPECT_EQ(second.EmptyRecorded(), 1);
        EXPECT_FALSE(std::filesystem::exists(image));
        EXPECT_EQ(readAll(page), "<html>my edit</html>");
        ASSERT_TRUE(second.Write(page, "<html>v2</html>", "http://h/").ok());
        ASSERT_TRUE(second.Write(sheet, "a{color:green}\r\n", "http://h/css/style.css").ok());
        ASSERT_TRUE(second.Write(image, "PNG2", "http://h/img/a.png").ok());
        ASSERT_TRUE(second.SaveManifest());
        EXPECT_TRUE(second.HeldFiles().empty());
        EXPECT_EQ(second.KeptFiles(), (std::vector<std::pair<std::string, std::string>>{
                                          {page, root + "/YY_index.html"}, {sheet, root + "/css/YY_style.css"}}));
    }
    EXPECT_EQ(readAll(page), "<html>v2</html>");
    EXPECT_EQ(readAll(root + "/YY_index.html"), "<html>my edit</html>");
    EXPECT_EQ(readAll(sheet), "a{color:green}\r\n");
    EXPECT_EQ(readAll(root + "/css/YY_style.css"), "a{color:red}\r\n.mine{color:blue}\r\n");
    EXPECT_EQ(readAll(image), "PNG2");

    // Without emptying the folder first, the same: an edit is kept before the write.
    writeBytes(image, "PNG2 retouched");
    {
        SaveTree third(root, true);
        ASSERT_TRUE(third.Write(image, "PNG3", "http://h/img/a.png").ok());
        EXPECT_EQ(third.KeptFiles().size(), 1u);
        ASSERT_TRUE(third.SaveManifest());
    }
    EXPECT_EQ(readAll(root + "/img/YY_a.png"), "PNG2 retouched");
    EXPECT_EQ(readAll(image), "PNG3");

    // The backup's name holding an earlier edit of the user's: nothing is written until asked.
    writeBytes(sheet, "edited once more");
    {
        SaveTree fourth(root, true);
        EXPECT_EQ(fourth.EmptyRecorded(), 2); // the page and the image, as they were written
        ASSERT_TRUE(fourth.Write(sheet, "a{}", "http://h/css/style.css").ok());
        EXPECT_EQ(fourth.HeldFiles(), std::vector<std::string>{sheet});
        EXPECT_TRUE(fourth.KeptFiles().empty());
        SaveTree plain(root, false);
        const SaveResult refused = plain.Write(sheet, "a{}", "http://h/css/style.css");
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.Error, EEXIST);
    }
    EXPECT_EQ(readAll(sheet), "edited once more");
    EXPECT_EQ(readAll(root + "/css/YY_style.css"), "a{color:red}\r\n.mine{color:blue}\r\n");
    // The user's copies are no files of the program's: a later run never removes them.
    EXPECT_EQ(SaveTree(root).Entries().count("YY_index.html"), 0u);
    EXPECT_TRUE(std::filesystem::exists(root + "/YY_index.html"));
}

// A manifest written before files carried a stamp: its lines still read, its files are kept
// unless the run fetches the very same bytes again, and it knows them from then on.
TEST(SaveTree, AnOlderManifestWithoutStampsKeepsItsFilesUnlessFetchedAlike)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    std::filesystem::create_directories(root + "/css");
    writeBytes(root + "/index.html", "<html>same</html>");
    writeBytes(root + "/css/style.css", "a{} /* mine */");
    writeBytes(root + "/gone.png", "PNG");
    writeBytes(root + "/.vornkym-files", "index.html\thttp://h/\r\ncss/style.css\thttp://h/css/style.css\r\n"
                                         "gone.png\thttp://h/gone.png\r\ncss/\t-\r\n");
    {
        SaveTree run(root, true);
        EXPECT_EQ(run.Entries().at("css/style.css"), "http://h/css/style.css");
        EXPECT_EQ(run.EmptyRecorded(), 0);
        EXPECT_EQ(run.LeftInPlace().size(), 3u);
        ASSERT_TRUE(run.Write(root + "/index.html", "<html>same</html>", "http://h/").ok());
        ASSERT_TRUE(run.Write(root + "/css/style.css", "a{}", "http://h/css/style.css").ok());
        ASSERT_TRUE(run.SaveManifest());
        EXPECT_TRUE(run.HeldFiles().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(root + "/YY_index.html"));
    EXPECT_EQ(readAll(root + "/css/YY_style.css"), "a{} /* mine */");
    EXPECT_EQ(readAll(root + "/css/style.css"), "a{}");
    EXPECT_EQ(readAll(root + "/gone.png"), "PNG");
    // Written or fetched alike, now stamped: the next run removes them; the unknown one stays.
    SaveTree next(root, true);
    EXPECT_EQ(next.Entries().at("index.html"), "http://h/");
    EXPECT_EQ(next.EmptyRecorded(), 2);
    EXPECT_FALSE(std::filesystem::exists(root + "/index.html"));
    EXPECT_FALSE(std::filesystem::exists(root + "/css/style.css"));
    EXPECT_EQ(readAll(root + "/gone.png"), "PNG");
    EXPECT_EQ(readAll(root + "/css/YY_style.css"), "a{} /* mine */");
}

// A repair writes over what the program put there, but a file the user put in its place since
// is kept beside first, and one whose backup name is taken is left alone.
TEST(SaveTree, ARepairKeepsAFileTheUserPutInItsPlace)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string ours = root + "/img/found.png", mine = root + "/css/lost.css", taken = root + "/x.css";
    {
        SaveTree run(root, false);
        ASSERT_TRUE(run.Write(ours, "PNG1", "http://h/img/found.png").ok());
        ASSERT_TRUE(run.SaveManifest());
    }
    std::filesystem::create_directories(root + "/css");
    writeBytes(mine, "my own sheet");
    writeBytes(taken, "my x");
    writeBytes(root + "/YY_x.css", "my older x");
    {
        SaveTree repair(root, false);
        EXPECT_TRUE(repair.WriteOver(ours, "PNG2", "http://h/img/found.png").ok());
        EXPECT_TRUE(repair.WriteOver(mine, "a{}", "http://h/css/lost.css").ok());
        EXPECT_EQ(repair.WriteOver(taken, "x{}", "http://h/x.css").Error, EEXIST);
        ASSERT_TRUE(repair.SaveManifest());
    }
    EXPECT_EQ(readAll(ours), "PNG2");
    EXPECT_FALSE(std::filesystem::exists(root + "/img/YY_found.png"));
    EXPECT_EQ(readAll(mine), "a{}");
    EXPECT_EQ(readAll(root + "/css/YY_lost.css"), "my own sheet");
    EXPECT_EQ(readAll(taken), "my x");
    EXPECT_EQ(readAll(root + "/YY_x.css"), "my older x");
}

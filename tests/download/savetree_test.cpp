// Writing a file of the save tree again: the file on disk always ends up holding the bytes
// written last, whatever was there before, and the manifest names the URL written last.
#include "download/SaveTree.h"
#include "text/FileUtils.h"
#include <QTemporaryDir>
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

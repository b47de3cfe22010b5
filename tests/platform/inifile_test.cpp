#include "platform/IniFile.h"
#include "encoding/JCode.h"

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct IniFileTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path() const { return dir.path().toStdString() + "/VORNKYMB.inf"; }
};

} // namespace

TEST_F(IniFileTest, ReadRulesTable)
{
    spit(path(), "[Sec]\r\nText = hello world \r\nNum=42\nNeg=-7\rBad=12a\nEmpty=\nQuoted=\"a b\"\n"
                 "Eq=a=b=c\n[other]\nText=other\n");
    TIniFile ini(path());
    const struct {
        const char *key;
        std::string str;
        int num;
        bool flag;
    } rows[] = {
        {"Text", "hello world", 0, false}, {"text", "hello world", 0, false},  // names ignore letter case
        {"Num", "42", 42, true},           {"Neg", "-7", -7, true},
        {"Bad", "12a", 0, false},          {"Empty", "", 0, false},
        {"Quoted", "a b", 0, false},       {"Eq", "a=b=c", 0, false},
        {"Missing", "", 0, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(ini.ReadString("sec", r.key, ""), r.str);
        EXPECT_EQ(ini.ReadInteger("Sec", r.key, 0), r.num);
        EXPECT_EQ(ini.ReadBool("Sec", r.key, false), r.flag);
    }
    EXPECT_EQ(ini.ReadString("Sec", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Sec", "Missing", 20), 20);
    EXPECT_EQ(ini.ReadString("Nope", "Text", "d"), "d");
    EXPECT_EQ(ini.ReadString("other", "Text"), "other");
}

TEST_F(IniFileTest, WritesShiftJisWithCrlfAndKeepsOtherLines)
{
    spit(path(), "; note\n[A]\nx=1\n\n[B]\ny=2\n");
    TIniFile ini(path());
    const std::string jp = Utf8ToAnsi("日本語=表");  // 表 has "\" as its second byte
    ASSERT_TRUE(ini.WriteString("A", "name", jp));
    ASSERT_TRUE(ini.WriteInteger("A", "x", 5));
    ASSERT_TRUE(ini.WriteBool("C", "on", true));
    ASSERT_TRUE(ini.WriteString("A", "multi", "line1\r\nline2"));
    EXPECT_EQ(slurp(path()), "; note\r\n[A]\r\nx=5\r\nname=" + jp + "\r\nmulti=line1  line2\r\n\r\n[B]\r\ny=2\r\n[C]\r\non=1\r\n");
    EXPECT_EQ(ini.ReadString("A", "name"), jp);
    EXPECT_TRUE(ini.ReadBool("C", "on"));
}

TEST_F(IniFileTest, SectionValuesAndErase)
{
    TIniFile ini(path());
    EXPECT_TRUE(ini.ReadSectionValues("H").empty());
    ASSERT_TRUE(ini.WriteString("H", "H0", "first"));
    ASSERT_TRUE(ini.WriteString("H", "H1", "x=y"));
    ASSERT_TRUE(ini.WriteString("K", "k", "v"));
    EXPECT_EQ(ini.ReadSectionValues("H"), (std::vector<std::string>{"H0=first", "H1=x=y"}));
    ASSERT_TRUE(ini.EraseSection("h"));
    EXPECT_TRUE(ini.ReadSectionValues("H").empty());
    EXPECT_EQ(ini.ReadString("K", "k"), "v");
    EXPECT_TRUE(ini.EraseSection("absent"));
}

TEST_F(IniFileTest, GarbageAndOtherEncodingsReadWithoutHarm)
{
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    const std::string euc = "[Sec]\n" + SjisToEuc(Utf8ToAnsi("Text=日本語\n"), 0) + "Num=3\n";
    for (const std::string &bytes : {garbage, euc, std::string("[Sec\nNum=9\n[\n]=\n=\n")}) {
        spit(path(), bytes);
        TIniFile ini(path());
        (void)ini.ReadString("Sec", "Text");
        (void)ini.ReadSectionValues("Sec");
        EXPECT_TRUE(ini.WriteInteger("Sec", "Written", 1));
        EXPECT_EQ(ini.ReadInteger("Sec", "Written"), 1);
    }
    spit(path(), euc);
    EXPECT_EQ(TIniFile(path()).ReadInteger("Sec", "Num"), 3);
}

// A long value written while the process may write no file past 16 bytes: the write stops
// half-way, as on a full disk, for root too.
static bool writeUnderSizeLimit(TIniFile &ini)
{
    struct rlimit old {};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) {
        ADD_FAILURE() << "getrlimit";
        return true;
    }
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    tiny.rlim_cur = 16;
    if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) {
        std::signal(SIGXFSZ, oldSignal);
        ADD_FAILURE() << "setrlimit";
        return true;
    }
    const bool wrote = ini.WriteString("A", "x", std::string(200, 'v'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    return wrote;
}

TEST_F(IniFileTest, FailedWriteLeavesOldFileWhole)
{
    EXPECT_FALSE(TIniFile(path() + ".missing/x.inf").WriteString("A", "x", "1"));
    ::mkdir((path() + ".dir").c_str(), 0755);
    EXPECT_FALSE(TIniFile(path() + ".dir").WriteString("A", "x", "1"));
    spit(path(), "[A]\r\nx=1\r\n");
    TIniFile ini(path());
    {
        // A file-size limit stops the write half-way, for root too (a full disk does the same).
        EXPECT_FALSE(writeUnderSizeLimit(ini));
        EXPECT_FALSE(ini.lastError().empty());
        EXPECT_EQ(slurp(path()), "[A]\r\nx=1\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator{}), 2)
            << "no temporary file left beside the settings";
    }
    if (::geteuid() == 0) return;  // root writes through the read-only modes below
    ::chmod(path().c_str(), 0444);
    EXPECT_FALSE(ini.WriteString("A", "x", "2"));
    EXPECT_FALSE(ini.lastError().empty());
    ::chmod(path().c_str(), 0644);
    ::chmod(dir.path().toLocal8Bit().constData(), 0555);
    EXPECT_FALSE(ini.WriteString("A", "x", "3"));
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(slurp(path()), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, UpdateWritesAllChangesAtOnce)
{
    TIniFile ini(path());
    ASSERT_TRUE(ini.update([](IniDocument &d) {
        d.setValue("A", "a", "1");
        d.setValue("B", "b", "2");
        d.setValue("A", "c", "3");
    }));
    EXPECT_EQ(slurp(path()), "[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2\r\n");
    EXPECT_FALSE(TIniFile("").WriteString("A", "a", "1"));
}

TEST_F(IniFileTest, DamageOfAFile)
{
    const std::string sjisText = Utf8ToAnsi("[Sec]\r\nText=日本語ｶﾅ\r\n; comment\r\n\r\n");
    const struct {
        const char *what;
        std::string bytes;
        bool cut;
        IniDamage damage;
    } rows[] = {
        {"Shift_JIS text", sjisText, false, IniDamage::None},
        {"LF line ends and no last line end", "[Sec]\nA=1\nB=2", false, IniDamage::None},
        {"empty", "", false, IniDamage::None},
        {"more than the limit", sjisText, true, IniDamage::TooLarge},
        {"UTF-8", "[Sec]\r\nText=日本語\r\n", false, IniDamage::Utf8},
        {"half-width kana that read as UTF-8 too", Utf8ToAnsi("[Sec]\r\nText=ﾏｲﾃｽ\r\n"), false, IniDamage::None},
        {"UTF-8 Latin letters only", "[Sec]\r\nText=Müller\r\n", false, IniDamage::None},
        {"UTF-8 mark on ASCII", "\xEF\xBB\xBF[Sec]\r\nA=1\r\n", false, IniDamage::Utf8},
        {"a NUL byte", std::string("[Sec]\r\nA=1\0\r\n", 13), false, IniDamage::Binary},
        {"a lead byte without its second in a key", "[Sec]\r\n\x82=1\r\n", false, IniDamage::Binary},
        {"bytes no Shift_JIS text holds in a value", "[Sec]\r\nA=\x82\r\nB=\x80\xA0\xFD\xFF\r\n", false, IniDamage::None},
        {"a control byte in a value", "[Sec]\r\nA=key\x1Bword\r\n", false, IniDamage::None},
        {"a control byte before any \"=\"", "[Sec]\r\nA\x1B=1\r\n", false, IniDamage::Binary},
        {"a line that is no setting", "[Sec]\r\nA=1\r\nstray words\r\n", false, IniDamage::BadLines},
        {"cut in the middle of a line", "[Sec]\r\nA=1\r\nKeyw", false, IniDamage::Truncated},
        {"cut inside a double-byte character", Utf8ToAnsi("[Sec]\r\nA=日本").substr(0, 12), false, IniDamage::Truncated},
        {"UTF-8 cut inside a character", std::string("[Sec]\r\nText=ＡＢ").substr(0, 17), false, IniDamage::Utf8},
        {"UTF-8 full-width letters", "[Sec]\r\nText=ＡＢＣ\r\n", false, IniDamage::Utf8},
        // Shift_JIS words whose bytes are also valid UTF-8 ("瘡蓋" E1 8C 8A 57, "爛熟" E0 A3 8F
        // 6E), in a file otherwise ASCII: the program's own file, not UTF-8.
        {"Shift_JIS that is valid UTF-8 too", Utf8ToAnsi("[WebSearch]\r\nKeyword=瘡蓋\r\n"), false, IniDamage::None},
        {"two such words and a folder", Utf8ToAnsi("[A]\r\nK=爛熟\r\nF=/home/u/瘡蓋\r\n"), false, IniDamage::None},
        {"such a word cut inside a character", Utf8ToAnsi("[A]\r\nK=瘡蓋\r\nF=爛熟").substr(0, 16), false, IniDamage::Truncated},
        {"Shift_JIS \"閨房\", valid UTF-8 as \"聖[\"", Utf8ToAnsi("[Paths]\r\nFolder=閨房\r\n"), false, IniDamage::None},
        // UTF-8 words typed by hand that are valid Shift_JIS too: "写真" reads as "蜀咏悄".
        {"UTF-8 that is valid Shift_JIS too", "[Paths]\r\nFolder=写真\r\n", false, IniDamage::Utf8},
        {"... in a path", "[Paths]\r\nFolder=/home/u/地図\r\nKeyword=会議\r\n", false, IniDamage::Utf8},
        {"UTF-16LE with its mark", AnsiToUtf16LeBytes("[Sec]\r\nA=1\r\n", "\xFF\xFE"), false, IniDamage::Utf16},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\0[\0S\0]", 8), false, IniDamage::Utf16},
    };
    for (const auto &r : rows) EXPECT_EQ(IniCheckBytes(r.bytes, r.cut), r.damage) << r.what;
}

TEST_F(IniFileTest, ADamagedFileIsKeptAsACopyBeforeItsFirstWrite)
{
    const std::string damaged = "[Sec]\r\nA=1\r\n\x01\x02junk\r\nB=\xEF\xBF";
    spit(path(), damaged);
    spit(path() + ".bak", "an older copy");
    TIniFile ini(path());
    const IniDocument read = ini.read();
    EXPECT_EQ(read.value("Sec", "A", ""), "1");
    EXPECT_FALSE(read.hasKey("Sec", "B")) << "the unended last line of a damaged file is a fragment";
    ASSERT_TRUE(ini.WriteString("Sec", "C", "3"));
    EXPECT_EQ(ini.backupMade(), path() + ".bak2") << "an existing copy is never written over";
    EXPECT_EQ(slurp(path() + ".bak"), "an older copy");
    EXPECT_EQ(slurp(path() + ".bak2"), damaged);
    EXPECT_EQ(slurp(path()), "[Sec]\r\nA=1\r\nC=3\r\n") << "written whole, the junk left in the copy";
    // Now whole: the next write keeps no copy, unless the caller asks for one.
    ASSERT_TRUE(ini.WriteString("Sec", "D", "4"));
    EXPECT_EQ(ini.backupMade(), "");
    ini.setKeepCopy(true);
    ASSERT_TRUE(ini.WriteString("Sec", "E", "5"));
    EXPECT_EQ(ini.backupMade(), path() + ".bak3");
    EXPECT_EQ(slurp(path() + ".bak3"), "[Sec]\r\nA=1\r\nC=3\r\nD=4\r\n");
}

TEST_F(IniFileTest, AnAbsurdlyLargeFileIsReadOnlyAsFarAsTheLimit)
{
    {
        std::ofstream out(path(), std::ios::binary);
        out << "[Sec]\r\nA=1\r\n";
        const std::string filler = "Filler=" + std::string(1000, 'x') + "\r\n";
        for (size_t n = 0; n < kIniReadLimit / filler.size() + 100; ++n) out << filler;
        out << "[Late]\r\nZ=9\r\n";
    }
    IniDamage damage;
    bool midLine;
    const IniDocument doc = TIniFile(path()).read(damage, midLine);
    EXPECT_EQ(damage, IniDamage::TooLarge);
    EXPECT_EQ(doc.value("Sec", "A", ""), "1");
    EXPECT_FALSE(doc.hasSection("Late"));
}

// Whatever a value holds at its ends comes back: blanks and a pair of matching quotes, which
// the reader takes off, are kept inside quotes the writer adds.
TEST_F(IniFileTest, ValuesComeBackAsWritten)
{
    TIniFile ini(path());
    const std::string values[] = {" both ", "\tTab", "end ", "\"quoted\"", "'single'", "\"", "'mixed\"", "\"\"",
                                  "", "a=b;c#d", "[x]", Utf8ToAnsi("　全角空白　"), Utf8ToAnsi("表\""),
                                  // control bytes a pasted keyword may hold
                                  "key\x1Bword", "\x1B[1m", "bell\x07", "del\x7F",
                                  // bytes that are no Shift_JIS character
                                  "\x82", "a\x81", "\x80", "\xA0", "\xFD", "\xFF", "\x82\""};
    for (const std::string &v : values) {
        ASSERT_TRUE(ini.WriteString("Sec", "Key", v));
        EXPECT_EQ(ini.ReadString("Sec", "Key", "default"), v) << "[" << v << "] written as " << slurp(path());
        IniDamage damage = IniDamage::None;
        bool midLine = false;
        ini.read(damage, midLine);
        EXPECT_EQ(damage, IniDamage::None) << "the program's own file is not damaged: [" << v << "]";
    }
    EXPECT_FALSE(fs::exists(path() + ".bak")) << "no copy of a file the program wrote itself";
    ASSERT_TRUE(ini.WriteString("Sec", "Key", " a "));
    ASSERT_TRUE(ini.WriteString("Sec", "Plain", "a b"));
    EXPECT_EQ(slurp(path()), "[Sec]\r\nKey=\" a \"\r\nPlain=a b\r\n") << "quotes only where they are needed";
}

// A UTF-16 file reads converted; a key in a second copy of its section is found, the first
// line of a key winning.
TEST_F(IniFileTest, Utf16AndDoubledSectionsRead)
{
    spit(path(), AnsiToUtf16LeBytes(Utf8ToAnsi("[Sec]\r\nA=日本語\r\n[Other]\r\nX=1\r\n[sec]\r\nA=late\r\nB=2\r\n"), "\xFF\xFE"));
    IniDamage damage;
    bool midLine;
    const IniDocument doc = TIniFile(path()).read(damage, midLine);
    EXPECT_EQ(damage, IniDamage::Utf16);
    EXPECT_FALSE(midLine);
    EXPECT_EQ(doc.value("Sec", "A", ""), Utf8ToAnsi("日本語"));
    EXPECT_EQ(doc.value("Sec", "B", ""), "2");
    EXPECT_EQ(doc.value("Other", "X", ""), "1");
}

// A file that ends inside a line and lacks what a whole one holds was cut: its last line is
// not read, and whichever writer comes next keeps the old file and leaves the fragment out.
TEST_F(IniFileTest, ACutFileFoundByOneReaderIsKeptByEveryWriter)
{
    const std::string cut = "[Sec]\r\nA=1\r\nB=12";  // B was 123, C followed
    spit(path(), cut);
    const auto whole = [](const IniDocument &d) { return d.hasKey("Sec", "C"); };
    IniDamage damage;
    bool midLine;
    const IniDocument doc = TIniFile(path()).read(damage, midLine, whole);
    EXPECT_EQ(damage, IniDamage::Truncated);
    EXPECT_EQ(doc.value("Sec", "A", ""), "1");
    EXPECT_FALSE(doc.hasKey("Sec", "B")) << "a fragment's value is not the one written";
    EXPECT_EQ(slurp(path()), cut) << "a read writes nothing";

    TIniFile other(path());
    ASSERT_TRUE(other.WriteString("Other", "X", "1"));
    EXPECT_EQ(other.backupMade(), path() + ".bak");
    EXPECT_EQ(slurp(path() + ".bak"), cut);
    EXPECT_EQ(slurp(path()), "[Sec]\r\nA=1\r\n[Other]\r\nX=1\r\n");
    ASSERT_TRUE(other.WriteString("Other", "X", "2"));
    EXPECT_EQ(other.backupMade(), "") << "one copy, at the first write";

    // The same bytes with nothing missing: a last line without its line end, read whole.
    spit(path(), "[Sec]\r\nA=1\r\nC=3");
    EXPECT_EQ(TIniFile(path()).read(damage, midLine, whole).value("Sec", "C", ""), "3");
    EXPECT_EQ(damage, IniDamage::None);
}

// A settings file that is a symbolic link (kept with the user's other settings elsewhere) is
// written where the link points, and stays a link; the copy of a damaged one is the old file's
// bytes, not a second link to the changed file.
TEST_F(IniFileTest, AFileThatIsALinkIsWrittenThroughIt)
{
    const std::string target = dir.path().toStdString() + "/elsewhere.inf";
    spit(target, "[Sec]\r\nA=1\r\n");
    ASSERT_EQ(::symlink(target.c_str(), path().c_str()), 0);
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteString("Sec", "B", "2"));
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(slurp(target), "[Sec]\r\nA=1\r\nB=2\r\n");

    const std::string damaged = "[Sec]\r\nA=1\r\n\x01junk\r\n";
    spit(target, damaged);
    ASSERT_TRUE(ini.WriteString("Sec", "C", "3"));
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(slurp(target), "[Sec]\r\nA=1\r\nC=3\r\n");
    EXPECT_FALSE(fs::is_symlink(path() + ".bak"));
    EXPECT_EQ(slurp(path() + ".bak"), damaged);
}

// A failed write says why in Japanese: a folder where the file should be, a loop of links, a
// file-size limit reached as on a full disk.
TEST_F(IniFileTest, AFailedWriteSaysWhyInJapanese)
{
    const auto japanese = [](const std::string &why) {
        const std::string u = AnsiToUtf8(why);
        return !u.empty() && std::none_of(u.begin(), u.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    };
    ::mkdir((path() + ".dir").c_str(), 0755);
    TIniFile folder(path() + ".dir");
    EXPECT_FALSE(folder.WriteString("A", "x", "1"));
    EXPECT_TRUE(japanese(folder.lastError())) << folder.lastError();

    ::symlink((path() + ".b").c_str(), (path() + ".a").c_str());
    ::symlink((path() + ".a").c_str(), (path() + ".b").c_str());
    TIniFile loop(path() + ".a");
    EXPECT_FALSE(loop.WriteString("A", "x", "1"));
    EXPECT_EQ(AnsiToUtf8(loop.lastError()), "ｼﾝﾎﾞﾘｯｸﾘﾝｸが循環しているか、多すぎます");

    spit(path(), "[A]\r\nx=1\r\n");
    TIniFile ini(path());
    EXPECT_FALSE(writeUnderSizeLimit(ini));
    EXPECT_EQ(AnsiToUtf8(ini.lastError()), "ﾌｧｲﾙが大きすぎます");
}

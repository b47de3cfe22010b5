// A settings file holding one word of Japanese: written by hand in UTF-8 it is read as UTF-8,
// written by the program in Shift_JIS it is read back as written. Many short words are valid
// both ways; the reader judges them by what Japanese text is likely. Over every headword of the
// dictionary edict, both ways.
#include "platform/IniFile.h"
#include "encoding/JCode.h"
#include "support/corpus/Packages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// The bytes in UTF-8, from EUC-JP; "" when a byte does not convert.
std::string eucToUtf8(const std::string &Euc)
{
    const iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(Euc.size() * 2 + 8, '\0');
    char *ip = const_cast<char *>(Euc.data()), *op = out.data();
    std::size_t il = Euc.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    iconv_close(cd);
    return ok ? out.substr(0, out.size() - ol) : std::string();
}

} // namespace

TEST(IniFileCorpus, EdictHeadwordsReadInTheEncodingTheyWereWrittenIn)
{
    std::string missing;
    const std::string path = corpus::EdictFile(missing);
    ASSERT_TRUE(missing.empty()) << missing << " is missing (scripts/install-deps installs it)";
    std::ifstream in(path, std::ios::binary);
    std::set<std::string> words;
    for (std::string line; std::getline(in, line);) {
        const std::string word = eucToUtf8(line.substr(0, line.find(' ')));
        if (word.empty() || word.find('?') != std::string::npos) continue;
        words.insert(word);
    }
    ASSERT_GT(words.size(), 150000u);

    std::size_t utf8Words = 0, utf8Right = 0, sjisWords = 0, sjisRight = 0;
    std::vector<std::string> sjisWrong;
    for (const std::string &w : words) {
        const std::string head = "[Paths]\r\nFolder=";
        ++utf8Words;
        if (IniCheckBytes(head + w + "\r\n", false) == IniDamage::Utf8) ++utf8Right;
        // The program writes only what Shift_JIS holds.
        const std::string sjis = Utf8ToAnsi(w);
        if (SjisToUtf8(sjis) != w) continue;
        ++sjisWords;
        if (IniCheckBytes(head + sjis + "\r\n", false) == IniDamage::None) ++sjisRight;
        else if (sjisWrong.size() < 20) sjisWrong.push_back(w);
    }
    std::printf("edict headwords: UTF-8 read as UTF-8 %zu of %zu (%.2f %%), Shift_JIS read back %zu of %zu (%.3f %%)\n",
                utf8Right, utf8Words, 100.0 * utf8Right / utf8Words, sjisRight, sjisWords, 100.0 * sjisRight / sjisWords);
    // A file the program wrote is never taken for UTF-8: its values would be lost.
    EXPECT_EQ(sjisRight, sjisWords) << ::testing::PrintToString(sjisWrong);
    // Valid Shift_JIS as well, the few hand-written words left are those whose Shift_JIS
    // reading is as likely Japanese as their UTF-8 one.
    EXPECT_GE(utf8Right * 1000, utf8Words * 995);
}

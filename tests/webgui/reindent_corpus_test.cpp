// The re-indenter on real pages nobody here wrote (the Japanese manuals that
// scripts/install-deps installs): each page's whole result (the text, the result, save and
// trace lists, and the prepared text) is what it was, page by page and under two sets of
// options, so that a change made for speed changes no byte. A difference names the page and the
// options; VK_PRINT_DIGESTS=1 prints the table as the code now gives it.
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// FNV-1a over every part of the result, each part's length first.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::string_view s)
    {
        const std::uint64_t n = s.size();
        for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(n >> (8 * i)));
        for (char c : s) byte(static_cast<unsigned char>(c));
    }
    void byte(unsigned char c)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
};

std::uint64_t digestOf(const ReindentResult &r)
{
    Digest d;
    d.add(r.Text);
    for (const LineList *l : {&r.R, &r.S, &r.T}) {
        d.add(std::to_string(l->size()));
        for (std::string_view line : *l) d.add(line);
    }
    d.add(r.Before);
    d.add(r.Title);
    d.add(r.BodyTag);
    return d.h;
}

}  // namespace

TEST(ReindentCorpus, RealPagesComeOutAsBefore)
{
    // Page, then the digests with the page's own options (cells split) and with every option on.
    const struct {
        const char *path;
        std::uint64_t plain, all;
    } pages[] = {
        {"/usr/share/debian-reference/apa.ja.html", 0x01725eff5e0529bfull, 0x6be1ca4ee6effe3cull},
        {"/usr/share/debian-reference/ch01.ja.html", 0x0256eabc12f1eb29ull, 0xb6aa7b2ded65bd94ull},
        {"/usr/share/debian-reference/ch02.ja.html", 0x48923095d591de78ull, 0x05c5ee201ae520daull},
        {"/usr/share/debian-reference/ch03.ja.html", 0x74a084a2fa4e9300ull, 0x72168864f0c8ccdbull},
        {"/usr/share/debian-reference/ch04.ja.html", 0x768bf4080cccfd26ull, 0x373d86a4b4f68349ull},
        {"/usr/share/debian-reference/ch05.ja.html", 0x8d246e52b9bf3a37ull, 0xd1475b15542e657bull},
        {"/usr/share/debian-reference/ch06.ja.html", 0x1b7bf9e5225562bcull, 0xaf292c5ea03c9208ull},
        {"/usr/share/debian-reference/ch07.ja.html", 0x46887a775033259bull, 0xd8803992294c1a86ull},
        {"/usr/share/debian-reference/ch08.ja.html", 0xc58b41d962393cc6ull, 0x633d827d8a96e5f9ull},
        {"/usr/share/debian-reference/ch09.ja.html", 0x0d9498ebbad0a58dull, 0x26db7cbac9004ec0ull},
        {"/usr/share/debian-reference/ch10.ja.html", 0xf75bc33afff1dc35ull, 0x88772d3d60f0d25dull},
        {"/usr/share/debian-reference/ch11.ja.html", 0x3f41e620d96020a0ull, 0x201f9690b1d96c73ull},
        {"/usr/share/debian-reference/ch12.ja.html", 0xc48c55b3a77e5b7eull, 0x15ee47237446bc4eull},
        {"/usr/share/debian-reference/index.ja.html", 0x18219f18af52cd70ull, 0xe8c136fc95d42f38ull},
        {"/usr/share/debian-reference/pr01.ja.html", 0xaf2ca0a0ee13264cull, 0x66c291759e75236full},
        {"/usr/share/doc/maint-guide-ja/html/advanced.ja.html", 0x49e5d95cd5b75d90ull, 0x14d4fefa48c19b76ull},
        {"/usr/share/doc/maint-guide-ja/html/build.ja.html", 0x54d2c791d2ab1152ull, 0xe7707bcd6d01fe1dull},
        {"/usr/share/doc/maint-guide-ja/html/checkit.ja.html", 0xed5787bedbf8ff16ull, 0x72f14dd2b9d7b37eull},
        {"/usr/share/doc/maint-guide-ja/html/dother.ja.html", 0xdf8f98b2a12810feull, 0xd285cf4805fffa68ull},
        {"/usr/share/doc/maint-guide-ja/html/dreq.ja.html", 0xdc0032eed003146cull, 0x0e188123fb96a15dull},
        {"/usr/share/doc/maint-guide-ja/html/first.ja.html", 0x09fa7fa34c247f2bull, 0xec48a9b400b042f5ull},
        {"/usr/share/doc/maint-guide-ja/html/index.ja.html", 0x2c5f39002070eba0ull, 0x425be1f37d5d5441ull},
        {"/usr/share/doc/maint-guide-ja/html/modify.ja.html", 0x8715f900a818d75bull, 0xf4823c0fe50299b0ull},
        {"/usr/share/doc/maint-guide-ja/html/start.ja.html", 0xb61a305eaa91811dull, 0x2533137b7a3fffe6ull},
        {"/usr/share/doc/maint-guide-ja/html/update.ja.html", 0xa133a06cc337271bull, 0x5889c634ba6bbca8ull},
        {"/usr/share/doc/maint-guide-ja/html/upload.ja.html", 0x450fe8b7aa2a9901ull, 0xaea62d8a77f0c71aull},
    };
    const bool print = qEnvironmentVariableIsSet("VK_PRINT_DIGESTS");
    for (const auto &p : pages) {
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(p.path))) << p.path << ": scripts/install-deps installs it";
        const std::string page = PageTextToSjis(readFile(std::filesystem::path(p.path)));
        ReindentInputs in;
        in.LocalPageSource = page;
        in.LocalFile = p.path;
        ReindentOptions plain;
        ReindentOptions all;
        all.PrologMode = 1;
        all.CommentBar = 1;
        all.ImgAlt = 1;
        const std::uint64_t a = digestOf(RunIndentation(page, std::string(), nullptr, 0, plain, in));
        const std::uint64_t b = digestOf(RunIndentation(page, std::string(), nullptr, 1, all, in));
        if (print) std::printf("        {\"%s\", 0x%016llxull, 0x%016llxull},\n", p.path,
                               static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
        EXPECT_EQ(a, p.plain) << p.path << " (the page's options)";
        EXPECT_EQ(b, p.all) << p.path << " (every option on)";
    }
}

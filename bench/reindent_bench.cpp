// Re-indentation throughput. Writes generated real-looking pages (Shift_JIS) and times the
// whole pure indentation run on a file; bench/reindent.sh compares it with tidy and checks
// that time grows linearly with the page.
//   reindent_bench --write-corpus=DIR   pages of 1, 2 and 4 MB and a 1 MB page on one line
//   reindent_bench --time=FILE          best of three runs in seconds, and whether re-indenting
//                                       the result changes nothing
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include "html/reindent/HtmlReindent.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Reads the file's bytes unchanged; a missing or unreadable file yields an empty string, not an
// error.
std::string readFile(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Returns one of the fixed UTF-8 blocks; the caller converts it to Shift_JIS.
std::string block(std::mt19937& rng)
{
    static const char* const blocks[] = {
        "<table border=\"0\" cellpadding=\"2\"><tr><td valign=\"top\" width=\"120\">商品の説明 ソ表能 ｶﾀｶﾅ <a href=\"item.html?id=12&amp;c=3\">詳細</a><img src=\"img/a.gif\" width=\"10\"> 在庫あり</td><td><font color=\"#cc0000\">1,980円</font><br>送料無料</td></tr></table>\r\n",
        "<p>今日は<b>晴れ</b>でした。<font size=\"2\">小さな文字</font>と<br>改行と <a href=\"/news/1.html\">ニュース</a> の続きです。</p>\r\n",
        "<div class=\"menu\"><div class=\"item\"><a href=\"a.html\">トップ</a></div><div class=\"item\"><a href=\"b.html\">案内</a></div></div>\r\n",
        "<ul><li><a href=\"1.html\">一つ目</a></li><li><a href=\"2.html\">二つ目</a></li><li>三つ目</li></ul>\r\n",
        "<script language=\"JavaScript\"><!--\r\ndocument.write(\"<td>\" + n + \"</td>\");\r\n//-->\r\n</script>\r\n",
        "<!-- ==== menu ==== -->\r\n",
        "<pre>\r\n\tそのまま\r\n\r\n   字下げ\r\n</pre>\r\n",
        "<h2>見出し</h2><hr><dl><dd>定義の説明が続く行 <a href=\"d.html\">詳しく</a></dd></dl>\r\n",
        "本文の行 テキストだけ ｱｲｳｴｵ\r\n",
    };
    // The sizeof ratio counts the entries, so adding a block needs no other change.
    return blocks[rng() % (sizeof blocks / sizeof blocks[0])];
}

std::string page(std::size_t bytes, bool oneLine)
{
    // The fixed seed repeats the same block sequence, so a 2 MB page begins with the same blocks
    // as the 1 MB page.
    std::mt19937 rng(7);
    std::string body;
    // The size is a lower bound: the last block may cross it, and the header and footer are added
    // afterwards.
    while (body.size() < bytes) {
        std::string b = Utf8ToAnsi(block(rng));
        // For the one-line page, each block's trailing CR LF is cut off, except in blocks with
        // <pre> or <script>, which keep all their line breaks.
        if (oneLine && b.find("<pre>") == std::string::npos && b.find("<script") == std::string::npos) {
            if (b.size() >= 2)
                b.resize(b.size() - 2);
        }
        body += b;
    }
    if (oneLine)
        body = "<table><tr><td class=\"all\">" + body + "</td></tr></table>\r\n";
    // The header is converted to Shift_JIS as well, so the whole page matches its charset
    // declaration.
    return Utf8ToAnsi("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
                      "<title>ベンチマーク</title>\r\n</head>\r\n<body>\r\n") +
           body + "</body>\r\n</html>\r\n";
}

// Passed to RunIndentation as its function argument; it returns the text unchanged.
std::string identity(const std::string& s) { return s; }

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // 15 and 7 are the lengths of the two flag prefixes; changing a flag's text means changing
        // its count too.
        if (std::strncmp(argv[i], "--write-corpus=", 15) == 0) {
            const std::string dir = argv[i] + 15;
            // Shifting by 20 gives binary megabytes, so page1mb.html holds at least 1,048,576 body
            // bytes.
            for (int mb : {1, 2, 4})
                std::ofstream(dir + "/page" + std::to_string(mb) + "mb.html", std::ios::binary)
                    << page(static_cast<std::size_t>(mb) << 20, false);
            std::ofstream(dir + "/oneline1mb.html", std::ios::binary) << page(1u << 20, true);
            return 0;
        }
        if (std::strncmp(argv[i], "--time=", 7) == 0) {
            // The conversion to Shift_JIS happens once, outside the timed runs, and the printed
            // size is that converted size.
            const std::string src = ConvertTextToSjis(readFile(argv[i] + 7), ccmAuto);
            ReindentOptions o;
            o.CellMode = 1;
            // The 1e9 seconds start means the first run always replaces it; the best of three
            // reduces noise.
            double best = 1e9;
            std::string out;
            for (int k = 0; k < 3; ++k) {
                const auto t0 = std::chrono::steady_clock::now();
                out = RunIndentation(src, "", identity, 0, o, {}).Text;
                const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
                best = std::min(best, d.count());
            }
            // The output is re-indented once more and compared byte for byte; a difference prints
            // "changed" but still exits 0.
            const bool same = RunIndentation(out, "", identity, 0, o, {}).Text == out;
            std::printf("%.6f %zu %s\n", best, src.size(), same ? "idempotent" : "changed");
            return 0;
        }
    }
    // Reached only when no argument starts with either flag.
    std::fprintf(stderr, "usage: reindent_bench --write-corpus=DIR | --time=FILE\n");
    return 2;
}

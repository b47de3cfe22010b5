// Writes the code page tables of the Japanese converters, asked of the system's iconv once
// when the program is built: code page 932 against UTF-16 (JCodeCp932.inc) and code page 932
// against EUC-JP as iconv's EUC-JP-MS reads and writes it (JCodeEuc.inc). Each file is the
// brace initialiser of its table, whose first member says whether iconv knew the conversion.
// Asked at run time these are some 150,000 conversions of one character each, which took
// longer than converting a dictionary of a megabyte.
// Usage: jcode_tables FOLDER
#include "encoding/SjisBytes.h"

#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

using u8 = unsigned char;
constexpr std::uint16_t kNone = 0xFFFF;

const iconv_t kBad = reinterpret_cast<iconv_t>(-1);

bool convertOne(iconv_t cd, const char* in, std::size_t inLen, char* out, std::size_t& outLen)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = inLen, ol = outLen;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
        return false;
    outLen = static_cast<std::size_t>(op - out);
    return true;
}

// Numbers written sixteen to a line, as one brace list.
class Writer {
public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void open() { std::fputs("{", f_); n_ = 0; }
    void close() { std::fputs("}", f_); n_ = 0; }
    void num(unsigned long v)
    {
        std::fprintf(f_, "%s%lu", n_ == 0 ? "" : (n_ % 16 == 0 ? ",\n" : ","), v);
        ++n_;
    }
    void sep() { std::fputs(",\n", f_); }
    void raw(const char* s) { std::fputs(s, f_); }

private:
    std::FILE* f_;
    unsigned long n_ = 0;
};

bool writeCp932(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const iconv_t dec = iconv_open("UTF-16LE", "CP932");
    const iconv_t enc = iconv_open("CP932", "UTF-16LE");
    Writer w(f);
    if (dec == kBad || enc == kBad) {
        std::fputs("{false}\n", f);
    } else {
        std::vector<std::uint16_t> single(256), pair(128 * 256), rev(65536, kNone);
        char out[8];
        auto unitOf = [&](const char* in, std::size_t len) -> std::uint16_t {
            std::size_t ol = sizeof out;
            if (!convertOne(dec, in, len, out, ol) || ol != 2)
                return kNone;
            return static_cast<std::uint16_t>(static_cast<u8>(out[0]) | static_cast<u8>(out[1]) << 8);
        };
        for (unsigned b = 0; b < 256; ++b) {
            const char in[1] = {static_cast<char>(b)};
            single[b] = unitOf(in, 1);
        }
        for (unsigned b = 0x80; b < 256; ++b)
            for (unsigned c = 0; c < 256; ++c) {
                // A byte that is a character alone never starts a pair.
                const char in[2] = {static_cast<char>(b), static_cast<char>(c)};
                pair[(b - 0x80) * 256 + c] = single[b] == kNone ? unitOf(in, 2) : kNone;
            }
        for (unsigned u = 0; u < 65536; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
            std::size_t ol = sizeof out;
            if (!convertOne(enc, in, 2, out, ol))
                continue;
            if (ol == 1)
                rev[u] = static_cast<u8>(out[0]);
            else if (ol == 2)
                rev[u] = static_cast<std::uint16_t>(static_cast<u8>(out[0]) << 8 | static_cast<u8>(out[1]));
        }
        bool asciiSame = true;
        for (unsigned b = 0; b < 0x80; ++b)
            asciiSame = asciiSame && single[b] == b && rev[b] == b;
        w.raw("{true,\n");
        w.open();
        for (const auto v : single)
            w.num(v);
        w.close();
        w.sep();
        w.open();
        for (unsigned b = 0; b < 128; ++b) {
            if (b)
                w.raw(",\n");
            Writer row(f);
            row.open();
            for (unsigned c = 0; c < 256; ++c)
                row.num(pair[b * 256 + c]);
            row.close();
        }
        w.close();
        w.sep();
        w.open();
        for (const auto v : rev)
            w.num(v);
        w.close();
        w.raw(asciiSame ? ",\ntrue}\n" : ",\nfalse}\n");
    }
    if (dec != kBad)
        iconv_close(dec);
    if (enc != kBad)
        iconv_close(enc);
    return std::fclose(f) == 0;
}

bool writeEuc(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const iconv_t enc = iconv_open("EUC-JP-MS", "CP932");
    const iconv_t dec = iconv_open("CP932", "EUC-JP-MS");
    if (enc == kBad || dec == kBad) {
        std::fputs("{false}\n", f);
    } else {
        std::vector<std::uint32_t> encTable(128 * 256, 0);
        std::vector<std::uint16_t> dec2(94 * 94), dec3(94 * 94);
        char out[8];
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isSjisLead(static_cast<u8>(lead)))
                continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isSjisTrail(static_cast<u8>(trail)))
                    continue;
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                std::size_t ol = sizeof out;
                if (!convertOne(enc, in, 2, out, ol) || ol < 2 || ol > 3)
                    continue;
                std::uint32_t v = static_cast<std::uint32_t>(ol) << 24;
                for (std::size_t k = 0; k < ol; ++k)
                    v |= static_cast<std::uint32_t>(static_cast<u8>(out[k])) << (8 * (2 - k));
                encTable[(lead - 0x80) * 256 + trail] = v;
            }
        }
        auto sjisOf = [&](const char* in, std::size_t len) -> std::uint16_t {
            std::size_t ol = sizeof out;
            if (!convertOne(dec, in, len, out, ol) || ol != 2)
                return 0;
            return static_cast<std::uint16_t>(static_cast<u8>(out[0]) << 8 | static_cast<u8>(out[1]));
        };
        for (unsigned r = 0; r < 94; ++r)
            for (unsigned c = 0; c < 94; ++c) {
                const char two[2] = {static_cast<char>(0xA1 + r), static_cast<char>(0xA1 + c)};
                const char three[3] = {'\x8F', two[0], two[1]};
                dec2[r * 94 + c] = sjisOf(two, 2);
                dec3[r * 94 + c] = sjisOf(three, 3);
            }
        auto rows = [f](const auto& v, unsigned rowCount, unsigned rowLen) {
            Writer w(f);
            w.open();
            for (unsigned r = 0; r < rowCount; ++r) {
                if (r)
                    w.raw(",\n");
                Writer row(f);
                row.open();
                for (unsigned c = 0; c < rowLen; ++c)
                    row.num(v[r * rowLen + c]);
                row.close();
            }
            w.close();
        };
        std::fputs("{true,\n", f);
        rows(encTable, 128, 256);
        std::fputs(",\n", f);
        rows(dec2, 94, 94);
        std::fputs(",\n", f);
        rows(dec3, 94, 94);
        std::fputs("}\n", f);
    }
    if (enc != kBad)
        iconv_close(enc);
    if (dec != kBad)
        iconv_close(dec);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: jcode_tables FOLDER\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    return writeCp932(dir + "/JCodeCp932.inc") && writeEuc(dir + "/JCodeEuc.inc") ? 0 : 1;
}

#include "nettools/WhoisRules.h"
#include "encoding/DamagedBytes.h"

#include "encoding/JCode.h"
#include "encoding/SjisBytes.h"
#include "encoding/TextConverter.h"
#include "base/StrUtils.h"

#include <algorithm>
#include <cctype>

namespace {

// The authority of a URL or address as typed, user information gone, the port still on.
std::string authorityOf(const std::string &Text)
{
    std::string s = Text;
    for (const char *scheme : {"https://", "http://"}) {
        std::size_t p = s.find(scheme);
        if (p != std::string::npos) s.erase(p, std::string(scheme).size());
    }
    s = Trim(s);
    if (std::size_t slash = s.find('/'); slash != std::string::npos) s.erase(slash);
    if (std::size_t at = s.rfind('@'); at != std::string::npos) s.erase(0, at + 1);
    return s;
}

bool isHostNameChar(unsigned char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

} // namespace

std::string WhoisHostPart(const std::string &Text)
{
    if (NamesIpv6Host(Text)) return {};
    std::string s = authorityOf(Text);
    if (std::size_t colon = s.find(':'); colon != std::string::npos) s.erase(colon);
    return Trim(s);
}

bool NamesIpv6Host(const std::string &Text)
{
    const std::string s = authorityOf(Text);
    return (!s.empty() && s[0] == '[') || std::count(s.begin(), s.end(), ':') >= 2;
}

std::string WhoisReferral(const std::string &Answer)
{
    std::size_t start = 0;
    while (start < Answer.size()) {
        std::size_t end = Answer.find('\n', start);
        if (end == std::string::npos) end = Answer.size();
        const std::string line = Answer.substr(start, end - start);
        start = end + 1;
        // The field stands at the line's start; the same words in a notice's prose are no field.
        std::size_t p = line.find_first_not_of(" \t");
        const std::size_t colon = line.find(':', p == std::string::npos ? line.size() : p);
        if (colon == std::string::npos) continue;
        const std::string field = LowerCase(Trim(line.substr(p, colon - p)));
        if (field != "whois server" && field != "registrar whois server") continue;
        p = colon + 1;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        // Registries write the server as a URL too ("https://whois.example/"): its host is meant.
        if (const std::size_t scheme = line.find("://", p);
            scheme != std::string::npos && scheme > p &&
            std::all_of(line.begin() + std::ptrdiff_t(p), line.begin() + std::ptrdiff_t(scheme),
                        [](unsigned char c) { return std::isalpha(c) != 0; })) {
            p = scheme + 3;
            const std::size_t stop = line.find_first_of("/ \t\r", p);
            const std::size_t at = line.rfind('@', stop == std::string::npos ? line.size() : stop);
            if (at != std::string::npos && at >= p) p = at + 1;
        }
        std::size_t q = p;
        while (q < line.size() && q - p < 99 && isHostNameChar((unsigned char)line[q])) ++q;
        if (q > p) return line.substr(p, q - p);
    }
    return {};
}

std::string WhoisAnswerToUtf8(const std::string &Raw)
{
    switch (DetectCharset(Raw)) {
    case TCharset::Jis: return SjisToUtf8(JisToSjisByDesignations(Raw));
    case TCharset::Euc: return SjisToUtf8(EucToSjisMarked(Raw));
    case TCharset::Utf8: {
        std::string text = Raw.compare(0, 3, "\xEF\xBB\xBF") == 0 ? Raw.substr(3) : Raw;
        // A character cut off by the answer's size bound is no character: its first bytes go.
        std::size_t lead = text.size();
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) lead = text.size() - back;
            break;
        }
        // A character cut before the end (an answer's pieces joined badly) is U+FFFD, as a
        // browser shows it: the window never gets bytes that are no UTF-8.
        return Utf8Repaired(std::string_view(text).substr(0, lead));
    }
    default: return SjisToUtf8(Raw);
    }
}

bool IsWhoisServerName(const std::string &Server) { return LowerCase(Server).find("whois") != std::string::npos; }

void TWhoisChain::Start(const std::string &Server) { asked_.assign(1, Server); }

bool TWhoisChain::Next(const std::string &Server)
{
    if (Server.empty() || int(asked_.size()) >= kMaxServers) return false;
    std::string low = LowerCase(Server);
    for (const auto &a : asked_)
        if (LowerCase(a) == low) return false;
    asked_.push_back(Server);
    return true;
}

const char *const kWhoisServers[27] = {
    // The Japanese registry, the client's default.
    "whois.jprs.jp",
    // Generic top-level-domain registries.
    "whois.verisign-grs.com", "whois.publicinterestregistry.org", "whois.nic.info", "whois.nic.biz",
    "whois.nic.mobi", "whois.nic.name",
    // Registrars.
    "whois.networksolutions.com", "whois.godaddy.com", "whois.tucows.com", "whois.enom.com", "whois.gandi.net",
    "whois.markmonitor.com",
    // Regional internet address registries.
    "whois.apnic.net", "whois.arin.net", "whois.ripe.net", "whois.lacnic.net", "whois.afrinic.net",
    "whois.nic.ad.jp",
    // Country-code registries.
    "whois.cnnic.cn", "whois.kr", "whois.twnic.net.tw", "whois.nic.uk", "whois.denic.de", "whois.nic.fr",
    "whois.auda.org.au", "whois.jprs.jp"};

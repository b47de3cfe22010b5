/*
 * Builds the search and paging addresses for two engines, reshapes keywords (quoting, site limits,
 * highlight words), and turns the result items of a serialised page into list lines and tab
 * captions. Results flow one way: ExtractResultItems pulls items from the page HTML,
 * FormatResultList numbers them into lines, ListLineUrl and IsOpenableResultUrl read those lines
 * back, and BatchBrowseWalk walks them through a caller's Open callback. Every function is
 * free-standing and keeps no state; keywords and lines are Shift_JIS byte strings.
 */
#include "netsearch/NetSearch.h"
#include "encoding/SjisBytes.h"
#include "html/CharacterReferences.h"
#include "encoding/JCode.h"
#include "html/SearchResultLinks.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include <algorithm>
#include <cstdlib>
#include <set>

namespace {
// Query tails appended after the encoded keyword of a first-engine search. FirstEngineQueryUrl
// chooses the variant by the Ime value.
const char *kGeneralIme0 =
    "&as_epq=&as_oq=&as_eq=&hl=ja&num=100&lr=lang_en&cr=&as_ft=i&as_filetype=&as_qdr=all&as_occt=any&as_dt=i"
    "&as_sitesearch=&as_rights=&safe=images&btnG=Google+%E6%A4%9C%E7%B4%A2";
const char *kGeneralIme1 = "&num=100&hl=ja&ie=UTF-8&oe=UTF-8&btnG=Google+%E6%A4%9C%E7%B4%A2&as_epq=&as_oq=&as_eq=&lr="
                           "&as_ft=i&as_filetype=&as_qdr=all&as_occt=any&as_dt=i&as_sitesearch=";
// Tails for a books search (Type 1), again one for each Ime value.
const char *kBooksIme0 = "&num=100&hl=ja&tbm=bks&ei=Pz7kWn31HuQ8nRMeyLsFGq&start=0&sa=N";
const char *kBooksIme1 = "&num=100&hl=ja&lr=lang_en&tbs=lr:lang_1en&tbm=bks&ei=Ka2uXc9EjrV5bHnq4Yt0Zm&start=0&sa=N";
// Paging tails. Each one holds "start=100", which FirstEnginePageUrl replaces with the wanted
// offset.
const char *kPageIme0 = "&num=100&hl=ja&lr=lang_en&rlz=3K7XQWB_abCD482&as_qdr=all&tbs=lr:lang_1en&prmd=ivnsl"
                        "&ei=Qx4mWbk9R2pLwYhNd3sA&start=100&sa=N";
const char *kPageIme1 = "&num=100&hl=ja&lr=&ie=UTF-8&oe=UTF-8&as_qdr=all&start=100&sa=N";

} // namespace

std::string SearchEngineBase(SearchEngine Engine)
{
    // A non-empty VK_SEARCH_ENGINE_BASE overrides both engines. An empty one is ignored, so each
    // engine keeps its own host.
    if (const char *env = std::getenv("VK_SEARCH_ENGINE_BASE"); env && *env) return env;
    return Engine == SearchEngine::First ? "https://www.google.co.jp/search" : "https://search.yahoo.co.jp/search";
}

std::string EncodeSearchKeyword(const std::string &Keyword)
{
    // The keyword is converted to UTF-8 before percent-encoding, and every "%00" is then removed
    // in any letter case.
    return ReplaceAllIgnoreCase(UrlEncodeSjis(AnsiToUtf8(Keyword)), "%00", "");
}

std::string FirstEngineQueryUrl(const std::string &Base, const std::string &Keyword, int Type, int Ime)
{
    const std::string q = EncodeSearchKeyword(Keyword);
    // Type 1 takes the books form with q=. Any other Type value, not only 0, takes the general
    // as_q= form.
    if (Type == 1) return Base + "?q=" + q + (Ime == 1 ? kBooksIme1 : kBooksIme0);
    return Base + "?as_q=" + q + (Ime == 1 ? kGeneralIme1 : kGeneralIme0);
}

std::string SecondEngineQueryUrl(const std::string &Base, const std::string &Keyword)
{
    const std::string q = EncodeSearchKeyword(Keyword);
    return Base + "?p=" + q + "&aq=-1&oq=&ei=UTF-8&fr=top_ga1_sa&x=wrt" + q;
}

std::string FirstEnginePageUrl(const std::string &Base, const std::string &Keyword, int Ime, int Offset)
{
    // The two-byte blank is replaced by an ASCII blank before encoding, so it encodes like a typed
    // space.
    const std::string q = EncodeSearchKeyword(ReplaceAll(Keyword, "\x81\x40", " "));
    const std::string url = Base + "?hl=ja&ie=UTF-8&oe=UTF-8&q=" + q + (Ime == 1 ? kPageIme1 : kPageIme0);
    // Example: Offset 200 turns the tail's "start=100" into "start=200", and Offset 100 leaves the
    // tail unchanged.
    return ReplaceAllIgnoreCase(url, "start=100", "start=" + std::to_string(Offset));
}

std::string SecondEnginePageUrl(const std::string &Base, const std::string &Keyword, int Offset)
{
    const std::string kw = ReplaceAll(ReplaceAll(Keyword, "\x81\x40", " "), "  ", " ");
    return Base + "?p=" + EncodeSearchKeyword(kw) + "&aq=-1&ei=UTF-8&pstart=1&fr=ush-jp_full&b=" +
           std::to_string(Offset);
}

// Pages step by 100 results, matching num=100 in the tails. The previous offset never drops below
// 0, so 50 gives 0.
int NextSearchOffset(int Offset) { return Offset + 100; }
int PrevSearchOffset(int Offset) { return std::max(0, Offset - 100); }

std::string HighlightWords(const std::string &Keyword)
{
    std::string w = Keyword;
    // Example: "site:example.com foo bar" gives "foo bar". The cut is always at the first blank,
    // wherever "site:" stands.
    if (bytesContain(w, "site:") && bytesContain(w, " ")) w = w.substr(w.find(' ') + 1);
    return ReplaceAll(Trim(w), "\"", "");
}

std::string EncloseQuotation(const std::string &Keyword)
{
    std::string k = Trim(Keyword);
    if (k.empty()) return k;
    // Double quotes already in the keyword are dropped so that the result never nests quotes.
    k = ReplaceAll(ReplaceAll(k, "\x81\x40", " "), "\"", "");
    std::string out;
    size_t i = 0;
    while (i < k.size()) {
        // Blanks become commas and commas separate the words, so a comma typed in the
        // keyword separates too.
        while (i < k.size() && (k[i] == ' ' || k[i] == ',')) ++i;
        size_t j = i;
        while (j < k.size() && k[j] != ' ' && k[j] != ',') ++j;
        // Each word is wrapped in quotes and followed by a blank, and TrimRight removes the last
        // blank. Example: "a, b" gives "\"a\" \"b\"".
        if (j > i) out += "\"" + k.substr(i, j - i) + "\" ";
        i = j;
    }
    return TrimRight(out);
}

std::string AddInSite(const std::string &Keyword, const std::string &Url)
{
    std::string kw = Keyword;
    if (auto p = kw.find("site:"); p != std::string::npos) kw = Trim(kw.substr(0, p));
    std::string host = ReplaceAllIgnoreCase(ReplaceAllIgnoreCase(Url, "https://", ""), "http://", "");
    // The host ends at the first slash left after the schemes are removed. A Url with no slash is
    // kept whole as the host.
    if (auto p = host.find('/'); p != std::string::npos) host = host.substr(0, p);
    return kw + " site:" + host;
}

ResultLine FormatResultLine(int Number, const std::string &Item)
{
    std::string url = Item, title;
    // Only the first "\">" splits the item.
    if (auto p = Item.find("\">"); p != std::string::npos) {
        url = Item.substr(0, p);
        title = Item.substr(p + 2);
    }
    // Emphasis and bold tags are stripped from the title only, in any letter case.
    for (const char *tag : {"<EM>", "</EM>", "<B>", "</B>"}) title = ReplaceAllIgnoreCase(title, tag, "");
    // The serialised page writes "&" in attributes and text as "&amp;": the list holds the
    // address the browser would request and the title as the page shows it.
    url = DecodeCharacterReferences(url, true);
    title = DecodeCharacterReferences(title);
    const std::string text = IntToSpacePadded(Number, 2) + ".  " + title;
    return {text + "\t" + url, text};
}

std::vector<ResultLine> FormatResultList(const std::vector<std::string> &Items)
{
    std::vector<ResultLine> out;
    // Items are numbered from 1 in their given order.
    for (size_t k = 0; k < Items.size(); ++k) out.push_back(FormatResultLine(static_cast<int>(k) + 1, Items[k]));
    return out;
}

bool ExtractResultItems(const std::string &Html, std::vector<std::string> &Items)
{
    // The page comes serialised by the browser, which writes its tags in lower case.
    auto found = ExtractResultLinks(Html, ")\" href=\"", "</A>", "http", true);
    // When no marker is found, the caller's Items keep their previous contents.
    if (!found) return false;
    Items = std::move(*found);
    return true;
}

std::string ListLineUrl(const std::string &Line)
{
    auto p = Line.find('\t');
    return p == std::string::npos ? Line : Line.substr(p + 1);
}

bool IsOpenableResultUrl(const std::string &Url)
{
    const std::string t = Trim(Url);
    if (!IsHttpUrl(t)) return false;
    const std::string l = LowerCase(t);
    for (const char *bad : {".pdf", "mailto:", "javascript:", ".xls", ".doc"})
        if (bytesContain(l, bad)) return false;
    return true;
}

std::string ResultTabCaption(int Number, const std::string &Line)
{
    // The first four bytes of the line are skipped. A line of four bytes or fewer gives an empty
    // title.
    std::string title = Line.size() > 4 ? Line.substr(4) : std::string();
    if (auto p = title.find('\t'); p != std::string::npos) title = title.substr(0, p);
    // Nine characters, a double-byte character counting one.
    std::string nine;
    int chars = 0;
    for (size_t i = 0; i < title.size() && chars < 9; ++chars) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        // These are the Shift_JIS lead-byte ranges. A lead byte is copied together with its trail
        // byte so that the cut never splits a character. A lead byte at the very end is copied
        // alone.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const size_t n = (lead && i + 1 < title.size()) ? 2 : 1;
        nine += title.substr(i, n);
        i += n;
    }
    return " " + IntToSpacePadded(Number, 2) + ". " + nine + " ";
}

int BatchBrowseWalk(const std::vector<std::string> &Lines, int Start, int Count,
                    const std::function<bool(const std::string &)> &Open, const std::function<bool()> &Stopped)
{
    const int first = std::max(Start, 1);
    // A Start below 1 counts as 1.
    const int limit = Count <= 0 ? 20 : Count;
    int last = 0, opened = 0;
    std::set<std::string> seen;
    for (int i = first - 1; i < static_cast<int>(Lines.size()); ++i) {
        if (Stopped()) break;
        const std::string u = Trim(ListLineUrl(Trim(Lines[static_cast<size_t>(i)])));
        // The first line with no URL ends the walk, so lines after a blank one are never reached.
        if (u.empty()) break;
        // A URL counts as seen even when it is not openable or Open fails, so a later repeat of it
        // is skipped. Only successful opens count towards the limit.
        if (seen.insert(u).second && IsOpenableResultUrl(u) && Open(u)) {
            last = i + 1;
            if (++opened >= limit) break;
        }
        if (Stopped()) break;
    }
    return last > 0 ? last : first - 1;
}

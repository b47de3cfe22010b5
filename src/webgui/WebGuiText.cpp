#include "webgui/WebGuiText.h"
#include "base/SystemErrors.h"
#include "encoding/DamagedBytes.h"

#include "html/CssScan.h"
#include "html/HtmlRewrite.h"
#include "html/HtmlScan.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlFixups.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "encoding/TextConverter.h"
#include "encoding/JCode.h"
#include "base/LineEnds.h"
#include "base/Parsers.h"
#include "encoding/SjisBytes.h"
#include "base/StrUtils.h"
#include "encoding/SjisLiteral.h"

#include <algorithm>
#include <optional>
#include <set>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr std::size_t npos = std::string::npos;
}

// --- saving with a backup -----------------------------------------------------------------

SaveResult SaveChosenFile(const std::string& FileName, const std::string& Text)
{
    SaveResult r;
    r.Path = FileName;
    if (Text.empty()) {
        r.Status = SaveStatus::EmptyText;
        return r;
    }
    if (Trim(FileName).empty() || filePart(FileName).empty()) {
        r.Status = SaveStatus::EmptyName;
        return r;
    }
    if (HasUnsafeSegment(FileName)) {
        r.Status = SaveStatus::UnsafePath;
        return r;
    }
    const std::string sysTarget = ToSystemPath(FileName);
    std::error_code ec;
    if (!fs::is_directory(fs::path(sysTarget).parent_path(), ec)) {
        r.Status = SaveStatus::FolderFailed;
        return r;
    }
    // The user's page is written where it is, through a link if it is one.
    if ((r.Error = WriteFileWhole(sysTarget, Text)) != 0)
        return r;
    r.Status = SaveStatus::Saved;
    return r;
}

std::string BackupFileName(const std::string& FileName)
{
    return folderPart(FileName) + "YY_" + filePart(FileName);
}

BackupSaveResult SaveWithBackup(const std::string& FileName, const std::string& Text)
{
    BackupSaveResult r;
    r.Save.Path = FileName;
    if (Text.empty()) {
        r.Save.Status = SaveStatus::EmptyText;
        return r;
    }
    const std::string sys = ToSystemPath(FileName);
    if (!filePart(FileName).empty() && FileExists(FileName)) {
        // The backup is the old page whole, or the earlier backup as it was: a copy beside it
        // renamed into place. A link standing at the backup's name is replaced, never written
        // through: the page decides nothing about where its backup goes.
        const std::string backup = BackupFileName(FileName);
        const int in = ::open(sys.c_str(), O_RDONLY | O_CLOEXEC);
        int err = in < 0 ? errno : 0;
        WholeFileWriter w(ToSystemPath(backup), LinkAtName::Replace);
        char buf[65536];
        while (!err && w.ok()) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                err = errno;
            if (n <= 0)
                break;
            w.write(buf, std::size_t(n));
        }
        if (!err)
            err = w.ok() ? w.commit() : w.error();
        if (in >= 0)
            ::close(in);
        if (err != 0) {
            r.BackupFailed = true;
            r.Save.Error = err;
            r.Save.Status = SaveStatus::WriteFailed;
            return r;
        }
        r.BackupPath = backup;
    }
    r.Save = SaveChosenFile(FileName, Text);
    return r;
}

std::string SaveStatusText(const BackupSaveResult& R)
{
    const char* m = "保存できませんでした";
    if (R.BackupFailed)
        m = "バックアップを作れなかったため、保存しませんでした";
    else
        switch (R.Save.Status) {
        case SaveStatus::Saved: m = "保存しました"; break;
        case SaveStatus::EmptyText: m = "保存する内容がありません"; break;
        case SaveStatus::EmptyName: m = "ファイル名がありません"; break;
        case SaveStatus::UrlName: m = "URLはファイル名にできません"; break;
        case SaveStatus::UnsafePath: m = "このファイル名には保存できません（\"..\" を含む）"; break;
        case SaveStatus::WebFileFolder: m = "フォルダ名がWebファイルの名前に見えるため保存できません"; break;
        case SaveStatus::FolderFailed: m = "フォルダを作れませんでした"; break;
        case SaveStatus::TooLong: m = "ファイル名が長すぎます"; break;
        case SaveStatus::WriteFailed: m = "書き込めませんでした。元のファイルはそのままです"; break;
        }
    // The system's reason, where it gave one: a full disk and a read-only folder ask different things of the user.
    const std::string why = R.Save.ok() ? std::string() : SystemErrorText(R.Save.Error);
    return Utf8ToAnsi(m) + (why.empty() ? std::string() : sj("（") + why + sj("）")) + sj("【") +
           R.Save.Path + sj("】");
}

std::string FetchFailureText(long Status, const std::string& Error)
{
    return FetchFailureReason(Status, Error);
}

// --- the page's own scripts and style sheets across a save ---------------------------------

std::string ImportsCharsetOf(const std::string& Bytes, const std::string& ContentType)
{
    const auto nameOf = [](TCharset c) -> std::string {
        switch (c) {
        case TCharset::Utf8: return "UTF-8";
        case TCharset::Euc: return "EUC-JP";
        case TCharset::Jis: return "ISO-2022-JP";
        case TCharset::Utf16Le: return "UTF-16LE";
        case TCharset::Utf16Be: return "UTF-16BE";
        default: return {};
        }
    };
    const std::string type = LowerCase(ContentType);
    if (const std::size_t p = type.find("charset="); p != npos) {
        std::string name = ContentType.substr(p + 8);
        name = name.substr(0, name.find_first_of("; \t"));
        if (!name.empty() && (name.front() == '"' || name.front() == '\''))
            name = name.substr(1, name.find(name.front(), 1) == npos ? npos : name.find(name.front(), 1) - 1);
        if (!name.empty()) {
            const TCharset c = CharsetOfName(name);
            // Another encoding's page keeps that name: its sheets read in it.
            return c == TCharset::Unknown ? name : nameOf(c);
        }
    }
    return nameOf(DetectCharset(Bytes));
}

namespace {
// The value of a tag's attribute (lower case), and whether it is there at all.
std::optional<std::string> attrValue(std::string_view Tag, const std::vector<HtmlAttr>& Attrs, std::string_view Name)
{
    for (const HtmlAttr& a : Attrs)
        if (LowerCase(std::string(Tag.substr(a.nameBegin, a.nameEnd - a.nameBegin))) == Name)
            return a.hasValue ? LowerCase(std::string(Tag.substr(a.valueBegin, a.valueEnd - a.valueBegin))) : std::string();
    return std::nullopt;
}

bool namesStylesheet(const std::string& Rel)
{
    std::size_t at = 0;
    while (at < Rel.size()) {
        const std::size_t b = Rel.find_first_not_of(" \t\r\n\f", at);
        if (b == npos)
            break;
        const std::size_t e = std::min(Rel.find_first_of(" \t\r\n\f", b), Rel.size());
        if (Rel.compare(b, e - b, "stylesheet") == 0)
            return true;
        at = e;
    }
    return false;
}
}  // namespace

std::string KeepImportsCharset(const std::string& Html, const std::string& Charset)
{
    if (Charset.empty())
        return Html;
    std::string out;
    out.reserve(Html.size() + 256);
    std::size_t copied = 0;
    for (const HtmlToken& t : ScanHtml(Html)) {
        if (t.kind != HtmlToken::Kind::StartTag || (t.name != "script" && t.name != "link"))
            continue;
        const std::string_view tag = std::string_view(Html).substr(t.begin, t.end - t.begin);
        if (tag.size() < 2 || tag.back() != '>')
            continue;
        const std::vector<HtmlAttr> attrs = ParseTagAttrs(tag);
        if (attrValue(tag, attrs, "charset"))
            continue;
        if (t.name == "script" ? !attrValue(tag, attrs, "src") || attrValue(tag, attrs, "type") == "module"
                               : !attrValue(tag, attrs, "href") || !namesStylesheet(attrValue(tag, attrs, "rel").value_or("")))
            continue;
        // Before the ">", or before the "/" that ends an empty element ("<link ... />"); a "/"
        // that ends an unquoted value is the value's.
        std::size_t at = t.end - 1;
        if (Html[at - 1] == '/' && at - 2 > t.begin && std::string_view(" \t\r\n\"'").find(Html[at - 2]) != npos) {
            --at;
            if (std::isspace(static_cast<unsigned char>(Html[at - 1])))
                --at;
        }
        out.append(Html, copied, at - copied);
        out += " charset=\"" + Charset + "\"";
        copied = at;
    }
    out.append(Html, copied, npos);
    return out;
}

std::vector<std::string> ImportsReadOtherwise(const std::string& Html, const std::string& Charset)
{
    std::vector<std::string> out;
    if (Charset.empty())
        return out;
    const std::vector<HtmlToken> toks = ScanHtml(Html);
    for (std::size_t i = 1; i < toks.size(); ++i) {
        if (toks[i].kind != HtmlToken::Kind::Raw || toks[i - 1].name != "style")
            continue;
        const std::string_view css = std::string_view(Html).substr(toks[i].begin, toks[i].end - toks[i].begin);
        for (const CssRef& r : ScanCssRefs(css))
            if (r.inImport && std::find(out.begin(), out.end(), CssRefValue(css, r)) == out.end())
                out.push_back(CssRefValue(css, r));
    }
    return out;
}

std::string ImportsReadOtherwiseNote(const std::string& Html, const std::string& Charset)
{
    const std::vector<std::string> files = ImportsReadOtherwise(Html, Charset);
    if (files.empty())
        return {};
    std::string note = sj("次のﾌｧｲﾙはﾍﾟｰｼﾞの <style> から読み込まれるため文字ｺｰﾄﾞ（") + Charset +
                       sj("）を指定できず、保存したﾍﾟｰｼﾞ（Shift_JIS）ではﾌﾞﾗｳｻﾞでの読み方が変わることがあります：");
    for (const std::string& f : files)
        note += "\r\n  " + f;
    return note;
}

// --- style-sheet colours ------------------------------------------------------------------

namespace {

std::string padTo12(std::string v)
{
    if (v.size() < 12)
        v.append(12 - v.size(), ' ');
    return v;
}

bool notAColour(const std::string& v)
{
    for (char c : v) {
        if ((c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z'))
            return true;
        if (std::string(".,/!$%&()@\\=-^_<>*+").find(c) != npos)
            return true;
    }
    return false;
}

std::string cssForColourScan(const std::string& Css)
{
    std::string t = Css;
    for (;;) {
        const std::size_t a = t.find("/*");
        if (a == npos)
            break;
        const std::size_t z = t.find("*/", a + 2);
        if (z == npos)
            break;
        t.erase(a, z + 2 - a);
    }
    auto rep = [&t](const std::string& a, const std::string& b) { t = ReplaceAll(t, a, b); };
    rep(" url", ";url");
    rep(" #", ":#");
    rep("\r\n}", "}");
    rep("\r\n{", "{");
    rep("{\r\n", "{");
    rep("\t", " ");
    rep(": #", ":#");
    rep("\"#", ":#");
    rep(" url", ";url");
    rep(" #", ":#");
    for (char d = '0'; d <= '9'; ++d)
        rep(std::string(" ") + d, "\r\n ;" + std::string(1, d));
    for (char d = '0'; d <= '9'; ++d)
        rep(std::string(1, d) + "\r\n", std::string(1, d) + ";\r\n");
    for (const char* xs : {"ABCDEF", "abcdef"})
        for (const char* x = xs; *x; ++x)
            rep(std::string(1, *x) + "\r\n", std::string(1, *x) + ";\r\n");
    rep("::", ":");
    for (char d = '0'; d <= '9'; ++d)
        rep(std::string(1, d) + "}", std::string(1, d) + ";}");
    for (const char* xs : {"ABCDEF", "abcdef"})
        for (const char* x = xs; *x; ++x)
            rep(std::string(1, *x) + "}", std::string(1, *x) + ";\r\n}");
    rep(" }", " ;}");
    return t;
}

} // namespace

CssColorRows ExtractCssColors(const std::string& Css, bool DropDuplicates)
{
    CssColorRows out;
    const std::string text = cssForColourScan(Css);
    if (text.find(":#") == npos && text.find(" #") == npos)
        return out;
    std::string rest = text.empty() ? text : text.substr(0, text.size() - 1) + " \r\n" + text.back();
    std::string sel;
    std::vector<std::string> unique;
    std::size_t from = 0; // everything before it is done; the scan only moves forward
    for (;;) {
        std::size_t k = rest.find(":#", from);
        if (k == npos)
            break;
        // rules without colours are passed over
        for (;;) {
            const std::size_t c = rest.find('}', from);
            if (c == npos || c > k)
                break;
            from = c + 1;
            k = rest.find(":#", from);
            if (k == npos)
                break;
        }
        if (k == npos)
            break;
        const std::size_t semi = rest.find(';', k + 2);
        const std::size_t blank = rest.find(' ', k + 2);
        const std::size_t e = std::min(semi, blank);
        if (e == npos) {
            from = k + 2; // a value without an end: go on after it
            continue;
        }
        // A "#" before the rule's "{" belongs to a selector (div #main), not to a value.
        const std::size_t brace = rest.find('{', k + 2);
        if (brace != npos && brace < e) {
            rest[k] = ' ';
            continue;
        }
        const std::string head = rest.substr(from, e - from);
        const std::string cand = rest.substr(k + 1, e - k);
        from = std::min(rest.size(), e + 2);
        if (const std::size_t b = head.find('{'); b != npos) {
            sel = Trim(head.substr(0, b));
            if (const std::size_t c = sel.find('}'); c != npos)
                sel.erase(0, c + 1);
            sel = ReplaceAll(sel, ":#", " #");
        }
        std::string val = Trim(cand);
        if (const std::size_t c = val.find('}'); c != npos)
            val.erase(c);
        if (const std::size_t c = val.find(';'); c != npos)
            val.erase(c);
        val.erase(std::remove(val.begin(), val.end(), '"'), val.end());
        if (notAColour(val))
            continue;
        val = Trim(val);
        if (val == "#" || val.empty())
            continue; // "color:#;" names no colour; the scan goes on
        if (DropDuplicates)
            unique.push_back(padTo12(val));
        else
            out.Colors.push_back(padTo12(val) + " " + sel);
        out.Values.push_back(std::to_string(HtmlColorToColorDef(val)));
    }
    if (DropDuplicates) {
        std::stable_sort(unique.begin(), unique.end(),
                         [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
        for (const std::string& u : unique)
            if (out.Colors.empty() || LowerCase(out.Colors.back()) != LowerCase(u))
                out.Colors.push_back(u);
    }
    return out;
}

bool ParseColorRow(const std::string& Row, std::string& Name, std::string& Rest)
{
    const std::size_t p = Row.find(' ');
    if (Row.empty() || p == npos)
        return false;
    Name = Row.substr(0, p);
    Rest = ReplaceAll(Trim(Row.substr(p + 1)), ",", " ");
    return true;
}

RowColors ColorRowColors(const std::string& Row)
{
    RowColors c;
    const std::string w = Row.substr(0, Row.find(' '));
    if (w.empty() || w[0] != '#')
        return c;
    const int def = HtmlColorToColorDef(w);
    if (def < 0)
        return c;
    const unsigned r = def & 0xFF, g = (def >> 8) & 0xFF, b = (def >> 16) & 0xFF;
    c.Back = (r << 16) | (g << 8) | b;
    // Perceived brightness decides, so every colour keeps a readable text.
    const unsigned luma = (299 * r + 587 * g + 114 * b) / 1000;
    c.Text = luma < 128 ? 0xFFFFFF : 0x000000;
    return c;
}

// --- scripts ------------------------------------------------------------------------------

namespace {

bool startsNoCase(const std::string& s, std::size_t i, const char* p)
{
    for (std::size_t k = 0; p[k]; ++k) {
        if (i + k >= s.size() || LowerCase(std::string(1, s[i + k])) != LowerCase(std::string(1, p[k])))
            return false;
    }
    return true;
}

// After these a "/" begins a regular expression rather than a division.
bool regexMayFollow(const std::string& out)
{
    std::size_t i = out.size();
    while (i > 0 && (out[i - 1] == ' ' || out[i - 1] == '\t' || out[i - 1] == '\r' || out[i - 1] == '\n'))
        --i;
    if (i == 0)
        return true;
    const char c = out[i - 1];
    if (std::string("(,=:[!&|?{};+-*%<>~^").find(c) != npos)
        return true;
    for (const char* kw : {"return", "typeof", "case", "in", "of", "delete", "void", "throw", "new"}) {
        const std::size_t n = std::char_traits<char>::length(kw);
        if (i >= n && out.compare(i - n, n, kw) == 0 &&
            (i == n || !(std::isalnum(static_cast<unsigned char>(out[i - n - 1])) || out[i - n - 1] == '_')))
            return true;
    }
    return false;
}

} // namespace

std::string FixJS(const std::string& Text)
{
    std::string s = Trim(Text);
    if (s.empty())
        return "";
    s = ReplaceAll(ReplaceAll(s, "\r\n", "\n"), "\n", "\r\n");
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto copyUntil = [&](std::size_t j) {
        out.append(s, i, j - i);
        i = j;
    };
    while (i < n) {
        const char c = s[i];
        // literals and comments go out as they are
        if (c == '"' || c == '\'' || c == '`') {
            std::size_t j = i + 1;
            while (j < n && s[j] != c) {
                if (s[j] == '\\')
                    j += j + 2 < n && s[j + 1] == '\r' && s[j + 2] == '\n' ? 2 : 1; // a continued line is one escape
                else if (c != '`' && s[j] == '\n')
                    break;
                ++j;
            }
            copyUntil(std::min(n, j + 1));
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            const std::size_t j = s.find('\n', i);
            copyUntil(j == npos ? n : j);
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const std::size_t j = s.find("*/", i + 2);
            copyUntil(j == npos ? n : j + 2);
            continue;
        }
        if (c == '/' && regexMayFollow(out)) {
            std::size_t j = i + 1;
            bool inClass = false;
            while (j < n && s[j] != '\n') {
                if (s[j] == '\\')
                    ++j;
                else if (s[j] == '[')
                    inClass = true;
                else if (s[j] == ']')
                    inClass = false;
                else if (s[j] == '/' && !inClass)
                    break;
                ++j;
            }
            copyUntil(std::min(n, j + 1));
            continue;
        }
        if (c == ')' && i + 1 < n && s[i + 1] == '{') {
            out += ")\r\n{";
            i += 2;
            continue;
        }
        if (c == ';' && i + 1 < n && s[i + 1] == '}') {
            out += ";}\r\n\r\n";
            i += 2;
            continue;
        }
        if (c == ';') {
            out += ";\r\n";
            ++i;
            continue;
        }
        if (c == '(' && startsNoCase(s, i, "(function()")) {
            out += "\r\n";
            out.append(s, i, 10); // its ")" may still open a block
            i += 10;
            continue;
        }
        if ((c == 'f' || c == 'F') && out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0 &&
            startsNoCase(s, i, "function ")) {
            out += "\r\nfunction ";
            i += 9;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// --- result lists -------------------------------------------------------------------------

int ListBoxSearch(const std::vector<std::string>& Items, const std::string& Word, int& Position)
{
    if (Items.empty())
        return -1;
    const std::string w = TrimWideSpaces(Trim(Word));
    if (w.empty())
        return -1;
    const int last = static_cast<int>(Items.size()) - 1;
    if (Position > last)
        return -1;
    for (int i = Position < 0 ? 0 : Position + 1; i <= last; ++i)
        if (PosEx(w, Items[static_cast<std::size_t>(i)]) > 0) {
            Position = i;
            return i;
        }
    Position = -1;
    return -1;
}

std::string IndentResultAsHtml(const std::vector<std::string>& FinalLines, const std::string& HeadSource,
                               const std::string& BodyTag, const std::vector<std::string>& SaveLines)
{
    std::string t;
    for (const auto& l : FinalLines)
        t += l + "\r\n";
    if (t.find("<body") != npos)
        return t;
    std::string out = RenameCharsetDecls(HeadSource, "Shift_JIS") + BodyTag + "\r\n";
    for (const auto& l : SaveLines)
        out += l + "\r\n";
    return out;
}

// --- names, attributes and frames of an opened page -------------------------------------

std::string UrlShortName(const std::string& Url)
{
    std::string s = Url;
    for (const char* p : {"http://wwwz.", "http://www11.", "http://www10.", "http://www9.", "http://www8.", "http://www7.",
                          "http://www6.", "http://www5.", "http://www4.", "http://www3.", "http://www2.", "http://www1.",
                          "http://www.", "http://", ".html", ".htm"})
        s = ReplaceAllIgnoreCase(s, p, "");
    if (s.size() > 1 && s.back() == '/')
        s.pop_back();
    const std::size_t slash = s.rfind('/');
    if (slash != npos)
        s = s.substr(slash + 1);
    return LastChars(s, 9);
}

std::string LocalFileCaptionName(const std::string& FileName)
{
    return LastChars(filePart(ChangeFileExtension(FileName, "")), 9);
}

FrameItemTarget FrameItemTargetOf(const std::string& Item)
{
    FrameItemTarget r;
    if (PosText("http://", Item) > 0 || PosText("https://", Item) > 0) {
        r.Fetch = true;
        r.Target = Item;
        return r;
    }
    r.Target = ReplaceFirst(Item, "file://", "");
    return r;
}

std::string FrameTextCleanup(const std::string& Text) { return ReplaceAll(Text, "\r\n\r\n\r\n", "\r\n"); }

// --- saving the edited page ---------------------------------------------------------------

namespace {

std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

// The lines of a text, each with where it starts against raw content (script, style, pre,
// textarea, xmp): Inside when it starts within such content, so that it is written as it
// stands, blank or not; Closing when it starts at the content's end tag, where nothing may be
// put before it without landing inside the element.
struct RawLine {
    std::string text;
    bool inside = false, closing = false;
    std::size_t rawEnd = npos; // of an inside line: where in it the content ends, if it does
};
std::vector<RawLine> rawLines(const std::string& t)
{
    std::vector<std::pair<std::size_t, std::size_t>> raw;
    // A comment over several lines is kept as it stands too, blank lines included.
    for (const HtmlToken& k : ScanHtml(t, HtmlRawText::KeepPre))
        if (k.kind == HtmlToken::Kind::Raw ||
            (k.kind == HtmlToken::Kind::Comment && t.find('\n', k.begin) < k.end))
            raw.emplace_back(k.begin, k.end);
    std::vector<RawLine> out;
    std::size_t at = 0, r = 0;
    while (at < t.size()) {
        const std::size_t nl = t.find('\n', at);
        const std::size_t end = nl == npos ? t.size() : nl;
        RawLine l;
        l.text = t.substr(at, end - at);
        if (!l.text.empty() && l.text.back() == '\r')
            l.text.pop_back();
        while (r < raw.size() && raw[r].second < at)
            ++r;
        if (r < raw.size() && raw[r].first < at) {
            l.inside = at < raw[r].second;
            l.closing = at == raw[r].second;
            if (l.inside && raw[r].second < at + l.text.size())
                l.rawEnd = raw[r].second - at;
        }
        out.push_back(std::move(l));
        at = nl == npos ? t.size() : nl + 1;
    }
    return out;
}

// Removes the markup tokens of a line for which pred holds; the line's text stays.
template <class Pred> std::string removeTokens(const std::string& line, Pred pred)
{
    std::string out;
    std::size_t at = 0;
    for (const HtmlToken& t : ScanHtml(line, HtmlRawText::KeepPre)) {
        if (!pred(t, line.substr(t.begin, t.end - t.begin)))
            continue;
        out.append(line, at, t.begin - at);
        at = t.end;
    }
    out.append(line, at, npos);
    return out;
}

// Where a title element that begins and ends on a line shares it with other elements of the head
// (a head written on one line): its start and past its end, or nothing.
std::pair<std::size_t, std::size_t> titleAmongOthers(const std::string& line)
{
    std::size_t b = npos, e = npos;
    bool others = false;
    for (const HtmlToken& t : ScanHtml(line, HtmlRawText::KeepPre)) {
        if (t.isTag() && t.name == "title") {
            if (t.kind == HtmlToken::Kind::StartTag && b == npos)
                b = t.begin;
            else if (t.kind == HtmlToken::Kind::EndTag && b != npos && e == npos)
                e = t.end;
        } else if (t.kind == HtmlToken::Kind::StartTag && t.name != "head" && t.name != "html") {
            others = true;
        }
    }
    if (b == npos || e == npos || !others)
        return {npos, npos};
    return {b, e};
}

} // namespace

std::string SaveGUILocalPageText(const std::string& Text)
{
    // Frames first, so that no step below reads or reshapes the text the marks hold.
    std::string t = EnableIframes(Text);
    std::vector<std::string> out;
    for (const char* x : {"<?xml", "<?XML"}) {
        const std::string inner = TextBetween(t, x, "?>");
        if (!inner.empty()) {
            out.push_back(x + inner + "?>");
            t = DeleteBetween(t, x, "?>");
            break;
        }
    }
    // The page's own document type and html start tag stay as the file has them: a page is
    // not given another type or language than its own.
    {
        std::size_t p = t.find("<!DOC");
        if (p == npos)
            p = t.find("<!doc");
        const std::size_t g = p == npos ? npos : t.find('>', p);
        if (g != npos) {
            out.push_back(t.substr(p, g + 1 - p));
            t.erase(p, g + 1 - p);
        }
    }
    // Comments before the html start tag (a licence notice above the page) stay before it, and
    // those between it and the head start between them: left in the rest they would be written
    // inside the head.
    const auto keepComments = [&](std::size_t from, std::size_t until) {
        std::vector<std::string> comments;
        std::size_t at = from;
        while (at < until) {
            if (std::isspace(static_cast<unsigned char>(t[at]))) {
                ++at;
            } else if (t.compare(at, 4, "<!--") == 0) {
                const std::size_t e = t.find("-->", at + 4);
                if (e == npos || e + 3 > until)
                    break;
                comments.push_back(t.substr(at, e + 3 - at));
                at = e + 3;
            } else {
                break;
            }
        }
        if (at == until && !comments.empty()) {
            out.insert(out.end(), comments.begin(), comments.end());
            t.erase(from, until - from);
        }
    };
    {
        std::size_t h = npos;
        for (const char* x : {"<HTML", "<html"})
            if (const std::size_t p = t.find(x);
                p != npos && (p + 5 >= t.size() || t[p + 5] == '>' || std::isspace(static_cast<unsigned char>(t[p + 5]))))
                h = std::min(h, p);
        if (h != npos)
            keepComments(0, h);
    }
    std::size_t afterHtml = npos;
    for (const char* h : {"<HTML", "<html"}) {
        const std::size_t p = t.find(h);
        if (p == npos || (p + 5 < t.size() && t[p + 5] != '>' && !std::isspace(static_cast<unsigned char>(t[p + 5]))))
            continue;
        const std::size_t g = t.find('>', p);
        if (g == npos)
            continue;
        out.push_back(t.substr(p, g + 1 - p));
        t.erase(p, g + 1 - p);
        if (afterHtml == npos)
            afterHtml = p;
    }
    if (afterHtml != npos) {
        const std::size_t head = static_cast<std::size_t>(std::max(0, PosText("<head", t) - 1));
        if (PosText("<head", t) > 0 && head >= afterHtml)
            keepComments(afterHtml, head);
    }
    if (PosText("<head>", t) > 0) {
        out.push_back("<head>");
        t = ReplaceAllIgnoreCase(t, "<head>", "");
    }
    // The title as the page writes it, in any case and with its attributes (DocBook's
    // "<title xmlns:d=...>"): read as a bare "<title>" only, such a title lost its text.
    std::string title, titleStart = "<title>";
    if (TitleElement te; FindTitleElement(t, te)) {
        if (t[te.TextBegin - 2] != '/')
            titleStart = "<title" + t.substr(te.Start + 6, te.TextBegin - (te.Start + 6));
        title = t.substr(te.TextBegin, te.TextEnd - te.TextBegin);
    }
    title = TitleOnOneLine(title);
    t = ReplaceAll(ReplaceAll(t, "<IFRAME", "<iframe"), "</IFRAME>", "</iframe>");

    const std::string titleLine = titleStart + title + "</title>";
    bool titleWritten = false, metaRun = false, inTitle = false;
    // The title element and websphere marks leave a line; the rest stays.
    const auto leaving = [&](const HtmlToken& tok, const std::string& s) {
        if (tok.kind == HtmlToken::Kind::StartTag && tok.name == "title") {
            inTitle = true;
            return true;
        }
        if (tok.kind == HtmlToken::Kind::EndTag && tok.name == "title") {
            inTitle = false;
            return true;
        }
        return inTitle || (tok.isMarkup() && LowerCase(s).find("websphere") != npos);
    };
    for (const RawLine& rl : rawLines(t)) {
        if (rl.inside) {
            // Scripts, style sheets and preformatted text go out as they stand, blank lines too.
            if (rl.rawEnd == npos) {
                out.push_back(rl.text);
                continue;
            }
            // What follows the content's end tag on its line is read as any line: a title there
            // leaves it (it was written a second time, after the head), and the title goes
            // before a head end there.
            std::string rest = removeTokens(rl.text.substr(rl.rawEnd), leaving);
            if (const std::size_t h = LowerCase(rest).find("</head"); h != npos) {
                if (!titleWritten && !title.empty()) {
                    rest.insert(h, titleLine);
                    titleWritten = true;
                }
                metaRun = false;
            }
            out.push_back(rl.text.substr(0, rl.rawEnd) + rest);
            continue;
        }
        std::string line;
        // A head written on one line keeps its order: the title stays between its neighbours.
        if (const auto [tb, te] = titleAmongOthers(rl.text); !titleWritten && !inTitle && tb != npos) {
            line = removeTokens(rl.text.substr(0, tb), leaving) + titleLine + removeTokens(rl.text.substr(te), leaving);
            titleWritten = true;
        } else {
            line = removeTokens(rl.text, leaving);
        }
        if (inTitle && line.find('<') == npos) {
            continue; // title text over several lines
        }
        const std::string l = LowerCase(line);
        const std::size_t headEnd = l.find("</head");
        // The title never goes before the end tag of a style sheet or script whose content the
        // meta line opened: it would be written inside it.
        if (l.find("<meta") != npos) {
            metaRun = true;
        } else if (metaRun && !Trim(line).empty() && !rl.closing) {
            if (!titleWritten)
                out.push_back(titleLine);
            titleWritten = true;
            metaRun = false;
        }
        if (!titleWritten && headEnd != npos && !title.empty()) {
            // On the line where a sheet's or script's content ends, the title goes between that
            // end tag and the head end; on any other line, on a line of its own before it.
            if (rl.closing)
                line.insert(headEnd, titleLine);
            else
                out.push_back(titleLine);
            titleWritten = true;
        }
        // Nothing after the head's end is in the head: a meta run open there ends with it.
        if (headEnd != npos)
            metaRun = false;
        if (!Trim(line).empty())
            out.push_back(line);
    }
    if (!titleWritten && !title.empty()) {
        // no head end: the title goes right after the head start
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] == "<head>") {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, titleLine);
                titleWritten = true;
                break;
            }
        // No head start either (a page that has no head element): after the html start tag,
        // or the declarations; never after the document's end.
        for (std::size_t i = 0; !titleWritten && i < out.size(); ++i)
            if (StartsWithNoCase(out[i], "<html")) {
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, titleLine);
                titleWritten = true;
            }
        if (!titleWritten) {
            std::size_t at = 0;
            while (at < out.size() && (out[at].compare(0, 2, "<?") == 0 || StartsWithNoCase(out[at], "<!DOCTYPE")))
                ++at;
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), titleLine);
        }
    }
    return joinCrLf(out);
}

std::string RemoveWinDiskRoot(const std::string& Text, const std::string& Root)
{
    std::string t;
    t.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '"' && i + 3 < Text.size() && std::isalpha(static_cast<unsigned char>(Text[i + 1])) &&
            Text[i + 2] == ':' && Text[i + 3] == '/') {
            t += '"';
            i += 2;
            continue;
        }
        t += Text[i];
    }
    t = ReplaceAll(t, "=\"//", "=\"/");
    t = ReplaceAll(t, "src=/", "src=\"/");
    if (!Trim(Root).empty())
        t = ReplaceAll(t, "\"@", "\"http://" + Trim(Root));
    return t;
}

std::string CheckRemoveFolder(const std::string& Text, std::vector<std::string>& Found)
{
    Found.clear();
    for (const char* prefix : {"c:/", "C:/", "d:/", "D:/", "e:/", "E:/", "f:/", "F:/", "g:/", "G:/"}) {
        const std::string start(prefix, 2);
        std::size_t from = 0;
        for (std::size_t p = Text.find(prefix, from); p != npos; p = Text.find(prefix, from)) {
            const std::size_t q = Text.find('"', p + 2);
            Found.push_back(start + Text.substr(p + 2, (q == npos ? Text.size() : q) - p - 2));
            from = p + 1;
        }
    }
    return Found.empty() ? "" : sj("<img・・>等のTag内に、【 ﾛｰｶﾙ・ﾌｧｲﾙのﾌｫﾙﾀﾞｰ 】が、含まれています  ");
}

namespace {

// The opened file's folder taken out of attribute values and url() references only.
std::string removeFolderFromReferences(const std::string& text, const std::string& folder)
{
    if (folder.empty())
        return text;
    std::string out;
    std::size_t at = 0;
    for (const HtmlToken& t : ScanHtml(text)) {
        if (t.kind != HtmlToken::Kind::StartTag)
            continue;
        const std::string tag = text.substr(t.begin, t.end - t.begin);
        std::string fixed = tag;
        const auto attrs = ParseTagAttrs(tag);
        for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
            if (!it->hasValue)
                continue;
            const std::string v = tag.substr(it->valueBegin, it->valueEnd - it->valueBegin);
            const std::string nv = ReplaceAllIgnoreCase(v, folder, "");
            if (nv != v)
                fixed.replace(it->valueBegin, it->valueEnd - it->valueBegin, nv);
        }
        if (fixed == tag)
            continue;
        out.append(text, at, t.begin - at);
        out += fixed;
        at = t.end;
    }
    out.append(text, at, npos);
    // url(...) in style elements and style attributes
    std::string res;
    std::size_t i = 0;
    for (std::size_t u = PosText("url(", out) ? static_cast<std::size_t>(PosText("url(", out) - 1) : npos; u != npos;) {
        const std::size_t close = out.find(')', u + 4);
        if (close == npos)
            break;
        res.append(out, i, u + 4 - i);
        res += ReplaceAllIgnoreCase(out.substr(u + 4, close - u - 4), folder, "");
        i = close;
        const int next = PosEx("url(", out, static_cast<int>(close) + 1);
        u = next > 0 ? static_cast<std::size_t>(next - 1) : npos;
    }
    res.append(out, i, npos);
    return res;
}

} // namespace

std::string MarkedSaveText(const std::string& Head, const std::string& Body, const std::string& Folder,
                           const std::string& Root, const std::string& MarkSource)
{
    // Frames first, so that no step below reads or reshapes the text the marks hold. The page's
    // own declarations name Shift_JIS; a script's or style sheet's charset names that file's
    // encoding, which this save does not change, and stays.
    std::string t = RenameCharsetDecls(RestructureHead(EnableIframes(Head)), "Shift_JIS") + EnableIframes(Body) + "\r\n</html>";
    t = removeFolderFromReferences(t, Folder);
    // Blank lines go, except inside raw content; a line starting with ">" joins the tag before.
    std::vector<std::string> kept;
    {
        const auto toks = ScanHtml(t, HtmlRawText::KeepPre);
        std::vector<std::pair<std::size_t, std::size_t>> raw;
        for (const HtmlToken& k : toks)
            if (k.kind == HtmlToken::Kind::Raw)
                raw.emplace_back(k.begin, k.end);
        std::size_t at = 0, r = 0;
        while (at <= t.size()) {
            std::size_t nl = t.find('\n', at);
            const std::size_t end = nl == npos ? t.size() : nl;
            std::string l = t.substr(at, end - at);
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            while (r < raw.size() && raw[r].second <= at)
                ++r;
            const bool inRaw = r < raw.size() && raw[r].first < at + 1 && at < raw[r].second;
            if (inRaw || !Trim(l).empty())
                kept.push_back(l);
            if (nl == npos)
                break;
            at = nl + 1;
        }
    }
    t = joinCrLf(kept);
    t = RestructureHead(t);
    // Ids stay as the page wrote them: other pages link to them too ("page.html#_intro").
    t = NormalizeHtmlSource(t, false);
    t = RemoveWinDiskRoot(t, Root);
    t = NormalizeHtmlForSjis(t);
    const std::string mark = "<!-- made from \"" + MarkSource + "\" by VORN-KYMBrowser -->";
    std::vector<std::string> out;
    for (const std::string& line : splitLines(t)) {
        // blank lines left here belong to raw content (dropped above everywhere else)
        if (line.find("<!-- saved from ") != npos)
            continue;
        if (line.find("<HEAD>") != npos)
            out.push_back(mark);
        if (line.find("<head>") != npos)
            out.push_back(mark);
        out.push_back(line);
    }
    t = joinCrLf(out);
    t = ReplaceAllIgnoreCase(t, "charset=Shift-JIS", "charset=Shift_JIS");
    t = ReplaceAll(t, "--><!--", "-->\r\n<!--");
    return ReplaceAllIgnoreCase(t, "</table><!--", "</table>\r\n<!--");
}

// --- style sheets and scripts of the page ---------------------------------------------------

std::string ResolveSheetReference(const std::string& Ref, const std::string& DocUrl, const std::string& BaseUrl,
                                  const std::string& BaseHref, bool Script)
{
    if (StartsWithNoCase(Ref, "http://") || StartsWithNoCase(Ref, "https://"))
        return Ref;
    if (!Ref.empty() && Ref[0] == '/')
        return BaseUrl + Ref.substr(1);
    if (Script)
        return BaseHref.empty() ? MakeAbsoluteUrl(DocUrl, Ref) : MakeAbsoluteUrlWithBase(DocUrl, Ref, BaseHref);
    if (BaseHref.empty() || BaseHref == "/")
        return MakeAbsoluteUrl(DocUrl, Ref);
    std::string r = Ref;
    if (r.compare(0, 2, "./") == 0)
        r.erase(0, 2);
    if (!r.empty() && r[0] == '/')
        r.erase(0, 1);
    return BaseHref + r;
}

std::string ConvertSheetText(const std::string& Text, int Item)
{
    switch (Item) {
    case 1: // line ends made CRLF; blank lines stay
        return EucToSjisMarked(NormalizeLineBreaks(Text));
    case 2: {
        std::string t = Text;
        if (t.compare(0, 3, "\xEF\xBB\xBF") == 0)
            t.erase(0, 3);
        return Utf8ToAnsi(t);
    }
    case 4: return JisToSjisByDesignations(Text);
    case 5: return Text;
    default: return ConvertTextToSjis(Text, ccmAuto);
    }
}

bool IsHtmlPageText(const std::string& Text)
{
    std::string t = Text;
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0)
        t.erase(0, 3);
    t = TrimLeft(t);
    return StartsWithNoCase(t, "<!doctype") || StartsWithNoCase(t, "<html");
}

std::string SheetFileBlock(const std::string& Name, const std::string& Text)
{
    std::string out = sj("/*********■■【 ") + Name + sj(" 】●● **********/") + "\r\n\r\n";
    for (const auto& l : splitLines(Text))
        out += l + "\r\n";
    out += "\r\n/* " + std::string(77, '=') + " */\r\n\r\n";
    return out;
}

std::string CaptionFolder(const std::string& Caption)
{
    std::string c = Caption;
    const std::string open = sj("【");
    const std::string close = sj("】");
    const std::size_t a = c.find(open);
    if (a != npos)
        c = c.substr(a + open.size());
    const std::size_t z = c.rfind(close);
    if (z != npos)
        c = c.substr(0, z);
    c = Trim(c);
    std::size_t cut = npos;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const auto b = static_cast<unsigned char>(c[i]);
        if (c[i] == '/' || c[i] == '\\' || c[i] == ':')
            cut = i;
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < c.size())
            ++i; // a trail byte can be "\": never a separator
    }
    return cut == npos ? "" : c.substr(0, cut + 1);
}

std::vector<std::string> TidySheetList(const std::vector<std::string>& Items)
{
    std::vector<std::string> sorted = Items;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::string> out;
    for (const std::string& item : sorted) {
        std::error_code ec;
        if (item.find(' ') != npos && !fs::exists(fs::path(ToSystemPath(item)), ec))
            continue;
        const int css = PosText(".css", item);
        out.push_back(css > 0 ? item.substr(0, static_cast<std::size_t>(css) + 3) : item);
    }
    return out;
}

// --- keyword searches ------------------------------------------------------------------------

std::vector<std::string> EdictScan(const std::string& Keywords)
{
    std::vector<std::string> words;
    std::string s = TrimWideSpaces(Trim(Keywords));
    s = ReplaceAll(s, sj("　"), "  ");
    s = ReplaceAll(s, "  ", " ");
    s = ReplaceAll(s, " ", ",");
    if (s.empty())
        return words;
    const std::size_t n = s.size();
    auto isCtl = [&](std::size_t i) { return static_cast<unsigned char>(s[i]) < 0x20; };
    std::size_t i = 0;
    while (i < n && isCtl(i))
        ++i;
    for (;;) {
        std::string field;
        if (i < n && s[i] == '"') {
            ++i;
            while (i < n) {
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += s[i++];
            }
        } else {
            while (i < n && s[i] != ',' && !isCtl(i))
                field += s[i++];
        }
        words.push_back(field);
        while (i < n && isCtl(i))
            ++i;
        if (i < n && s[i] == ',') {
            ++i;
            while (i < n && isCtl(i))
                ++i;
            if (i >= n) {
                words.push_back(""); // a comma at the end leaves an empty last word
                break;
            }
            continue;
        }
        if (i >= n)
            break;
    }
    return words;
}

std::string FormatHitLine(int Line, int Column)
{
    std::string l = std::to_string(Line);
    if (l.size() < 4)
        l.insert(0, 4 - l.size(), ' ');
    std::string c = std::to_string(Column);
    if (c.size() < 2)
        c.insert(0, 2 - c.size(), '0');
    return l + "/" + c;
}

bool ParseHitLine(const std::string& Item, int& Line, int& Column)
{
    const std::size_t slash = Item.find('/');
    if (slash == npos)
        return false;
    auto number = [](std::string t) {
        t = Trim(t);
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != npos)
            return 0;
        return std::stoi(t);
    };
    Line = number(Item.substr(0, slash));
    std::string rest = Item.substr(slash + 1);
    if (const std::size_t b = rest.find(' '); b != npos)
        rest.erase(b);
    Column = number(rest);
    return true;
}

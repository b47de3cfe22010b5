#include "nettools/CodeConvert.h"
#include "base/SystemErrors.h"
#include "encoding/SjisBytes.h"

#include "encoding/DamagedBytes.h"
#include "base/FileUtils.h"
#include "html/HtmlNormalize.h"
#include "encoding/JCode.h"
#include "encoding/LargeBuffer.h"
#include "base/LineEnds.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "encoding/Utf8Bytes.h"
#include "net/WebFetch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A UTF-8 byte-order mark is no character of the text; converted, it would read as "?".
std::string utf8TextToSjis(const std::string &S)
{
    if (S.size() >= 3 && S.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToAnsi(S.substr(3));
    return Utf8ToAnsi(S);
}

// A JIS-family source (EUC-JP or ISO-2022-JP, CR LF line ends) as UTF-8 by its own table when
// its Shift_JIS form would not keep it: a character the JIS table names apart from code page
// 932 ("〜" U+301C, "−" U+2212, "¥" after ESC ( J), a JIS X 0212 character Shift_JIS lacks or
// writes back as another code. "" when the Shift_JIS form keeps it whole.
std::string jisFamilyUtf8(const std::string &Source, int Code)
{
    if (Code == cvEuc) {
        if (EucReadsAsCp932(Source)) return {};
        // Not one conditional expression: its two sides would make a copy of a clean text.
        if (HasStrayEucBytes(Source)) return EucToUtf8ByJisTable(MarkStrayEucBytes(Source));
        return EucToUtf8ByJisTable(Source);
    }
    if (JisReadsAsCp932(Source)) return {};
    return JisToUtf8ByJisTable(Source);
}

} // namespace

std::string TerminateLines(std::string S)
{
    S = NormalizeLineBreaks(std::move(S));
    if (!S.empty() && S.back() != '\n') S += "\r\n";
    return S;
}

std::string SjisToUtf16LeBytes(const std::string &Sjis)
{
    return AnsiToUtf16LeBytes(Sjis, "\xFF\xFE");
}

std::string SwapUtf16Order(std::string Bytes)
{
    for (size_t i = 0; i + 1 < Bytes.size(); i += 2) std::swap(Bytes[i], Bytes[i + 1]);
    return Bytes;
}

std::string FinishConvText(std::string Sjis)
{
    return RenameCharsetDecls(NormalizeLineBreaks(std::move(Sjis)), "Shift_JIS");
}

bool IsUtf16File(std::string_view FileBytes)
{
    return IsUtf16Text(FileBytes);
}

namespace {

// What a read converted on the way in (ReadConvFileSource): the text of a "UTF-8", "UTF-8N" or
// "EUC-JP" read as the right pane takes it. While keeps, text is the Shift_JIS text; an EUC-JP
// text that Shift_JIS would not keep (a JIS X 0212 character, "〜" as its table names it) is
// UTF-8 by its own table instead, in the same buffer, and a UTF-8 text that Shift_JIS would not
// keep is the source itself: text is then empty.
struct PieceConversion {
    int code = cvSjis;
    std::string text;
    bool keeps = true;
    size_t at = 0; // source bytes converted so far
    bool started = false;
    size_t fileSize = 0; // the source is at least this long
    size_t populated = 0; // text's room backed already
    // Converts the source's bytes from at up to End (a line's end, or the text's).
    void convert(const std::string &Source, size_t End);
};

bool streamsConversion(int CharCode)
{
    return CharCode == cvUtf8 || CharCode == cvUtf8N || CharCode == cvEuc;
}

TConvRead readConvSource(std::string FileBytes, int CharCode, TConvBytes Form, std::string Utf16AsUtf8,
                         TCharset Utf16Mark, TCharset Utf16Order, PieceConversion *Pre)
{
    TConvRead r;
    std::string s;
    // Whether the conversion keeps every CR and LF as it is and makes none: then the text has
    // the source's unified line ends already.
    bool unified = false;
    // Whether the text is the source's bytes, bar its declarations.
    bool asIs = false;
    // The text as UTF-8 when its Shift_JIS form lacks some of its characters (CR LF line ends).
    std::string utf8;
    TCharset detected = TCharset::Unknown;
    if (Form == TConvBytes::Utf16Decoded ||
        (Form == TConvBytes::Raw && (CharCode == cvUtf16 || (CharCode == cvAuto && IsUtf16File(FileBytes))))) {
        // Line ends are found only after decoding: a byte 0x0A can be half of any character.
        if (Form == TConvBytes::Utf16Decoded) {
            r.Source = std::move(FileBytes);
            utf8 = std::move(Utf16AsUtf8);
            r.Utf16Mark = Utf16Mark;
            r.Utf16Order = Utf16Order == TCharset::Utf16Be ? Utf16Order : TCharset::Utf16Le;
        } else {
            const TCharset mark = DeclaredCharset(std::string_view(FileBytes).substr(0, 2));
            r.Utf16Mark = mark == TCharset::Utf16Le || mark == TCharset::Utf16Be ? mark : TCharset::Unknown;
            r.Utf16Order = Utf16ByteOrder(FileBytes);
            if (!Utf16BytesFitSjis(FileBytes)) utf8 = Utf16BytesToUtf8(FileBytes, true);
            r.Source = Utf16BytesToSjis(std::move(FileBytes), true);
        }
        r.SourceUtf8 = utf8;
        r.Read = cvUtf16;
        asIs = true;
    } else {
        r.Source = Form == TConvBytes::LinesUnified ? std::move(FileBytes) : NormalizeLineBreaks(std::move(FileBytes));
        if (CharCode == cvAuto) {
            // Judged once here: a text read as Shift_JIS is the source as it stands.
            if (r.Source.compare(0, 3, "\xEF\xBB\xBF") == 0) detected = TCharset::Utf8;
            else {
                detected = DetectCharset(r.Source);
                asIs = detected != TCharset::Euc && detected != TCharset::Jis && detected != TCharset::Utf8;
            }
        }
        r.Utf8Mark = r.Source.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (CharCode != cvAuto) r.Read = CharCode;
        else if (detected == TCharset::Utf8) r.Read = cvUtf8;
        else if (detected == TCharset::Euc) r.Read = cvEuc;
        else if (detected == TCharset::Jis) r.Read = cvJis;
        if (r.Read != cvUtf8 && r.Read != cvUtf8N) r.Utf8Mark = false;
        // What Shift_JIS cannot hold is kept as UTF-8, for the pane and the saves to show and
        // write: a UTF-8 text's characters without a faithful Shift_JIS form ("©", "—"), a
        // JIS-family text's characters as its own table names them ("〜" U+301C, "¥" after
        // ESC ( J) and an EUC-JP text's JIS X 0212 characters. Each is learnt by a scan before
        // any copy: the text then goes to UTF-8 alone, and its Shift_JIS form is made only if
        // asked for (text()), not thrown away at twice the file's size on a large read.
        const bool utf8Source = CharCode == cvUtf8 || CharCode == cvUtf8N || (CharCode == cvAuto && detected == TCharset::Utf8);
        if (utf8Source) {
            const size_t mark = r.Utf8Mark || r.Source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
            if (!(Pre ? Pre->keeps : Utf8FitsSjis(std::string_view(r.Source).substr(mark)))) utf8 = r.Source.substr(mark);
        } else if (r.Read == cvEuc || r.Read == cvJis) {
            if (Pre && !Pre->keeps) utf8 = std::move(Pre->text);
            else if (!Pre) utf8 = jisFamilyUtf8(r.Source, r.Read);
        }
        if (!utf8.empty()) {
            r.Utf8 = RenameCharsetDecls(std::move(utf8), "Shift_JIS");
            return r;
        }
        switch (CharCode) {
        case cvAuto:
            if (!asIs) s = ConvertTextToSjis(r.Source, ccmAuto);
            break;
        case cvSjis: asIs = true; break;
        case cvEuc:
            s = Pre ? std::move(Pre->text) : EucToSjisMarked(r.Source);
            unified = true;
            break;
        case cvUtf8:
        case cvUtf8N:
            s = Pre ? std::move(Pre->text) : utf8TextToSjis(r.Source);
            unified = true;
            break;
        case cvJis:
            // Read by its designations; line ends inside two-byte mode are unified after.
            s = JisToSjisByDesignations(r.Source);
            break;
        default: unified = true; break;
        }
    }
    if (!utf8.empty()) r.Utf8 = RenameCharsetDecls(std::move(utf8), "Shift_JIS");
    // The text is Shift_JIS now and its declarations say so; the same names in its prose are
    // the user's words and stay.
    if (asIs && !HasCharsetDeclsToRename(r.Source, "Shift_JIS")) {
        r.TextIsSource = true;
        return r;
    }
    if (asIs) {
        // The source stays for the left pane: the right one is its copy, renamed on the way.
        r.OwnText = RenameCharsetDeclsCopy(r.Source, "Shift_JIS");
        return r;
    }
    if (!unified) s = NormalizeLineBreaks(std::move(s));
    r.OwnText = RenameCharsetDecls(std::move(s), "Shift_JIS");
    return r;
}

} // namespace

TConvRead ReadConvSource(std::string FileBytes, int CharCode, TConvBytes Form, std::string Utf16AsUtf8,
                         TCharset Utf16Mark, TCharset Utf16Order)
{
    return readConvSource(std::move(FileBytes), CharCode, Form, std::move(Utf16AsUtf8), Utf16Mark, Utf16Order,
                          nullptr);
}

std::string ConvertLeftToRight(const std::string &Source, int OutCode)
{
    switch (OutCode) {
    case cvEuc: return RenameCharsetDecls(EucToSjisB(Source), "Shift_JIS");
    case cvUtf8:
    case cvUtf8N: return utf8TextToSjis(Source);
    case cvJis: return RenameCharsetDecls(JisToSjisByDesignations(Source), "Shift_JIS");
    default: return Source;
    }
}

TConvPane ConvertLeftToRightPane(const std::string &Source, bool SourceIsUtf8, bool SourceIsDecoded, int OutCode)
{
    TConvPane r;
    if (IsUnicodeOutput(OutCode)) {
        const std::string_view body = std::string_view(Source).substr(Source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
        // Only a text that is UTF-8 (a stray bad byte forgiven) is read as UTF-8: Shift_JIS
        // read so would be "?" wherever it is not ASCII.
        const bool utf8 = SourceIsUtf8 || (!SourceIsDecoded && DetectCharset(body) == TCharset::Utf8);
        if (utf8) {
            std::string u = RenameCharsetDecls(NormalizeLineBreaks(std::string(body)), "Shift_JIS");
            if (Utf8FitsSjis(u)) r.Bytes = Utf8ToAnsi(u);
            else {
                r.Bytes = std::move(u);
                r.Utf8 = true;
            }
            return r;
        }
        // Decoded already, or no UTF-8 to read: the source as it stands.
        r.Bytes = Source;
        return r;
    }
    if (SourceIsUtf8 || SourceIsDecoded) {
        // Characters already (a UTF-16 file, the clipboard), not bytes of the item's encoding:
        // kept whole here; what the output lacks is for the caller to settle.
        r.Bytes = RenameCharsetDecls(Source, "Shift_JIS");
        r.Utf8 = SourceIsUtf8;
        return r;
    }
    if (OutCode == cvEuc || OutCode == cvJis) {
        // Read as a read by the item reads it: what Shift_JIS would change stays as UTF-8.
        std::string u = jisFamilyUtf8(Source, OutCode);
        if (!u.empty()) {
            r.Bytes = RenameCharsetDecls(std::move(u), "Shift_JIS");
            r.Utf8 = true;
            return r;
        }
    }
    r.Bytes = ConvertLeftToRight(Source, OutCode);
    return r;
}

int ResolveOutCode(int OutCode, int ReadCode)
{
    if (OutCode != cvAuto) return OutCode;
    return ReadCode > cvAuto && ReadCode <= cvJis ? ReadCode : cvSjis;
}

const char *ConvCodeName(int Code)
{
    static const char *const names[] = {"そのまま", "Shift_JIS", "EUC-JP", "UTF-8", "Unicode", "UTF-8N", "ISO(JIS)"};
    return Code >= 0 && Code <= cvJis ? names[Code] : "Shift_JIS";
}

bool IsHtmlSave(const std::string &FileName, std::string_view Text)
{
    const size_t slash = FileName.find_last_of("/\\");
    const size_t dot = FileName.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string ext = asciiLowerBytes(std::string_view(FileName).substr(dot + 1));
        for (const char *e : {"htm", "html", "shtml", "xhtml", "xht", "xml", "hta", "php", "asp", "aspx", "jsp"})
            if (ext == e) return true;
    }
    size_t i = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t' || Text[i] == '\r' || Text[i] == '\n')) ++i;
    if (i >= Text.size() || Text[i] != '<') return false;
    const std::string head = asciiLowerBytes(Text.substr(i, 1024));
    for (const char *tag : {"<html", "<!doctype", "<?xml", "<head", "<meta", "<body"})
        if (head.find(tag) != std::string::npos) return true;
    return false;
}

namespace {

TJapaneseOut japaneseOut(int OutCode)
{
    return OutCode == cvEuc ? TJapaneseOut::Euc : OutCode == cvJis ? TJapaneseOut::Jis : TJapaneseOut::Sjis;
}

} // namespace

TLacking ConvLacking(std::string_view Pane, bool PaneIsUtf8, int OutCode)
{
    if (IsUnicodeOutput(OutCode)) return {};
    return PaneIsUtf8 ? LackingIn(Pane, japaneseOut(OutCode)) : SjisLackingIn(Pane, japaneseOut(OutCode));
}

TConvPane PaneWithHeldOnly(TConvPane Pane, int OutCode, TSjisMissing How)
{
    if (IsUnicodeOutput(OutCode)) return Pane;
    std::string u = Utf8WithHeldOnly(Pane.Utf8 ? Pane.Bytes : SjisToUtf8(Pane.Bytes), japaneseOut(OutCode), How);
    Pane.Utf8 = !Utf8FitsSjis(u);
    Pane.Bytes = Pane.Utf8 ? std::move(u) : Utf8ToAnsi(u);
    return Pane;
}

namespace {

// The line of a question that names what the output item cannot hold (What: "表せない") or
// holds only in another form.
std::string charactersLine(const TLacking &Chars, int OutCode, const char *What)
{
    std::string first;
    for (char32_t c : Chars.First) {
        if (!first.empty()) first += "、";
        // A blank or a mark that shows nothing is named by its number.
        if (c < 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200F) || c == 0x202F || c == 0xFEFF) {
            char u[16];
            std::snprintf(u, sizeof u, "U+%04X", unsigned(c));
            first += u;
        } else {
            first += Utf8Of(c);
        }
    }
    return std::string("「") + ConvCodeName(OutCode) + "」では" + What + "文字が " + std::to_string(Chars.Count) +
           " 個あります（" + first + (Chars.Count > Chars.First.size() ? " など" : "") + "）。\n";
}

} // namespace

std::string LeftToRightQuestion(const TLacking &Lacking, int OutCode)
{
    if (Lacking.empty()) return {};
    return charactersLine(Lacking, OutCode, "表せない") + "それぞれ「?」にして変換しますか？";
}

TLacking ConvFormChanges(std::string_view Pane, bool PaneIsUtf8, int OutCode)
{
    if (OutCode != cvEuc && OutCode != cvJis) return {};
    return FormChangesIn(Pane, PaneIsUtf8, japaneseOut(OutCode));
}

bool ConvSourceDamaged(std::string_view Source, int ReadCode)
{
    // A Shift_JIS read keeps every byte as it was: only a conversion replaces any.
    switch (ReadCode) {
    case cvEuc: return !BytesValidAs(Source, TCharset::Euc);
    case cvUtf8:
    case cvUtf8N: return !BytesValidAs(Source, TCharset::Utf8);
    case cvJis: return !BytesValidAs(Source, TCharset::Jis);
    default: return false;
    }
}

std::string SaveQuestion(const TLacking &Lacking, bool Html, int OutCode, int ReadCode, bool Overwrite, bool Damaged,
                         const TLacking &FormChanges)
{
    std::string q;
    if (Overwrite && Damaged)
        q += "このﾌｧｲﾙには読み込めないﾊﾞｲﾄがあり、読み込んだﾃｷｽﾄでは「・」や「?」に置き換わっています。\n";
    if (Overwrite && ReadCode > cvAuto && ReadCode != OutCode &&
        !((ReadCode == cvUtf8 || ReadCode == cvUtf8N) && (OutCode == cvUtf8 || OutCode == cvUtf8N))) {
        q += std::string("このﾌｧｲﾙは「") + ConvCodeName(ReadCode) + "」で読み込みました。「" + ConvCodeName(OutCode) +
             "」で上書きすると文字ｺｰﾄﾞが変わります。\n";
    }
    // A character written as another is changed in a new file as much as in the old one.
    if (!FormChanges.empty())
        q += charactersLine(FormChanges, OutCode, "別の文字として保存される");
    if (!Lacking.empty()) {
        q += charactersLine(Lacking, OutCode, "表せない");
        q += Html ? "数値文字参照（&#番号;）にして保存します。\n" : "それぞれ「?」にして保存します。\n";
        // A page keeps its characters as references: only an overwrite asks about them.
        if (Html && !Overwrite && FormChanges.empty()) return {};
    }
    if (q.empty()) return q;
    return q + (Overwrite ? "上書き保存しますか？" : "保存しますか？");
}

std::string SaveFailureCause(int Status, int Error)
{
    switch (static_cast<SaveStatus>(Status)) {
    case SaveStatus::EmptyName: return "ﾌｧｲﾙ名がありません";
    case SaveStatus::UrlName: return "URLはﾌｧｲﾙ名にできません";
    case SaveStatus::UnsafePath: return "このﾌｧｲﾙ名には保存できません";
    case SaveStatus::WebFileFolder: return "ﾌｫﾙﾀﾞ名がWebﾌｧｲﾙの名前に見えます";
    case SaveStatus::FolderFailed: return "ﾌｫﾙﾀﾞを作れませんでした";
    case SaveStatus::TooLong: return "ﾌｧｲﾙ名が長すぎます";
    default: break;
    }
    // The system's reason in the words every page uses for it.
    if (Error != 0) return AnsiToUtf8(SystemErrorText(Error));
    return "書き込めませんでした。元のﾌｧｲﾙはそのままです";
}

const char *SaveCharsetName(int OutCode)
{
    switch (OutCode) {
    case cvEuc: return "EUC-JP";
    case cvUtf8:
    case cvUtf8N: return "UTF-8";
    case cvUtf16: return "UTF-16";
    case cvJis: return "iso-2022-jp";
    default: return nullptr;
    }
}

std::string BuildSaveBytes(std::string PaneText, int OutCode, int LetterCase)
{
    std::string t = LetterCase == 1 ? NormalizeHtmlSource(PaneText) : std::move(PaneText);
    PaneText = std::string();
    if (const char *name = SaveCharsetName(OutCode)) t = RenameCharsetDecls(std::move(t), name);
    // Each step lets go of the text it came from, so a large text is held about twice at most.
    auto done = [&t](std::string out) {
        t = std::string();
        return out;
    };
    switch (OutCode) {
    case cvEuc: return done(SjisToEucB(t));
    // The lines are ended while converting, in the same pass.
    case cvUtf8:
    case cvUtf8N: return done(SjisToUtf8Lines(t));
    case cvUtf16: return done(SjisToUtf16LeBytes(t));
    case cvJis: return done(SjisToJisLines(t, kmKeep));
    default: return t;
    }
}
bool IsUnicodeOutput(int OutCode)
{
    return OutCode == cvUtf8 || OutCode == cvUtf8N || OutCode == cvUtf16;
}

namespace {

// The bytes of the UTF-8 sequence at I, and whether it is a well-formed character.
size_t utf8Sequence(std::string_view S, size_t I, bool &Valid)
{
    const auto b = static_cast<unsigned char>(S[I]);
    size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    Valid = n > 0 && I + n <= S.size();
    for (size_t k = 1; Valid && k < n; ++k) Valid = (static_cast<unsigned char>(S[I + k]) & 0xC0) == 0x80;
    if (Valid && n == 3) {
        const auto c = static_cast<unsigned char>(S[I + 1]);
        Valid = !(b == 0xE0 && c < 0xA0) && !(b == 0xED && c > 0x9F);
    }
    return Valid ? n : 1;
}

// NormalizeHtmlSource reads Shift_JIS: a UTF-8 text goes through it as Shift_JIS, each
// character Shift_JIS lacks (and each broken byte) held meanwhile by a user-defined character
// the text does not use, and put back after in the same order.
std::string normalizeUtf8Html(const std::string &Utf8)
{
    std::string hold;
    for (char32_t cp = 0xE000; cp <= 0xE757 && hold.empty(); ++cp) {
        const std::string u = Utf8Of(cp);
        if (Utf8.find(u) == std::string::npos) hold = u;
    }
    if (hold.empty()) return SjisToUtf8(NormalizeHtmlSource(Utf8ToSjisWith(Utf8, TSjisMissing::HtmlRef)));
    const std::string holdSjis = Utf8ToSjisWith(hold, TSjisMissing::Question);
    std::vector<std::string_view> held;
    std::string sjis;
    sjis.reserve(Utf8.size());
    const std::string_view u(Utf8);
    size_t run = 0, i = 0;
    while (i < u.size()) {
        bool valid;
        const size_t n = utf8Sequence(u, i, valid);
        if (!valid || (n > 1 && !Utf8FitsSjis(u.substr(i, n)))) {
            sjis += Utf8ToSjisWith(u.substr(run, i - run), TSjisMissing::Question);
            sjis += holdSjis;
            held.push_back(u.substr(i, n));
            run = i + n;
        }
        i += n;
    }
    sjis += Utf8ToSjisWith(u.substr(run), TSjisMissing::Question);
    const std::string normal = SjisToUtf8(NormalizeHtmlSource(sjis));
    std::string out;
    out.reserve(normal.size() + 16);
    size_t from = 0, k = 0;
    for (size_t at; k < held.size() && (at = normal.find(hold, from)) != std::string::npos; ++k) {
        out.append(normal, from, at - from);
        out += held[k];
        from = at + hold.size();
    }
    out.append(normal, from, std::string::npos);
    return out;
}

} // namespace

std::string BuildUtf8PaneSaveBytes(std::string PaneUtf8, int OutCode, int LetterCase)
{
    std::string t = LetterCase == 1 ? normalizeUtf8Html(PaneUtf8) : std::move(PaneUtf8);
    PaneUtf8 = std::string();
    if (const char *name = SaveCharsetName(OutCode)) t = RenameCharsetDecls(std::move(t), name);
    if (OutCode == cvUtf16) return Utf8ToUtf16LeBytes(NormalizeLineBreaks(std::move(t)), "\xFF\xFE");
    return TerminateLines(std::move(t));
}

std::string BuildUtf8PaneJapaneseBytes(std::string PaneUtf8, int OutCode, int LetterCase, TSjisMissing How)
{
    std::string t = LetterCase == 1 ? normalizeUtf8Html(PaneUtf8) : std::move(PaneUtf8);
    PaneUtf8 = std::string();
    if (const char *name = SaveCharsetName(OutCode)) t = RenameCharsetDecls(std::move(t), name);
    return Utf8ToJapanese(NormalizeLineBreaks(std::move(t)), japaneseOut(OutCode), How);
}

std::function<bool(std::string_view &)> SaveBytesPieces(std::string_view PaneText, int OutCode, int LetterCase,
                                                        size_t PieceSize)
{
    struct State {
        std::string_view text;
        std::string renamed, out;
        size_t at = 0;
        bool first = true, whole = false;
    };
    auto st = std::make_shared<State>();
    st->text = PaneText;
    const char *name = SaveCharsetName(OutCode);
    if (LetterCase == 1) {
        // Tags may span lines: the normalisation takes the text whole.
        st->out = BuildSaveBytes(std::string(PaneText), OutCode, LetterCase);
        st->whole = true;
    } else if (name && HasCharsetDeclsToRename(PaneText, name)) {
        // A declaration may sit anywhere a style element does: renamed on the whole text, which
        // only a text that declares another encoding pays for.
        st->renamed = RenameCharsetDecls(std::string(PaneText), name);
        st->text = st->renamed;
    }
    // UTF-16 writes two bytes for each of most source bytes: its pieces are taken half as long,
    // so its output buffer is no larger than the other encodings'.
    if (OutCode == cvUtf16) PieceSize /= 2;
    // Pieces of even length: a short last one would not fit the others' buffer's rule for reuse
    // and would take fresh pages of its own.
    if (PieceSize > 0 && st->text.size() > PieceSize) {
        const size_t pieces = (st->text.size() + PieceSize - 1) / PieceSize;
        PieceSize = (st->text.size() + pieces - 1) / pieces;
    }
    return [st, OutCode, PieceSize](std::string_view &Piece) {
        if (st->whole) {
            if (!st->first) return false;
            st->first = false;
            Piece = st->out;
            return true;
        }
        const std::string_view t = st->text;
        if (!st->first && st->at >= t.size()) {
            st->out = std::string();
            RecycleConversionBuffer(std::string());
            return false;
        }
        size_t end = t.size();
        if (t.size() - st->at > PieceSize) {
            const size_t lf = t.find('\n', st->at + PieceSize);
            end = lf == std::string::npos ? t.size() : lf + 1;
        }
        const std::string_view p = t.substr(st->at, end - st->at);
        RecycleConversionBuffer(std::move(st->out));
        switch (OutCode) {
        case cvEuc: st->out = SjisToEucB(p); break;
        case cvUtf8:
        case cvUtf8N: st->out = SjisToUtf8Lines(p); break;
        case cvUtf16: st->out = AnsiToUtf16LeBytes(p, st->first ? std::string_view("\xFF\xFE") : std::string_view()); break;
        case cvJis: st->out = SjisToJisLines(p, kmKeep); break;
        default: break;
        }
        const bool asIs = OutCode != cvEuc && OutCode != cvUtf8 && OutCode != cvUtf8N && OutCode != cvUtf16 && OutCode != cvJis;
        Piece = asIs ? p : std::string_view(st->out);
        st->at = end;
        st->first = false;
        return true;
    };
}

size_t FileBytesCapacity(size_t Size)
{
    // LF line ends made CR LF: a text of lines of two bytes and more grows by half at most.
    return Size + Size / 2 + 64;
}

bool ReadFileBytes(const std::string &FileName, std::string &Bytes)
{
    Bytes.clear();
    if (FileName.empty()) return false;
    const std::string sys = ToSystemPath(FileName);
    const int fd = ::open(sys.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One buffer for the whole file, with room for line ends made CR LF in place; room never
    // written costs no memory.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        Bytes.reserve(FileBytesCapacity(static_cast<size_t>(st.st_size)));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            Bytes.clear();
            return false;
        }
        Bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

void PieceConversion::convert(const std::string &Source, size_t End)
{
    if (!started) {
        started = true;
        // A UTF-8 byte-order mark is no character of the text.
        if (code != cvEuc && Source.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    }
    if (End <= at || (code != cvEuc && !keeps)) return;
    std::string_view piece(Source.data() + at, End - at);
    if (keeps && !(code == cvEuc ? EucReadsAsCp932(piece) : Utf8FitsSjis(piece))) {
        keeps = false;
        if (code != cvEuc) {
            // The pane takes the source as it stands.
            std::string().swap(text);
            return;
        }
        // The text goes to UTF-8 by its own table, from its start again, over the pages the
        // Shift_JIS text took.
        text.clear();
        piece = std::string_view(Source.data(), End);
    }
    // Shift_JIS takes no more bytes than UTF-8; from EUC-JP a lone byte may take two, and UTF-8
    // three.
    const size_t most = (code != cvEuc ? 1 : keeps ? 2 : 3) * piece.size();
    const size_t used = text.size();
    if (text.capacity() < used + most) {
        text.reserve(std::max(text.capacity() * 2, used + most));
        populated = used;
        AdviseLargeRoom(text);
    }
    ResizeForWriting(text, used + most);
    if (populated < used + most) {
        PopulateRoom(text, std::max(populated, used), used + most);
        populated = used + most;
    }
    char *o = text.data() + used;
    size_t wrote;
    if (code != cvEuc) wrote = Utf8ToAnsiInto(piece, o);
    else if (keeps) wrote = EucToSjisMarkedInto(piece, o);
    // Stray bytes marked first, as the whole text's conversion marks them.
    else if (HasStrayEucBytes(piece)) wrote = EucToUtf8ByJisTableInto(MarkStrayEucBytes(std::string(piece)), o);
    else wrote = EucToUtf8ByJisTableInto(piece, o);
    text.resize(used + wrote);
    at = End;
    // Large pages for the room the text will fill by its rate so far, a little short of it.
    if (at < fileSize) AdviseLargeRoom(text, size_t(double(text.size()) / double(at) * double(fileSize) * 0.98));
}

namespace {

bool readConvFile(const std::string &FileName, int CharCode, std::string &Bytes, TConvBytes &Form,
                  const std::atomic<bool> *Cancel, std::atomic<int> *Percent, std::string *Utf8, TCharset *Utf16Mark,
                  TCharset *Utf16Order, PieceConversion *Conv)
{
    Bytes.clear();
    if (Utf8) Utf8->clear();
    if (Utf16Mark) *Utf16Mark = TCharset::Unknown;
    if (Utf16Order) *Utf16Order = TCharset::Unknown;
    Form = TConvBytes::Raw;
    // Whether a UTF-16 text holds a character its Shift_JIS form lacks.
    bool lossy = false;
    if (FileName.empty()) return false;
    const int fd = ::open(ToSystemPath(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const size_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? size_t(st.st_size) : 0;
    // Read a piece at a time into room small enough to stay in the processor's cache while it
    // is made into the one buffer of the whole text. Room never written costs no memory.
    constexpr size_t kPiece = 1 << 16;
    // Left uninitialised: the reads fill what is used, and zeros first were a quarter of a
    // megabyte written for nothing on every read.
    const std::unique_ptr<char[]> piece(new char[kPiece + 2]);
    bool decided = false, bigEndian = false;
    size_t held = 0;     // bytes kept from the last piece at the start of this one
    bool skipLf = false; // the last piece ended in a CR, already written as CR LF
    size_t total = 0;
    size_t populated = 0; // Bytes' room backed already
    for (;;) {
        if (Cancel && *Cancel) break;
        // A full piece unless the file ends: the first one shows a byte-order mark whole.
        size_t got = held;
        bool end = false, failed = false;
        while (got < kPiece) {
            const ssize_t n = ::read(fd, piece.get() + got, kPiece - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) {
                end = true;
                break;
            }
            got += size_t(n);
        }
        if (failed) {
            ::close(fd);
            Bytes.clear();
            return false;
        }
        total += got - held;
        char *p = piece.get();
        if (!decided) {
            decided = true;
            const std::string_view first(p, got);
            if (CharCode == cvUtf16 || (CharCode == cvAuto && IsUtf16File(first))) {
                // Decoded here: UTF-16's line ends are found only in its units. Shift_JIS never
                // takes more bytes than UTF-16 for the same text.
                Form = TConvBytes::Utf16Decoded;
                const TCharset mark = DeclaredCharset(first.substr(0, 2));
                // Without a mark, the order is the one the zero bytes of the first piece show.
                bigEndian = Utf16ByteOrder(first) == TCharset::Utf16Be;
                if (Utf16Mark && (mark == TCharset::Utf16Le || mark == TCharset::Utf16Be)) *Utf16Mark = mark;
                if (Utf16Order) *Utf16Order = bigEndian ? TCharset::Utf16Be : TCharset::Utf16Le;
                Bytes.reserve(size + 64);
                // Shift_JIS takes about half the bytes of UTF-16.
                AdviseLargeRoom(Bytes, size / 2);
                if (mark == TCharset::Utf16Le || mark == TCharset::Utf16Be) {
                    p += 2;
                    got -= 2;
                }
            } else {
                // Room for the line ends made CR LF.
                Form = TConvBytes::LinesUnified;
                Bytes.reserve(FileBytesCapacity(size));
                // Line ends only lengthen the file's bytes.
                AdviseLargeRoom(Bytes, size);
                // The Shift_JIS text, sized once: no larger than the source but for EUC-JP's
                // damaged bytes, and room for a last piece converted whole.
                if (Conv) {
                    // An EUC-JP text may go to UTF-8, half as long again.
                    Conv->text.reserve((Conv->code == cvEuc ? 2 : 1) * FileBytesCapacity(size) + 8 * kPiece);
                    Conv->fileSize = size;
                }
            }
        }
        held = 0;
        if (Form == TConvBytes::Utf16Decoded) {
            size_t units = got / 2;
            if (bigEndian)
                for (size_t j = 0; j < 2 * units; j += 2) std::swap(p[j], p[j + 1]);
            // A CR whose LF may begin the next piece, and a surrogate whose partner may, wait
            // for it; so does an odd byte (dropped at the end, as no unit).
            if (!end && units > 0) {
                const unsigned last = static_cast<unsigned char>(p[2 * units - 2]) |
                                      static_cast<unsigned char>(p[2 * units - 1]) << 8;
                if (last == 0x0D || (last >= 0xD800 && last <= 0xDBFF)) --units;
            }
            if (!lossy) lossy = !Utf16FitsSjis(std::string_view(p, 2 * units));
            const size_t used = Bytes.size();
            ResizeForWriting(Bytes, used + 2 * units);
            if (populated < used + 2 * units) {
                PopulateRoom(Bytes, std::max(populated, used), used + 2 * units);
                populated = used + 2 * units;
            }
            Bytes.resize(used + Utf16LeBytesToAnsi(std::string_view(p, 2 * units), Bytes.data() + used, true));
            held = end ? 0 : got - 2 * units;
            if (held) {
                // Kept in the order the file holds them, for the next piece.
                if (bigEndian)
                    for (size_t j = 2 * units; j + 1 < got; j += 2) std::swap(p[j], p[j + 1]);
                std::memmove(piece.get(), p + 2 * units, held);
            }
        } else {
            size_t i = 0;
            if (skipLf && got > 0 && p[0] == '\n') i = 1;
            skipLf = false;
            // The room is made before the copy, at the piece's size with its line ends made CR LF
            // (a trailing CR counted as alone: it is written with its LF). Twice the piece, as
            // before, was zero-filled for nothing: the whole text written once more.
            const size_t used = Bytes.size();
            const size_t room = (got - i) + lineEndGrowth(std::string_view(p + i, got - i));
            if (Bytes.capacity() < used + room) {
                Bytes.reserve(std::max(Bytes.capacity() * 2, used + room));
                populated = used;
                AdviseLargeRoom(Bytes, used + room);
            }
            ResizeForWriting(Bytes, used + room);
            if (populated < used + room) {
                // A megabyte ahead, never past the file's size: line ends only lengthen it.
                const size_t upto = std::max(used + room, std::min(size, used + room + (size_t(1) << 20)));
                PopulateRoom(Bytes, std::max(populated, used), upto);
                populated = upto;
            }
            char *o = Bytes.data() + used;
            while (i < got) {
                const size_t stop = nextLineBreak(p, i, got);
                std::memcpy(o, p + i, stop - i);
                o += stop - i;
                i = stop;
                if (i == got) break;
                *o++ = '\r';
                *o++ = '\n';
                if (p[i] == '\r' && i + 1 == got) skipLf = true; // its LF may begin the next piece
                i += p[i] == '\r' && i + 1 < got && p[i + 1] == '\n' ? 2 : 1;
            }
            Bytes.resize(size_t(o - Bytes.data()));
            // The piece's whole lines converted while they are still in the processor's cache.
            // Bytes before this piece hold no line end not converted yet.
            if (Conv && !end) {
                const char *b = Bytes.data();
                if (const void *last = ::memrchr(b + used, '\n', Bytes.size() - used))
                    Conv->convert(Bytes, size_t(static_cast<const char *>(last) - b) + 1);
            }
        }
        if (Percent && size) *Percent = int(std::min<size_t>(100, total * 100 / size));
        if (end) break;
    }
    ::close(fd);
    if (Conv && Form == TConvBytes::LinesUnified && !(Cancel && *Cancel)) {
        Conv->convert(Bytes, Bytes.size());
        ReleaseLargeRoomTail(Conv->text);
    }
    ReleaseLargeRoomTail(Bytes);
    if (lossy && Utf8 && !(Cancel && *Cancel)) {
        // Read again, only for a text that needs it: most UTF-16 texts fit Shift_JIS, and
        // their read stays one pass in pieces.
        std::string raw;
        if (!ReadFileBytes(FileName, raw)) return false;
        *Utf8 = Utf16BytesToUtf8(raw, true);
    }
    return true;
}

} // namespace

bool ReadConvFile(const std::string &FileName, int CharCode, std::string &Bytes, TConvBytes &Form,
                  const std::atomic<bool> *Cancel, std::atomic<int> *Percent, std::string *Utf8, TCharset *Utf16Mark,
                  TCharset *Utf16Order)
{
    return readConvFile(FileName, CharCode, Bytes, Form, Cancel, Percent, Utf8, Utf16Mark, Utf16Order, nullptr);
}

bool ReadConvFileSource(const std::string &FileName, int CharCode, TConvRead &Read, const std::atomic<bool> *Cancel,
                        std::atomic<int> *Percent)
{
    std::string bytes, utf8;
    TConvBytes form;
    TCharset utf16Mark = TCharset::Unknown, utf16Order = TCharset::Unknown;
    PieceConversion conv;
    conv.code = CharCode;
    PieceConversion *pre = streamsConversion(CharCode) ? &conv : nullptr;
    if (!readConvFile(FileName, CharCode, bytes, form, Cancel, Percent, &utf8, &utf16Mark, &utf16Order, pre)) return false;
    if (Cancel && *Cancel) return true;
    // A file that turned out to be UTF-16 (none of these items reads it so) or a read cut short
    // is read as before.
    if (form != TConvBytes::LinesUnified || !conv.started) pre = nullptr;
    Read = readConvSource(std::move(bytes), CharCode, form, std::move(utf8), utf16Mark, utf16Order, pre);
    return true;
}

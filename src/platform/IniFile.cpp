#include "platform/IniFile.h"
#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "encoding/JCode.h"
#include "base/LineEnds.h"
#include "encoding/SjisBytes.h"
#include "encoding/TextConverter.h"
#include "encoding/SjisLiteral.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trimBlanks(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// The name of a header line "[name]", or false when the line is no header. The closing
// bracket is searched byte-wise aware of double-byte characters, whose second byte may be "]".
bool headerName(const std::string &line, std::string &name)
{
    const std::string t = trimBlanks(line);
    if (t.empty() || t[0] != '[') return false;
    for (size_t i = 1; i < t.size(); i += sjisCharLen(t, i)) {
        if (t[i] == ']') {
            name = trimBlanks(t.substr(1, i - 1));
            return true;
        }
    }
    name = trimBlanks(t.substr(1));
    return true;
}

// Key of a "key=value" line ("=" is never the second byte of a double-byte character).
bool lineKey(const std::string &line, std::string &key, std::string *value = nullptr)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trimBlanks(line.substr(0, eq));
    if (value) {
        std::string v = trimBlanks(line.substr(eq + 1));
        // A value wrapped in matching quotes reads without them.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool blank(const std::string &line)
{
    return trimBlanks(line).empty();
}

bool comment(const std::string &line)
{
    const std::string t = trimBlanks(line);
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

// A line a settings file can hold: blank, a comment, a section header or "key=value".
bool wellFormed(const std::string &line)
{
    std::string name;
    return blank(line) || comment(line) || headerName(line, name) || line.find('=') != std::string::npos;
}

// Bytes that no Shift_JIS text holds: control bytes other than tab, CR and LF, and bytes
// that are neither ASCII, half-width kana nor a whole double-byte character. A value (after
// the "=" of its line) may hold any byte but NUL, CR and LF: the program writes what the
// user pasted (a keyword with an ESC in it) as it stands, and must read it back so.
bool readableSjis(std::string_view s)
{
    bool inValue = false;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r' || c == '\n') inValue = false;
        else if (c == '=') inValue = true;
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
            if (!inValue || c == 0) return false;
            ++i;
            continue;
        }
        if (c < 0x80 || isSjisHalfKana(c)) {
            ++i;
            continue;
        }
        if (sjisCharLen(s, i) != 2) {
            // A value is kept byte for byte as the program was given it (a lone lead byte, 0x80,
            // 0xA0, 0xFD-0xFF from a name or a pasted text): read back, it is the same value.
            if (!inValue) return false;
            ++i;
            continue;
        }
        i += 2;
    }
    return true;
}

// The last byte is the first half of a double-byte character whose second half is missing:
// the file was cut inside the character.
bool cutInsideCharacter(std::string_view s)
{
    if (s.empty() || !isSjisLead(static_cast<unsigned char>(s.back()))) return false;
    size_t i = 0;
    while (i + 1 < s.size()) i += sjisCharLen(s, i);
    return i == s.size() - 1;
}

// Text the program itself could have written: readable as above, and every character one that
// Shift_JIS holds, as it would write it again (no stray byte, no undefined or duplicate code).
// Half a character at the end is where the file was cut, not a sign of another encoding.
bool programSjis(std::string_view s)
{
    if (cutInsideCharacter(s)) s.remove_suffix(1);
    if (!readableSjis(s)) return false;
    const std::string bytes(s);
    try {
        return Utf8ToAnsi(SjisToUtf8(bytes)) == bytes;
    } catch (...) {
        return false;
    }
}

// How much likelier (in about bits) bytes valid both ways must be as Japanese read as UTF-8
// before they are taken for UTF-8. Shift_JIS is what the program writes, and a file of its own
// read as UTF-8 would lose its values; Japanese words in Shift_JIS that are valid UTF-8 too
// ("瘡蓋" as E1 8C 8A 57, "閨房" as "聖[") come within a few bits of their UTF-8 reading, a
// word typed in UTF-8 ("写真", which reads as "蜀咏悄") seldom does.
constexpr long kUtf8Margin = 10;

// Valid UTF-8 holding at least one multi-byte character, or a UTF-8 byte-order mark, that
// cannot be the Shift_JIS this program writes or is much likelier Japanese read as UTF-8.
// Read as Shift_JIS, a UTF-8 file that is as likely Shift_JIS keeps its bytes: what the
// reader cannot tell costs no byte.
bool looksUtf8(std::string_view s)
{
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return true;
    bool multi = false;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A sequence cut off by the end of the bytes is a cut file, not another encoding.
        if (n > 1 && i + n > s.size()) n = s.size() - i;
        if (n == 0 || (n == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        multi = multi || n > 1;
        i += n;
    }
    return multi && (!programSjis(s) || Utf8OddsOverSjis(s) >= kUtf8Margin);
}

// Bytes that begin with a UTF-16 byte-order mark; *bigEndian tells which.
bool utf16Mark(std::string_view s, bool *bigEndian = nullptr)
{
    if (s.size() < 2) return false;
    const bool le = s[0] == '\xFF' && s[1] == '\xFE', be = s[0] == '\xFE' && s[1] == '\xFF';
    if (bigEndian) *bigEndian = be;
    return le || be;
}

// The text of a file saved in another encoding, as Shift_JIS; other bytes as they are.
std::string decodedText(const std::string &bytes, IniDamage damage)
{
    if (damage == IniDamage::Utf8) {
        std::string text = bytes;
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        return Utf8ToAnsi(text);
    }
    bool bigEndian = false;
    if (damage == IniDamage::Utf16 && utf16Mark(bytes, &bigEndian)) {
        std::string units = bytes.substr(2);
        if (bigEndian)
            for (size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
        return Utf16LeBytesToAnsi(units);
    }
    return bytes;
}

bool endsMidLine(const std::string &bytes)
{
    return !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
}

// Settings files a read found cut where their bytes look whole (only the caller knows what a
// whole one holds). Every writer of such a file, not only the one whose read judged it, keeps
// the old file as a copy at its next write and leaves the fragment out.
std::mutex cutFilesLock;
std::set<std::string> cutFiles;

void markCut(const std::string &file, bool cut)
{
    const std::lock_guard<std::mutex> lock(cutFilesLock);
    if (cut) cutFiles.insert(file);
    else cutFiles.erase(file);
}

bool markedCut(const std::string &file)
{
    const std::lock_guard<std::mutex> lock(cutFilesLock);
    return cutFiles.count(file) != 0;
}

} // namespace

void IniDocument::parse(const std::string &bytes)
{
    lines_.clear();
    std::string cur;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines_.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c != '\0') {
            cur += c;
        }
    }
    if (!cur.empty()) lines_.push_back(cur);
}

std::string IniDocument::text() const
{
    std::string out;
    for (const std::string &l : lines_) out += l + "\r\n";
    return out;
}

int IniDocument::findSection(const std::string &section) const
{
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (headerName(lines_[i], name) && sameName(name, section)) return static_cast<int>(i);
    return -1;
}

int IniDocument::sectionEnd(int h) const
{
    std::string name;
    size_t i = static_cast<size_t>(h) + 1;
    while (i < lines_.size() && !headerName(lines_[i], name)) ++i;
    return static_cast<int>(i);
}

int IniDocument::findKey(const std::string &section, const std::string &key) const
{
    // A section that stands twice (an editor's paste, two files joined) is read as one: the
    // first line of the key in file order wins, as in a section that holds it twice.
    std::string name, k;
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (headerName(lines_[i], name)) inSection = sameName(name, section);
        else if (inSection && lineKey(lines_[i], k) && sameName(k, key)) return static_cast<int>(i);
    }
    return -1;
}

bool IniDocument::hasSection(const std::string &section) const
{
    return findSection(section) >= 0;
}

bool IniDocument::hasKey(const std::string &section, const std::string &key) const
{
    return findKey(section, key) >= 0;
}

std::string IniDocument::value(const std::string &section, const std::string &key, const std::string &def) const
{
    const int i = findKey(section, key);
    if (i < 0) return def;
    std::string k, v;
    lineKey(lines_[static_cast<size_t>(i)], k, &v);
    return v;
}

// The reader takes blanks off both ends of a value and one pair of matching quotes around it;
// a value that would lose either is written inside a pair of double quotes, which the reader
// (and the Windows one) takes off again, so it reads back as it was.
static bool iniValueNeedsQuotes(const std::string &v)
{
    if (v.empty()) return false;
    const auto blankAt = [](char c) { return c == ' ' || c == '\t'; };
    if (blankAt(v.front()) || blankAt(v.back())) return true;
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

void IniDocument::setValue(const std::string &section, const std::string &key, const std::string &value)
{
    std::string v = value;
    for (char &c : v)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    if (iniValueNeedsQuotes(v)) v = '"' + v + '"';
    const std::string line = key + "=" + v;
    // A header an editor left without its closing bracket is read; the line written beside
    // it makes it whole again, so that the file reads the same everywhere.
    std::string name;
    const auto mendHeader = [this, &name](int at) {
        for (; at >= 0; --at)
            if (headerName(lines_[static_cast<size_t>(at)], name)) {
                if (lines_[static_cast<size_t>(at)].find(']') == std::string::npos) lines_[static_cast<size_t>(at)] = "[" + name + "]";
                return;
            }
    };
    const int i = findKey(section, key);
    if (i >= 0) {
        lines_[static_cast<size_t>(i)] = line;
        mendHeader(i - 1);
        return;
    }
    int h = findSection(section);
    if (h >= 0) mendHeader(h);
    if (h < 0) {
        lines_.push_back("[" + section + "]");
        lines_.push_back(line);
        return;
    }
    // After the section's last non-blank line, so blank lines between sections stay put.
    int at = sectionEnd(h);
    while (at > h + 1 && blank(lines_[static_cast<size_t>(at - 1)])) --at;
    lines_.insert(lines_.begin() + at, line);
}

void IniDocument::eraseSection(const std::string &section)
{
    for (int h = findSection(section); h >= 0; h = findSection(section))
        lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
}

std::vector<std::string> IniDocument::sectionLines(const std::string &section) const
{
    std::vector<std::string> out;
    const int h = findSection(section);
    if (h < 0) return out;
    const int end = sectionEnd(h);
    // Each key with its value as value() reads it (blanks and quotes the writer added taken
    // off); comments and lines that hold no key are no entries.
    std::string k, v;
    for (int i = h + 1; i < end; ++i) {
        const std::string &line = lines_[static_cast<size_t>(i)];
        if (!comment(line) && lineKey(line, k, &v) && !k.empty()) out.push_back(k + "=" + v);
    }
    return out;
}

IniDamage IniCheckBytes(const std::string &bytes, bool cut)
{
    if (cut) return IniDamage::TooLarge;
    if (utf16Mark(bytes)) return IniDamage::Utf16;
    if (looksUtf8(bytes)) return IniDamage::Utf8;
    // A cut inside a double-byte character leaves half of it at the end: the file is cut,
    // not binary.
    const bool halfCharacter = cutInsideCharacter(bytes);
    if (!readableSjis(std::string_view(bytes).substr(0, bytes.size() - (halfCharacter ? 1 : 0)))) return IniDamage::Binary;
    if (halfCharacter) return IniDamage::Truncated;
    const std::vector<std::string> lines = splitLines(bytes);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!wellFormed(lines[i])) return i + 1 == lines.size() && endsMidLine(bytes) ? IniDamage::Truncated : IniDamage::BadLines;
    return IniDamage::None;
}

bool IniEndsMidLine(const std::string &bytes, IniDamage damage)
{
    return endsMidLine(damage == IniDamage::Utf8 || damage == IniDamage::Utf16 ? decodedText(bytes, damage) : bytes);
}

IniDocument IniDocumentFromBytes(const std::string &bytes, IniDamage damage, bool midLine)
{
    if (damage == IniDamage::None) return IniDocument(bytes);
    std::vector<std::string> lines = splitLines(decodedText(bytes, damage));
    if (midLine && !lines.empty()) lines.pop_back();
    // Of a file too large, a quarter of what is read is kept: enough for any real settings,
    // and the file written from it reads whole at the next start.
    const size_t keep = damage == IniDamage::TooLarge ? kIniReadLimit / 4 : std::string::npos;
    std::string kept;
    for (const std::string &l : lines) {
        if (kept.size() + l.size() + 2 > keep) break;
        if (wellFormed(l) && readableSjis(l)) kept += l + "\r\n";
    }
    return IniDocument(kept);
}

std::string IniBackupName(const std::string &FileName)
{
    for (int n = 1;; ++n) {
        const std::string name = FileName + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        struct stat st {};
        if (::lstat(ToSystemPath(name).c_str(), &st) != 0 || n >= 1000) return name;
    }
}

int IniParseInt(const std::string &text, int def)
{
    const std::string t = trimBlanks(text);
    if (t.empty()) return def;
    size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        i = 1;
    }
    if (i >= t.size()) return def;
    long long n = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return def;
        n = n * 10 + (t[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) return def;
    }
    if (neg) n = -n;
    if (n < INT_MIN || n > INT_MAX) return def;
    return static_cast<int>(n);
}

bool TIniFile::exists() const
{
    return FileExists(fileName_);
}

bool TIniFile::readBytes(std::string &bytes, bool &cut) const
{
    bytes.clear();
    cut = false;
    if (fileName_.empty()) return false;
    std::ifstream in(ToSystemPath(fileName_), std::ios::binary);
    if (!in) return false;
    bytes.resize(kIniReadLimit);
    in.read(bytes.data(), static_cast<std::streamsize>(kIniReadLimit));
    bytes.resize(static_cast<size_t>(in.gcount()));
    cut = bytes.size() == kIniReadLimit && in.peek() != std::char_traits<char>::eof();
    return true;
}

IniDocument TIniFile::read() const
{
    IniDamage damage;
    bool midLine;
    return read(damage, midLine);
}

IniDocument TIniFile::read(IniDamage &damage, bool &midLine) const
{
    return read(damage, midLine, {});
}

IniDocument TIniFile::read(IniDamage &damage, bool &midLine, const std::function<bool(const IniDocument &)> &whole) const
{
    damage = IniDamage::None;
    midLine = false;
    std::string bytes;
    bool cut = false;
    if (!readBytes(bytes, cut)) return {};
    damage = IniCheckBytes(bytes, cut);
    midLine = IniEndsMidLine(bytes, damage);
    IniDocument doc = IniDocumentFromBytes(bytes, damage, midLine);
    // A last line without its line end in a file that lacks what a whole one holds is where
    // the file was cut: a fragment, whose value is not what was written.
    if (damage == IniDamage::None && midLine && whole && !whole(doc)) {
        damage = IniDamage::Truncated;
        doc = IniDocumentFromBytes(bytes, damage, midLine);
        markCut(fileName_, true);
    }
    return doc;
}

std::string TIniFile::ReadString(const std::string &Section, const std::string &Ident, const std::string &Default) const
{
    return read().value(Section, Ident, Default);
}

int TIniFile::ReadInteger(const std::string &Section, const std::string &Ident, int Default) const
{
    return IniParseInt(read().value(Section, Ident, std::string()), Default);
}

bool TIniFile::ReadBool(const std::string &Section, const std::string &Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string &Section) const
{
    return read().sectionLines(Section);
}

bool TIniFile::WriteString(const std::string &Section, const std::string &Ident, const std::string &Value)
{
    return update([&](IniDocument &d) { d.setValue(Section, Ident, Value); });
}

bool TIniFile::WriteInteger(const std::string &Section, const std::string &Ident, int Value)
{
    return WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::WriteBool(const std::string &Section, const std::string &Ident, bool Value)
{
    return WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::EraseSection(const std::string &Section)
{
    return update([&](IniDocument &d) { d.eraseSection(Section); });
}

bool TIniFile::update(const std::function<void(IniDocument &)> &change)
{
    lastError_.clear();
    if (fileName_.empty()) {
        lastError_ = sj("ﾌｧｲﾙ名がありません");
        return false;
    }
    // A link is written where it points: replacing the link itself would leave the file it
    // names (with the user's other settings, say) as it was and the link gone.
    std::string sys = ToSystemPath(fileName_);
    {
        std::error_code ec;
        if (std::filesystem::is_symlink(sys, ec)) {
            const std::filesystem::path real = std::filesystem::weakly_canonical(sys, ec);
            if (!ec) sys = real.string();
        }
    }
    struct stat st {};
    const bool existed = ::stat(sys.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        lastError_ = sj("ﾌｧｲﾙではありません（同じ名前のﾌｫﾙﾀﾞｰなどがあります）");
        return false;
    }
    // A read-only settings file stays as it is, as the system would keep it.
    if (existed && ::access(sys.c_str(), W_OK) != 0) {
        lastError_ = SystemErrorText(errno);
        return false;
    }
    backupMade_.clear();
    IniDocument doc;
    std::string backup;
    if (existed) {
        std::string bytes;
        bool cut = false;
        if (!readBytes(bytes, cut)) {
            lastError_ = SystemErrorText(errno);
            return false;
        }
        IniDamage damage = IniCheckBytes(bytes, cut);
        if (damage == IniDamage::None && (keepCopy_ || markedCut(fileName_))) damage = IniDamage::Truncated;
        doc = IniDocumentFromBytes(bytes, damage, damage != IniDamage::None && IniEndsMidLine(bytes, damage));
        // The old file stays whole under another name: a hard link costs nothing, however
        // large the file; a copy where links cannot be made.
        if (damage != IniDamage::None) {
            backup = IniBackupName(fileName_);
            const std::string sysBackup = ToSystemPath(backup);
            if (::link(sys.c_str(), sysBackup.c_str()) != 0) {
                if (const int err = CopyFileWhole(sys, sysBackup, LinkAtName::Replace)) {
                    lastError_ = sj("壊れたﾌｧｲﾙの写しを残せません（") + SystemErrorText(err) + sj("）");
                    return false;
                }
            }
        }
    }
    change(doc);
    const std::string bytes = doc.text();

    // sys is where a link leads already; the permissions of the old file stay with the new.
    const int err = WriteFileWhole(sys, bytes, LinkAtName::WriteThrough);
    const bool ok = err == 0;
    if (!ok) lastError_ = SystemErrorText(err);
    if (ok) {
        backupMade_ = backup;
        keepCopy_ = false;
        markCut(fileName_, false);
    } else if (!backup.empty()) {
        ::unlink(ToSystemPath(backup).c_str());  // the old file is still there itself
    }
    return ok;
}

// The settings file as the user left it. One file as the program itself writes it, every option
// holding a value unlike the one it starts with (Japanese texts and paths, paths with characters
// Shift_JIS lacks, "=", ";", "[", quotes, blanks at both ends, long values, numbers at their
// bounds), goes through a save, a restart and a second save; then every damage real files carry
// is made from it by rule (cuts at every line end and at every byte inside a line, line ends,
// encodings, NUL bytes, doubled lines and sections, editors' comments, letter case and blanks,
// damaged headers, trailing garbage, a Notepad save) and each is read as a start reads it and
// saved once. For each: every key whose line came through keeps its exact value, the others
// their defaults; a damage the reader cannot overlook is told once, what the Windows reader
// takes as intact is not; nothing is written before the save; the save keeps a damaged file
// beside it byte for byte and writes a whole Shift_JIS file.
//
// The damaged files are read by one window that is never shown (the start's read of the file
// is all of it but the show), put back to its start values before each; a few of them go
// through a real start. VK_CORPUS_SHARD=i/n takes every n-th file from the i-th;
// VK_CORPUS_DUMP=<file> keeps the written file there.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/Settings.h"
#include "mainwindow/TAMainForm.h"
#include "platform/Controls.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"
#include "encoding/JCode.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &sysPath)
{
    std::ifstream in(sysPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const std::string &sysPath, const std::string &bytes)
{
    std::ofstream(sysPath, std::ios::binary | std::ios::trunc) << bytes;
}

std::string idOf(const SettingKey &k) { return std::string(k.section) + "/" + k.key; }

// The first byte where two texts part, with a little of each around it.
std::string firstDifference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "same";
    const size_t from = i < 40 ? 0 : i - 40;
    auto show = [&](const std::string &s) {
        std::string out;
        for (size_t k = from; k < std::min(s.size(), i + 40); ++k) {
            const unsigned char c = static_cast<unsigned char>(s[k]);
            if (c >= 0x20 && c < 0x7F) out += char(c);
            else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
        return out;
    };
    return "at byte " + std::to_string(i) + ":\n  first:  " + show(a) + "\n  second: " + show(b);
}

// Texts the file format has to carry whole. Every string option takes one of them in turn.
const std::vector<std::string> &textValues()
{
    static const std::vector<std::string> v = {
        sj("表示ソ能～−①髙﨑ｶﾀｶﾅ全角　空白"),        // second bytes "\", "|"; NEC and IBM rows
        sj("キー=値=もう一つ; 注釈ではない # これも"),  // "=", ";" and "#" inside
        sj("[見出しではない]"),                        // a value that looks like a header
        sj("  前後に空白  "),                          // blanks at both ends
        "\"quoted\"",                                  // matching quotes a reader takes off
        "'single'",
        sj("\t前にタブ、後ろに空白 "),
        sj(";注釈に見える値"),
        "#hash first",
        sj("C:\\フォルダ\\表\\"),
        sj("http://例え.jp/検索?q=日本語&x=1;y=2#frag"),
        sj("\"片側だけ"),
        sj("値の中の \"引用\" 符"),
    };
    return v;
}

// Folder and file names for the path options: Japanese, characters Shift_JIS lacks, "&#",
// "=" and ";", a blank at the end.
const std::vector<std::string> &pathNames()
{
    static const std::vector<std::string> v = {
        "フォルダ表ソ", "Müller €uro 😀", "한국어 폴더", "a&#38;b &#1234; c", "key=val;x", "末尾に空白 ", "[括弧]",
    };
    return v;
}

// The file every damage is made from, with what each key reads back as.
struct Written {
    std::string bytes;                          // the file as the first save wrote it
    std::map<std::string, std::string> value;   // key id -> what the window reads back
    std::map<std::string, std::string> start;   // key id -> what a fresh window holds
    std::map<std::string, std::string> startKey;  // key id -> a fresh window's value as written
    std::vector<std::string> ids;               // readable keys, in write order
};

bool layoutSize(const std::string &id);

// Sets every readable key of a shown window to a value unlike its start, with the files and
// folders the path options name made under Base (UTF-8). Returns id -> value set.
std::map<std::string, std::string> setExoticValues(TAMainForm &f, const std::string &base,
                                                   const std::map<std::string, std::string> &start)
{
    std::map<std::string, std::string> set;
    size_t nText = 0, nPath = 0;
    for (const SettingKey &k : settingKeys(f)) {
        if (!k.readable) continue;
        const std::string id = idOf(k);
        if (layoutSize(id)) continue;
        std::string v;
        switch (k.type) {
        case IniType::String:
            if (k.rule == IniRule::FolderMustExist || k.rule == IniRule::FileMustExist) {
                const std::string name = std::to_string(nPath) + pathNames()[nPath % pathNames().size()];
                ++nPath;
                const std::string sys = base + "/" + name;
                if (k.rule == IniRule::FolderMustExist) fs::create_directories(sys);
                else spit(sys, "line1\r\nline2\r\n");
                v = pathToSjis(QString::fromStdString(sys));
            } else if (id == "CSSAdjustUrl/Search" || id == "CSSAdjustUrl/Replace") {
                v = "";  // empty where the start is not
            } else if (id == "GUISearch/HTMLSrc") {
                for (int i = 0; v.size() < 6000; ++i) v += sj("長い値の") + std::to_string(i) + sj("番目、");
            } else {
                v = textValues()[nText++ % textValues().size()];
            }
            break;
        case IniType::Integer: {
            // A spin edit's own bound; a radio group or a global keeps any number.
            k.set(std::to_string(INT_MAX));
            v = k.get();
            if (v == std::to_string(INT_MAX)) v = start.at(id) == "-1" ? "2" : "-1";
            if (v == start.at(id)) {
                k.set(std::to_string(INT_MIN));
                v = k.get();
            }
            break;
        }
        case IniType::Boolean:
            v = start.at(id) == "1" ? "0" : "1";
            break;
        }
        k.set(v);
        set[id] = v;
    }
    // The WebGUI page's local file takes any name a file dialog gives, Shift_JIS or not.
    const std::string page = base + "/" + pathNames()[1] + ".html";
    spit(page, "<html></html>");
    guiOf(f).BtnEditDownloadLocalFile->setText(QString::fromStdString(page));
    set["GUIEditor/File"] = guiOf(f).BtnEditDownloadLocalFile->text().toStdString();
    return set;
}

// What each option holds: the key's Shift_JIS value; for the local file, the control's own
// text (UTF-8), the name as the user sees and the page uses it.
std::map<std::string, std::string> valuesOf(TAMainForm &f)
{
    std::map<std::string, std::string> out;
    for (const SettingKey &k : settingKeys(f))
        if (k.readable) out[idOf(k)] = k.get();
    out["GUIEditor/File"] = guiOf(f).BtnEditDownloadLocalFile->text().toStdString();
    return out;
}

// The sizes the window takes from its own layout at every start and writes from it at every
// save: the file does not decide them.
bool layoutSize(const std::string &id)
{
    return id == "WebSearch/PanelHeight" || id == "WebSearch/TopHeight" || id == "WebSearch/TopWidth" ||
           id == "PanelMainTop/Height";
}

// The file with the layout sizes' values blanked: each save writes what the window measures.
std::string withoutLayoutSizes(const std::string &bytes)
{
    IniDocument doc(bytes);
    for (const char *key : {"PanelHeight", "TopHeight", "TopWidth"}) doc.setValue("WebSearch", key, "*");
    doc.setValue("PanelMainTop", "Height", "*");
    return doc.text();
}

const std::vector<std::string> &historyItems()
{
    static const std::vector<std::string> v = {"http://a.example.jp/", sj("http://例え.jp/?q=日本語&x=1"), sj(" 空白 "),
                                               "\"quoted\"", "a=b;c", ""};
    return v;
}
const FormPlace kPlace{INT_MIN, INT_MAX, 0, -1};

// First save from a real window with every option changed: the file and what it holds.
// Folders and files the paths name are made under pathsDir.
void writeExoticFile(const QTemporaryDir &progDir, const QTemporaryDir &pathsDir, Written &w)
{
    auto fresh = std::make_unique<MainWindow>(progDir.path(), false);
    w.start = valuesOf(fresh->f);
    for (const SettingKey &k : settingKeys(fresh->f)) w.startKey[idOf(k)] = k.get();
    fresh.reset();
    auto a = std::make_unique<MainWindow>(progDir.path());
    const std::map<std::string, std::string> set = setExoticValues(a->f, pathsDir.path().toStdString(), w.start);
    a->f.menu.MenuSettingsSave->trigger();
    // The file's other sections: the WebGUI page's URL history and the source viewer's place.
    TComboBox history;
    for (const std::string &t : historyItems()) history.addItem(fromSjis(t));
    EXPECT_TRUE(ComoBoxSaveToINI(a->f.state().GSettingsFile, "registedGUIUrl", &history));
    EXPECT_TRUE(WriteFormSourcePlace(a->f.state().GSettingsFile, kPlace));
    a.reset();
    w.bytes = slurp(progDir.filePath(QStringLiteral("VORNKYMB.inf")).toStdString());
    const IniDocument doc(w.bytes);
    for (const auto &[id, v] : set) {
        w.ids.push_back(id);
        const size_t slash = id.find('/');
        w.value[id] = layoutSize(id) ? doc.value(id.substr(0, slash), id.substr(slash + 1), "") : v;
    }
}

// ---- the damage table --------------------------------------------------------------------

enum class Tell { Never, Maybe, Always };

struct Damaged {
    Damaged(std::string Name, std::string Bytes, Tell T = Tell::Never, std::set<std::string> Lost = {},
            std::set<std::string> Either = {})
        : name(std::move(Name)), bytes(std::move(Bytes)), tell(T), lost(std::move(Lost)), either(std::move(Either))
    {
    }
    std::string name;
    std::string bytes;
    Tell tell = Tell::Never;
    std::set<std::string> lost;                  // must read as the start value
    std::set<std::string> either;                // the value written or the start value
    std::set<std::string> any;                   // anything (a cut inside the file's last line)
    std::map<std::string, std::string> edited;   // a value the user changed in an editor
    IniDamage damage = IniDamage::None;          // when set (not None): the damage to be told
    std::string saved;                           // a line the saved file holds
};

// The lines of the written file, each with the key or section it holds.
struct Line {
    size_t start, end;  // the text without its CR LF
    std::string section, key;  // key empty: a header
};

std::vector<Line> linesOf(const std::string &bytes)
{
    std::vector<Line> out;
    std::string section;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t e = bytes.find("\r\n", at);
        Line l{at, e, section, ""};
        const std::string text = bytes.substr(at, e - at);
        if (!text.empty() && text[0] == '[') {
            section = text.substr(1, text.find(']') - 1);
            l.section = section;
        } else {
            l.key = text.substr(0, text.find('='));
        }
        out.push_back(l);
        at = e + 2;
    }
    return out;
}

std::string lineId(const Line &l) { return l.section + "/" + l.key; }

// Keys of the lines from index `from` on (a header's: every key of its section after it).
std::set<std::string> keysFrom(const std::vector<Line> &lines, size_t from, const std::set<std::string> &known)
{
    std::set<std::string> out;
    for (size_t i = from; i < lines.size(); ++i)
        if (!lines[i].key.empty() && known.count(lineId(lines[i]))) out.insert(lineId(lines[i]));
    return out;
}

std::set<std::string> keysOfSection(const std::vector<Line> &lines, const std::string &section,
                                    const std::set<std::string> &known)
{
    std::set<std::string> out;
    for (const Line &l : lines)
        if (!l.key.empty() && l.section == section && known.count(lineId(l))) out.insert(lineId(l));
    return out;
}

std::string replaceAll(std::string s, const std::string &from, const std::string &to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

std::string utf16(const std::string &sjis, bool bigEndian)
{
    std::string le = AnsiToUtf16LeBytes(sjis, "\xFF\xFE");
    if (bigEndian)
        for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return le;
}

// Every damage, made by rule from the written file.
std::vector<Damaged> damagesOf(const Written &w)
{
    const std::string &f = w.bytes;
    const std::vector<Line> lines = linesOf(f);
    const std::set<std::string> known(w.ids.begin(), w.ids.end());
    std::vector<Damaged> out;
    const size_t last = lines.size() - 1;

    // Cuts at every line end: after CR LF (a shorter file, whole), between CR and LF, before CR.
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const std::string at = " after line " + std::to_string(i + 1);
        out.push_back({"cut after CR LF" + at, f.substr(0, l.end + 2), Tell::Never, keysFrom(lines, i + 1, known)});
        out.push_back({"cut between CR and LF" + at, f.substr(0, l.end + 1), Tell::Maybe, keysFrom(lines, i + 1, known)});
        Damaged d{"cut before CR" + at, f.substr(0, l.end), Tell::Maybe, keysFrom(lines, i + 1, known)};
        // The line itself looks whole: the reader may take it or drop it as a fragment.
        if (!l.key.empty() && known.count(lineId(l))) d.either.insert(lineId(l));
        out.push_back(d);
    }
    // Cuts at every byte inside every line (the long value's first 80 bytes): inside names,
    // headers, numbers, references and two-byte characters.
    std::vector<size_t> sample;
    for (size_t i = 0; i < lines.size(); ++i) sample.push_back(i);
    for (size_t i : sample) {
        const Line &l = lines[i];
        const size_t len = std::min<size_t>(l.end - l.start, 80);
        // A file cut after every option (inside the URL history or the viewer's place, which
        // their own writers add) holds all a start needs: its last line may be read as it stands.
        const bool optionsFollow = !keysFrom(lines, i + 1, known).empty();
        for (size_t k = 1; k < len; ++k) {
            Damaged d{"cut inside line " + std::to_string(i + 1) + " (" + lineId(l) + ") after byte " + std::to_string(k),
                      f.substr(0, l.start + k), optionsFollow ? Tell::Always : Tell::Maybe, keysFrom(lines, i + 1, known)};
            if (!l.key.empty() && known.count(lineId(l))) (optionsFollow ? d.lost : d.any).insert(lineId(l));
            if (l.key.empty()) d.lost = keysFrom(lines, i, known);
            if (optionsFollow) d.damage = IniDamage::Truncated;
            out.push_back(d);
        }
    }

    // Line ends and encodings.
    out.push_back({"LF line ends", replaceAll(f, "\r\n", "\n")});
    out.push_back({"CR line ends", replaceAll(f, "\r\n", "\r")});
    {
        std::string mixed;
        for (size_t i = 0; i < lines.size(); ++i)
            mixed += f.substr(lines[i].start, lines[i].end - lines[i].start) + (i % 2 ? "\n" : "\r\n");
        out.push_back({"LF and CR LF mixed", mixed});
    }
    out.push_back({"UTF-8 without mark", SjisToUtf8(f), Tell::Maybe});
    out.push_back({"UTF-8 with mark", "\xEF\xBB\xBF" + SjisToUtf8(f), Tell::Maybe});
    out.push_back({"UTF-16LE with mark", utf16(f, false), Tell::Maybe});
    out.push_back({"UTF-16BE with mark", utf16(f, true), Tell::Maybe});

    auto lineOf = [&](const std::string &id) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lineId(lines[i]) == id) return i;
        return size_t(0);
    };
    const Line &kw = lines[lineOf("WebSearch/Keyword")];
    const size_t kwValue = f.find('=', kw.start) + 1;
    {
        // Cut inside the keyword's first Japanese character, in the other encodings.
        const std::string head = f.substr(0, kwValue + 9);
        std::string u8 = SjisToUtf8(head), u16 = utf16(head, false);
        u8.pop_back();
        u16.pop_back();
        Damaged d{"UTF-8 cut inside a character", u8, Tell::Always, keysFrom(lines, lineOf("WebSearch/Keyword"), known)};
        out.push_back(d);
        d.name = "UTF-16LE cut inside a character";
        d.bytes = u16;
        out.push_back(d);
    }

    // NUL bytes.
    {
        Damaged d{"NUL before the first header", std::string(1, '\0') + f, Tell::Always};
        d.either = keysOfSection(lines, lines[0].section, known);
        out.push_back(d);
        std::string s = f;
        s.insert(kwValue + 4, 1, '\0');
        out.push_back({"NUL inside a Japanese value", s, Tell::Always, {}, {"WebSearch/Keyword"}});
        s = f;
        s.insert(kwValue, 1, '\0');
        out.push_back({"NUL right after \"=\"", s, Tell::Always, {}, {"WebSearch/Keyword"}});
        s = f;
        s.insert(kw.start, 1, '\0');
        out.push_back({"NUL at the start of a key line", s, Tell::Always, {}, {"WebSearch/Keyword"}});
        s = f;
        s.insert(kw.end + 1, 1, '\0');
        out.push_back({"NUL between CR and LF", s, Tell::Always});
        out.push_back({"NUL bytes after the end, as a crash leaves them", f + std::string(4096, '\0'), Tell::Always});
    }

    // Doubled lines and sections, keys and sections reordered.
    {
        std::string s = f;
        s.insert(kw.start, f.substr(kw.start, kw.end + 2 - kw.start));
        out.push_back({"a key line doubled", s});
        s = f;
        s.insert(lines[0].start, f.substr(lines[0].start, lines[0].end + 2));
        out.push_back({"the first header doubled", s});
        out.push_back({"the last line doubled", f + f.substr(lines[last].start)});
        // The section of the keyword, doubled in place and once more at the end.
        size_t h = lineOf("WebSearch/Keyword");
        while (!lines[h].key.empty()) --h;
        size_t e = h + 1;
        while (e < lines.size() && !lines[e].key.empty()) ++e;
        const std::string section = f.substr(lines[h].start, (e < lines.size() ? lines[e].start : f.size()) - lines[h].start);
        s = f;
        s.insert(lines[h].start, section);
        out.push_back({"a section doubled in place", s});
        out.push_back({"a section doubled at the end", f + section});
        // Every section's keys in reverse order; the sections in reverse order.
        std::vector<std::string> sections;
        std::string cur;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].key.empty()) {
                if (!cur.empty()) sections.push_back(cur);
                cur.clear();
            }
            cur += f.substr(lines[i].start, lines[i].end + 2 - lines[i].start);
        }
        sections.push_back(cur);
        std::string reversedKeys, reversedSections;
        for (const std::string &sec : sections) {
            const size_t headEnd = sec.find("\r\n") + 2;
            std::vector<std::string> keyLines;
            for (size_t p = headEnd; p < sec.size();) {
                const size_t q = sec.find("\r\n", p) + 2;
                keyLines.push_back(sec.substr(p, q - p));
                p = q;
            }
            reversedKeys += sec.substr(0, headEnd);
            for (auto it = keyLines.rbegin(); it != keyLines.rend(); ++it) reversedKeys += *it;
        }
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) reversedSections += *it;
        out.push_back({"keys in reverse order", reversedKeys});
        out.push_back({"sections in reverse order", reversedSections});
    }

    // An editor's additions, letter case and blanks: intact to the Windows reader.
    {
        std::string s;
        s += sj("; 設定ファイル（手で直した）\r\n# another comment\r\n\r\n");
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string text = f.substr(lines[i].start, lines[i].end - lines[i].start);
            if (lines[i].key.empty() && i > 0) s += "\r\n   \r\n\t\r\n# section " + lines[i].section + "\r\n";
            if (lineId(lines[i]) == "WebSearch/Keyword") s += sj(";Keyword=古い語\r\n#Keyword=古い語\r\n");
            s += text + "\r\n";
            if (!lines[i].key.empty() && i % 7 == 0) s += sj("; 注釈 = この行は設定ではない\r\n");
        }
        s += "\r\n; end\r\n";
        out.push_back({"comments and blank lines as an editor adds them", s});

        std::string upper, blanks;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string text = f.substr(lines[i].start, lines[i].end - lines[i].start);
            std::string u = text;
            if (lines[i].key.empty()) {
                for (char &c : u)
                    if (c >= 'a' && c <= 'z') c = char(c - 32);
            } else {
                for (size_t k = 0; k < lines[i].key.size(); ++k)
                    if (u[k] >= 'A' && u[k] <= 'Z') u[k] = char(u[k] + 32);
            }
            upper += u + "\r\n";
            if (lines[i].key.empty()) blanks += "  " + text + "\t\r\n";
            else blanks += "\t " + lines[i].key + " \t=  " + text.substr(lines[i].key.size() + 1) + " \t\r\n";
        }
        out.push_back({"section names upper case, key names lower case", upper});
        out.push_back({"blanks and tabs around names, \"=\" and values", blanks});
    }

    // Damaged headers.
    {
        size_t h = lineOf("WebSearch/Keyword");
        while (!lines[h].key.empty()) --h;
        const std::set<std::string> ws = keysOfSection(lines, "WebSearch", known);
        auto withHeader = [&](const std::string &header) {
            std::string s = f;
            s.replace(lines[h].start, lines[h].end - lines[h].start, header);
            return s;
        };
        Damaged d{"header without its closing bracket", withHeader("[WebSearch"), Tell::Maybe};
        d.either = ws;
        d.saved = "\r\n[WebSearch]\r\n";
        out.push_back(d);
        d.saved.clear();
        out.push_back({"header without its opening bracket", withHeader("WebSearch]"), Tell::Always, ws});
        out.push_back({"header misspelt", withHeader("[Web Search]"), Tell::Maybe, ws});
        d = {"header with a second closing bracket", withHeader("[WebSearch]]"), Tell::Maybe};
        d.either = ws;
        out.push_back(d);
        out.push_back({"header with words after it", withHeader(sj("[WebSearch] ; 検索")), Tell::Maybe});
        out.push_back({"header with blanks inside its brackets", withHeader("[ WebSearch ]")});
    }

    // Trailing garbage.
    {
        std::string bin;
        for (int i = 0; i < 512; ++i) bin += static_cast<char>((i * 2654435761u) >> 24);
        out.push_back({"binary bytes after the end", f + bin, Tell::Always});
        out.push_back({"a DOS end-of-file mark", f + "\x1A", Tell::Always});
        std::string huge = f;
        while (huge.size() <= kIniReadLimit) huge += "Filler=" + std::string(1000, 'x') + "\r\n";
        Damaged d{"lines after the end past the size read", huge, Tell::Always};
        d.damage = IniDamage::TooLarge;
        out.push_back(d);
        out.push_back({"text that is no settings after the end", f + "<html><body>\r\n</body></html>\r\n", Tell::Always});
    }

    // Notepad: the user changes one value and saves; Windows 10's Notepad writes UTF-8 without a
    // mark, the older one the code page, "Unicode" UTF-16LE with a mark. The file keeps its last
    // line end in each.
    {
        const std::string edited = sj("新しい検索語");
        std::string s = f;
        s.replace(kwValue, kw.end - kwValue, edited);
        Damaged d{"Notepad save in UTF-8 (Windows 10)", SjisToUtf8(s), Tell::Maybe};
        d.edited["WebSearch/Keyword"] = edited;
        out.push_back(d);
        d.name = "Notepad save in ANSI, last line end taken off";
        d.bytes = s.substr(0, s.size() - 2);
        d.tell = Tell::Never;
        out.push_back(d);
        d.name = "Notepad save as Unicode";
        d.bytes = utf16(s, false);
        d.tell = Tell::Maybe;
        out.push_back(d);
    }
    return out;
}

// Which damaged files this process takes: VK_CORPUS_SHARD=i/n.
bool mine(size_t index)
{
    const char *s = std::getenv("VK_CORPUS_SHARD");
    if (!s) return true;
    unsigned i = 0, n = 1;
    if (std::sscanf(s, "%u/%u", &i, &n) != 2 || n == 0) return true;
    return index % n == i;
}

// Puts every option of a window back to its start value; false when one does not go back
// (then the window cannot stand for a fresh one).
bool backToStart(TAMainForm &f, const Written &w)
{
    for (const SettingKey &k : settingKeys(f))
        if (k.readable && !layoutSize(idOf(k))) k.set(w.startKey.at(idOf(k)));
    const std::map<std::string, std::string> now = valuesOf(f);
    for (const auto &[id, v] : w.start)
        if (!layoutSize(id) && now.at(id) != v) return false;
    return true;
}

// The damage check of one file through the read a start makes, on a window not shown and
// put back to its start values (a fresh window for each of 600 files would take minutes).
// Returns the failures, each naming the file and the first difference.
std::string checkDamaged(TAMainForm &form, const Written &w, const Damaged &d)
{
    std::string fail;
    auto failIf = [&](bool bad, const std::string &what) {
        if (bad) fail += "  " + what + "\n";
    };
    QTemporaryDir dir;
    const std::string sysFile = dir.filePath(QStringLiteral("VORNKYMB.inf")).toStdString();
    const std::string file = pathToSjis(QString::fromStdString(sysFile));
    spit(sysFile, d.bytes);
    if (!backToStart(form, w)) return "  the window does not go back to its start values\n";
    TAMainForm *f = &form;
    LoadIniSettings(*f, file);
    const IniDamage damage = f->settingsDamage;
    const QString message = SettingsDamageMessage(file, damage);
    failIf(d.tell == Tell::Never && damage != IniDamage::None,
           "a damage was told of a file the Windows reader takes whole: " + std::to_string(int(damage)));
    failIf(d.tell == Tell::Always && damage == IniDamage::None, "the damage was not told");
    failIf(d.damage != IniDamage::None && damage != d.damage,
           "told as damage " + std::to_string(int(damage)) + ", not " + std::to_string(int(d.damage)));
    failIf(message.isEmpty() != (damage == IniDamage::None), "a message without a damage or a damage without one");

    const std::map<std::string, std::string> read = valuesOf(*f);
    for (const std::string &id : w.ids) {
        if (layoutSize(id) || d.any.count(id)) continue;
        const std::string got = read.at(id);
        const std::string written = d.edited.count(id) ? d.edited.at(id) : w.value.at(id);
        const std::string start = w.start.at(id);
        const bool ok = d.lost.count(id) ? got == start : d.either.count(id) ? (got == written || got == start) : got == written;
        if (!ok)
            fail += "  " + id + ": read " + firstDifference(written, got) + (d.lost.count(id) ? " (should be the start value)" : "") +
                    "\n";
    }
    // Nothing written before a save.
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir.path().toStdString())) names.push_back(e.path().filename().string());
        failIf(names != std::vector<std::string>{"VORNKYMB.inf"}, "files appeared before a save");
        failIf(slurp(sysFile) != d.bytes, "the file changed before a save");
    }
    // The first save: the damaged file kept byte for byte, a whole Shift_JIS file written.
    std::string why;
    if (!SaveIniSettings(*f, file, &why)) return fail + "  the save failed: " + why + "\n";
    const std::string saved = slurp(sysFile);
    if (damage != IniDamage::None) {
        const std::string bak = slurp(sysFile + ".bak");
        if (bak != d.bytes) fail += "  the copy is not the damaged file: " + firstDifference(d.bytes, bak) + "\n";
    } else {
        failIf(fs::exists(sysFile + ".bak"), "a copy was kept of a file told whole");
    }
    failIf(IniCheckBytes(saved, false) != IniDamage::None, "the saved file is not a whole Shift_JIS file");
    failIf(!d.saved.empty() && saved.find(d.saved) == std::string::npos, "the saved file lacks the line " + d.saved);
    failIf(saved.size() < 2 || saved.compare(saved.size() - 2, 2, "\r\n") != 0, "the saved file does not end its last line");
    const IniDocument doc(saved);
    for (const SettingKey &k : settingKeys(*f)) {
        const std::string id = idOf(k);
        const std::string inFile = doc.value(k.section, k.key, "\x01missing");
        if (inFile != k.get()) fail += "  saved " + id + " " + firstDifference(k.get(), inFile) + "\n";
    }
    return fail;
}

struct Corpus : ::testing::Test {
    static QTemporaryDir *progDir, *pathsDir;
    static Written *written;
    static void SetUpTestSuite()
    {
        progDir = new QTemporaryDir;
        pathsDir = new QTemporaryDir;
        written = new Written;
        writeExoticFile(*progDir, *pathsDir, *written);
        if (const char *dump = std::getenv("VK_CORPUS_DUMP")) spit(dump, written->bytes);
    }
    static void TearDownTestSuite()
    {
        delete written;
        delete pathsDir;
        delete progDir;
    }
};
QTemporaryDir *Corpus::progDir = nullptr;
QTemporaryDir *Corpus::pathsDir = nullptr;
Written *Corpus::written = nullptr;

} // namespace

// Save, restart, save: the second file is the first byte for byte, and every option reads back
// as it was set.
TEST_F(Corpus, RoundTripThroughARestart)
{
    const Written &w = *written;
    ASSERT_FALSE(w.bytes.empty());
    EXPECT_EQ(IniCheckBytes(w.bytes, false), IniDamage::None);
    for (const std::string &id : w.ids)
        if (!layoutSize(id)) { EXPECT_NE(w.value.at(id), w.start.at(id)) << id << ": the value set is the start value"; }

    auto b = std::make_unique<MainWindow>(progDir->path());
    EXPECT_EQ(b->f.settingsDamage, IniDamage::None);
    const std::map<std::string, std::string> back = valuesOf(b->f);
    for (const std::string &id : w.ids)
        if (!layoutSize(id)) { EXPECT_EQ(back.at(id), w.value.at(id)) << id << ": " << firstDifference(w.value.at(id), back.at(id)); }
    TComboBox history;
    ComoBoxLoadFromINI(b->f.state().GSettingsFile, "registedGUIUrl", &history);
    std::vector<std::string> items;
    for (int i = 0; i < history.count(); ++i) items.push_back(toSjis(history.itemText(i)));
    EXPECT_EQ(items, historyItems());
    FormPlace place;
    ASSERT_TRUE(ReadFormSourcePlace(b->f.state().GSettingsFile, place));
    EXPECT_EQ(std::vector<int>({place.top, place.left, place.width, place.height}),
              std::vector<int>({kPlace.top, kPlace.left, kPlace.width, kPlace.height}));
    b->f.menu.MenuSettingsSave->trigger();
    b.reset();
    const std::string second = slurp(progDir->filePath(QStringLiteral("VORNKYMB.inf")).toStdString());
    EXPECT_TRUE(withoutLayoutSizes(second) == withoutLayoutSizes(w.bytes))
        << "the second save differs " << firstDifference(w.bytes, second);
}

TEST_F(Corpus, EveryDamageReadsWhatCameThroughAndIsKeptBeforeTheFirstSave)
{
    const std::vector<Damaged> damages = damagesOf(*written);
    QElapsedTimer t;
    t.start();
    size_t ran = 0, failed = 0;
    MainWindow form(false);
    for (size_t i = 0; i < damages.size(); ++i) {
        if (!mine(i)) continue;
        ++ran;
        const std::string fail = checkDamaged(*form, *written, damages[i]);
        if (!fail.empty()) {
            ++failed;
            ADD_FAILURE() << "damaged file #" << i << " \"" << damages[i].name << "\":\n" << fail;
        }
    }
    std::printf("%zu of %zu damaged files checked in %lld ms, %zu failed\n", ran, damages.size(),
                static_cast<long long>(t.elapsed()), failed);
}

// A few of the damaged files through the real road: a start (its message, once, after the
// window is up), the Settings menu's save, and the start after it, which has nothing to say
// and reads what the first window held.
TEST_F(Corpus, AFewDamagesThroughARealStart)
{
    const std::vector<Damaged> damages = damagesOf(*written);
    const std::set<std::string> chosen = {
        "cut inside line 41 (WebSearch/Keyword) after byte 16",  // inside a two-byte character
        "UTF-16LE with mark", "NUL inside a Japanese value", "Notepad save in UTF-8 (Windows 10)",
        "comments and blank lines as an editor adds them", "cut after CR LF after line 20"};
    size_t ran = 0;
    for (const Damaged &d : damages) {
        if (!chosen.count(d.name)) continue;
        ++ran;
        SCOPED_TRACE(d.name);
        QTemporaryDir dir;
        const std::string sysFile = dir.filePath(QStringLiteral("VORNKYMB.inf")).toStdString();
        spit(sysFile, d.bytes);
        MessagesSeen spy;
        // Posted after the window's own start-up work, so the start's message comes first.
        auto settled = [] {
            bool done = false;
            QTimer::singleShot(0, [&done] { done = true; });
            return waitUntil([&done] { return done; }, 5000);
        };
        std::map<std::string, std::string> held;
        IniDamage damage;
        {
            MainWindow f(dir.path());
            ASSERT_TRUE(settled());
            damage = f->settingsDamage;
            EXPECT_EQ(spy.messages.size(), damage == IniDamage::None ? 0 : 1);
            if (d.tell == Tell::Never) { EXPECT_EQ(damage, IniDamage::None); }
            if (d.tell == Tell::Always) { EXPECT_NE(damage, IniDamage::None); }
            EXPECT_EQ(slurp(sysFile), d.bytes) << "nothing written before the save";
            held = valuesOf(*f);
            for (const std::string &id : written->ids)
                if (!layoutSize(id) && !d.lost.count(id) && !d.either.count(id) && !d.any.count(id) && !d.edited.count(id)) {
                    EXPECT_EQ(held.at(id), written->value.at(id)) << id;
                }
            f->menu.MenuSettingsSave->trigger();
        }
        if (damage != IniDamage::None) EXPECT_TRUE(slurp(sysFile + ".bak") == d.bytes) << "the copy is the damaged file";
        else EXPECT_FALSE(fs::exists(sysFile + ".bak"));
        EXPECT_EQ(IniCheckBytes(slurp(sysFile), false), IniDamage::None);
        MainWindow again(dir.path());
        ASSERT_TRUE(settled());
        EXPECT_EQ(again->settingsDamage, IniDamage::None);
        EXPECT_EQ(spy.messages.size(), damage == IniDamage::None ? 0 : 1) << "the next start is quiet";
        const std::map<std::string, std::string> back = valuesOf(*again);
        for (const std::string &id : written->ids) {
            // An empty individual folder takes the page's save folder at every start (the
            // file's own rule), so one left empty comes back as the page's.
            if (id == "Individual/Folder" && held.at(id).empty()) continue;
            if (!layoutSize(id)) { EXPECT_EQ(back.at(id), held.at(id)) << id; }
        }
    }
    EXPECT_EQ(ran, chosen.size()) << "a chosen damage is no longer in the table";
}

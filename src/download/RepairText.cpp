/*
 * Helpers for the repair tabs. They strip the marks in front of a listed local path, shorten a
 * reference to its repaired URL form, sort paths into style sheet, script or image by name, and
 * read a whole file. ConvertObtainedFileInPlace reads a file and saves its bytes to a "ZZ" backup
 * only when no backup exists yet. It then decodes them as Css or Script by the path and writes the
 * result back only when it differs.
 */
#include "download/RepairText.h"
#include "encoding/SjisLiteral.h"
#include "download/TextDecode.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The extension is taken from the last dot of filePart's result, dot included and lower-cased; no
// dot gives "". For example, "Style.CSS" gives ".css".
std::string lowerExt(const std::string &Path)
{
    const std::string name = filePart(Path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

} // namespace

std::string StripOutcomeMarks(const std::string &Shown)
{
    // The marks are built once, each passed through sj so it compares byte for byte with the shown
    // text.
    static const std::vector<std::string> marks = [] {
        std::vector<std::string> m;
        for (const char *s : {"○", "▲", "▼", "□", "■", "●", "◎", "◆", "△", "　", "１", "２", "３", "４", "５",
                              "６", "７", "８", "９", "０"})
            m.push_back(sj(s));
        return m;
    }();
    std::string s = Shown;
    // Only in front: a blank or mark inside the path belongs to the name.
    for (bool again = true; again && !s.empty();) {
        again = false;
        if (s[0] == ' ' || s[0] == '\t' || s[0] == '>' || (s[0] >= '0' && s[0] <= '9')) {
            s.erase(0, 1);
            again = true;
            continue;
        }
        for (const std::string &m : marks)
            if (s.compare(0, m.size(), m) == 0) {
                s.erase(0, m.size());
                again = true;
                break;
            }
    }
    return TrimRight(s);
}

std::string RepairedUrlForm(const std::string &Url, const std::string &Part)
{
    std::string r = Url;
    const std::size_t p = r.find(Part);
    if (p != std::string::npos) r.erase(p, Part.size());
    const std::size_t h = r.find("http://");
    if (h != std::string::npos && h > 0) r.erase(0, h);
    return r;
}

bool IsCssOrJsPath(const std::string &Path)
{
    const std::string e = lowerExt(Path);
    // The extension test is lower-cased, but the substring tests compare letter case as it stands.
    return e == ".css" || e == ".js" || Path.find(".css") != std::string::npos || Path.find(".js") != std::string::npos;
}

bool IsImagePath(const std::string &Path)
{
    const std::string e = lowerExt(Path);
    return e == ".gif" || e == ".jpg" || e == ".png" || e == ".jpeg";
}

std::string ReadFileBytes(const std::string &Path, bool *Ok)
{
    std::string out;
    const int fd = ::open(ToSystemPath(Path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (Ok) *Ok = false;
        return out;
    }
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    ::close(fd);
    // Ok is true only when reading ended at end of file; on a read error, out keeps the bytes read
    // so far.
    if (Ok) *Ok = n == 0;
    return out;
}

std::string ZZBackupPath(const std::string &Path) { return folderPart(Path) + "ZZ" + filePart(Path); }

ConvertedView ConvertObtainedFileInPlace(const std::string &Path)
{
    ConvertedView v;
    bool ok = false;
    const std::string bytes = ReadFileBytes(Path, &ok);
    if (!ok) {
        v.Error = sj("ﾌｧｲﾙを読み込めません   【 ") + Path + sj(" 】");
        return v;
    }
    const std::string zz = ZZBackupPath(Path);
    // An existing backup is never overwritten, so repeat calls keep the first bytes; an empty file
    // gets no backup.
    if (!FileExists(zz) && !bytes.empty() && !SaveTextFile(bytes, zz).ok()) {
        // Without its backup the file is not changed.
        v.Error = sj("ﾊﾞｯｸｱｯﾌﾟを保存できません   【 ") + zz + sj(" 】");
        return v;
    }
    const std::string lower = LowerCase(Path);
    // A ".js" extension always gives Script, even for "a.css.js"; otherwise any ".css" in the
    // lower-cased path gives Css.
    const FetchedKind kind = lowerExt(Path) == ".css" || (lowerExt(Path) != ".js" && lower.find(".css") != std::string::npos)
                                 ? FetchedKind::Css
                                 : FetchedKind::Script;
    v.Text = DecodeToSjis(bytes, "", kind).Sjis;
    // An empty conversion leaves the file as it was, yet still returns Ok.
    if (v.Text != bytes && !v.Text.empty() && !SaveTextFile(v.Text, Path).ok()) {
        v.Error = sj("ﾌｧｲﾙを保存できません   【 ") + Path + sj(" 】");
        return v;
    }
    v.Ok = true;
    return v;
}

int DoListBoxSearch(const std::vector<std::string> &Items, const std::string &Word, int Start)
{
    if (Items.empty()) return -1;
    const std::string w = TrimWideSpaces(Word);
    if (w.empty()) return -1;
    if (Start < 0) Start = 0;
    if (Start > int(Items.size()) - 1) return -1;
    for (int i = Start; i < int(Items.size()); ++i)
        if (PosEx(w, Items[i]) > 0) return i;
    return -1;
}

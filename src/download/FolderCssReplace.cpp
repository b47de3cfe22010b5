/*
 * Rewrites url references in the style sheets of a local folder, keeping a "ZZ" backup beside each
 * sheet. MakeHTMLFileList builds the file list from a mask and extension; CSSUrlReplace then makes
 * the backup once and always replaces in the backup's text, so repeating a run starts again from
 * the text the sheet had first. ZZCSSUrlReplace works the other way, from the backups listed
 * directly, and writes each into the sheet it belongs to. Every write goes through save, which
 * refuses paths outside the folder and records each result in the report's Backups, Written or
 * Failed lists.
 */
#include "download/FolderCssReplace.h"
#include "encoding/SjisLiteral.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "base/PathGuard.h"
#include "base/StrUtils.h"
#include <sys/stat.h>

namespace {

std::string withSlash(std::string F)
{
    // "/site/css" becomes "/site/css/", so appending the mask gives a path inside the folder and
    // the non-recursive filter can compare folder parts.
    if (!F.empty() && F.back() != '/') F += '/';
    return F;
}

// A write stays inside the chosen folder, whatever name the tree holds.
bool insideFolder(const std::string &Folder, const std::string &Path)
{
    // A relative folder never passes, so nothing is written when the chosen folder is not
    // absolute.
    return !Folder.empty() && Folder[0] == '/' && IsPathBelowRoot(Folder, Path);
}

std::string why(SaveStatus s)
{
    // Saved gives an empty reason; any status not named here falls to the generic write failure.
    switch (s) {
    case SaveStatus::Saved: return "";
    case SaveStatus::EmptyText: return sj("空のﾃｷｽﾄ");
    case SaveStatus::TooLong: return sj("ﾊﾟｽが長すぎます");
    case SaveStatus::FolderFailed: return sj("ﾌｫﾙﾀﾞｰを作成できません");
    default: return sj("書き込めません");
    }
}

void save(const std::string &Folder, const std::string &Text, const std::string &Path, CssReplaceReport &R,
          std::vector<std::string> &Into)
{
    // The refused path is reported but not written, and processing of the other files goes on.
    if (!insideFolder(Folder, Path)) {
        R.Failed.push_back(Path + sj("  （ ﾌｫﾙﾀﾞｰの外 ）"));
        return;
    }
    // An empty text writes nothing: the file stays as it was, which is not a failure.
    if (Text.empty()) return;
    const SaveResult r = SaveTextFile(Text, Path);
    // Into is the report list the caller passes, Backups for a backup and Written for a sheet.
    if (r.ok()) Into.push_back(Path);
    else R.Failed.push_back(Path + sj("  （ ") + why(r.Status) + sj(" ）"));
}

// "ZZa.css" beside "a.css" is another step's backup of it, not a style sheet of the site.
bool isSideBackup(const std::string &Path)
{
    const std::string name = filePart(Path);
    // More than two characters are needed, and the unprefixed file must exist: "ZZa.css" is
    // skipped only when "a.css" sits in the same folder; alone it is handled as a sheet.
    return name.size() > 2 && name.compare(0, 2, "ZZ") == 0 && PlainFileExists(folderPart(Path) + name.substr(2));
}

} // namespace

// Returns -1 for an empty folder, else the number of entries in FileList; AllList is filled only
// when Recursive.
int MakeHTMLFileList(const std::string &Mask, const std::string &Folder, bool Recursive,
                     std::vector<std::string> &AllList, std::vector<std::string> &FileList, const std::string &Ext)
{
    if (Folder.empty()) return -1;
    FileList.clear();
    AllList.clear();
    std::string ext = Ext;
    // Any extension holding "htm" is widened, e.g. "html" to "htm*", so both ".htm" and ".html"
    // files are listed.
    if (ext.find("htm") != std::string::npos) ext = "htm*";
    const std::string folder = withSlash(Folder);
    const std::vector<std::string> found = GetFileList(folder + Mask + "." + ext);
    if (Recursive) {
        AllList = found;
        FileList = found;
    } else {
        // Without Recursive only entries lying directly in the folder are kept; those in
        // subfolders are dropped.
        for (const std::string &f : found)
            if (folderPart(f) == folder) FileList.push_back(f);
    }
    return static_cast<int>(FileList.size());
}

std::string CssBackupPath(const std::string &SheetPath)
{
    // "/s/css/a.css" gives "/s/css/ZZa.bss".
    return folderPart(SheetPath) + "ZZ" + ChangeFileExtension(filePart(SheetPath), "bss");
}

int CSSUrlReplace(const std::string &Mask, const std::string &Folder, const std::string &Ext,
                  const std::string &Search, const std::string &Replacement, bool Recursive,
                  std::vector<std::string> &AllList, std::vector<std::string> &FileList, CssReplaceReport &Report)
{
    if (Folder.empty()) return -1;
    const std::string folder = withSlash(Folder);
    MakeHTMLFileList(Mask, folder, Recursive, AllList, FileList, Ext);
    for (const std::string &F : FileList) {
        if (isSideBackup(F)) continue;
        const std::string B = CssBackupPath(F);
        std::string Text;
        bool ok = true;
        // An existing backup is the source, so a second run with new terms replaces in the first
        // text, not in text already replaced, and the backup itself is never rewritten.
        if (PlainFileExists(B)) {
            Text = LoadTextFile(B, &ok);
        } else {
            Text = LoadTextFile(F, &ok);
            // The backup is written only from a sheet that loaded; an empty sheet writes no
            // backup, since save skips empty text.
            if (ok) save(folder, Text, B, Report, Report.Backups);
        }
        if (!ok) {
            Report.Failed.push_back(F + sj("  （ 読み込めません ）"));
            continue;
        }
        // With an empty Search the backup text is written unchanged, which puts the sheet back as
        // it was when the backup was made.
        if (!Search.empty()) Text = ReplaceRefText(Text, Search, Replacement, true);
        save(folder, Text, F, Report, Report.Written);
    }
    // Always 0 once a folder is given; each file's failure is found in Report.Failed instead.
    return 0;
}

int ZZCSSUrlReplace(const std::string &Mask, const std::string &Folder, const std::string &Ext,
                    const std::string &Search, const std::string &Replacement, bool Recursive,
                    std::vector<std::string> &AllList, std::vector<std::string> &FileList, CssReplaceReport &Report)
{
    if (Folder.empty()) return -1;
    const std::string folder = withSlash(Folder);
    MakeHTMLFileList(Mask, folder, Recursive, AllList, FileList, Ext);
    for (const std::string &B : FileList) {
        const std::string name = filePart(B);
        // Only our own backups name a sheet; another ".bss" file would name an unrelated one.
        if (name.size() <= 2 || name.compare(0, 2, "ZZ") != 0) continue;
        // The sheet the backup was made from: the listing took "A.CSS" as a style sheet too,
        // and on this file system "A.css" would be a new file beside it.
        std::string target = folderPart(B) + ChangeFileExtension(name.substr(2), "css");
        // The lower-case ".css" name wins when it exists; otherwise the first existing spelling
        // found is taken and kept, since target then exists. With only "a.CSS" beside "ZZa.bss"
        // the target is "a.CSS"; with none, "a.css" is created.
        for (const char *ext : {"CSS", "Css", "cSS", "csS", "CSs", "cSs", "CsS"}) {
            const std::string other = folderPart(B) + ChangeFileExtension(name.substr(2), ext);
            if (!PlainFileExists(target) && PlainFileExists(other)) target = other;
        }
        bool ok = true;
        std::string Text = LoadTextFile(B, &ok);
        if (!ok) {
            Report.Failed.push_back(B + sj("  （ 読み込めません ）"));
            continue;
        }
        if (!Search.empty()) Text = ReplaceRefText(Text, Search, Replacement, true);
        // The result goes into the sheet; the backup stays as it was, so the same backups can be
        // used again.
        save(folder, Text, target, Report, Report.Written);
    }
    return 0;
}

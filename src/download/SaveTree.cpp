#include "download/SaveTree.h"
#include "download/SjisPath.h"
#include "text/JCode.h"
#include "text/PathGuard.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SaveTree::SaveTree(const std::string &Root, bool HoldUsersFiles) : root_(Root), hold_(HoldUsersFiles)
{
    ForwardSlashesInPlace(root_);
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    const std::string text = LoadTextFile(root_ + "/" + kManifestName);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t e = text.find("\r\n", at);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(at, e - at);
        at = e + 2;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        const std::string rel = line.substr(0, tab);
        if (!IsPathBelowRoot(root_, rel)) continue;
        if (rel.back() == '/')
            folders_.insert(rel);
        else
            entries_[rel] = line.substr(tab + 1);
    }
}

bool SaveTree::makeFolders(const std::string &folder)
{
    // Each missing level is created here so that the manifest's folder list is exact.
    std::string cur = root_;
    if (!IsSystemDirectory(ToSystemPath(cur)) && !CreateFolderTree(cur)) return false;
    std::string rest = folder.substr(root_.size());
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t e = rest.find('/', at + 1);
        if (e == std::string::npos) e = rest.size();
        const std::string seg = rest.substr(at, e - at);
        at = e;
        if (seg == "/" || seg.empty()) continue;
        cur += seg.front() == '/' ? seg : "/" + seg;
        const std::string sys = ToSystemPath(cur);
        if (IsSystemDirectory(sys)) continue;
        if (::mkdir(sys.c_str(), 0777) != 0 && !IsSystemDirectory(sys)) return false;
        created_.push_back(cur + "/");
        folders_.insert(cur.substr(root_.size() + 1) + "/");
        dirty_ = true;
    }
    return true;
}

SaveResult SaveTree::Write(const std::string &AbsPath, const std::string &Bytes, const std::string &Url)
{
    SaveResult r;
    r.Path = AbsPath;
    if (Bytes.empty()) {
        r.Status = SaveStatus::EmptyText;
        return r;
    }
    const std::string confined = ConfinePathToRoot(root_, AbsPath);
    if (confined.empty() || confined != AbsPath) {
        r.Status = SaveStatus::UnsafePath;
        return r;
    }
    // A file there that this program did not write is the user's: held until the user says
    // it may be replaced (ReplaceHeld). So is one an earlier run saved from another URL into a
    // folder kept between runs ("index.html" of two folders of one site): replacing it would
    // lose that page's copy.
    const std::string rel = AbsPath.substr(root_.size() + 1);
    const auto known = entries_.find(rel);
    const bool notThisUrls = known == entries_.end() || (known->second != Url && !written_.count(rel));
    if (hold_ && notThisUrls && Exists(AbsPath)) {
        auto it = std::find_if(held_.begin(), held_.end(), [&](const Held &h) { return h.AbsPath == AbsPath; });
        if (it == held_.end()) held_.push_back({AbsPath, Bytes, Url});
        else *it = {AbsPath, Bytes, Url};
        r.Status = SaveStatus::Saved;
        return r;
    }
    // The same bytes for the same URL again (a sheet the page names twice, a re-rooting that
    // changes nothing): the file stays as it is. A replace costs the system a new file and a
    // flush of its data, and a run writes many files twice.
    if (auto it = entries_.find(rel); it != entries_.end() && it->second == Url && holdsBytes(AbsPath, Bytes)) {
        r.Status = SaveStatus::Saved;
        return r;
    }
    return writeNow(AbsPath, Bytes, Url);
}

bool SaveTree::holdsBytes(const std::string &AbsPath, const std::string &Bytes) const
{
    const std::string sys = ToSystemPath(AbsPath);
    struct stat st;
    if (::lstat(sys.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != Bytes.size())
        return false;
    const int fd = ::open(sys.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t at = 0;
    char buf[65536];
    bool same = true;
    while (same) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::size_t got = static_cast<std::size_t>(n);
        same = at + got <= Bytes.size() && std::memcmp(buf, Bytes.data() + at, got) == 0;
        at += got;
    }
    ::close(fd);
    return same && at == Bytes.size();
}

SaveResult SaveTree::WriteOver(const std::string &AbsPath, const std::string &Bytes, const std::string &Url)
{
    if (Bytes.empty() || ConfinePathToRoot(root_, AbsPath) != AbsPath) return Write(AbsPath, Bytes, Url);
    return writeNow(AbsPath, Bytes, Url);
}

std::vector<std::string> SaveTree::HeldFiles() const
{
    std::vector<std::string> out;
    for (const Held &h : held_) out.push_back(h.AbsPath);
    return out;
}

int SaveTree::ReplaceHeld(bool Replace)
{
    int written = 0;
    std::vector<Held> held;
    held.swap(held_);
    if (Replace)
        for (const Held &h : held) written += writeNow(h.AbsPath, h.Bytes, h.Url).ok();
    return written;
}

SaveResult SaveTree::writeNow(const std::string &AbsPath, const std::string &Bytes, const std::string &Url)
{
    SaveResult r;
    r.Path = AbsPath;
    const std::size_t slash = AbsPath.rfind('/');
    const std::string folder = AbsPath.substr(0, slash);
    const std::size_t madeBefore = created_.size();
    // Folders made for a file that could not be written go again (innermost first, and only
    // while empty), so that a failure leaves nothing behind.
    auto undoFolders = [&] {
        while (created_.size() > madeBefore) {
            const std::string made = created_.back();
            created_.pop_back();
            std::string dir = made;
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            ::rmdir(ToSystemPath(dir).c_str());
            if (!IsSystemDirectory(ToSystemPath(dir))) folders_.erase(made.substr(root_.size() + 1));
        }
    };
    if (!makeFolders(folder)) {
        r.Error = errno;
        r.Status = errno == ENAMETOOLONG ? SaveStatus::TooLong : SaveStatus::FolderFailed;
        undoFolders();
        return r;
    }
    const std::string sys = ToSystemPath(AbsPath);
    if (IsSystemDirectory(sys)) {
        r.Error = EISDIR;
        r.Status = SaveStatus::WriteFailed;
        undoFolders();
        return r;
    }
    // A new file is written under its own name: there is nothing to replace, and a failed write
    // takes it away again. Only a file there already is replaced by a complete copy, and any
    // failure to create the new one goes the way of a replace (its reasons stay the same).
    std::string tmp;
    int fd = ::open(sys.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool direct = fd >= 0;
    if (!direct) fd = OpenTempFileBeside(sys, tmp);
    if (fd < 0) {
        r.Error = errno;
        r.Status = errno == ENAMETOOLONG ? SaveStatus::TooLong : SaveStatus::WriteFailed;
        undoFolders();
        return r;
    }
    const bool ok = WriteAllToFd(fd, Bytes.data(), Bytes.size());
    int err = ok ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (!err && !closed) err = errno;
    if (!ok || !closed || (!direct && ::rename(tmp.c_str(), sys.c_str()) != 0)) {
        r.Error = err ? err : errno;
        ::unlink((direct ? sys : tmp).c_str());
        r.Status = SaveStatus::WriteFailed;
        undoFolders();
        return r;
    }
    r.Status = SaveStatus::Saved;
    entries_[AbsPath.substr(root_.size() + 1)] = Url;
    written_.insert(AbsPath.substr(root_.size() + 1));
    dirty_ = true;
    return r;
}

std::string SaveFailureReason(const SaveResult &R)
{
    switch (R.Error) {
    case ENOSPC:
    case EDQUOT: return Utf8ToAnsi("ﾃﾞｨｽｸに空きがありません");
    case EACCES:
    case EPERM: return Utf8ToAnsi("書き込みの権限がありません");
    case EROFS: return Utf8ToAnsi("読み取り専用の場所です");
    case EFBIG: return Utf8ToAnsi("ﾌｧｲﾙが大きすぎます");
    case EISDIR: return Utf8ToAnsi("同じ名前のﾌｫﾙﾀﾞｰがあります");
    case ENAMETOOLONG: return Utf8ToAnsi("ﾊﾟｽが長すぎます");
    default: return {};
    }
}

std::string SaveFailureText(const SaveResult &R)
{
    if (R.Status != SaveStatus::Saved && R.Status != SaveStatus::EmptyText && R.Status != SaveStatus::UnsafePath &&
        R.Status != SaveStatus::TooLong) {
        const std::string why = SaveFailureReason(R);
        if (!why.empty())
            return (R.Status == SaveStatus::FolderFailed ? Utf8ToAnsi("ﾌｫﾙﾀﾞｰを作成できません（")
                                                         : Utf8ToAnsi("ﾌｧｲﾙを書き込めません（")) +
                   why + Utf8ToAnsi("）");
    }
    switch (R.Status) {
    case SaveStatus::Saved: return {};
    case SaveStatus::EmptyText: return Utf8ToAnsi("空のﾌｧｲﾙ");
    case SaveStatus::TooLong: return Utf8ToAnsi("ﾊﾟｽが長すぎて書き込めません");
    case SaveStatus::FolderFailed: return Utf8ToAnsi("ﾌｫﾙﾀﾞｰを作成できません");
    case SaveStatus::UnsafePath: return Utf8ToAnsi("保存ﾌｫﾙﾀﾞｰの外には書き込みません");
    default: return Utf8ToAnsi("ﾌｧｲﾙを書き込めません");
    }
}

bool SaveTree::Exists(const std::string &AbsPath) const
{
    struct stat st;
    return ::stat(ToSystemPath(AbsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SaveTree::SaveManifest()
{
    if (!dirty_) return true;
    std::string text;
    for (const auto &[rel, url] : entries_) text += rel + "\t" + url + "\r\n";
    for (const std::string &f : folders_) text += f + "\t-\r\n";
    const std::string sys = ToSystemPath(root_ + "/" + kManifestName);
    std::string tmp;
    const int fd = OpenTempFileBeside(sys, tmp);
    if (fd < 0) return false;
    const bool ok = WriteAllToFd(fd, text.data(), text.size());
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed || ::rename(tmp.c_str(), sys.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    dirty_ = false;
    return true;
}

int SaveTree::EmptyRecorded()
{
    int removed = 0;
    for (const auto &[rel, url] : entries_) {
        const std::string abs = ConfinePathToRoot(root_, root_ + "/" + rel);
        if (abs.empty() || !Exists(abs)) continue;
        if (::unlink(ToSystemPath(abs).c_str()) == 0) ++removed;
    }
    entries_.clear();
    // Deepest first, and only when empty: a folder that holds the user's files stays.
    std::vector<std::string> folders(folders_.begin(), folders_.end());
    std::sort(folders.begin(), folders.end(),
              [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
    std::set<std::string> kept;
    for (const std::string &f : folders) {
        const std::string abs = ConfinePathToRoot(root_, root_ + "/" + f);
        if (abs.empty()) continue;
        std::string sys = ToSystemPath(abs);
        while (sys.size() > 1 && sys.back() == '/') sys.pop_back();
        if (::rmdir(sys.c_str()) != 0 && IsSystemDirectory(sys)) kept.insert(f);
    }
    folders_ = kept;
    dirty_ = true;
    SaveManifest();
    return removed;
}

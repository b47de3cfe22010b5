#include "download/SaveTree.h"
#include "base/SystemErrors.h"
#include "download/SjisPath.h"
#include "encoding/JCode.h"
#include "base/PathGuard.h"
#include "platform/OffWindowThread.h"
#include "encoding/SjisLiteral.h"
#include <QCryptographicHash>
#include <algorithm>
#include <climits>
#include <cstdlib>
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
        // A line without its end is one a killed run was appending: not taken, and the next
        // line appended begins on a line of its own.
        if (e == std::string::npos) {
            journalBreak_ = true;
            break;
        }
        const std::string line = text.substr(at, e - at);
        at = e + 2;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        const std::string rel = line.substr(0, tab);
        if (!IsPathBelowRoot(root_, rel)) continue;
        if (rel.back() == '/') {
            folders_.insert(rel);
            continue;
        }
        // "URL", or "URL <tab> size <tab> digest"; a line of an older manifest has no stamp, and
        // its file is then one the program cannot vouch for.
        std::string url = line.substr(tab + 1);
        Stamp stamp;
        const std::size_t t2 = url.rfind('\t');
        const std::size_t t1 = t2 == std::string::npos || t2 == 0 ? std::string::npos : url.rfind('\t', t2 - 1);
        if (t1 != std::string::npos) {
            const std::string size = url.substr(t1 + 1, t2 - t1 - 1), digest = url.substr(t2 + 1);
            const bool sizeOk = !size.empty() && size.size() < 20 &&
                                std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; });
            const bool digestOk = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
                                      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                                  });
            if (sizeOk && digestOk) {
                stamp.Size = std::stoull(size);
                stamp.Digest = digest;
                url.resize(t1);
            }
        }
        entries_[rel] = url;
        stamps_[rel] = stamp;
    }
}

SaveTree::Stamp SaveTree::stampOf(const std::string &Bytes)
{
    Stamp s;
    s.Size = Bytes.size();
    s.Digest = QCryptographicHash::hash(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())),
                                        QCryptographicHash::Sha256)
                   .toHex()
                   .toStdString();
    return s;
}

namespace {
// The size and digest of what an open file holds, read from its start; none when it cannot be read.
std::optional<std::pair<unsigned long long, std::string>> digestOfFd(int fd)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    unsigned long long size = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        h.addData(QByteArrayView(buf, n));
        size += static_cast<unsigned long long>(n);
    }
    return std::make_pair(size, h.result().toHex().toStdString());
}
} // namespace

std::string SaveTree::manifestLine(const std::string &Rel) const
{
    std::string line = Rel + "\t";
    if (const auto e = entries_.find(Rel); e != entries_.end()) line += e->second;
    if (const auto s = stamps_.find(Rel); s != stamps_.end() && !s->second.Digest.empty())
        line += "\t" + std::to_string(s->second.Size) + "\t" + s->second.Digest;
    return line;
}

namespace {
// The root as an open folder and where it really lies; false when it cannot be opened.
bool openRoot(const std::string &root, bool create, int &fd, std::string &real)
{
    if (create && !IsSystemDirectory(ToSystemPath(root)) && !CreateFolderTree(root)) return false;
    const std::string sys = ToSystemPath(root);
    char buf[PATH_MAX];
    if (!::realpath(sys.c_str(), buf)) return false;
    real = buf;
    fd = ::open(sys.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0;
}
} // namespace

int SaveTree::openFolder(const std::string &folder, bool create)
{
    // The user chose the root, links and all; below it every level is entered only where it
    // stays inside, whatever a page named, and each missing level is created here so that the
    // manifest's folder list is exact.
    int rootFd = -1;
    std::string real;
    if (!openRoot(root_, create, rootFd, real)) return -1;
    const std::string rel = folder.size() > root_.size() ? folder.substr(root_.size() + 1) : std::string();
    const int fd = OpenFolderInside(rootFd, real, ToSystemPath(rel), create, [&](const std::string &sysMade) {
        // The same number of levels of the Shift_JIS text: "/" is one byte in both.
        std::size_t levels = static_cast<std::size_t>(std::count(sysMade.begin(), sysMade.end(), '/'));
        std::size_t end = 0;
        while (levels-- > 0) end = rel.find('/', end) == std::string::npos ? rel.size() : rel.find('/', end) + 1;
        std::string made = rel.substr(0, end);
        if (made.empty() || made.back() != '/') made += '/';
        created_.push_back(root_ + "/" + made);
        folders_.insert(made);
        journal(made + "\t-");
        dirty_ = true;
    });
    const int e = errno;
    ::close(rootFd);
    errno = e;
    return fd;
}

void SaveTree::journal(const std::string &line)
{
    if (journalFd_ < 0) {
        int rootFd = -1;
        std::string real;
        if (!openRoot(root_, false, rootFd, real)) return;
        journalFd_ = ::openat(rootFd, ToSystemPath(kManifestName).c_str(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        ::close(rootFd);
        if (journalFd_ < 0) return;
    }
    // One write of a whole line: a kill leaves the line whole or missing.
    const std::string text = (journalBreak_ ? "\r\n" : "") + line + "\r\n";
    if (WriteAllToFd(journalFd_, text.data(), text.size())) {
        journalBreak_ = false;
        return;
    }
    // A full disk: a manifest that names nothing is no file of the user's folder.
    struct stat st;
    if (::fstat(journalFd_, &st) == 0 && st.st_size == 0) {
        ::close(journalFd_);
        journalFd_ = -1;
        removeManifest(true);
    }
}

void SaveTree::removeManifest(bool OnlyEmpty)
{
    int rootFd = -1;
    std::string real;
    if (!openRoot(root_, false, rootFd, real)) return;
    const std::string name = ToSystemPath(kManifestName);
    struct stat st;
    if (::fstatat(rootFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && (!OnlyEmpty || st.st_size == 0))
        ::unlinkat(rootFd, name.c_str(), 0);
    ::close(rootFd);
}

void SaveTree::waitAhead()
{
    if (!ahead_) return;
    ahead_->waitForFinished();
    ahead_.reset();
}

SaveTree::~SaveTree()
{
    waitAhead();
    if (journalFd_ >= 0) ::close(journalFd_);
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
    // flush of its data, and a run writes many files twice. A file an older manifest named
    // without a stamp is known again from here on.
    if (known != entries_.end() && known->second == Url && holdsBytes(AbsPath, Bytes)) {
        if (Stamp &s = stamps_[rel]; s.Digest.empty()) {
            s = stampOf(Bytes);
            journal(manifestLine(rel));
            dirty_ = true;
        }
        r.Status = SaveStatus::Saved;
        return r;
    }
    // A recorded file changed since the program wrote it (by hand, or by the WebGUI page's
    // overwrite save) is the user's now. It is copied to "YY_" + its name before the new bytes
    // take the name, as the page's own saves keep the user's version beside the page: the
    // folder then holds a fresh copy of the site under the names its pages link to, and the
    // user's edit under the name the other saves use for it.
    if (known != entries_.end() && !asWritten(rel) && !holdsBytes(AbsPath, Bytes) && !keepUsersVersion(AbsPath, rel)) {
        if (hold_) {
            auto it = std::find_if(held_.begin(), held_.end(), [&](const Held &h) { return h.AbsPath == AbsPath; });
            if (it == held_.end()) held_.push_back({AbsPath, Bytes, Url});
            else *it = {AbsPath, Bytes, Url};
            r.Status = SaveStatus::Saved;
        } else {
            r.Error = EEXIST;
            r.Status = SaveStatus::WriteFailed;
        }
        return r;
    }
    return writeNow(AbsPath, Bytes, Url);
}

std::optional<SaveTree::Stamp> SaveTree::fileStamp(const std::string &Rel)
{
    const std::size_t slash = Rel.rfind('/');
    const int dirFd = openFolder(slash == std::string::npos ? root_ : root_ + "/" + Rel.substr(0, slash), false);
    if (dirFd < 0) return std::nullopt;
    const std::string name = ToSystemPath(slash == std::string::npos ? Rel : Rel.substr(slash + 1));
    struct stat st;
    const bool plain = ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    const int fd = plain ? ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    ::close(dirFd);
    if (!plain) return std::nullopt;
    // A file there that cannot be read matches no stamp: it is kept, never taken for the program's.
    Stamp unreadable{~0ULL, std::string()};
    if (fd < 0) return unreadable;
    const auto d = digestOfFd(fd);
    ::close(fd);
    return d ? Stamp{d->first, d->second} : unreadable;
}

bool SaveTree::asWritten(const std::string &Rel)
{
    // Only a plain file holds bytes of the user's that a write could lose: a link at the name is
    // replaced, and where it leads stays as it is.
    const std::optional<Stamp> now = fileStamp(Rel);
    if (!now) return true;
    const auto it = stamps_.find(Rel);
    return it != stamps_.end() && !it->second.Digest.empty() && it->second.Size == now->Size &&
           it->second.Digest == now->Digest;
}

bool SaveTree::keepUsersVersion(const std::string &AbsPath, const std::string &Rel)
{
    const std::size_t slash = AbsPath.rfind('/');
    const std::string folder = AbsPath.substr(0, slash), name = AbsPath.substr(slash + 1);
    const int dirFd = openFolder(folder, false);
    if (dirFd < 0) return false;
    const std::string sysName = ToSystemPath(name), sysBackup = ToSystemPath("YY_" + name);
    const int in = ::openat(dirFd, sysName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        ::close(dirFd);
        return false;
    }
    const auto mine = digestOfFd(in);
    bool ok = mine.has_value();
    bool copy = ok;
    // The backup's name may take the user's version when it is free, holds these bytes already,
    // or holds the program's own copy of this file (the WebGUI page's first overwrite save puts
    // the downloaded page there). Anything else there is the user's as well, and stays.
    struct stat st;
    if (ok && ::fstatat(dirFd, sysBackup.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ok = false;
        if (S_ISREG(st.st_mode)) {
            const int b = ::openat(dirFd, sysBackup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const auto there = b >= 0 ? digestOfFd(b) : std::nullopt;
            if (b >= 0) ::close(b);
            const auto rec = stamps_.find(Rel);
            if (there && *there == *mine) {
                ok = true;
                copy = false;
            } else if (there && rec != stamps_.end() && !rec->second.Digest.empty() && there->first == rec->second.Size &&
                       there->second == rec->second.Digest) {
                ok = true;
            }
        }
    }
    if (ok && copy) {
        // The user's document: flushed to the disk before it takes its name, not with the run.
        WholeFileWriter w(dirFd, sysBackup, LinkAtName::Replace);
        char buf[65536];
        for (off_t at = 0; w.ok();) {
            const ssize_t n = ::pread(in, buf, sizeof buf, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            w.write(buf, static_cast<std::size_t>(n));
            at += n;
        }
        ok = ok && w.ok() && w.commit() == 0;
    }
    ::close(in);
    ::close(dirFd);
    if (ok) kept_.emplace_back(AbsPath, folder + "/YY_" + name);
    return ok;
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
    // A repair replaces what the program put there; a file the user put there or changed since
    // is kept beside first, as for a download, and is never lost to the repair.
    const std::string rel = AbsPath.substr(root_.size() + 1);
    if (!asWritten(rel) && !holdsBytes(AbsPath, Bytes) && !keepUsersVersion(AbsPath, rel)) {
        SaveResult r;
        r.Path = AbsPath;
        r.Error = EEXIST;
        r.Status = SaveStatus::WriteFailed;
        return r;
    }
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
    // A path the system could not name whole is refused before any folder is made for it,
    // though folder by folder it could be reached.
    if (ToSystemPath(AbsPath).size() >= PATH_MAX) {
        r.Error = ENAMETOOLONG;
        r.Status = SaveStatus::TooLong;
        return r;
    }
    const int dirFd = openFolder(folder, true);
    if (dirFd < 0) {
        r.Error = errno;
        r.Status = errno == EXDEV ? SaveStatus::UnsafePath
                   : errno == ENAMETOOLONG ? SaveStatus::TooLong
                                           : SaveStatus::FolderFailed;
        undoFolders();
        return r;
    }
    const std::string name = ToSystemPath(AbsPath.substr(slash + 1));
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        ::close(dirFd);
        r.Error = EISDIR;
        r.Status = SaveStatus::WriteFailed;
        undoFolders();
        return r;
    }
    // Written beside its name and renamed into place when whole; a link standing at the name
    // is replaced, never followed. The manifest hears of the file before it takes its name, so
    // that a run killed at any moment leaves no file of its own that the next run would take
    // for the user's.
    const std::string rel = AbsPath.substr(root_.size() + 1);
    const auto before = stamps_.find(rel);
    const std::optional<Stamp> stampBefore = before == stamps_.end() ? std::nullopt : std::optional<Stamp>(before->second);
    const auto urlBefore = entries_.find(rel);
    const std::optional<std::string> urlWas =
        urlBefore == entries_.end() ? std::nullopt : std::optional<std::string>(urlBefore->second);
    {
        WholeFileWriter w(dirFd, name, LinkAtName::Replace);
        ::close(dirFd);
        w.syncLater(); // flushed with the run's other files when the manifest is saved
        w.write(Bytes);
        if (w.ok()) {
            entries_[rel] = Url;
            stamps_[rel] = stampOf(Bytes);
            journal(manifestLine(rel));
        }
        r.Error = w.ok() ? w.commit() : w.error();
    } // a failed write's hidden file is gone before its folders are
    if (r.Error != 0) {
        // The file there is still the one recorded before.
        if (urlWas) entries_[rel] = *urlWas;
        else entries_.erase(rel);
        if (stampBefore) stamps_[rel] = *stampBefore;
        else stamps_.erase(rel);
        r.Status = r.Error == ENAMETOOLONG ? SaveStatus::TooLong : SaveStatus::WriteFailed;
        undoFolders();
        return r;
    }
    r.Status = SaveStatus::Saved;
    entries_[rel] = Url;
    written_.insert(rel);
    dirty_ = true;
    unsynced_ = true;
    return r;
}

std::string SaveFailureReason(const SaveResult &R)
{
    return SystemErrorText(R.Error);
}

std::string SaveFailureText(const SaveResult &R)
{
    if (R.Status != SaveStatus::Saved && R.Status != SaveStatus::EmptyText && R.Status != SaveStatus::UnsafePath &&
        R.Status != SaveStatus::TooLong) {
        const std::string why = SaveFailureReason(R);
        if (!why.empty())
            return (R.Status == SaveStatus::FolderFailed ? sj("ﾌｫﾙﾀﾞｰを作成できません（")
                                                         : sj("ﾌｧｲﾙを書き込めません（")) +
                   why + sj("）");
    }
    switch (R.Status) {
    case SaveStatus::Saved: return {};
    case SaveStatus::EmptyText: return sj("空のﾌｧｲﾙ");
    case SaveStatus::TooLong: return sj("ﾊﾟｽが長すぎて書き込めません");
    case SaveStatus::FolderFailed: return sj("ﾌｫﾙﾀﾞｰを作成できません");
    case SaveStatus::UnsafePath: return sj("保存ﾌｫﾙﾀﾞｰの外には書き込みません");
    default: return sj("ﾌｧｲﾙを書き込めません");
    }
}

bool SaveTree::Exists(const std::string &AbsPath) const
{
    return FileExists(AbsPath);
}

bool SaveTree::SaveManifest()
{
    if (!dirty_) return true;
    std::string text;
    for (const auto &[rel, url] : entries_) text += manifestLine(rel) + "\r\n";
    for (const std::string &f : folders_) text += f + "\t-\r\n";
    if (text.empty()) {
        // Nothing recorded: no manifest is left in the folder, not even an empty one.
        if (journalFd_ >= 0) ::close(journalFd_);
        journalFd_ = -1;
        journalBreak_ = false;
        removeManifest(false);
        dirty_ = false;
        return true;
    }
    int rootFd = -1;
    std::string real;
    if (!openRoot(root_, false, rootFd, real)) return false;
    // The run's files and the manifest that names them reach the disk in one flush: a file's
    // line was appended before it took its name, so a manifest ahead of a file on the disk
    // names at most a file that is missing, never one it does not know.
    WholeFileWriter w(rootFd, ToSystemPath(kManifestName), LinkAtName::Replace);
    w.syncLater();
    w.write(text);
    const bool written = (w.ok() ? w.commit() : w.error()) == 0;
    waitAhead();
    if (written && unsynced_ && SyncFileSystemOf(rootFd) == 0) unsynced_ = false;
    ::close(rootFd);
    if (!written) return false;
    // The appends of this run went to the file now replaced.
    if (journalFd_ >= 0) ::close(journalFd_);
    journalFd_ = -1;
    journalBreak_ = false;
    dirty_ = false;
    return true;
}

void SaveTree::FlushAhead()
{
    if (!unsynced_ || ahead_) return;
    int rootFd = -1;
    std::string real;
    if (!openRoot(root_, false, rootFd, real)) return;
    // No step of a whole-file write: the flush that the files rely on is SaveManifest's.
    ahead_ = platform::OffWindowRun([rootFd] {
        ::syncfs(rootFd);
        ::close(rootFd);
    });
}

int SaveTree::EmptyRecorded()
{
    int removed = 0;
    // Removed through folders entered as a write enters them: a link among them that leads
    // outside the root is not followed.
    const auto removeAt = [&](const std::string &rel, bool folder) {
        std::string r = rel;
        while (!r.empty() && r.back() == '/') r.pop_back();
        const std::size_t slash = r.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : r.substr(0, slash);
        const int fd = openFolder(parent.empty() ? root_ : root_ + "/" + parent, false);
        if (fd < 0) return false;
        const std::string name = ToSystemPath(r.substr(slash == std::string::npos ? 0 : slash + 1));
        struct stat st;
        bool gone = false;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
            gone = ::unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
        ::close(fd);
        return gone;
    };
    std::map<std::string, std::string> stay;
    for (const auto &[rel, url] : entries_) {
        const std::string abs = ConfinePathToRoot(root_, root_ + "/" + rel);
        if (abs.empty()) continue;
        // Only what is still as the program wrote it goes: a file changed since, or one the
        // manifest holds no stamp of, may hold the user's work.
        if (!asWritten(rel)) {
            stay[rel] = url;
            leftInPlace_.push_back(abs);
            continue;
        }
        removed += removeAt(rel, false);
    }
    entries_ = stay;
    for (auto it = stamps_.begin(); it != stamps_.end();) it = stay.count(it->first) ? std::next(it) : stamps_.erase(it);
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
        if (!removeAt(f, true) && IsSystemDirectory(sys)) kept.insert(f);
    }
    folders_ = kept;
    dirty_ = true;
    SaveManifest();
    return removed;
}

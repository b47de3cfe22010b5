#include "base/FileUtils.h"

#include "encoding/JCode.h"
#include "encoding/SjisBytes.h"
#include "encoding/Utf8Bytes.h"
#include "base/StrUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

namespace {

std::vector<std::string> splitSegments(const std::string &p)
{
    std::vector<std::string> out;
    size_t b = 0;
    while (b <= p.size()) {
        size_t e = p.find('/', b);
        if (e == std::string::npos) e = p.size();
        if (e > b) out.push_back(p.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

bool isDirectory(const std::string &sysPath)
{
    struct stat st;
    return ::stat(sysPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A folder name that still carries a web file's extension means the caller passed a page
// name where a folder belongs. Only the end of a name counts: hosts such as
// "www.html5rocks.com" or "www.jstage.jst.go.jp" are ordinary folders.
bool isWebFileFolderName(const std::string &name)
{
    static const char *const exts[] = {".php", ".htm", ".html", ".css", ".js", ".gif", ".jpg", ".png"};
    for (const char *e : exts)
        if (name.ends_with(e)) return true;
    return false;
}

bool looksLikeUrl(const std::string &name)
{
    if (name.compare(0, 4, "http") == 0) return true;
    for (const char *m : {"%3A%2F%2F", "http:", "https:", "file:\\\\\\", "file:///"})
        if (PosEx(m, name) > 0) return true;
    return false;
}

// Cuts a Shift_JIS text to at most maxBytes without splitting a double-byte character.
std::string cutAtCharBoundary(const std::string &s, size_t maxBytes)
{
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = sjisCharLen(s, i);
        if (i + n > maxBytes) break;
        i += n;
    }
    return s.substr(0, i);
}

// A folder text made safe to create: a long percent-encoded text decoded, the characters
// that cannot stand in a name replaced, and an overlong last segment cut to 31 bytes.
std::string prepareFolderText(std::string folder)
{
    if (folder.find('%') != std::string::npos && folder.size() >= 101)
        folder = Utf8ToAnsi(UrlDecode(folder));
    folder = ReplaceAll(folder, "?", "_");
    folder = ReplaceAll(folder, "|", "~");
    folder = ReplaceAll(folder, "*", ";");
    if (PosEx("&", folder) > 0) {
        folder = ReplaceAll(folder, "&", "_");
        folder = ReplaceAll(folder, "+", "_");
    }
    if (folder.size() >= 11 && folder.back() == '/') {
        const std::string inner = folder.substr(0, folder.size() - 1);
        const std::string parent = folderPart(inner);
        const std::string last = filePart(inner);
        if (last.size() > 32) folder = parent + cutAtCharBoundary(last, 31) + "/";
    }
    return folder;
}

bool tooLongForSystem(const std::string &sysPath)
{
    if (sysPath.size() >= PATH_MAX) return true;
    for (const std::string &seg : splitSegments(sysPath))
        if (seg.size() > NAME_MAX) return true;
    return false;
}

// --- the folder-emptying boundary ---------------------------------------------------------

// "/a//b/" -> "/a/b"; empty when the path is not absolute or holds "." or ".." segments.
std::string canonicalAbsolute(const std::string &sys)
{
    if (sys.empty() || sys[0] != '/') return {};
    std::string out;
    for (const std::string &seg : splitSegments(sys)) {
        if (seg == "." || seg == "..") return {};
        out += "/" + seg;
    }
    return out.empty() ? "/" : out;
}

bool isSameOrBelow(const std::string &path, const std::string &root)
{
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// A canonical absolute path that must never be emptied.
bool isProtectedFolder(const std::string &path)
{
    if (path == "/" || splitSegments(path).size() < 2) return true;
    static const char *const system[] = {"/bin", "/boot", "/dev",  "/etc", "/lib", "/lib32", "/lib64",
                                         "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr"};
    for (const char *s : system)
        if (isSameOrBelow(path, s)) return true;
    if (const char *home = std::getenv("HOME")) {
        std::vector<std::string> homes{home};
        char real[PATH_MAX];
        if (::realpath(home, real)) homes.emplace_back(real);
        for (const std::string &h : homes) {
            const std::string canon = canonicalAbsolute(h);
            if (!canon.empty() && isSameOrBelow(canon, path)) return true; // home or a parent of it
        }
    }
    return false;
}

bool emptyDirAt(int dirFd, dev_t device)
{
    const int scanFd = ::dup(dirFd);
    if (scanFd < 0) return false;
    DIR *dir = ::fdopendir(scanFd);
    if (!dir) {
        ::close(scanFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);

    bool ok = true;
    for (const std::string &name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != device) { // a mount point: not ours to empty
                ok = false;
                continue;
            }
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                ::fchmodat(dirFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
            const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ok = false;
                continue;
            }
            const bool subOk = emptyDirAt(sub, device);
            ::close(sub);
            if (!subOk || ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    return ok;
}

} // namespace

// --- path text at the system boundary --------------------------------------------------

std::string ToSystemPath(const std::string &SjisPath)
{
    std::string u = SjisToUtf8(SjisPath);
    if (u.find("&#") == std::string::npos) return u;
    // The characters Shift_JIS cannot hold, kept as references by Utf8PathToSjis, back as
    // themselves; one pass, so "&#38;#" gives a literal "&#".
    std::string out;
    out.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (u.compare(i, 2, "&#") == 0) {
            std::size_t j = i + 2;
            unsigned long cp = 0;
            while (j < u.size() && j < i + 10 && u[j] >= '0' && u[j] <= '9') cp = cp * 10 + unsigned(u[j++] - '0');
            if (j > i + 2 && j < u.size() && u[j] == ';' && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
                AppendUtf8(out, char32_t(cp));
                i = j;
                continue;
            }
        }
        out += u[i];
    }
    return out;
}

std::string Utf8PathToSjis(const std::string &Utf8Path)
{
    // A literal "&#" is itself written as a reference, so that reading the name back is exact.
    std::string u;
    u.reserve(Utf8Path.size());
    for (std::size_t i = 0; i < Utf8Path.size(); ++i) {
        if (Utf8Path.compare(i, 2, "&#") == 0) {
            u += "&#38;";
            continue;
        }
        u += Utf8Path[i];
    }
    return Utf8ToSjisWith(u, TSjisMissing::HtmlRef);
}

std::string FromSystemName(const std::string &Utf8Name)
{
    return Utf8PathToSjis(Utf8Name);
}

namespace {

std::atomic<WriteStepHook> writeStepHook{nullptr};

void writeStep(const char *step)
{
    if (const WriteStepHook h = writeStepHook.load()) h(step);
}

constexpr const char kTempPrefix[] = ".vk-tmp-";

// Each folder as this process last left it (its modification time after its last sweep or its
// last write of ours), so that a run writing thousands of files into one folder reads it again
// only when someone else changed it.
std::mutex sweptLock;
std::map<std::pair<dev_t, ino_t>, timespec> swept;

bool sameTime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void noteFolderAsLeft(int dirFd)
{
    struct stat st;
    if (::fstat(dirFd, &st) != 0) return;
    const std::lock_guard<std::mutex> lock(sweptLock);
    swept[{st.st_dev, st.st_ino}] = st.st_mtim;
}

// Removes the hidden files of writes that died in this folder: only the program's own names,
// only plain files, and only one no live writer holds locked.
void sweepLeftovers(int dirFd)
{
    struct stat st;
    if (::fstat(dirFd, &st) != 0) return;
    {
        const std::lock_guard<std::mutex> lock(sweptLock);
        const auto it = swept.find({st.st_dev, st.st_ino});
        if (it != swept.end() && sameTime(it->second, st.st_mtim)) return;
    }
    const int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0) return;
    DIR *dir = ::fdopendir(scanFd);
    if (!dir) {
        ::close(scanFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(dir))
        if (std::strncmp(e->d_name, kTempPrefix, sizeof kTempPrefix - 1) == 0) names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string &name : names) {
        struct stat f;
        if (::fstatat(dirFd, name.c_str(), &f, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(f.st_mode)) continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    noteFolderAsLeft(dirFd);
}

// Where the link at name in the folder leads, as a folder descriptor and a name in it; false
// when it cannot be resolved. A link to a link is followed to the end.
bool resolveLinkAt(int &dirFd, std::string &name, bool &ownsDir)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[PATH_MAX];
        const ssize_t n = ::readlinkat(dirFd, name.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return false;
        const std::string to(buf, static_cast<size_t>(n));
        const size_t slash = to.rfind('/');
        std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
        const int next = ::openat(dirFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return false;
        if (ownsDir) ::close(dirFd);
        dirFd = next;
        ownsDir = true;
        name = slash == std::string::npos ? to : to.substr(slash + 1);
        if (name.empty()) return false;
    }
    return false;
}

} // namespace

void SetWriteStepHook(WriteStepHook Hook) { writeStepHook.store(Hook); }

WholeFileWriter::WholeFileWriter(const std::string &SysTarget, LinkAtName Link)
{
    const std::string folder = folderPart(SysTarget);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        err_ = errno;
        return;
    }
    open(dir, filePart(SysTarget), Link);
    if (dirFd_ != dir) ::close(dir);
}

WholeFileWriter::WholeFileWriter(int DirFd, const std::string &SysName, LinkAtName Link)
{
    open(DirFd, SysName, Link);
    if (dirFd_ == DirFd) dirFd_ = ::dup(DirFd); // the caller's descriptor stays the caller's
}

void WholeFileWriter::open(int DirFd, const std::string &SysName, LinkAtName Link)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 rng{std::random_device{}()};
    int dir = DirFd;
    bool ownsDir = false;
    name_ = SysName;
    if (name_.empty() || name_.find('/') != std::string::npos) {
        err_ = EINVAL;
        return;
    }
    if (Link == LinkAtName::WriteThrough && !resolveLinkAt(dir, name_, ownsDir)) {
        err_ = errno ? errno : ENOENT;
        if (ownsDir) ::close(dir);
        return;
    }
    dirFd_ = dir;
    sweepLeftovers(dir);
    writeStep("open");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tmp = kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) +
                                "-" + std::to_string(rng() % 1000000);
        const int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            err_ = errno;
            return;
        }
        // Locked while it is written, so that a sweep of another process leaves it alone; one
        // a sweep took away between its creation and the lock is begun again.
        struct stat st;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // The replacement keeps the permissions of the file it replaces.
        struct stat old;
        if (::fstatat(dir, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 07777);
        fd_ = fd;
        tmp_ = tmp;
        return;
    }
    err_ = EEXIST;
}

bool WholeFileWriter::write(const char *Data, size_t N)
{
    if (err_ || fd_ < 0) return false;
    writeStep("write");
    if (!writeAll(fd_, Data, N)) err_ = errno ? errno : EIO;
    return err_ == 0;
}

int WholeFileWriter::commit()
{
    if (err_ || fd_ < 0) {
        if (!err_) err_ = EBADF;
        abandon();
        return err_;
    }
    if (!syncLater_) {
        writeStep("sync");
        if (::fsync(fd_) != 0) err_ = errno;
    }
    writeStep("rename");
    // Renamed while still locked: a sweep cannot take the file between its close and its rename.
    if (!err_ && ::renameat(dirFd_, tmp_.c_str(), dirFd_, name_.c_str()) != 0) err_ = errno;
    if (err_) {
        abandon();
        return err_;
    }
    tmp_.clear();
    noteFolderAsLeft(dirFd_);
    if (::close(fd_) != 0 && !err_) err_ = errno == EINTR ? 0 : errno;
    fd_ = -1;
    // The new name lives in the folder: until the folder reaches the disk too, a power cut
    // brings the old file back under it. The file is in place whatever this flush answers.
    if (!syncLater_) {
        writeStep("sync folder");
        while (::fsync(dirFd_) != 0 && errno == EINTR) {
        }
    }
    return err_;
}

int SyncFileSystemOf(int Fd)
{
    writeStep("sync all");
    return ::syncfs(Fd) == 0 ? 0 : errno;
}

void WholeFileWriter::abandon()
{
    if (fd_ >= 0) {
        if (!tmp_.empty()) ::unlinkat(dirFd_, tmp_.c_str(), 0);
        ::close(fd_);
        fd_ = -1;
    }
    tmp_.clear();
}

WholeFileWriter::~WholeFileWriter()
{
    abandon();
    if (dirFd_ >= 0) ::close(dirFd_);
}

int WriteFileWhole(const std::string &SysTarget, const PieceSource &Next, LinkAtName Link)
{
    WholeFileWriter w(SysTarget, Link);
    for (std::string_view piece; w.ok() && Next(piece);) w.write(piece);
    return w.ok() ? w.commit() : w.error();
}

int WriteFileWhole(const std::string &SysTarget, std::string_view Bytes, LinkAtName Link)
{
    WholeFileWriter w(SysTarget, Link);
    w.write(Bytes);
    return w.ok() ? w.commit() : w.error();
}

int CopyFileWhole(const std::string &SysFrom, const std::string &SysTarget, LinkAtName Link)
{
    const int in = ::open(SysFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    WholeFileWriter w(SysTarget, Link);
    std::string buf(1 << 20, '\0');
    int err = 0;
    while (w.ok()) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        w.write(buf.data(), static_cast<size_t>(n));
    }
    ::close(in);
    if (err) return err; // the writer, never committed, leaves nothing
    return w.ok() ? w.commit() : w.error();
}

namespace {
// Where an open folder lies, as the system resolved it; empty when it cannot say.
std::string whereIs(int fd)
{
    char buf[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
} // namespace

int OpenFolderInside(int RootFd, const std::string &SysRealRoot, const std::string &SysRel, bool Create,
                     const std::function<void(const std::string &)> &Made)
{
    int fd = ::dup(RootFd);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::string rel;
    for (const std::string &seg : splitSegments(SysRel)) {
        if (seg == "." || seg == "..") {
            ::close(fd);
            errno = EXDEV;
            return -1;
        }
        rel += seg + "/";
        int next = ::openat(fd, seg.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && Create) {
            if (::mkdirat(fd, seg.c_str(), 0777) == 0) {
                if (Made) Made(rel);
            } else if (errno != EEXIST) {
                const int e = errno;
                ::close(fd);
                errno = e;
                return -1;
            }
            next = ::openat(fd, seg.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            // A link: entered only when where it leads stays inside the root.
            struct stat st;
            if (::fstatat(fd, seg.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                next = ::openat(fd, seg.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const std::string at = next >= 0 ? whereIs(next) : std::string();
                if (next >= 0 && (at.empty() || !(at == SysRealRoot || (at.size() > SysRealRoot.size() &&
                                                                          at.compare(0, SysRealRoot.size(), SysRealRoot) == 0 &&
                                                                          (SysRealRoot == "/" || at[SysRealRoot.size()] == '/'))))) {
                    ::close(next);
                    next = -1;
                    errno = EXDEV;
                }
            } else {
                errno = ENOTDIR;
            }
        }
        const int e = errno;
        ::close(fd);
        if (next < 0) {
            errno = e;
            return -1;
        }
        fd = next;
    }
    return fd;
}

bool HasUnsafeSegment(const std::string &Path)
{
    if (Path.find('\0') != std::string::npos) return true;
    for (const std::string &seg : splitSegments(Path))
        if (seg == "..") return true;
    return false;
}

bool WriteAllToFd(int fd, const char *data, size_t n) { return writeAll(fd, data, n); }

bool IsSystemDirectory(const std::string &SysPath) { return isDirectory(SysPath); }

StringList &GCreatedDirList()
{
    static StringList list;
    return list;
}

// --- text files ------------------------------------------------------------------------

std::string LoadTextFile(const std::string &FileName, bool *Ok)
{
    if (Ok) *Ok = true;
    if (FileName.empty()) return {};
    const std::string sys = ToSystemPath(FileName);
    const int fd = ::open(sys.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && Ok) *Ok = false;
        return {};
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            if (Ok) *Ok = false;
            return {};
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return NormalizeLineBreaks(data);
}

SaveResult SaveTextFile(const std::string &Text, const std::string &FileName)
{
    bool given = false;
    return SaveTextFileInPieces(
        [&](std::string_view &Piece) {
            if (given) return false;
            given = true;
            Piece = Text;
            return true;
        },
        FileName);
}

SaveResult SaveTextFileInPieces(const std::function<bool(std::string_view &Piece)> &Next, const std::string &FileName,
                                const std::atomic<bool> *Stop)
{
    SaveResult r;
    r.Path = FileName;
    std::string_view first;
    if (!Next(first) || first.empty()) {
        r.Status = SaveStatus::EmptyText;
        return r;
    }
    if (Trim(FileName).empty()) {
        r.Status = SaveStatus::EmptyName;
        return r;
    }
    if (looksLikeUrl(FileName)) {
        r.Status = SaveStatus::UrlName;
        return r;
    }
    const std::string mapped = ReplaceAll(ReplaceAll(FileName, "?", "_"), "|", "~");
    r.Path = mapped;
    if (HasUnsafeSegment(mapped)) {
        r.Status = SaveStatus::UnsafePath;
        return r;
    }
    const std::string name = filePart(mapped);
    const std::string folder = folderPart(mapped);
    if (name.empty()) {
        r.Status = SaveStatus::EmptyName;
        return r;
    }
    if (Trim(folder).empty()) {
        r.Status = SaveStatus::FolderFailed;
        return r;
    }
    // Only a folder still to be made is refused for its name: one that is there already
    // ("expat.html/", "policy.html/_static/" of a manual) is a real folder, not a page's name.
    std::string prefix = folder.compare(0, 1, "/") == 0 ? "/" : "";
    for (const std::string &seg : splitSegments(folder)) {
        prefix += seg + "/";
        if (isWebFileFolderName(seg) && !isDirectory(ToSystemPath(prefix))) {
            r.Status = SaveStatus::WebFileFolder;
            return r;
        }
    }
    // A folder that is there already is the user's own: renaming it (a long last name cut, "&"
    // mapped) would write the file into a new folder beside it while the caller names the old.
    const std::string prepared = isDirectory(ToSystemPath(folder)) ? folder : prepareFolderText(folder);
    r.Path = prepared + name;
    // Decoding may have produced "%2e%2e" -> ".." or a NUL: never follow such a folder.
    if (HasUnsafeSegment(prepared)) {
        r.Status = SaveStatus::UnsafePath;
        return r;
    }
    GCreatedDirList().add(prepared);
    const std::string sysFolder = ToSystemPath(prepared);
    if (tooLongForSystem(sysFolder)) {
        r.Status = SaveStatus::TooLong;
        return r;
    }
    if (!isDirectory(sysFolder) && !CreateFolderTree(prepared)) {
        r.Status = SaveStatus::FolderFailed;
        return r;
    }
    const std::string sysTarget = ToSystemPath(r.Path);
    if (tooLongForSystem(sysTarget)) {
        r.Status = SaveStatus::TooLong;
        return r;
    }

    // The file the user names is written where it is, through a link if it is one.
    WholeFileWriter w(sysTarget, LinkAtName::WriteThrough);
    const auto stopped = [Stop] { return Stop && Stop->load(); };
    if (!stopped()) w.write(first);
    for (std::string_view piece; w.ok() && !stopped() && Next(piece);)
        if (!stopped()) w.write(piece);
    // A stopped save is never committed: the writer leaves nothing behind.
    if ((r.Error = stopped() ? ECANCELED : w.ok() ? w.commit() : w.error()) != 0) {
        r.Status = SaveStatus::WriteFailed;
        return r;
    }
    r.Status = SaveStatus::Saved;
    return r;
}

// --- names and folders -----------------------------------------------------------------

std::string ChangeFileExtension(const std::string &FileName, const std::string &Ext)
{
    std::string ext = Ext.substr(0, Ext.find('\0'));
    ext = TrimChar(ext, ' ');
    ext.erase(0, ext.find_first_not_of('.') == std::string::npos ? ext.size() : ext.find_first_not_of('.'));
    const std::string name = FileName.substr(0, FileName.find('\0'));
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot + 1) + ext;
    return name + "." + ext;
}

bool CreateFolderTree(const std::string &Path)
{
    if (Path.empty()) return false;
    std::string p = Path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/") return true;
    const std::string sys = ToSystemPath(p);
    struct stat st;
    if (::stat(sys.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = folderPart(p);
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    if (!parent.empty() && parent != p && !CreateFolderTree(parent)) return false;
    if (::mkdir(sys.c_str(), 0777) == 0) return true;
    return errno == EEXIST && isDirectory(sys);
}

namespace {

// Matches one Shift_JIS name against a mask: "*" any run of characters, "?" one character
// (a double-byte character counts as one), ASCII letters regardless of case.
bool maskMatch(const std::string &name, size_t n, const std::string &mask, size_t m)
{
    while (m < mask.size()) {
        if (mask[m] == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t i = n; i <= name.size(); i += (i < name.size() ? sjisCharLen(name, i) : 1))
                if (maskMatch(name, i, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        const size_t nl = sjisCharLen(name, n);
        if (mask[m] == '?') {
            n += nl;
            m += sjisCharLen(mask, m);
            continue;
        }
        const size_t ml = sjisCharLen(mask, m);
        if (nl != ml) return false;
        if (nl == 1) {
            if (asciiLower(name[n]) != asciiLower(mask[m])) return false;
        } else if (name.compare(n, 2, mask, m, 2) != 0) {
            return false;
        }
        n += nl;
        m += ml;
    }
    return n == name.size();
}

bool fileMaskMatches(const std::string &name, const std::string &mask)
{
    if (maskMatch(name, 0, mask, 0)) return true;
    // A name without an extension matches as if it ended in "." ("*.*" lists "README").
    return name.find('.') == std::string::npos && maskMatch(name + ".", 0, mask, 0);
}

void walkFolder(const std::string &folder, const std::string &mask, bool hidden, std::vector<std::string> &out)
{
    const std::string sysFolder = ToSystemPath(folder.empty() ? "./" : folder);
    DIR *dir = ::opendir(sysFolder.c_str());
    if (!dir) return;
    std::vector<std::string> files, dirs;
    while (const dirent *e = ::readdir(dir)) {
        const std::string sysName = e->d_name;
        if (sysName == "." || sysName == "..") continue;
        if (!hidden && sysName[0] == '.') continue;
        const std::string name = FromSystemName(sysName);
        if (ToSystemPath(name) != sysName) continue; // not a name the path text can carry (bytes that are no UTF-8)
        struct stat st;
        if (::lstat((sysFolder + sysName).c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) && fileMaskMatches(name, mask))
            files.push_back(name);
        else if (S_ISDIR(st.st_mode))
            dirs.push_back(name);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const std::string &f : files) out.push_back(folder + f);
    for (const std::string &d : dirs) walkFolder(folder + d + "/", mask, hidden, out);
}

} // namespace

std::vector<std::string> GetFileList(const std::string &PathMask, int Attr)
{
    std::vector<std::string> out;
    const std::string mask = filePart(PathMask);
    if (mask.empty()) return out;
    walkFolder(folderPart(PathMask), mask, (Attr & 2) != 0, out);
    return out;
}

bool DeleteFolderTree(const std::string &Path, const std::string &Root)
{
    if (Trim(Path).empty() || Trim(Root).empty()) return false;
    const std::string path = canonicalAbsolute(ToSystemPath(Path));
    const std::string root = canonicalAbsolute(ToSystemPath(Root));
    if (path.empty() || root.empty() || !isSameOrBelow(path, root)) return false;
    if (isProtectedFolder(path) || isProtectedFolder(root)) return false;

    // The chosen folder may itself be reached through a link; where it really lies must pass
    // the same refusals.
    char real[PATH_MAX];
    if (!::realpath(root.c_str(), real)) return false;
    const std::string realRoot = real;
    if (isProtectedFolder(realRoot) ||
        isProtectedFolder(canonicalAbsolute(realRoot + path.substr(root.size()))))
        return false;

    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Below the chosen folder no link is followed.
    for (const std::string &seg : splitSegments(path.substr(root.size()))) {
        const int next = ::openat(fd, seg.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0) return false;
        fd = next;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
        ok = emptyDirAt(fd, st.st_dev);
    }
    ::close(fd);
    return ok;
}

std::string folderPart(const std::string &p)
{
    const size_t s = p.rfind('/');
    return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}

std::string filePart(const std::string &p)
{
    const size_t s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

std::string fileNameOf(const std::string &p)
{
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < p.size(); i += sjisCharLen(p, i))
        if (p[i] == '/' || p[i] == '\\') last = i;
    return last == std::string::npos ? p : p.substr(last + 1);
}

bool FileExists(const std::string &Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(ToSystemPath(Path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string &Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(ToSystemPath(Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PlainFileExists(const std::string &Path)
{
    struct stat st {};
    return !Path.empty() && ::lstat(ToSystemPath(Path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CreateFolder(const std::string &Path, const std::string &, int Id)
{
    const std::string id = std::to_string(Id);
    std::string path = ReplaceAll(Path, "?", "_");
    path = ReplaceAll(path, "|", "~");
    path = ReplaceAll(path, "*", ";");
    path = ReplaceAll(path, "+", "_");
    const std::string lower = LowerCase(Path);
    // A "*" is mapped above rather than refused: callers hand over names made from URLs.
    for (const char *mark : {".php", ".htm", ".css", ".js", ".gif", ".jpg", ".png", ".jpeg"}) {
        if (lower.find(mark) != std::string::npos) return "InvaliFoldename!!    id=" + id;
    }
    if (path.empty()) return "Folder Create Exception!! " + id;
    if (FolderExists(path)) return "Folder Exist!! " + id;
    try {
        if (CreateFolderTree(path)) return "Folder Create OK!! " + id;
    } catch (...) {
    }
    return "Folder Create Exception!! " + id;
}

void CreateFolder(const std::string &Path, const std::string &Reserved, int Id, std::string &Msg)
{
    Msg.clear();
    Msg = CreateFolder(Path, Reserved, Id);
}

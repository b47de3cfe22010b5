/*
 * Moves path and file text across the system boundary and does the file work built on it. Paths
 * travel through the program as Shift_JIS text and become UTF-8 only in ToSystemPath. Characters
 * that Shift_JIS lacks survive as numeric references, which ToSystemPath turns back. Saving checks
 * and maps the name, prepares and makes the folder, then writes the pieces into a temporary file
 * beside the target and renames it over the target. Emptying a folder canonicalises both paths,
 * refuses protected folders and walks down by descriptors without following links.
 */
#include "text/FileUtils.h"

#include "text/JCode.h"
#include "text/SjisBytes.h"
#include "text/StrUtils.h"
#include "text/WebFetch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <dirent.h>

namespace {


// Empty segments are dropped, so "/a//b/" gives {"a", "b"} and "" gives nothing. The loop runs
// while b <= size so that the text after the last slash is still taken.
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

// The size test comes first, so the start offset given to compare never wraps below zero.
bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// stat follows links, so a link to a folder counts as a folder here.
bool isDirectory(const std::string &sysPath)
{
    struct stat st;
    return ::stat(sysPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
// retried, any other error gives false, and n == 0 gives true at once.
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
    // Each extension needs its own entry: ".htm" does not match a name ending ".html", and ".jpeg"
    // is not listed.
    static const char *const exts[] = {".php", ".htm", ".html", ".css", ".js", ".gif", ".jpg", ".png"};
    for (const char *e : exts)
        if (endsWith(name, e)) return true;
    return false;
}

bool looksLikeUrl(const std::string &name)
{
    // Any name whose first four bytes are "http" counts. After that, a name counts when PosEx
    // reports one of the scheme marks in it.
    if (name.compare(0, 4, "http") == 0) return true;
    for (const char *m : {"%3A%2F%2F", "http:", "https:", "file:\\\\\\", "file:///"})
        if (PosEx(m, name) > 0) return true;
    return false;
}

// Cuts a Shift_JIS text to at most maxBytes without splitting a double-byte character.
std::string cutAtCharBoundary(const std::string &s, size_t maxBytes)
{
    // The loop stops before the character that would pass maxBytes. With maxBytes 31 and a
    // double-byte character at bytes 30 and 31, the result is 30 bytes long.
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
    // Only a text that holds '%' and is at least 101 bytes long is decoded. A shorter
    // percent-encoded folder keeps its escapes as they are.
    if (folder.find('%') != std::string::npos && folder.size() >= 101)
        folder = Utf8ToAnsi(UrlDecode(folder));
    folder = ReplaceAll(folder, "?", "_");
    folder = ReplaceAll(folder, "|", "~");
    folder = ReplaceAll(folder, "*", ";");
    // '&' and '+' are mapped only when an '&' is present: "a+b" stays as it is, while "a&b+c"
    // becomes "a_b_c".
    if (PosEx("&", folder) > 0) {
        folder = ReplaceAll(folder, "&", "_");
        folder = ReplaceAll(folder, "+", "_");
    }
    // This applies only to a folder text that ends in '/' and is at least 11 bytes long. A last
    // segment of exactly 32 bytes is kept. One of 40 bytes becomes its first 31 bytes, or 30 when
    // a double-byte character straddles the cut.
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
    // The sizes are measured on the UTF-8 system form, where a double-byte Shift_JIS character
    // usually grows to three bytes. PATH_MAX bounds the whole path and NAME_MAX bounds each
    // segment.
    if (sysPath.size() >= PATH_MAX) return true;
    for (const std::string &seg : splitSegments(sysPath))
        if (seg.size() > NAME_MAX) return true;
    return false;
}

// --- the folder-emptying boundary ---------------------------------------------------------

// "/a//b/" -> "/a/b"; empty when the path is not absolute or holds "." or ".." segments.
std::string canonicalAbsolute(const std::string &sys)
{
    // A lone "/" has no segments, so out stays empty and "/" is returned.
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
    // The byte after the root must be '/', so "/data2" is not below "/data". A root of "/" holds
    // every path.
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// A canonical absolute path that must never be emptied.
bool isProtectedFolder(const std::string &path)
{
    // A path less than two segments deep, such as "/tmp" or "/home", is refused, so only a folder
    // at least two levels down can be emptied.
    if (path == "/" || splitSegments(path).size() < 2) return true;
    static const char *const system[] = {"/bin", "/boot", "/dev",  "/etc", "/lib", "/lib32", "/lib64",
                                         "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr"};
    for (const char *s : system)
        if (isSameOrBelow(path, s)) return true;
    // Both HOME as given and its resolved form are checked, since either may be the form the path
    // was written in. The path is refused when it is the home folder or one of its parents. With
    // home "/home/u", "/home/u" is refused and "/home/u/x" passes this test.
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
    // The names are read through a duplicate descriptor because closedir closes the descriptor it
    // owns, and dirFd must stay open for fstatat and unlinkat. The whole list is gathered before
    // anything is removed, so deletions never disturb readdir.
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
        // A failed entry only marks the result false; the loop goes on with the other names.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != device) { // a mount point: not ours to empty
                ok = false;
                continue;
            }
            // Owner read, write and search bits are added so that the folder can be opened and its
            // entries removed.
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                ::fchmodat(dirFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
            // O_NOFOLLOW refuses a link that was put in place of the folder after fstatat looked
            // at it.
            const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ok = false;
                continue;
            }
            const bool subOk = emptyDirAt(sub, device);
            ::close(sub);
            // A subfolder is removed only once it has been emptied. The else branch unlinks links
            // themselves, never their targets.
            if (!subOk || ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    return ok;
}

std::mutex &osVersionMutex()
{
    // A function-local static is built on first use, so the mutex is ready even when
    // GetOSVersionInfo runs during other static setup.
    static std::mutex m;
    return m;
}

} // namespace

// --- path text at the system boundary --------------------------------------------------

std::string ToSystemPath(const std::string &SjisPath)
{
    std::string u = SjisToUtf8(SjisPath);
    // Without "&#" there is no reference to turn back, so the converted text is returned as it is.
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
            // Only a reference that ends in ';', is nonzero, lies within the Unicode range and is
            // not a surrogate is turned back. Anything else leaves the '&' to be copied and the
            // scan goes on. For example, "&#12354;" gives code point 0x3042, which encodes as the
            // three bytes E3 81 82.
            if (j > i + 2 && j < u.size() && u[j] == ';' && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
                if (cp < 0x80) {
                    out += char(cp);
                } else if (cp < 0x800) {
                    out += char(0xC0 | (cp >> 6));
                    out += char(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    out += char(0xE0 | (cp >> 12));
                    out += char(0x80 | ((cp >> 6) & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                } else {
                    out += char(0xF0 | (cp >> 18));
                    out += char(0x80 | ((cp >> 12) & 0x3F));
                    out += char(0x80 | ((cp >> 6) & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                }
                // i is moved to the ';', and the loop's ++i steps past it.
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
    // "&#" becomes "&#38;" and the '#' is then copied on the next pass, so "&#" turns into
    // "&#38;#". ToSystemPath turns that back into "&#".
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

int OpenTempFileBeside(const std::string &SysTarget, std::string &SysTempPath)
{
    // The counter keeps names apart within this process, the pid keeps them apart across
    // processes, and the random part keeps them apart across runs. O_EXCL makes sure an existing
    // file is never reused.
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 rng{std::random_device{}()};
    // The temporary file lies in the target's own folder, so the rename that follows stays within
    // one file system. A target without '/' gives an empty dir, and the name is then relative to
    // the working folder.
    const std::string dir = folderPart(SysTarget);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = dir + ".vk-tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rng() % 1000000);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The replacement keeps the permissions of the file it replaces.
            struct stat st;
            if (::stat(SysTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
            SysTempPath = name;
            return fd;
        }
        // Only a name clash is retried, up to 100 times. Any other error from open gives -1 at
        // once.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool HasUnsafeSegment(const std::string &Path)
{
    // Only a NUL byte or a ".." segment is refused; "." segments and absolute paths pass.
    if (Path.find('\0') != std::string::npos) return true;
    for (const std::string &seg : splitSegments(Path))
        if (seg == "..") return true;
    return false;
}

bool WriteAllToFd(int fd, const char *data, size_t n) { return writeAll(fd, data, n); }

bool IsSystemDirectory(const std::string &SysPath) { return isDirectory(SysPath); }

StringList &GCreatedDirList()
{
    // There is one list per process, made on first use. SaveTextFileInPieces adds to it and
    // AppState::StringListAllClear empties it.
    static StringList list;
    return list;
}

// --- text files ------------------------------------------------------------------------

std::string LoadTextFile(const std::string &FileName, bool *Ok)
{
    // Ok stays true for an empty name and for a file that does not exist. Both, like an empty
    // file, give an empty text, so only Ok tells them apart from a read error.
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

// The callback yields Text on its first call and reports no more pieces after that. An empty Text
// therefore ends as EmptyText.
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

SaveResult SaveTextFileInPieces(const std::function<bool(std::string_view &Piece)> &Next, const std::string &FileName)
{
    // r.Path follows each stage of mapping, so the caller learns the path that was tried even when
    // the save fails.
    SaveResult r;
    r.Path = FileName;
    std::string_view first;
    // Next is asked for its first piece before any check of the name. Only that first piece must
    // be non-empty; later empty pieces write nothing.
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
    // '?' and '|' are mapped in the whole name, the file part included.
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
    // The folder is recorded before it is made, so it stays listed even when a later step fails.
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

    // The text goes into a temporary file that is renamed over the target only after every piece
    // is written and the file is closed. The target therefore holds either its old content or the
    // whole new text. On any failure the temporary file is unlinked.
    std::string tmp;
    const int fd = OpenTempFileBeside(sysTarget, tmp);
    if (fd < 0) {
        r.Status = SaveStatus::WriteFailed;
        return r;
    }
    bool written = writeAll(fd, first.data(), first.size());
    for (std::string_view piece; written && Next(piece);) written = writeAll(fd, piece.data(), piece.size());
    // close is checked too, because a write error can first show up when the file is closed.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmp.c_str(), sysTarget.c_str()) != 0) {
        ::unlink(tmp.c_str());
        r.Status = SaveStatus::WriteFailed;
        return r;
    }
    r.Status = SaveStatus::Saved;
    return r;
}

// --- names and folders -----------------------------------------------------------------

std::string ChangeFileExtension(const std::string &FileName, const std::string &Ext)
{
    // Ext is cut at its first NUL, trimmed of spaces and stripped of leading dots, so both "..txt"
    // and " .txt" give "txt".
    std::string ext = Ext.substr(0, Ext.find('\0'));
    ext = TrimChar(ext, ' ');
    ext.erase(0, ext.find_first_not_of('.') == std::string::npos ? ext.size() : ext.find_first_not_of('.'));
    const std::string name = FileName.substr(0, FileName.find('\0'));
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // Only a dot after the last slash counts. "x.html" with "txt" gives "x.txt", "a.b/c" with
    // "txt" gives "a.b/c.txt", and an empty ext leaves "x.".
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
    // An existing entry ends the climb. It counts as success only when it is a folder.
    if (::stat(sys.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = folderPart(p);
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    // Parents are made first, by recursion, up to the first one that exists. A relative path stops
    // when folderPart yields "".
    if (!parent.empty() && parent != p && !CreateFolderTree(parent)) return false;
    if (::mkdir(sys.c_str(), 0777) == 0) return true;
    // When another process made the folder in between, mkdir fails with EEXIST. That is still
    // success if a folder is now there.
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
            // Every character boundary of the rest of the name is tried, the end included, and
            // double-byte characters are never split. The search backtracks through recursion.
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
        // Single- and double-byte characters never match each other. ASCII compares without case,
        // while a double-byte pair must match exactly.
        if (nl != ml) return false;
        if (nl == 1) {
            if (asciiLower(name[n]) != asciiLower(mask[m])) return false;
        } else if (name.compare(n, 2, mask, m, 2) != 0) {
            return false;
        }
        n += nl;
        m += ml;
    }
    // Once the mask is used up, the whole name must be used up too.
    return n == name.size();
}

bool fileMaskMatches(const std::string &name, const std::string &mask)
{
    // For "README" with "*.*", the first try fails for want of a '.'. "README." then matches, with
    // '*' taking "README" and the final '*' taking nothing.
    if (maskMatch(name, 0, mask, 0)) return true;
    // A name without an extension matches as if it ended in "." ("*.*" lists "README").
    return name.find('.') == std::string::npos && maskMatch(name + ".", 0, mask, 0);
}

void walkFolder(const std::string &folder, const std::string &mask, bool hidden, std::vector<std::string> &out)
{
    // An empty folder is opened as "./", but the paths it adds keep the empty prefix, so they come
    // out relative.
    const std::string sysFolder = ToSystemPath(folder.empty() ? "./" : folder);
    DIR *dir = ::opendir(sysFolder.c_str());
    if (!dir) return;
    std::vector<std::string> files, dirs;
    while (const dirent *e = ::readdir(dir)) {
        const std::string sysName = e->d_name;
        if (sysName == "." || sysName == "..") continue;
        // Names starting with '.' are skipped unless hidden is set.
        if (!hidden && sysName[0] == '.') continue;
        const std::string name = FromSystemName(sysName);
        if (ToSystemPath(name) != sysName) continue; // not a name the path text can carry (bytes that are no UTF-8)
        struct stat st;
        // lstat does not follow links, so a link is neither listed as a file nor walked into as a
        // folder.
        if (::lstat((sysFolder + sysName).c_str(), &st) != 0) continue;
        // The mask applies to files only. Every subfolder is walked whatever its name.
        if (S_ISREG(st.st_mode) && fileMaskMatches(name, mask))
            files.push_back(name);
        else if (S_ISDIR(st.st_mode))
            dirs.push_back(name);
    }
    ::closedir(dir);
    // Each folder's own files come first, in byte order, then its subfolders are walked depth
    // first, also in byte order.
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
    // Bit 2 of Attr lets names starting with '.' in. A PathMask ending in '/' has no mask, so the
    // list is empty.
    walkFolder(folderPart(PathMask), mask, (Attr & 2) != 0, out);
    return out;
}

bool DeleteFolderTree(const std::string &Path, const std::string &Root)
{
    if (Trim(Path).empty() || Trim(Root).empty()) return false;
    const std::string path = canonicalAbsolute(ToSystemPath(Path));
    const std::string root = canonicalAbsolute(ToSystemPath(Root));
    // Path must be Root itself or lie below it, and both must be absolute without "." or "..".
    if (path.empty() || root.empty() || !isSameOrBelow(path, root)) return false;
    if (isProtectedFolder(path) || isProtectedFolder(root)) return false;

    // The chosen folder may itself be reached through a link; where it really lies must pass
    // the same refusals.
    char real[PATH_MAX];
    if (!::realpath(root.c_str(), real)) return false;
    // Root is resolved through its links, and the part of Path below Root is added to the resolved
    // form, so both the written path and the real one are tested.
    const std::string realRoot = real;
    if (isProtectedFolder(realRoot) ||
        isProtectedFolder(canonicalAbsolute(realRoot + path.substr(root.size()))))
        return false;

    // Root itself may be a link and is opened through it. Each step below Root is opened with
    // O_NOFOLLOW, and any failure gives false.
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
        // Only the contents are removed; the folder named by Path stays. Its device number is
        // passed so that mount points below it are left alone.
        ok = emptyDirAt(fd, st.st_dev);
    }
    ::close(fd);
    return ok;
}

// --- operating-system version ----------------------------------------------------------

OSVersionInfo ParseKernelRelease(const std::string &Release)
{
    const auto number = [](const std::string &s, size_t at) {
        int n = 0;
        // Each value is cut at 99999, so a long run of digits cannot overflow an int.
        for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) n = std::min(n * 10 + (s[at] - '0'), 99999);
        return n;
    };
    OSVersionInfo info;
    info.Release = Release;
    // Only the leading digits count: "6.8.0-generic" gives 6 and 8, while "" or "abc" gives 0 and
    // 0.
    info.MajorVersion = number(Release, 0);
    const size_t dot = Release.find('.');
    info.MinorVersion = dot == std::string::npos ? 0 : number(Release, dot + 1);
    info.PlatformId = 2; // the NT-class platform id: a multi-user, protected-memory system
    return info;
}

const OSVersionInfo &GetOSVersionInfo()
{
    static OSVersionInfo info;
    static bool filled = false;
    // The first caller fills the cached info under the lock. Later callers get a reference to the
    // same value.
    std::lock_guard<std::mutex> lock(osVersionMutex());
    if (!filled) {
        struct utsname u;
        // When uname fails, the empty release parses to version 0.0.
        info = ParseKernelRelease(::uname(&u) == 0 ? u.release : "");
        filled = true;
    }
    return info;
}

int GetOSPlatformId()
{
    return GetOSVersionInfo().PlatformId;
}

int GetOSMajorVersion()
{
    return GetOSVersionInfo().MajorVersion;
}

int GetOSMinorVersion()
{
    return GetOSVersionInfo().MinorVersion;
}

bool IsWinXPOrLater()
{
    return true;
}

std::string folderPart(const std::string &p)
{
    const size_t s = p.rfind('/');
    // The trailing slash is kept: "a/b.txt" gives "a/", and a name without '/' gives "".
    return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}

std::string filePart(const std::string &p)
{
    const size_t s = p.rfind('/');
    // Everything after the last slash is returned, so "a/" gives "" and "b.txt" gives itself.
    return s == std::string::npos ? p : p.substr(s + 1);
}

namespace {
bool folderExists(const std::string &sjis)
{
    struct stat st {};
    return ::stat(ToSystemPath(sjis).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::string CreateFolder(const std::string &Path, const std::string &, int Id)
{
    const std::string id = std::to_string(Id);
    std::string path = ReplaceAll(Path, "?", "_");
    path = ReplaceAll(path, "|", "~");
    path = ReplaceAll(path, "*", ";");
    path = ReplaceAll(path, "+", "_");
    // The web-file marks are searched for in the lower-cased text before mapping, and a mark
    // anywhere counts, so "a.css/b/" is refused as well as "b.css".
    const std::string lower = LowerCase(Path);
    // A "*" is mapped above rather than refused: callers hand over names made from URLs.
    for (const char *mark : {".php", ".htm", ".css", ".js", ".gif", ".jpg", ".png", ".jpeg"}) {
        if (lower.find(mark) != std::string::npos) return "InvaliFoldename!!    id=" + id;
    }
    if (path.empty()) return "Folder Create Exception!! " + id;
    if (folderExists(path)) return "Folder Exist!! " + id;
    // An exception from CreateFolderTree ends up in the same exception message as a plain failure.
    try {
        if (CreateFolderTree(path)) return "Folder Create OK!! " + id;
    } catch (...) {
    }
    return "Folder Create Exception!! " + id;
}

void CreateFolder(const std::string &Path, const std::string &Reserved, int Id, std::string &Msg)
{
    // Msg always ends up holding exactly one of the messages returned above.
    Msg.clear();
    Msg = CreateFolder(Path, Reserved, Id);
}

// Text files and folders. Path arguments are Shift_JIS texts
// with "/" as separator; every system call receives them as UTF-8, and names read from disk
// come back as Shift_JIS.
#pragma once
#include "base/StringList.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// --- path text at the system boundary --------------------------------------------------

// A path is the user's own, whatever its characters: a character Shift_JIS cannot hold
// faithfully ("한", "é", "〜") is kept in the Shift_JIS path text as "&#N;" (a literal "&#" as
// "&#38;#"), and reaches the system as itself.
// A Shift_JIS path as the system wants it (UTF-8), its references read back.
std::string ToSystemPath(const std::string &SjisPath);
// A UTF-8 path (from the system or a dialog) as Shift_JIS path text.
std::string Utf8PathToSjis(const std::string &Utf8Path);
// A UTF-8 name from the system as Shift_JIS path text.
std::string FromSystemName(const std::string &Utf8Name);

// --- whole-or-nothing writes -------------------------------------------------------------
//
// Every file the program writes goes through WholeFileWriter: the bytes go to a new hidden file ".vk-tmp-*"
// beside the target (created exclusively, so no name that is there already, link or not, is written through),
// are flushed to the disk and renamed over the target only when whole, and the folder that holds the new name
// is flushed after. Killed, powered off or out of space at any moment, the target is the old file or the
// whole new one. A hidden file is locked while its write runs; one whose writer died is removed by the next
// write into its folder.

// What a link standing at the target's own name means.
enum class LinkAtName {
    WriteThrough, // the user's own file: the file the link names is replaced, the link stays
    Replace,      // a name the program chose: the link itself is replaced, never followed
};

class WholeFileWriter {
public:
    // The target as a UTF-8 path; its folder must exist.
    explicit WholeFileWriter(const std::string &SysTarget, LinkAtName Link = LinkAtName::WriteThrough);
    // The target as a name in an open folder (the descriptor stays the caller's).
    WholeFileWriter(int DirFd, const std::string &SysName, LinkAtName Link = LinkAtName::Replace);
    // A write never committed leaves nothing behind.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    bool ok() const { return err_ == 0; }
    // The system's reason of the first failure (errno), 0 while none.
    int error() const { return err_; }
    bool write(const char *Data, size_t N);
    bool write(std::string_view Piece) { return write(Piece.data(), Piece.size()); }
    // Flushes the bytes and renames them into place; 0 or the errno of the failure.
    int commit();
    // Leaves the flush to the disk to the owner of a run of writes, who makes one for all of
    // them when the run ends (SyncFileSystemOf): for files fetched from the web, which a lost
    // run can fetch again, not for the user's documents. The hidden name and the rename still
    // keep a killed write whole.
    void syncLater() { syncLater_ = true; }

private:
    void open(int DirFd, const std::string &SysName, LinkAtName Link);
    void abandon();
    int dirFd_ = -1;
    int fd_ = -1;
    std::string name_, tmp_;
    int err_ = 0;
    bool syncLater_ = false;
};

// Flushes to the disk what was written on the file system that holds the open Fd: the one flush
// of a run of writes made with syncLater. 0 or the errno of the failure.
int SyncFileSystemOf(int Fd);

// The whole text handed over a piece at a time: Next sets the next piece and returns false
// when there is none.
using PieceSource = std::function<bool(std::string_view &Piece)>;
// Writes the pieces as one WholeFileWriter; 0 or the errno of the failure.
int WriteFileWhole(const std::string &SysTarget, const PieceSource &Next, LinkAtName Link = LinkAtName::WriteThrough);
int WriteFileWhole(const std::string &SysTarget, std::string_view Bytes, LinkAtName Link = LinkAtName::WriteThrough);
// Copies the file SysFrom to SysTarget as one WholeFileWriter, however large: a failed read
// leaves nothing at the target. 0 or the errno of the failure.
int CopyFileWhole(const std::string &SysFrom, const std::string &SysTarget, LinkAtName Link = LinkAtName::Replace);

// Opens the folder SysRel (relative, "/" separated) below the open folder RootFd; with
// Create, what is missing is created (Made hears each created level, relative, with its
// trailing "/"). A level that is a symbolic link is entered only when where it leads lies
// inside SysRealRoot (the root as realpath gives it); otherwise -1 with errno EXDEV. The
// descriptor or -1.
int OpenFolderInside(int RootFd, const std::string &SysRealRoot, const std::string &SysRel, bool Create,
                     const std::function<void(const std::string &)> &Made = {});

// Called at each step of every whole-file write ("open", "write", "sync" unless it syncs later,
// "rename", "sync folder" unless it syncs later) and at a run's one flush ("sync all"), so that a test can stop the process at any
// of them. Null (the default) calls nothing.
using WriteStepHook = void (*)(const char *Step);
void SetWriteStepHook(WriteStepHook Hook);

// Writes all n bytes to an open descriptor, again after an interrupted write; false on an error.
bool WriteAllToFd(int fd, const char *data, size_t n);
// True when the system path (UTF-8) names a folder.
bool IsSystemDirectory(const std::string &SysPath);
// Whether a Shift_JIS path names a regular file, a folder: a symbolic link counts as what it
// points to. False for an empty path.
bool FileExists(const std::string &Path);
bool FolderExists(const std::string &Path);
// A regular file that is not itself a symbolic link: a write into a chosen folder must not be
// led out of it by a link the tree holds.
bool PlainFileExists(const std::string &Path);
// True when a path has a ".." segment (or a NUL byte): such a path could leave the folder
// it is meant to stay in, so nothing here writes through one.
bool HasUnsafeSegment(const std::string &Path);

// --- the folders that the save routine prepared ---------------------------------------

// Process-wide, in insertion order, duplicates kept; the main window clears it with its
// other shared lists.
StringList &GCreatedDirList();

// The folder part of a "/" path with its trailing "/" ("" when none), and the name after it.
std::string folderPart(const std::string &p);
std::string filePart(const std::string &p);
// The name after the last "/" or "\\" of a path that may be written with either (as a box
// takes it); a Shift_JIS trail byte 0x5C ("表" is 0x95 0x5C) is part of its character, not a
// separator. The whole text when there is neither.
std::string fileNameOf(const std::string &p);

// --- text files ------------------------------------------------------------------------

// The whole file with every line end (CR LF, lone CR, lone LF) made CR LF. Empty when the
// name is empty or no such file exists; when the file exists but cannot be read the text is
// empty and *Ok (when given) is set false.
std::string LoadTextFile(const std::string &FileName, bool *Ok = nullptr);

enum class SaveStatus {
    Saved,
    EmptyText,     // nothing to write
    EmptyName,     // no file name (blank, or the path ends in "/")
    UrlName,       // the name looks like a URL
    UnsafePath,    // a ".." segment, before or after decoding, or a NUL byte
    WebFileFolder, // a folder still to be made whose name ends like a web file (".htm", ".css", ...)
    FolderFailed,  // the folder could not be created
    TooLong,       // beyond the system's limits for a path or a name
    WriteFailed,   // the file could not be written; an old file there is left as it was
};

struct SaveResult {
    SaveStatus Status = SaveStatus::WriteFailed;
    std::string Path; // the path written to (or that would have been), Shift_JIS
    int Error = 0;    // the system's reason (errno) when it failed, 0 when unknown
    bool ok() const { return Status == SaveStatus::Saved; }
};

// Writes Text byte for byte. "?" becomes "_" and "|" becomes "~" in the name; the folder is
// prepared (long percent-encoded folders decoded, "*", "&", "+" mapped, an over-long last
// folder name shortened), created with its parents and recorded in GCreatedDirList, and the
// file is written into that prepared folder. The old file is replaced only by a complete new
// one.
SaveResult SaveTextFile(const std::string &Text, const std::string &FileName);
// The same, the text handed over a piece at a time so a large one is never held whole: Next
// sets the next piece and returns false when there is none. An empty first piece is an empty
// text; a piece is written before the next is asked for. Stop, when given and set, ends the
// save before the next piece is written: WriteFailed with ECANCELED, and an old file there is
// left as it was.
SaveResult SaveTextFileInPieces(const std::function<bool(std::string_view &Piece)> &Next, const std::string &FileName,
                                const std::atomic<bool> *Stop = nullptr);

// --- names and folders -----------------------------------------------------------------

// Replaces the extension of the file part (or appends one); Ext loses blanks at both ends and
// leading dots. An empty Ext leaves the trailing ".".
std::string ChangeFileExtension(const std::string &FileName, const std::string &Ext);

// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderTree(const std::string &Path);

// Full paths of the regular files that match the mask (the file part of PathMask, "*" and "?"
// wildcards, letter case ignored, "*.*" also matching names without a dot) in the folder and,
// depth first, its sub-folders; each folder's files sorted by name, then its sub-folders in
// name order. Symbolic links are neither listed nor followed; names that Shift_JIS cannot
// hold are skipped. Hidden (dot) names are listed when Attr holds the hidden bit 2.
std::vector<std::string> GetFileList(const std::string &PathMask, int Attr = 63);

// Empties the folder Path: every file and sub-folder inside it is removed, read-only folders
// made writable first; Path itself stays. Refused (false, nothing touched) unless Path is
// Root or lies below it, both are absolute paths without "." or ".." segments, and neither is
// "/", the home folder or one of its parents, a path of fewer than two levels or a system
// folder. Symbolic links are removed as links, never followed, and other file systems
// mounted inside are not entered. False also when something could not be removed.
bool DeleteFolderTree(const std::string &Path, const std::string &Root);

// Creates the folder Path with its missing parents. "?" becomes "_", "|" "~", "*" ";" and
// "+" "_"; a path that names a file (".php", ".htm", ".css", ".js", ".gif", ".jpg", ".png",
// ".jpeg" anywhere, letter case ignored) is refused. The result is the status text
// "Folder Exist!! ", "Folder Create OK!! " or "Folder Create Exception!! " followed by Id,
// or "InvaliFoldename!!    id=" + Id for a refused path. Never throws. Reserved is not read.
std::string CreateFolder(const std::string &Path, const std::string &Reserved, int Id);
void CreateFolder(const std::string &Path, const std::string &Reserved, int Id, std::string &Msg);

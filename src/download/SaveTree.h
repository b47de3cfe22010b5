// Writing under a save folder: every file a run writes is recorded with its URL, size and
// content digest in a manifest at the root of that folder, kept across runs, so that a later
// run empties the folder of exactly what the program wrote and nothing the user put there or
// changed since.
#pragma once
#include "base/FileUtils.h"
#include <map>
#include <set>
#include <string>
#include <QFuture>
#include <optional>
#include <utility>
#include <vector>

// The manifest's name at the root of a save folder (hidden, never listed).
inline constexpr const char *kManifestName = ".vornkym-files";

// Why a write failed, in Japanese (Shift_JIS) for the not-obtained lists; "" when it was saved.
std::string SaveFailureText(const SaveResult &R);
// The system's reason alone (disk full, no permission ...; SystemErrorText), "" when none is known.
std::string SaveFailureReason(const SaveResult &R);

class SaveTree {
public:
    // Root: absolute save folder ("/" separators).
    // HoldUsersFiles: a file already there that the manifest does not name, or names with
    // another URL from an earlier run, is held, not replaced (see Write); otherwise it is
    // replaced as any other.
    explicit SaveTree(const std::string &Root, bool HoldUsersFiles = false);
    ~SaveTree();
    SaveTree(const SaveTree &) = delete;
    SaveTree &operator=(const SaveTree &) = delete;

    // Writes Bytes to AbsPath (which the mapper confined to the root): missing folders are
    // created, the old file is replaced only by a complete new one. An empty text writes
    // nothing (EmptyText). A written file goes into the manifest with Url; when the write
    // fails, the folders made for it are removed again. With HoldUsersFiles, a file already
    // there that the manifest does not name (the user's own) is not touched: the bytes are
    // held (Saved is returned) until ReplaceHeld. A recorded file that is no longer what the
    // program wrote there (edited by hand or by the WebGUI save since) is the user's: it is
    // kept as "YY_" + its name before the new bytes take the name (KeptFiles); where that name
    // holds something else of the user's, the write is held as a file the manifest does not
    // name (or, without HoldUsersFiles, refused with EEXIST).
    SaveResult Write(const std::string &AbsPath, const std::string &Bytes, const std::string &Url);
    // As Write, replacing what the manifest says the program put there, whatever its URL: for a
    // repair the user asked for on files of the folder. A file the user put there or changed since is kept as
    // "YY_" + its name first; where that name holds something else, nothing is written (EEXIST).
    SaveResult WriteOver(const std::string &AbsPath, const std::string &Bytes, const std::string &Url);
    // The user's files that writes of this object would have replaced, in order.
    std::vector<std::string> HeldFiles() const;
    // Writes the held files over the user's (Replace) or drops them; the number written.
    int ReplaceHeld(bool Replace);
    // The user's versions kept beside the files written over them: (file, its "YY_" copy).
    const std::vector<std::pair<std::string, std::string>> &KeptFiles() const { return kept_; }
    // The recorded files EmptyRecorded left in place because they changed since they were written
    // (or the manifest could not tell), in order.
    const std::vector<std::string> &LeftInPlace() const { return leftInPlace_; }
    bool Exists(const std::string &AbsPath) const;

    // The folders this object created, in order.
    const std::vector<std::string> &CreatedFolders() const { return created_; }
    // Relative path -> URL of every file recorded, this run's and earlier runs'.
    const std::map<std::string, std::string> &Entries() const { return entries_; }
    // Writes the manifest; false when it could not be written. The files written since the last
    // flush reach the disk with it.
    bool SaveManifest();
    // Starts flushing the files written so far to the disk beside the work that follows, so
    // that the flush of SaveManifest has only what came after left to wait for.
    void FlushAhead();
    // Removes exactly what the manifest names and what is still as the program wrote it: its
    // files (each confined to the root), then the folders it created once they are empty. The
    // user's own files stay, and so does a recorded file changed since (LeftInPlace), or one an
    // older manifest without digests names: it stays recorded, and a write over it keeps the
    // user's version first. Returns the number of files removed.
    int EmptyRecorded();

    const std::string &root() const { return root_; }

private:
    void waitAhead();
    SaveResult writeNow(const std::string &AbsPath, const std::string &Bytes, const std::string &Url);
    // True when AbsPath is a plain file (no link) that holds exactly Bytes.
    bool holdsBytes(const std::string &AbsPath, const std::string &Bytes) const;
    // What the manifest knows of a file's bytes: its size and digest, recorded as it was written.
    struct Stamp {
        unsigned long long Size = 0;
        std::string Digest; // hex; empty when the line came from a manifest without digests
    };
    static Stamp stampOf(const std::string &Bytes);
    // The stamp of the plain file at Rel (no link), read through folders confined to the root.
    std::optional<Stamp> fileStamp(const std::string &Rel);
    // True when the file at Rel is missing or still holds what the manifest says this program
    // wrote there.
    bool asWritten(const std::string &Rel);
    // Copies the user's file at AbsPath to "YY_" + its name; false (nothing changed) when that
    // name holds something the user may want.
    bool keepUsersVersion(const std::string &AbsPath, const std::string &Rel);
    std::string manifestLine(const std::string &Rel) const;
    // The folder (absolute, below the root) opened as a write enters it; -1 with errno EXDEV
    // when a link on the way leads outside the root.
    int openFolder(const std::string &folder, bool create);
    // Appends one line to the manifest at once, so the next run knows this run's files even
    // when this one never ends.
    void journal(const std::string &line);
    // The manifest file goes (OnlyEmpty: only when it holds nothing).
    void removeManifest(bool OnlyEmpty);
    int journalFd_ = -1;
    bool journalBreak_ = false;
    struct Held {
        std::string AbsPath, Bytes, Url;
    };
    std::vector<Held> held_;
    std::string root_;
    bool hold_ = false;
    std::map<std::string, std::string> entries_;
    std::map<std::string, Stamp> stamps_;
    std::vector<std::pair<std::string, std::string>> kept_;
    std::vector<std::string> leftInPlace_;
    std::vector<std::string> created_;
    std::set<std::string> folders_; // relative, "a/b/", created by a run of the program
    std::set<std::string> written_; // relative, the files this object wrote
    bool unsynced_ = false;         // files written since the last flush to the disk
    std::optional<QFuture<void>> ahead_; // the flush FlushAhead started, until it is waited for
    bool dirty_ = false;
};

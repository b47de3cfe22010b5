// The character-code page's read or save of one file as a whole process: the file read,
// converted by the page's own routine and written, for bench/codeconvert.sh to time beside the
// iconv command. A save's input is mapped, as iconv maps it: the page's own save starts from
// the pane's text in memory. Linked with the text library only, so the process starts as small as iconv's.
// Usage: codeconvert_whole PATH IN OUT, PATH one of ReadEucJp ReadUtf8 ReadUtf16 ReadIso2022Jp
// SaveEucJp SaveUtf8 SaveUtf16 SaveIso2022Jp.
#include "nettools/CodeConvert.h"
#include "base/FileUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Path {
    const char *name;
    int code;
};
const Path kReads[] = {{"ReadEucJp", cvEuc}, {"ReadUtf8", cvUtf8}, {"ReadUtf16", cvUtf16}, {"ReadIso2022Jp", cvJis}};
const Path kSaves[] = {{"SaveEucJp", cvEuc}, {"SaveUtf8", cvUtf8}, {"SaveUtf16", cvUtf16}, {"SaveIso2022Jp", cvJis}};

// The page's read (the file read with its line ends made, or UTF-16 decoded, on the way in,
// then converted) into out, or its save of the file's text (converted and written a piece at a
// time) to outFile; false when the file cannot be read or written or PATH is none of them.
bool run(const char *path, const char *file, const char *outFile, std::string &out, bool &saved)
{
    for (const Path &r : kReads)
        if (std::strcmp(path, r.name) == 0) {
            TConvRead read;
            if (!ReadConvFileSource(file, r.code, read)) return false;
            // The right pane as the page keeps it: UTF-8 when the text holds characters
            // Shift_JIS lacks.
            out = !read.Utf8.empty() ? std::move(read.Utf8) : read.TextIsSource ? std::move(read.Source) : std::move(read.OwnText);
            return true;
        }
    for (const Path &s : kSaves)
        if (std::strcmp(path, s.name) == 0) {
            // The page saves its pane's text, which is in memory already: the file is mapped,
            // as the iconv command reads it, not copied into fresh memory first.
            const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0) return false;
            const size_t size = size_t(st.st_size);
            void *map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
            ::close(fd);
            if (map == MAP_FAILED) return false;
            saved = true;
            const std::string_view text(static_cast<const char *>(map), size);
            const bool ok = SaveTextFileInPieces(SaveBytesPieces(text, s.code, 0), outFile).ok();
            if (map) ::munmap(map, size);
            return ok;
        }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::string out;
    bool saved = false;
    if (argc != 4 || !run(argv[1], argv[2], argv[3], out, saved)) return 2;
    if (saved) return 0;
    const int fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 2;
    for (std::size_t at = 0; at < out.size();) {
        const ssize_t n = ::write(fd, out.data() + at, out.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 2;
        at += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : 2;
}

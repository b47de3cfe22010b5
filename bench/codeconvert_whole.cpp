// The character-code page's read or save of one file as a whole process: the file read,
// converted by the page's own routine and written, for bench/codeconvert.sh to time beside the
// iconv command. Linked with the text library only, so the process starts as small as iconv's.
// Usage: codeconvert_whole PATH IN OUT, PATH one of ReadEucJp ReadUtf8 ReadUtf16 ReadIso2022Jp
// SaveEucJp SaveUtf8 SaveUtf16 SaveIso2022Jp.
#include "nettools/CodeConvert.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string run(const char *path, std::string in)
{
    struct Read {
        const char *name;
        int code;
    };
    static const Read reads[] = {{"ReadEucJp", cvEuc}, {"ReadUtf8", cvUtf8}, {"ReadUtf16", cvUtf16}, {"ReadIso2022Jp", cvJis}};
    static const Read saves[] = {{"SaveEucJp", cvEuc}, {"SaveUtf8", cvUtf8}, {"SaveUtf16", cvUtf16}, {"SaveIso2022Jp", cvJis}};
    for (const Read &r : reads)
        if (std::strcmp(path, r.name) == 0) return ReadConvSource(std::move(in), r.code).Text;
    for (const Read &s : saves)
        if (std::strcmp(path, s.name) == 0) return BuildSaveBytes(std::move(in), s.code, 0);
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    std::string in;
    if (argc != 4 || !ReadFileBytes(argv[2], in)) return 2;
    const std::string out = run(argv[1], std::move(in));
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

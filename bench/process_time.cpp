// One run of a command as a whole process, timed from its start to its end: prints the wall
// seconds, its CPU seconds (user and system), its minor page faults and its peak resident
// kilobytes, in that order. bench/codeconvert.sh times both sides with it, so
// neither carries the shell's own forks and the time tool's start, which take longer than a
// small file's whole conversion and vary as much from run to run.
// Usage: process_time COMMAND [ARG...]; the command's output is discarded.
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[1], &io, nullptr, argv + 1, environ) != 0) return 2;
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid) return 2;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double cpu = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                       double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %.6f %ld %ld\n", double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9,
                cpu, use.ru_minflt, use.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

#include "text/LargeBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace {

// Free 2 MB blocks (order 9 and up of 4 KB pages) in every zone of the kernel's free lists;
// 0 where they cannot be read or pages are not 4 KB.
std::size_t free2MbBlocks()
{
    if (::sysconf(_SC_PAGESIZE) != 4096) return 0;
    std::FILE *f = std::fopen("/proc/buddyinfo", "re");
    if (!f) return 0;
    std::size_t blocks = 0;
    char line[512];
    // "Node 0, zone   Normal   a0 a1 ... a10": the free blocks of each order.
    while (std::fgets(line, sizeof line, f)) {
        const char *p = std::strstr(line, "zone");
        if (!p) continue;
        p += 4;
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p; // the zone's name
        for (int order = 0;; ++order) {
            char *end = nullptr;
            const unsigned long n = std::strtoul(p, &end, 10);
            if (end == p) break;
            p = end;
            if (order >= 9 && order < 9 + 20) blocks += std::size_t(n) << (order - 9);
        }
    }
    std::fclose(f);
    return blocks;
}

} // namespace

void AskHugePagesIfFree(char *P, std::size_t N)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20, kPage = 4096;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(P), end = begin + N;
    // A block whose first or last page the room shares (the allocator's header, the room's
    // tail) is the room's own mapping: asked for whole.
    std::uintptr_t from = begin & ~(kHuge - 1);
    if (begin - from >= kPage) from += kHuge;
    std::uintptr_t to = (end + kHuge - 1) & ~(kHuge - 1);
    if (to - end >= kPage) to -= kHuge;
    if (to <= from) return;
    if (free2MbBlocks() * kHuge < 2 * N) return;
    ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    // The allocator wrote its header before the room was ours, so that block has a plain page
    // already and would stay in plain pages: made one huge page now (its one page copied).
    if (from < begin) ::madvise(reinterpret_cast<void *>(from), kHuge, MADV_COLLAPSE);
}

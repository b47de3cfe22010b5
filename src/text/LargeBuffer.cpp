#include "text/LargeBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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

constexpr std::size_t kHuge = std::size_t(2) << 20;

// N bytes rounded up to whole 2 MB blocks.
constexpr std::size_t wholeBlocks(std::size_t N)
{
    return (N + kHuge - 1) & ~(kHuge - 1);
}

#ifndef __SANITIZE_ADDRESS__
// Set by ReserveLarge around the one allocation it makes, for operator new below.
thread_local bool tHugeRoom = false;
#endif

#ifdef __SANITIZE_ADDRESS__
// What a room of N bytes is rounded to where the allocator's own mapping must hold whole 2 MB
// blocks, which the kernel places on their boundaries (the string's terminator and the
// allocator's header take the rest).
std::size_t wholeBlockMapping(std::size_t N)
{
    constexpr std::size_t kOverhead = 64;
    return wholeBlocks(N + kOverhead) - kOverhead;
}
#endif

} // namespace

#ifndef __SANITIZE_ADDRESS__
// Every allocation goes to malloc, as the library's own operator new sends it, but the one that
// ReserveLarge asks for: that starts on a 2 MB boundary and is asked for huge pages before any
// byte of it is written. Made by malloc, its first page held the allocator's header before the
// room was ours, so the block stayed in plain pages unless the kernel collapsed it into a huge
// page afterwards, and a collapse stops every processor, for several times as long as making a
// block huge on its first write takes. Freed with free() as any other: the aligned allocation is
// malloc's own.
// (An AddressSanitizer build keeps its own operator new, with its checks.)
void *operator new(std::size_t N)
{
    if (N >= kHugeRoomFrom && tHugeRoom) {
        tHugeRoom = false;
        const std::size_t room = wholeBlocks(N);
        void *p = nullptr;
        if (::posix_memalign(&p, kHuge, room) == 0) {
            ::madvise(p, room, MADV_HUGEPAGE);
            return p;
        }
    }
    for (;;) {
        if (void *p = std::malloc(N ? N : 1)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
#endif

void ReserveLarge(std::string &S, std::size_t N)
{
    if (S.capacity() >= N) return;
    if (N < kHugeRoomFrom || free2MbBlocks() * kHuge < 2 * N) {
        S.reserve(N);
        return;
    }
#ifdef __SANITIZE_ADDRESS__
    S.reserve(wholeBlockMapping(N));
#else
    {
        struct HugeRoom {
            HugeRoom() { tHugeRoom = true; }
            ~HugeRoom() { tHugeRoom = false; }
        } asked;
        S.reserve(wholeBlocks(N + 1) - 1); // the terminator counted
    }
    if ((reinterpret_cast<std::uintptr_t>(S.data()) & (kHuge - 1)) == 0) return;
#endif
    // Made by the sanitizer's allocator, or another that took operator new's place: its first
    // block is collapsed into a huge page.
    AskHugePagesIfFree(S.data(), S.capacity());
}

void AskHugePagesIfFree(char *P, std::size_t N)
{
    constexpr std::uintptr_t kPage = 4096;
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

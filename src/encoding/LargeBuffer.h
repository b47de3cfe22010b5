// Room for a text that a writer fills next.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#if defined(__linux__)
#include <sys/mman.h>
#endif

// Makes S N bytes long without writing the bytes it gains, for a writer that fills them next:
// zero-filled first, every byte of a conversion's output would be written twice.
inline void ResizeForWriting(std::string &S, std::size_t N)
{
#if defined(__cpp_lib_string_resize_and_overwrite)
    S.resize_and_overwrite(N, [](char *, std::size_t n) { return n; });
#else
    S.resize(N);
#endif
}

// Asks the system to back the room of a large text S is about to be filled with by large pages
// where it can: a text of tens of megabytes written into fresh memory otherwise takes a page
// fault every four kilobytes, which costs more than the conversion that fills it. Only whole
// large pages inside the room's first Filled bytes are asked for (the text will fill at least
// those), so that none is taken past the text's end; a system without them ignores the request.
inline void AdviseLargeRoom(std::string &S, std::size_t Filled = std::size_t(-1))
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t(1) << 21;
    const std::size_t room = std::min(S.capacity(), Filled);
    if (room < 2 * kLarge) return;
    const auto from = (reinterpret_cast<std::uintptr_t>(S.data()) + kLarge - 1) & ~(kLarge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(S.data()) + room) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)S;
    (void)Filled;
#endif
}

// Gives back the large pages' room past S's text once S is filled: a large page is filled whole
// at its first touch, so up to one beyond the last byte would stay resident for nothing.
inline void ReleaseLargeRoomTail(std::string &S)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t(1) << 21, kPage = std::uintptr_t(1) << 12;
    if (S.capacity() < 2 * kLarge) return;
    // The byte after the text is its terminating zero, and stays.
    const auto from = (reinterpret_cast<std::uintptr_t>(S.data()) + S.size() + 1 + kPage - 1) & ~(kPage - 1);
    const auto to = std::min((from + kLarge - 1) & ~(kLarge - 1),
                             (reinterpret_cast<std::uintptr_t>(S.data()) + S.capacity()) & ~(kPage - 1));
    if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#else
    (void)S;
#endif
}

// Has the system back the pages of S's room from From to To (offsets from S's start) in one call,
// before a writer fills them: where each first touch of a page traps on its own (a virtual
// machine's memory), one call for many pages costs about half as much. Pages holding text stay
// as they are; nothing past the room is asked for. A system without the call ignores it.
inline void PopulateRoom(std::string &S, std::size_t From, std::size_t To)
{
#if defined(__linux__)
    constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE, Linux 5.14
    constexpr std::uintptr_t kPage = std::uintptr_t(1) << 12;
    const auto base = reinterpret_cast<std::uintptr_t>(S.data());
    const auto from = (base + From) & ~(kPage - 1);
    const auto to = std::min((base + To + kPage - 1) & ~(kPage - 1), (base + S.capacity()) & ~(kPage - 1));
    if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, kPopulateWrite);
#else
    (void)S;
    (void)From;
    (void)To;
#endif
}

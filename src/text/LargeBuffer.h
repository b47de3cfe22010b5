// Room for a large text in one piece, reserved once so the text is never moved while it
// grows. Room of a megabyte and more is asked to be backed by huge pages, but only while the
// kernel holds free 2 MB blocks for twice the room: where the system gives huge pages only on
// request, a request it cannot meet from its free blocks waits for it to compact memory, and on
// a busy machine that wait costs more than plain pages would. Met from free blocks, huge pages
// spare the kernel zeroing and mapping every 4 KB page on its own, one fault each.
// Such room starts on a 2 MB boundary and is asked for huge pages before any byte of it is
// written, so its first write maps a whole block at once instead of faulting in its plain pages
// one by one. (docs/benchmarks.md keeps the measurements behind this.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>

// Asks for huge pages over the 2 MB blocks of [P, P + N), counting one whose first or last page
// the room shares, when the kernel's free lists hold 2 MB blocks for twice N; otherwise leaves
// the room to plain pages. For room whose first block has been written already.
void AskHugePagesIfFree(char *P, std::size_t N);

constexpr std::size_t kHugeRoomFrom = std::size_t(1) << 20;

// Makes S N bytes long without writing the bytes it gains, for a writer that fills them next:
// zero-filled first, every byte of a conversion's output was written twice (a tenth of a
// dictionary's save went to that fill).
inline void ResizeForWriting(std::string &S, std::size_t N)
{
#if defined(__cpp_lib_string_resize_and_overwrite)
    S.resize_and_overwrite(N, [](char *, std::size_t n) { return n; });
#else
    S.resize(N);
#endif
}

// Gives S room for N bytes, in huge pages as above from kHugeRoomFrom on.
void ReserveLarge(std::string &S, std::size_t N);

// Makes the pages of [P, P + N) present in one call, just before they are written: filled a
// page at a time, fresh memory takes a fault for every page, which costs more than one call for
// all of them, and most where a virtual machine's host has still to back the memory. Only pages
// wholly inside the range; where the system lacks the call,
// the pages fault in as before.
inline void PrefaultLarge(char *P, std::size_t N)
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(P) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(P) + N) & ~(kPage - 1);
    if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
}

// Keeps the pages of a large growing buffer present a quarter of a megabyte ahead of its end,
// so a text written a piece at a time takes one call per step instead of a fault a page.
// Buffers from a quarter of a megabyte on, where the faults outweigh the calls. A megabyte
// ahead would make up to that much present past the text's end for nothing.
class PagesAhead {
public:
    // Before S is resized to Size.
    void ensure(std::string &S, std::size_t Size)
    {
        if (S.capacity() < kMinCapacity) return;
        if (S.data() != base_) {
            base_ = S.data();
            present_ = 0;
        }
        if (Size <= present_) return;
        const std::size_t to = std::min(std::max(Size, present_ + kAhead), S.capacity());
        PrefaultLarge(S.data() + present_, to - present_);
        present_ = to;
    }

private:
    static constexpr std::size_t kAhead = std::size_t(1) << 18;
    static constexpr std::size_t kMinCapacity = std::size_t(256) << 10;
    const char *base_ = nullptr;
    std::size_t present_ = 0;
};

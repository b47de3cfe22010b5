// Room for a large text in one piece. Where the system allows it the room is backed by huge
// pages: writing a 50 MB text then costs a few dozen page faults instead of twelve thousand,
// which on a busy machine took longer than the conversion itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>

inline void ReserveLarge(std::string &S, std::size_t N)
{
    S.reserve(N);
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (S.capacity() < 4 * kHuge) return;
    const auto p = reinterpret_cast<std::uintptr_t>(S.data());
    const std::uintptr_t from = (p + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (p + S.capacity()) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

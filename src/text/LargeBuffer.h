// Room for a large text in one piece, reserved once so the text is never moved while it
// grows. It is not asked to be backed by huge pages: where the system gives them only on
// request, each request may wait for the kernel to compact memory, and on a busy machine a
// 50 MB read then took from 0.15 s to 0.65 s where plain pages took 0.18-0.24 s every time.
#pragma once

#include <cstddef>
#include <string>

inline void ReserveLarge(std::string &S, std::size_t N)
{
    S.reserve(N);
}

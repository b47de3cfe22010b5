// Room for a text that a writer fills next.
#pragma once

#include <cstddef>
#include <string>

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

// Bytes gzip-compressed, as a server sends an answer with "Content-Encoding: gzip".
#pragma once
#include <string>
#include <zlib.h>

inline std::string gzipped(const std::string &Bytes)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(Bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Bytes.data()));
    z.avail_in = static_cast<uInt>(Bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

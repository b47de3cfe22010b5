#include "base/LineEnds.h"

#include "encoding/LargeBuffer.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Most texts that reach here are CR LF throughout, so this look
// is the whole cost of their line ends: sixteen bytes at a time, the CRs that have their LF
// are the CRs one place before an LF, each count kept in byte lanes and summed before a lane
// can overflow.
std::size_t lineEndGrowth(std::string_view S)
{
    const char *p = S.data();
    const size_t n = S.size();
    size_t i = 0, breaks = 0, pairs = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    auto sum = [&zero](__m128i lanes) {
        const __m128i s = _mm_sad_epu8(lanes, zero);
        return static_cast<size_t>(_mm_cvtsi128_si32(s)) + static_cast<size_t>(_mm_extract_epi16(s, 4));
    };
    if (n >= 17) {
        // Byte 0 has no byte before it: counted below, the blocks start at 1.
        breaks += p[0] == '\r' || p[0] == '\n';
        i = 1;
        while (i + 16 <= n) {
            __m128i b = zero, pr = zero;
            // 255 blocks at most before a byte lane could overflow.
            for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i - 1));
                const __m128i isLf = _mm_cmpeq_epi8(v, lf);
                b = _mm_sub_epi8(b, _mm_or_si128(_mm_cmpeq_epi8(v, cr), isLf));
                pr = _mm_sub_epi8(pr, _mm_and_si128(isLf, _mm_cmpeq_epi8(before, cr)));
            }
            breaks += sum(b);
            pairs += sum(pr);
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') ++breaks;
        if (p[i] == '\n' && i > 0 && p[i - 1] == '\r') ++pairs;
    }
    return breaks - 2 * pairs;
}


size_t nextLineBreak(const char *p, size_t i, size_t end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (m) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    }
#endif
    while (i < end && p[i] != '\r' && p[i] != '\n') ++i;
    return i;
}

namespace {

// The place just after the last CR or LF in p[0, end), or 0.
size_t afterLastLineBreak(const char *p, size_t end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end >= 16; end -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + end - 16));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (m) return end - 16 + static_cast<size_t>(32 - __builtin_clz(static_cast<unsigned>(m)));
    }
#endif
    while (end > 0 && p[end - 1] != '\r' && p[end - 1] != '\n') --end;
    return end;
}

// S with its line ends made CR LF, written into a new buffer sized once (growth is
// lineEndGrowth(S)).
std::string crLfCopy(std::string_view S, size_t growth)
{
    const size_t n = S.size();
    const char *p = S.data();
    std::string out;
    out.reserve(n + growth);
    // Written a piece at a time into room made just before.
    constexpr size_t kPiece = 1 << 16;
    size_t used = 0, i = 0;
    while (i < n) {
        const size_t end = std::min(n, i + kPiece);
        // A lone CR or LF becomes two bytes; never past the exact size reserved, which the
        // last piece would overrun, moving the whole text into a buffer twice as large.
        ResizeForWriting(out, std::min(used + 2 * (end - i), n + growth));
        char *o = out.data() + used;
        while (i < end) {
            const size_t stop = nextLineBreak(p, i, end);
            std::memcpy(o, p + i, stop - i);
            o += stop - i;
            i = stop;
            if (i == end) break;
            *o++ = '\r';
            *o++ = '\n';
            i += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
        }
        used = static_cast<size_t>(o - out.data());
    }
    out.resize(used);
    return out;
}

} // namespace

std::string NormalizeLineBreaks(const std::string &S)
{
    // Texts that reach here are mostly CR LF already: check before copying.
    const size_t growth = lineEndGrowth(S);
    return growth == 0 ? S : crLfCopy(S, growth);
}

std::string NormalizeLineBreaks(std::string &&S)
{
    const size_t growth = lineEndGrowth(S);
    if (growth == 0) return std::move(S);
    const size_t n = S.size();
    if (S.capacity() >= n + growth) {
        // The file's buffer has room (its reader leaves some): the text is moved back within
        // it from the end, run by run, and no second large buffer is needed.
        ResizeForWriting(S, n + growth);
        char *d = S.data();
        size_t src = n, dst = n + growth;
        while (src > 0) {
            const size_t runStart = afterLastLineBreak(d, src);
            const size_t run = src - runStart;
            std::memmove(d + dst - run, d + runStart, run);
            dst -= run;
            src = runStart;
            if (src == 0) break;
            // The break just before the run; an LF takes the CR before it along.
            const bool pair = d[src - 1] == '\n' && src >= 2 && d[src - 2] == '\r';
            src -= pair ? 2 : 1;
            d[--dst] = '\n';
            d[--dst] = '\r';
        }
        return std::move(S);
    }
    return crLfCopy(S, growth);
}

std::vector<std::string> splitLines(std::string_view S)
{
    std::vector<std::string> lines;
    std::size_t b = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\r' || S[i] == '\n') {
            lines.emplace_back(S.substr(b, i - b));
            if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
            b = i + 1;
        }
    }
    if (b < S.size()) lines.emplace_back(S.substr(b));
    return lines;
}

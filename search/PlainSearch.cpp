#include "search/PlainSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

inline unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

bool EqualFolded(const unsigned char* a, const unsigned char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

bool HasLetter(std::string_view s)
{
    for (unsigned char c : s) {
        if (FoldAscii(c) != UpperAscii(c))
            return true;
    }
    return false;
}

// Candidates are positions whose first and last bytes match in either case; only those are
// compared in full. Sixteen candidates are tested per step with SSE2.
size_t FindFolded(const unsigned char* hay, size_t len, const unsigned char* pat, size_t n)
{
    const size_t last = len - n; // highest candidate
    const unsigned char first0 = FoldAscii(pat[0]), first1 = UpperAscii(pat[0]);
    const unsigned char end0 = FoldAscii(pat[n - 1]), end1 = UpperAscii(pat[n - 1]);
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(first0));
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(first1));
    const __m128i e0 = _mm_set1_epi8(static_cast<char>(end0));
    const __m128i e1 = _mm_set1_epi8(static_cast<char>(end1));
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + n - 1));
        const __m128i firsts = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(b, e0), _mm_cmpeq_epi8(b, e1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firsts, ends)));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (EqualFolded(hay + i + bit, pat, n))
                return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i) {
        const unsigned char c = hay[i];
        if ((c == first0 || c == first1) && EqualFolded(hay + i, pat, n))
            return i;
    }
    return NoMatch;
}

// Whether a candidate whose first and last bytes match holds the rest of the pattern: the few
// bytes of a short pattern compared in line rather than through a call.
inline bool EqualInner(const unsigned char* a, const unsigned char* b, size_t n)
{
    for (size_t k = 1; k + 1 < n; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// The exact search filtered the same way, one byte value each at the first and last place: on
// short patterns this beats memmem, whose set-up is paid again at each of many matches a note.
size_t FindExact(const unsigned char* hay, size_t len, const unsigned char* pat, size_t n)
{
    const size_t last = len - n; // highest candidate
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi8(static_cast<char>(pat[0]));
    const __m128i e = _mm_set1_epi8(static_cast<char>(pat[n - 1]));
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + n - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, e))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (EqualInner(hay + i + bit, pat, n))
                return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i)
        if (hay[i] == pat[0] && std::memcmp(hay + i, pat, n) == 0)
            return i;
    return NoMatch;
}

} // namespace

size_t FindForward(std::string_view text, size_t start, std::string_view pattern, TLetterCase mode)
{
    const size_t n = pattern.size();
    if (n == 0 || start > text.size() || text.size() - start < n)
        return NoMatch;
    const auto* hay = reinterpret_cast<const unsigned char*>(text.data()) + start;
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern.data());
    const size_t len = text.size() - start;
    if (mode == TLetterCase::Fold && HasLetter(pattern)) {
        const size_t p = FindFolded(hay, len, pat, n);
        return p == NoMatch ? NoMatch : start + p;
    }
    // Up to this length the filter's worst case (every candidate compared in full) stays a small
    // multiple of the text; memmem's is linear for any pattern.
    constexpr size_t FilteredLength = 32;
    if (n <= FilteredLength) {
        const size_t p = FindExact(hay, len, pat, n);
        return p == NoMatch ? NoMatch : start + p;
    }
    const void* hit = memmem(hay, len, pat, n);
    return hit ? start + static_cast<size_t>(static_cast<const unsigned char*>(hit) - hay)
               : NoMatch;
}

size_t FindBackward(std::string_view text, size_t end, std::string_view pattern, TLetterCase mode)
{
    const size_t n = pattern.size();
    end = end < text.size() ? end : text.size();
    if (n == 0 || end < n)
        return NoMatch;
    const auto* hay = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern.data());
    const bool fold = mode == TLetterCase::Fold;
    for (size_t p = end - n + 1; p-- > 0;) {
        if (fold ? EqualFolded(hay + p, pat, n) : std::memcmp(hay + p, pat, n) == 0)
            return p;
    }
    return NoMatch;
}

bool EqualBytes(std::string_view a, std::string_view b, TLetterCase mode)
{
    if (a.size() != b.size())
        return false;
    if (mode == TLetterCase::Exact)
        return a == b;
    return EqualFolded(reinterpret_cast<const unsigned char*>(a.data()),
        reinterpret_cast<const unsigned char*>(b.data()), a.size());
}

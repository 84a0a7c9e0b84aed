#include "search/PlainSearch.h"

#include <algorithm>
#include <cstring>

#include "platform/StringCase.h"
#include "platform/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VEL_AVX2_FILTER 1
#endif

namespace {

constexpr size_t NoMatchPos = static_cast<size_t>(-1);

inline unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

inline unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

bool EqualFolded(const unsigned char* a, const unsigned char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// Whether the pattern matches at hay + i, A-Z folded; the bytes compared are charged to the
// budget, if any, and SpentAt set to i when they exhaust it.
inline bool FoldedAt(
    const unsigned char* hay, size_t i, const unsigned char* pat, size_t n, TCompareBudget* budget)
{
    if (!budget)
        return EqualFolded(hay + i, pat, n);
    size_t k = 0;
    while (k < n && (hay[i + k] == pat[k] || FoldAscii(hay[i + k]) == FoldAscii(pat[k])))
        ++k;
    if (k == n)
        return true;
    if (k >= budget->Left) {
        budget->Left = 0;
        budget->SpentAt = i;
    } else {
        budget->Left -= k;
    }
    return false;
}

inline bool Spent(const TCompareBudget* budget)
{
    return budget && budget->SpentAt != NoMatchPos;
}

// Candidates are positions whose first and last bytes match in either case; only those are
// compared in full. Sixteen candidates are tested per step with SSE2. With stops the search
// ends where a character may begin that folds to an ASCII letter (stops->Count pairs of its
// first two bytes, or with no pairs any byte from 128 up): *stop is set to that position, and
// only earlier candidates were tried.
struct TStopBytes {
    std::array<unsigned char, 2> Lead {}, Second {};
    int Count = 0;
};

inline bool StopsAt(const unsigned char* hay, size_t i, size_t len, const TStopBytes& stops)
{
    if (hay[i] < 0x80)
        return false;
    if (stops.Count == 0)
        return true;
    for (int k = 0; k < stops.Count; ++k)
        if (hay[i] == stops.Lead[size_t(k)] && i + 1 < len && hay[i + 1] == stops.Second[size_t(k)])
            return true;
    return false;
}

size_t FindAsciiFolded(const unsigned char* hay, size_t len, const unsigned char* pat, size_t n,
    const TStopBytes* stops, size_t* stop, TCompareBudget* budget = nullptr)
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
    __m128i lead[2], second[2];
    for (size_t k = 0; k < 2; ++k) {
        lead[k] = _mm_set1_epi8(static_cast<char>(stops ? stops->Lead[k] : 0));
        second[k] = _mm_set1_epi8(static_cast<char>(stops ? stops->Second[k] : 0));
    }
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + n - 1));
        const __m128i firsts = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(b, e0), _mm_cmpeq_epi8(b, e1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firsts, ends)));
        unsigned high = 0;
        if (stops) {
            high = static_cast<unsigned>(_mm_movemask_epi8(a));
            if (high != 0 && stops->Count > 0 && i + 17 <= len) {
                const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + 1));
                __m128i pairs
                    = _mm_and_si128(_mm_cmpeq_epi8(a, lead[0]), _mm_cmpeq_epi8(a1, second[0]));
                if (stops->Count > 1)
                    pairs = _mm_or_si128(pairs,
                        _mm_and_si128(_mm_cmpeq_epi8(a, lead[1]), _mm_cmpeq_epi8(a1, second[1])));
                high = static_cast<unsigned>(_mm_movemask_epi8(pairs));
            } else if (high != 0 && stops->Count > 0) { // the block ends the text
                unsigned pairs = 0;
                for (unsigned rest = high; rest != 0; rest &= rest - 1) {
                    const unsigned bit = static_cast<unsigned>(__builtin_ctz(rest));
                    if (StopsAt(hay, i + bit, len, *stops))
                        pairs |= 1u << bit;
                }
                high = pairs;
            }
        }
        if (high != 0) // only the candidates before the first stop
            mask &= (1u << __builtin_ctz(high)) - 1;
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (FoldedAt(hay, i + bit, pat, n, budget))
                return i + bit;
            if (Spent(budget))
                return NoMatchPos;
            mask &= mask - 1;
        }
        if (high != 0) {
            *stop = i + static_cast<size_t>(__builtin_ctz(high));
            return NoMatchPos;
        }
    }
#endif
    for (; i <= last; ++i) {
        if (stops && StopsAt(hay, i, len, *stops)) {
            *stop = i;
            return NoMatchPos;
        }
        const unsigned char c = hay[i];
        if ((c == first0 || c == first1) && FoldedAt(hay, i, pat, n, budget))
            return i;
        if (Spent(budget))
            return NoMatchPos;
    }
    if (stops) // the last n - 1 bytes begin no match of ASCII alone, but maybe one other
        for (; i < len; ++i)
            if (StopsAt(hay, i, len, *stops)) {
                *stop = i;
                return NoMatchPos;
            }
    return NoMatchPos;
}

// A long pattern makes the candidate test above cost up to its length wherever a position begins
// and ends like it; instead the text is lowered a block at a time, each block twice the size of
// the one before, and searched with memmem, which is linear.
size_t FindLongAsciiFolded(const unsigned char* hay, size_t len, std::string_view lowered)
{
    const size_t n = lowered.size();
    thread_local std::string block;
    size_t span = std::max<size_t>(4096, 2 * n);
    for (size_t pos = 0; len - pos >= n;) {
        const size_t end = len - pos <= span ? len : pos + span;
        block.resize(end - pos);
        std::transform(hay + pos, hay + end, block.begin(),
            [](unsigned char c) { return static_cast<char>(FoldAscii(c)); });
        if (const void* hit = memmem(block.data(), block.size(), lowered.data(), n))
            return pos + static_cast<size_t>(static_cast<const char*>(hit) - block.data());
        if (end == len)
            break;
        pos = end - n + 1;
        span = std::min<size_t>(span * 2, std::max<size_t>(size_t { 1 } << 18, 2 * n));
    }
    return NoMatchPos;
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

#if defined(VEL_AVX2_FILTER)
// The filter below thirty-two candidates a step, on processors that have the instructions;
// i ends at the first candidate it did not test.
__attribute__((target("avx2"))) size_t FindExactBytesAvx2(
    const unsigned char* hay, size_t last, const unsigned char* pat, size_t n, size_t& i)
{
    const __m256i f = _mm256_set1_epi8(static_cast<char>(pat[0]));
    const __m256i e = _mm256_set1_epi8(static_cast<char>(pat[n - 1]));
    for (; i + 31 <= last; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + n - 1));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, f), _mm256_cmpeq_epi8(b, e))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (EqualInner(hay + i + bit, pat, n))
                return i + bit;
            mask &= mask - 1;
        }
    }
    return NoMatchPos;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The exact search filtered the same way, one byte value each at the first and last place: on
// short patterns this beats memmem, whose set-up is paid again at each of many matches a note.
size_t FindExactBytes(const unsigned char* hay, size_t len, const unsigned char* pat, size_t n)
{
    const size_t last = len - n; // highest candidate
    size_t i = 0;
#if defined(VEL_AVX2_FILTER)
    if (HasAvx2()) {
        if (const size_t p = FindExactBytesAvx2(hay, last, pat, n, i); p != NoMatchPos)
            return p;
    }
#endif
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
    return NoMatchPos;
}

// The lowest p >= start at which the pattern's bytes occur, or NoMatchPos.
size_t FindBytes(std::string_view text, size_t start, std::string_view pattern)
{
    const size_t n = pattern.size();
    if (start > text.size() || text.size() - start < n)
        return NoMatchPos;
    const auto* hay = reinterpret_cast<const unsigned char*>(text.data()) + start;
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern.data());
    const size_t len = text.size() - start;
    // Up to this length the filter's worst case (every candidate compared in full) stays a small
    // multiple of the text; memmem's is linear for any pattern.
    constexpr size_t FilteredLength = 32;
    if (n <= FilteredLength) {
        const size_t p = FindExactBytes(hay, len, pat, n);
        return p == NoMatchPos ? NoMatchPos : start + p;
    }
    const void* hit = memmem(hay, len, pat, n);
    return hit ? start + static_cast<size_t>(static_cast<const unsigned char*>(hit) - hay)
               : NoMatchPos;
}

// The lowest p >= start whose byte is in the set, testing sixteen bytes a step against up to
// four values; NoMatchPos when there is none.
size_t FindFirstByte(std::string_view text, size_t start, const std::array<bool, 256>& bytes,
    const std::array<unsigned char, 4>& values, int count)
{
    const auto* hay = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = start;
#if defined(__SSE2__)
    if (count > 0) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_set1_epi8(static_cast<char>(values[static_cast<size_t>(k < count ? k : 0)]));
        for (; i + 16 <= size; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
            const __m128i hits
                = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, v[0]), _mm_cmpeq_epi8(a, v[1])),
                    _mm_or_si128(_mm_cmpeq_epi8(a, v[2]), _mm_cmpeq_epi8(a, v[3])));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
            if (mask != 0)
                return i + static_cast<size_t>(__builtin_ctz(mask));
        }
    }
#endif
    for (; i < size; ++i)
        if (bytes[hay[i]])
            return i;
    return NoMatchPos;
}

// A unit in the form of a long pattern's key: its UTF-8 bytes, or for an invalid byte 0xF8 or
// 0xF9 and a continuation byte. Those markers begin no UTF-8 sequence, and the bytes that follow
// them begin no unit, so a key found in a block begins and ends between the units.
inline size_t KeyLength(char32_t unit)
{
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : unit < 0x10000 ? 3 : unit < InvalidByteUnit ? 4 : 2;
}

// Writes a unit's key bytes at out; returns the end.
inline char* PutKeyUnit(char* out, char32_t unit)
{
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | (unit >> 6));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (unit >> 12));
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < InvalidByteUnit) {
        *out++ = static_cast<char>(0xF0 | (unit >> 18));
        *out++ = static_cast<char>(0x80 | ((unit >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        const unsigned byte = unit - InvalidByteUnit;
        *out++ = static_cast<char>(0xF8 | ((byte >> 6) & 1));
        *out++ = static_cast<char>(0x80 | (byte & 0x3F));
    }
    return out;
}

inline void AppendKeyUnit(std::string& out, char32_t unit)
{
    char bytes[4];
    out.append(bytes, PutKeyUnit(bytes, unit));
}

// The two-byte characters, most of the letters beyond ASCII, are read in line.
inline bool IsTwoByteLead(unsigned char c)
{
    return c >= 0xC2 && c <= 0xDF;
}

// FoldCharacter of U+0080 to U+07FF, most of the letters beyond ASCII, by unit - 0x80.
const char32_t* TwoByteFolds()
{
    static const std::array<char32_t, 0x780> folds = [] {
        std::array<char32_t, 0x780> all {};
        for (char32_t u = 0x80; u < 0x800; ++u)
            all[u - 0x80] = FoldCharacter(u);
        return all;
    }();
    return folds.data();
}

inline char32_t FastFold(char32_t unit, const char32_t* twoByteFolds)
{
    if (unit < 0x80)
        return FoldAscii(static_cast<unsigned char>(unit));
    return unit < 0x800 ? twoByteFolds[unit - 0x80] : FoldCharacter(unit);
}

// The unit at pos as the key compares it; the text's units mostly repeat a few characters,
// whose folding is kept in a small table.
struct TKeyFolder {
    bool Fold;
    const char32_t* TwoByteTable = TwoByteFolds();
    std::array<std::pair<char32_t, char32_t>, 64> Recent {};

    TKeyFolder(bool fold)
        : Fold(fold)
    {
        Recent.fill({ 0, 0 });
    }
    // A two-byte character, U+0080 to U+07FF.
    char32_t TwoByte(char32_t unit) const { return Fold ? TwoByteTable[unit - 0x80] : unit; }
    char32_t operator()(char32_t unit)
    {
        if (!Fold)
            return unit;
        if (unit < 0x80)
            return FoldAscii(static_cast<unsigned char>(unit));
        auto& slot = Recent[unit & 63];
        if (slot.first != unit)
            slot = { unit, FoldCharacter(unit) };
        return slot.second;
    }
};

} // namespace

TPlainFinder::TPlainFinder(std::string_view pattern, TLetterCase mode)
    : Pattern(pattern)
{
    bool valid = true, ascii = true, asciiVariantsOnly = true, letter = false;
    for (size_t i = 0; i < pattern.size();) {
        const TTextUnit u = DecodeUnit(pattern, i);
        const char32_t folded = FoldCharacter(u.Value);
        valid = valid && u.Value < InvalidByteUnit;
        ascii = ascii && u.Value < 0x80;
        if (mode == TLetterCase::Fold) {
            letter = letter || folded != u.Value || !CaseVariants(folded).empty();
            for (const char32_t v : CaseVariants(folded))
                asciiVariantsOnly = asciiVariantsOnly && v < 0x80;
        }
        Folded.push_back(folded);
        UnitLengths.push_back(u.Length);
        i += u.Length;
    }
    if (mode == TLetterCase::Exact || !letter) {
        Path = valid ? TPath::Exact : TPath::ExactUnits;
    } else if (ascii && asciiVariantsOnly) {
        Path = TPath::AsciiFolded;
    } else {
        Path = ascii ? TPath::AsciiVariants : TPath::Folded;
        // A match begins with the first byte of the pattern's first character or of a variant.
        std::string lead;
        AppendUnit(lead, Folded[0]);
        FirstBytes[static_cast<unsigned char>(lead[0])] = true;
        for (const char32_t v : CaseVariants(Folded[0])) {
            lead.clear();
            AppendUnit(lead, v);
            FirstBytes[static_cast<unsigned char>(lead[0])] = true;
        }
        for (unsigned b = 0; b < 256; ++b) {
            if (!FirstBytes[b])
                continue;
            if (FirstCount == 4 || FirstCount < 0) {
                FirstCount = -1;
                continue;
            }
            FirstSet[static_cast<size_t>(FirstCount++)] = static_cast<unsigned char>(b);
        }
        FirstCount = FirstCount < 0 ? 0 : FirstCount;
        // The first two bytes of the characters other than ASCII that fold to the pattern's.
        for (const char32_t f : Folded)
            for (const char32_t v : CaseVariants(f)) {
                if (v < 0x80 || !ascii)
                    continue;
                lead.clear();
                AppendUnit(lead, v);
                const auto b0 = static_cast<unsigned char>(lead[0]);
                const auto b1 = static_cast<unsigned char>(lead[1]);
                bool known = false;
                for (int k = 0; k < StopCount; ++k)
                    known = known || (StopLead[size_t(k)] == b0 && StopSecond[size_t(k)] == b1);
                if (known)
                    continue;
                if (StopCount == 2 || StopCount < 0) {
                    StopCount = -1; // too many: stop at every byte from 128 up
                    continue;
                }
                StopLead[size_t(StopCount)] = b0;
                StopSecond[size_t(StopCount)] = b1;
                ++StopCount;
            }
        StopCount = StopCount < 0 ? 0 : StopCount;
    }
    if (Path == TPath::AsciiFolded && pattern.size() >= LongPattern)
        for (const char c : pattern)
            Lowered += static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    if (pattern.size() >= LongPattern) {
        FoldKey
            = Path == TPath::AsciiFolded || Path == TPath::AsciiVariants || Path == TPath::Folded;
        std::vector<std::string> units;
        for (size_t i = 0; i < pattern.size();) {
            const TTextUnit u = DecodeUnit(pattern, i);
            units.emplace_back();
            AppendKeyUnit(units.back(), FoldKey ? FoldCharacter(u.Value) : u.Value);
            i += u.Length;
        }
        KeyUnits = units.size();
        for (size_t k = 0; k < units.size(); ++k) {
            Key += units[k];
            BackKey += units[units.size() - 1 - k];
        }
    }
    if (Path != TPath::Folded && Path != TPath::AsciiVariants)
        Folded.clear();
    if (Path != TPath::ExactUnits)
        UnitLengths.clear();
}

// Whether the pattern's bytes at p are the same characters in the text.
bool TPlainFinder::AlignedAt(std::string_view text, size_t p) const
{
    if (!IsUnitStart(text, p))
        return false;
    for (const unsigned length : UnitLengths) {
        if (DecodeUnit(text, p).Length != length)
            return false;
        p += length;
    }
    return true;
}

// The end of the match that begins at p, or nullopt.
std::optional<size_t> TPlainFinder::FoldedEndAt(std::string_view text, size_t p) const
{
    for (const char32_t folded : Folded) {
        if (p >= text.size())
            return std::nullopt;
        const TTextUnit u = DecodeUnit(text, p);
        if (FoldCharacter(u.Value) != folded)
            return std::nullopt;
        p += u.Length;
    }
    return p;
}

std::optional<TPlainMatch> TPlainFinder::Forward(std::string_view text, size_t start) const
{
    const size_t n = Pattern.size();
    if (n == 0 || start > text.size())
        return std::nullopt;
    switch (Path) {
    case TPath::Exact: {
        // A valid pattern begins with a character's first byte, so it cannot match inside one.
        const size_t p = FindBytes(text, start, Pattern);
        return p == NoMatchPos ? std::nullopt : std::optional<TPlainMatch>({ p, p + n });
    }
    case TPath::ExactUnits:
        for (size_t from = UnitStartAtOrAfter(text, start);;) {
            const size_t p = FindBytes(text, from, Pattern);
            if (p == NoMatchPos)
                return std::nullopt;
            if (AlignedAt(text, p))
                return TPlainMatch { p, p + n };
            from = p + 1;
        }
    case TPath::AsciiFolded: {
        if (text.size() - start < n)
            return std::nullopt;
        const auto* hay = reinterpret_cast<const unsigned char*>(text.data()) + start;
        const size_t p = Lowered.empty()
            ? FindAsciiFolded(hay, text.size() - start,
                reinterpret_cast<const unsigned char*>(Pattern.data()), n, nullptr, nullptr)
            : FindLongAsciiFolded(hay, text.size() - start, Lowered);
        return p == NoMatchPos ? std::nullopt
                               : std::optional<TPlainMatch>({ start + p, start + p + n });
    }
    case TPath::AsciiVariants:
        break;
    case TPath::Folded: {
        if (Key.empty())
            return FoldedScan(text, UnitStartAtOrAfter(text, start), text.size());
        TCompareBudget budget { (text.size() - start) / 64 + n };
        if (const auto m = FoldedScan(text, UnitStartAtOrAfter(text, start), text.size(), &budget))
            return m;
        return Spent(&budget) ? KeyedForward(text, budget.SpentAt, true) : std::nullopt;
    }
    }
    // A long pattern compares at candidates until that has cost a small part of the text.
    TCompareBudget budget { (text.size() - start) / 32 + n };
    TCompareBudget* const limit = Key.empty() ? nullptr : &budget;
    // ASCII text is searched byte by byte; a stretch around other bytes character by character.
    TStopBytes stops;
    stops.Count = StopCount;
    for (int k = 0; k < StopCount; ++k) {
        stops.Lead[size_t(k)] = StopLead[size_t(k)];
        stops.Second[size_t(k)] = StopSecond[size_t(k)];
    }
    for (size_t pos = UnitStartAtOrAfter(text, start);;) {
        if (text.size() - pos < n) // a match has at least a byte per character
            return std::nullopt;
        size_t stop = NoMatchPos;
        const size_t p = FindAsciiFolded(reinterpret_cast<const unsigned char*>(text.data()) + pos,
            text.size() - pos, reinterpret_cast<const unsigned char*>(Pattern.data()), n, &stops,
            &stop, limit);
        if (p != NoMatchPos)
            return TPlainMatch { pos + p, pos + p + n };
        if (Spent(limit))
            return KeyedForward(text, pos + budget.SpentAt, true);
        if (stop == NoMatchPos)
            return std::nullopt;
        const size_t at = pos + stop;
        const size_t reach = 4 * n; // the most bytes a match can have
        const size_t from = std::max(pos, at + 1 > reach ? at + 1 - reach : 0);
        const size_t to = std::min(text.size(), at + StretchBytes);
        if (const std::optional<TPlainMatch> m = FoldedScan(text, from, to, limit))
            return m;
        if (Spent(limit))
            return KeyedForward(text, budget.SpentAt, true);
        pos = to;
    }
}

// The first match character by character that starts in [from, to).
std::optional<TPlainMatch> TPlainFinder::FoldedScan(
    std::string_view text, size_t from, size_t to, TCompareBudget* budget) const
{
    const std::string_view starts = text.substr(0, to);
    while (from < to) {
        const size_t p = FindFirstByte(starts, from, FirstBytes, FirstSet, FirstCount);
        if (p == NoMatchPos)
            return std::nullopt;
        from = p + 1;
        if (IsContinuation(static_cast<unsigned char>(text[p])) && !IsUnitStart(text, p))
            continue;
        if (!budget) {
            if (const std::optional<size_t> end = FoldedEndAt(text, p))
                return TPlainMatch { p, *end };
            continue;
        }
        size_t q = p, k = 0;
        const char32_t* const twoByteFolds = TwoByteFolds();
        for (; k < Folded.size() && q < text.size(); ++k) {
            const TTextUnit u = DecodeUnit(text, q);
            if (FastFold(u.Value, twoByteFolds) != Folded[k])
                break;
            q += u.Length;
        }
        if (k == Folded.size())
            return TPlainMatch { p, q };
        if (k >= budget->Left) {
            budget->Left = 0;
            budget->SpentAt = p;
            return std::nullopt;
        }
        budget->Left -= k;
    }
    return std::nullopt;
}

// Blocks grow fourfold from a few thousand characters to a million, so that a near match is
// found soon and a far one in few calls of memmem, each of which first reads the whole key.
namespace {

constexpr size_t FirstBlockUnits = 4096;
constexpr size_t LastBlockUnits = size_t { 1 } << 20;

} // namespace

std::optional<TPlainMatch> TPlainFinder::KeyedForward(
    std::string_view text, size_t start, bool far) const
{
    thread_local std::string block;
    TKeyFolder fold(FoldKey);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t span
        = far ? std::max(LastBlockUnits, 2 * KeyUnits) : std::max(FirstBlockUnits, 4 * KeyUnits);
    for (size_t pos = UnitStartAtOrAfter(text, start);;) {
        if (block.size() < 4 * span)
            block.resize(4 * span);
        char* out = block.data();
        size_t at = pos;
        const size_t size = text.size();
        for (size_t count = 0; at < size && count < span; ++count) {
            const unsigned char c = bytes[at];
#if defined(__SSE2__)
            if (c < 0x80 && at + 16 <= size && count + 16 <= span && bytes[at + 1] < 0x80
                && bytes[at + 15] < 0x80) {
                // Sixteen ASCII bytes at a time, A-Z lowered.
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
                if (_mm_movemask_epi8(x) == 0) {
                    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('A' - 1)),
                        _mm_cmpgt_epi8(_mm_set1_epi8('Z' + 1), x));
                    const __m128i lowered = fold.Fold
                        ? _mm_or_si128(x, _mm_and_si128(upper, _mm_set1_epi8(0x20)))
                        : x;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lowered);
                    out += 16;
                    at += 16;
                    count += 15;
                    continue;
                }
            }
#endif
            if (c < 0x80) {
                *out++ = static_cast<char>(fold.Fold ? FoldAscii(c) : c);
                ++at;
            } else if (IsTwoByteLead(c) && at + 1 < size && IsContinuation(bytes[at + 1])) {
                out = PutKeyUnit(
                    out, fold.TwoByte((char32_t(c & 0x1F) << 6) | (bytes[at + 1] & 0x3F)));
                at += 2;
            } else {
                const TTextUnit u = DecodeUnitSlow(text, at);
                out = PutKeyUnit(out, fold(u.Value));
                at += u.Length;
            }
        }
        const auto written = static_cast<size_t>(out - block.data());
        if (const void* hit = memmem(block.data(), written, Key.data(), Key.size())) {
            const auto offset = static_cast<size_t>(static_cast<const char*>(hit) - block.data());
            size_t p = pos;
            for (size_t encoded = 0; encoded < offset;) {
                const TTextUnit u = DecodeUnit(text, p);
                encoded += KeyLength(fold(u.Value));
                p += u.Length;
            }
            size_t e = p;
            for (size_t k = 0; k < KeyUnits; ++k)
                e += DecodeUnit(text, e).Length;
            return TPlainMatch { p, e };
        }
        if (at >= text.size())
            return std::nullopt;
        // The next block repeats the last units but one, where a match may begin.
        size_t next = at;
        for (size_t k = 1; k < KeyUnits; ++k)
            next = UnitStartBefore(text, next);
        pos = next;
        span = std::min(span * 4, std::max(LastBlockUnits, 2 * KeyUnits));
    }
}

std::optional<TPlainMatch> TPlainFinder::KeyedBackward(std::string_view text, size_t end) const
{
    thread_local std::string block;
    TKeyFolder fold(FoldKey);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t span = std::max(FirstBlockUnits, 2 * KeyUnits);
    while (end > 0 && !IsUnitStart(text, end))
        --end;
    for (size_t last = end;;) {
        if (block.size() < 4 * span)
            block.resize(4 * span);
        char* out = block.data();
        size_t at = last;
        for (size_t count = 0; at > 0 && count < span; ++count) {
            const unsigned char c = bytes[at - 1];
            if (c < 0x80) {
                *out++ = static_cast<char>(fold.Fold ? FoldAscii(c) : c);
                --at;
            } else if (at >= 2 && IsContinuation(c) && IsTwoByteLead(bytes[at - 2])) {
                at -= 2;
                out = PutKeyUnit(out, fold.TwoByte((char32_t(bytes[at] & 0x1F) << 6) | (c & 0x3F)));
            } else {
                at = UnitStartBefore(text, at);
                out = PutKeyUnit(out, fold(DecodeUnitSlow(text, at).Value));
            }
        }
        const auto written = static_cast<size_t>(out - block.data());
        if (const void* hit = memmem(block.data(), written, BackKey.data(), BackKey.size())) {
            const auto offset = static_cast<size_t>(static_cast<const char*>(hit) - block.data());
            size_t e = last;
            for (size_t encoded = 0; encoded < offset;) {
                e = UnitStartBefore(text, e);
                encoded += KeyLength(fold(DecodeUnit(text, e).Value));
            }
            size_t p = e;
            for (size_t k = 0; k < KeyUnits; ++k)
                p = UnitStartBefore(text, p);
            return TPlainMatch { p, e };
        }
        if (at == 0)
            return std::nullopt;
        // The next block repeats the first units but one, where a match may end.
        size_t next = at;
        for (size_t k = 1; k < KeyUnits; ++k)
            next += DecodeUnit(text, next).Length;
        last = next;
        span = std::min(span * 4, std::max(LastBlockUnits, 2 * KeyUnits));
    }
}

std::optional<TPlainMatch> TPlainFinder::Backward(std::string_view text, size_t end) const
{
    const size_t n = Pattern.size();
    if (n == 0)
        return std::nullopt;
    end = end < text.size() ? end : text.size();
    if (!BackKey.empty())
        return KeyedBackward(text, end);
    const auto* hay = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pat = reinterpret_cast<const unsigned char*>(Pattern.data());
    if (Path == TPath::Folded || Path == TPath::AsciiVariants) {
        for (size_t p = end; p-- > 0;) {
            if (!FirstBytes[hay[p]] || (IsContinuation(hay[p]) && !IsUnitStart(text, p)))
                continue;
            if (const std::optional<size_t> e = FoldedEndAt(text, p); e && *e <= end)
                return TPlainMatch { p, *e };
        }
        return std::nullopt;
    }
    if (end < n)
        return std::nullopt;
    for (size_t p = end - n + 1; p-- > 0;) {
        const bool equal = Path == TPath::AsciiFolded ? EqualFolded(hay + p, pat, n)
                                                      : std::memcmp(hay + p, pat, n) == 0;
        if (equal && (Path != TPath::ExactUnits || AlignedAt(text, p)))
            return TPlainMatch { p, p + n };
    }
    return std::nullopt;
}

bool TPlainFinder::Equals(std::string_view text) const
{
    switch (Path) {
    case TPath::Exact:
    case TPath::ExactUnits:
        return text == Pattern;
    case TPath::AsciiFolded:
        return text.size() == Pattern.size()
            && EqualFolded(reinterpret_cast<const unsigned char*>(text.data()),
                reinterpret_cast<const unsigned char*>(Pattern.data()), text.size());
    case TPath::AsciiVariants:
    case TPath::Folded:
        break;
    }
    const std::optional<size_t> end = FoldedEndAt(text, 0);
    return end && *end == text.size();
}

#include "search/RegexMatcher.h"

#include <algorithm>
#include <cstring>

#include "platform/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// States: 2i enters element i; 2i + 1 is "after at least one repetition" of a '+' element;
// 2n is the match. Every state has at most one state to follow without consuming, so adding
// one is a loop along a chain, never a recursion.
void TRegexMatcher::AddState(std::vector<TThread>& list, unsigned state, size_t pos, uint32_t start)
{
    const auto& elements = Program->Elements;
    const unsigned accept = static_cast<unsigned>(elements.size()) * 2;
    const uint32_t stamp = static_cast<uint32_t>(pos) + 1;
    while (Visited[state] != stamp) {
        Visited[state] = stamp;
        if (state == accept) {
            list.push_back({ static_cast<uint16_t>(elements.size()), 0, start });
            return;
        }
        const unsigned i = state / 2;
        const auto element = static_cast<uint16_t>(i);
        const auto enterNext = static_cast<uint16_t>(2 * (i + 1));
        const TRegexElement& e = elements[i];
        switch (e.Op) {
        case TRegexOp::StartAnchor:
            if (pos != SearchStart)
                return;
            state = enterNext;
            continue;
        case TRegexOp::EndAnchor:
            if (pos != Text.size() && Text[pos] != '\n')
                return;
            state = enterNext;
            continue;
        default:
            break;
        }
        switch (e.Closure) {
        case TRegexClosure::None:
            list.push_back({ element, enterNext, start });
            return;
        case TRegexClosure::Optional:
            // Takes the character whenever it can; the choice is never revisited.
            if (pos < Text.size() && e.Matches(DecodeUnit(Text, pos).Value)) {
                list.push_back({ element, enterNext, start });
                return;
            }
            state = enterNext;
            continue;
        case TRegexClosure::Plus:
            if (state % 2 == 0) {
                list.push_back({ element, static_cast<uint16_t>(state + 1), start });
                return;
            }
            [[fallthrough]];
        case TRegexClosure::Star:
            // Another repetition first, then the rest: greedy, giving back one at a time.
            list.push_back({ element, static_cast<uint16_t>(state), start });
            state = enterNext;
            continue;
        }
    }
}

namespace {

#if defined(__SSE2__)
// Lanes of x whose byte lies in one of the ranges.
__m128i InRanges(__m128i x, const TByteRanges& r)
{
    __m128i in = _mm_setzero_si128();
    for (int k = 0; k < r.Count; ++k) {
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(r.Low[size_t(k)])));
        const __m128i width
            = _mm_set1_epi8(static_cast<char>(r.High[size_t(k)] - r.Low[size_t(k)]));
        in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_min_epu8(d, width), d));
    }
    return in;
}
#endif

} // namespace

// The next position whose byte can begin a match and whose following byte can continue it:
// sixteen positions a step where both sets are a few ranges, a table lookup otherwise. Only a
// character's start is a candidate.
namespace {

size_t NextCandidateByte(const TRegexProgram& p, std::string_view text, size_t pos)
{
    const size_t size = text.size();
    if (pos >= size || p.FirstByteCount == 0)
        return std::string_view::npos;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (p.FirstByteByMemchr) {
        const auto first = static_cast<int>(p.FirstRanges.Low[0]);
        while (const void* hit = memchr(bytes + pos, first, size - pos)) {
            pos = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
            if (pos + 1 == size || p.SecondBytes[bytes[pos + 1]])
                return pos;
            ++pos;
        }
        return std::string_view::npos;
    }
#if defined(__SSE2__)
    if (p.FirstRanges.Count > 0) {
        // A second set of many ranges is left to the table test of each hit.
        const bool testSecond = p.SecondRanges.Count > 0
            && !(p.SecondRanges.Low[0] == 0 && p.SecondRanges.High[0] == 255);
        for (; pos + 17 <= size; pos += 16) {
            const auto* at = reinterpret_cast<const __m128i*>(bytes + pos);
            __m128i hits = InRanges(_mm_loadu_si128(at), p.FirstRanges);
            if (testSecond)
                hits = _mm_and_si128(hits,
                    InRanges(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos + 1)),
                        p.SecondRanges));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
                 mask &= mask - 1) {
                const size_t hit = pos + static_cast<size_t>(__builtin_ctz(mask));
                if (p.SecondBytes[bytes[hit + 1]])
                    return hit;
            }
        }
    }
#endif
    for (; pos < size; ++pos) {
        if (p.FirstBytes[bytes[pos]] && (pos + 1 == size || p.SecondBytes[bytes[pos + 1]]))
            return pos;
    }
    return std::string_view::npos;
}

} // namespace

size_t NextRegexCandidate(const TRegexProgram& program, std::string_view text, size_t pos)
{
    while (true) {
        pos = NextCandidateByte(program, text, pos);
        if (pos == std::string_view::npos || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80
            || IsUnitStart(text, pos))
            return pos;
        pos = UnitStartAtOrAfter(text, pos);
    }
}

std::optional<TRegexMatcher::TMatch> TRegexMatcher::Search(
    const TRegexProgram& program, std::string_view text, size_t start, TRegexBounds bounds)
{
    const bool continues = Walking && bounds == TRegexBounds::StartOnly && text.data() == WalkText
        && text.size() == WalkSize && program.Id == WalkProgram && start == WalkNext;
    if (!continues) {
        WalkText = nullptr;
        WalkMarked = WalkThrashed = false;
        WalkCost = 0;
        WalkBegin = start;
    }
    if (start > text.size() || program.Elements.empty()) {
        WalkText = nullptr;
        return std::nullopt;
    }
    start = UnitStartAtOrAfter(text, start);
    // Marking costs about a byte's reading a byte of the rest: worth it once the steps have cost
    // more than twice that a byte of what they passed.
    if (continues && !WalkMarked && !WalkThrashed && WalkCost >= 2 * (start - WalkBegin) + 256) {
        WalkFrom = start;
        WalkMarked = Dfa.MarkStarts(program, text, start, WalkStarts);
        WalkThrashed = !WalkMarked;
    }
    const std::optional<TMatch> match
        = WalkMarked ? NextMarkedStart(program, start) : Find(program, text, start, bounds);
    if (bounds == TRegexBounds::StartOnly && match) {
        WalkText = text.data();
        WalkSize = text.size();
        WalkProgram = program.Id;
        WalkNext = match->Pos + 1;
        // A step costs about as much as reading this many bytes, besides what it reads again
        // (from past its start to the earliest end).
        constexpr size_t StepBytes = 16;
        if (!WalkMarked)
            WalkCost += StepBytes + (ScanEnd > match->Pos ? ScanEnd - match->Pos : 0);
    } else {
        WalkText = nullptr;
        WalkMarked = WalkThrashed = false;
    }
    return match;
}

// The first marked start from start on; an anchored program's match can only begin there.
std::optional<TRegexMatcher::TMatch> TRegexMatcher::NextMarkedStart(
    const TRegexProgram& program, size_t start)
{
    const size_t offset = start - WalkFrom;
    size_t word = offset >> 6;
    if (word >= WalkStarts.size())
        return std::nullopt;
    uint64_t bits = WalkStarts[word] & (~uint64_t { 0 } << (offset & 63));
    if (program.Anchored)
        return (bits >> (offset & 63)) & 1u ? std::optional<TMatch>({ start, start })
                                            : std::nullopt;
    while (bits == 0) {
        if (++word >= WalkStarts.size())
            return std::nullopt;
        bits = WalkStarts[word];
    }
    const size_t pos = WalkFrom + (word << 6) + static_cast<size_t>(__builtin_ctzll(bits));
    return TMatch { pos, pos };
}

std::optional<TRegexMatcher::TMatch> TRegexMatcher::Find(
    const TRegexProgram& program, std::string_view text, size_t start, TRegexBounds bounds)
{
    const std::string& literal = program.RequiredLiteral;
    if (!literal.empty()
        && !memmem(text.data() + start, text.size() - start, literal.data(), literal.size()))
        return std::nullopt;
    Program = &program;
    Text = text;
    SearchStart = start;
    const TRegexDfa::TScan scan = Dfa.Scan(program, text, start);
    ScanEnd = scan.Found ? scan.End : text.size();
    if (!scan.GaveUp && !scan.Found)
        return std::nullopt;
    // Threads that begin before From all die before a match: the leftmost match begins after.
    return Simulate(scan.GaveUp || program.Anchored ? start : scan.From, bounds);
}

std::optional<TRegexMatcher::TMatch> TRegexMatcher::Simulate(size_t from, TRegexBounds bounds)
{
    const TRegexProgram& program = *Program;
    const std::string_view text = Text;
    const size_t start = from;
    Visited.assign(program.Elements.size() * 2 + 1, 0);
    Current.clear();
    const uint16_t matched = static_cast<uint16_t>(program.Elements.size());
    std::optional<TMatch> match;
    for (size_t pos = start;;) {
        if (!match && (!program.Anchored || pos == start)) {
            if (Current.empty() && !program.CanMatchEmpty) {
                pos = NextRegexCandidate(program, text, pos);
                if (pos == std::string_view::npos)
                    break;
            }
            // A thread starting here has the lowest priority: every earlier start goes first.
            AddState(Current, 0, pos, static_cast<uint32_t>(pos));
        }
        const TTextUnit unit = pos < text.size() ? DecodeUnit(text, pos) : TTextUnit { 0, 1 };
        if (Current.empty()) {
            if (match || program.Anchored || pos >= text.size())
                break;
            pos += unit.Length;
            continue;
        }
        Next.clear();
        for (const TThread& t : Current) {
            // Only an earlier start can change where the match begins.
            if (match && bounds == TRegexBounds::StartOnly && t.Start >= match->Pos)
                continue;
            if (t.Element == matched) {
                match = TMatch { t.Start, pos }; // threads after it have lower priority
                break;
            }
            if (pos < text.size() && program.Elements[t.Element].Matches(unit.Value))
                AddState(Next, t.Next, pos + unit.Length, t.Start);
        }
        if (pos >= text.size())
            break;
        std::swap(Current, Next);
        pos += unit.Length;
    }
    return match;
}

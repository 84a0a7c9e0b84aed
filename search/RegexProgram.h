// The compiled form of a regular expression: a sequence of one-character elements and anchors,
// each with an optional closure, plus the bytes a match can begin with. Elements match units
// of UTF-8 text (TextScan.h: a character, or an invalid byte that only itself matches). Made
// by CompileRegex, run by the matcher; it counts its size in the cells of the 127-cell limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TRegexOp : uint8_t { Char, Any, Class, NotClass, StartAnchor, EndAnchor };
enum class TRegexClosure : uint8_t { None, Star, Plus, Optional };

struct TRegexElement {
    TRegexOp Op = TRegexOp::Char;
    TRegexClosure Closure = TRegexClosure::None;
    char32_t Char = 0;
    // Classes: members below U+0100 as bits, the others as sorted disjoint ranges.
    std::array<uint64_t, 4> Latin {};
    std::vector<std::pair<char32_t, char32_t>> Ranges;

    bool InClass(char32_t u) const
    {
        if (u < 0x100)
            return (Latin[u >> 6] >> (u & 63)) & 1u;
        for (const auto& [low, high] : Ranges) {
            if (u < low)
                return false;
            if (u <= high)
                return true;
        }
        return false;
    }

    bool Matches(char32_t u) const
    {
        switch (Op) {
        case TRegexOp::Char:
            return u == Char;
        case TRegexOp::Any:
            return u != '\n';
        case TRegexOp::Class:
            return InClass(u);
        case TRegexOp::NotClass:
            return !InClass(u);
        default:
            return false;
        }
    }
};

// A byte set as at most four ranges, so that sixteen bytes at a time can be tested against it;
// Count is -1 when the set needs more.
struct TByteRanges {
    std::array<unsigned char, 4> Low {}, High {};
    int Count = -1;
};

struct TRegexProgram {
    std::vector<TRegexElement> Elements;
    int Cells = 0;
    bool Anchored = false; // begins with the start anchor: only the search start can match
    // The bytes a match can begin with; meaningless when CanMatchEmpty.
    std::array<bool, 256> FirstBytes {};
    int FirstByteCount = 0;
    bool CanMatchEmpty = false;
    // The bytes a match's second byte can be; every byte when a match may end after one unit.
    std::array<bool, 256> SecondBytes {};
    TByteRanges FirstRanges, SecondRanges;
    // One first byte and a second that rules out few: the C library's memchr, wider than the
    // sixteen-byte test of both, finds candidates faster.
    bool FirstByteByMemchr = false;
    // Bytes every match contains in this order (the longest run of plain characters), when two
    // or more: a text without them holds no match.
    std::string RequiredLiteral;
    uint64_t Id = 0; // differs between compilations, so that caches can tell programs apart
};

inline constexpr int RegexMaxCells = 127;
inline constexpr int RegexClassCells = 17;

// Compiles the typed expression (UTF-8; an invalid byte stands for itself). Returns 0, or the
// id of the message that explains the failure (IdsIllegalRegex, IdsRegexTooLong,
// IdsRegexError); shows nothing.
[[nodiscard]] unsigned CompileRegex(std::string_view expression, TRegexProgram& program);
// The next unit start from pos whose first two bytes can begin a match (FirstBytes,
// SecondBytes); npos when none. Sixteen positions a step where the sets are a few ranges.
size_t NextRegexCandidate(const TRegexProgram& program, std::string_view text, size_t pos);

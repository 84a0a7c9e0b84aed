// The compiled form of a regular expression: a sequence of single-byte elements and anchors,
// each with an optional closure, plus the byte set a match can begin with. Made by
// CompileRegex, run by the matcher; it counts its size in the cells of the 127-cell limit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TRegexOp : uint8_t { Byte, Any, Class, NotClass, StartAnchor, EndAnchor };
enum class TRegexClosure : uint8_t { None, Star, Plus, Optional };

struct TRegexElement {
    TRegexOp Op = TRegexOp::Byte;
    TRegexClosure Closure = TRegexClosure::None;
    unsigned char Byte = 0;
    std::array<uint64_t, 2> Set {}; // classes: bytes 0-127; a byte from 128 up is tested less 128

    bool Matches(unsigned char c) const
    {
        switch (Op) {
        case TRegexOp::Byte:
            return c == Byte;
        case TRegexOp::Any:
            return c != '\n';
        case TRegexOp::Class:
        case TRegexOp::NotClass: {
            const unsigned b = c & 127u;
            const bool in = (Set[b >> 6] >> (b & 63)) & 1u;
            return in == (Op == TRegexOp::Class);
        }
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
    // The bytes a match's second byte can be; every byte when a match may end after one.
    std::array<bool, 256> SecondBytes {};
    TByteRanges FirstRanges, SecondRanges;
    // Bytes every match contains in this order (the longest run of plain bytes), when two or
    // more: a text without them holds no match.
    std::string RequiredLiteral;
};

inline constexpr int RegexMaxCells = 127;
inline constexpr int RegexClassCells = 17;

// Compiles the typed expression. Returns 0, or the id of the message that explains the
// failure (IdsIllegalRegex, IdsRegexTooLong, IdsRegexError); shows nothing.
[[nodiscard]] unsigned CompileRegex(std::string_view expression, TRegexProgram& program);

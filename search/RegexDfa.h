// A deterministic automaton for a compiled expression, built a state at a time as texts need
// them and kept between searches in a bounded cache that is flushed and rebuilt when full. It
// decides whether a text holds a match, where the earliest one ends and from where the
// leftmost one can begin; the thread-list matcher finds the exact bounds in that region. Read
// backwards, a second automaton marks every position where a match begins, so that walking
// through all of a text's match starts costs one pass however far each match runs.
// Units are read as code points, grouped in classes that every element treats alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "search/RegexProgram.h"

class TRegexDfa {
public:
    struct TScan {
        bool GaveUp = false; // the cache thrashed: the caller uses the thread list
        bool Found = false;
        size_t End = 0; // the earliest end of a match
        size_t From = 0; // no match begins before this
    };

    // Scans text from start (a unit start) to the earliest end of a match.
    TScan Scan(const TRegexProgram& program, std::string_view text, size_t start);

    // Sets bit q - from of starts for every unit start q in [from, text.size()] where a match
    // begins, '^' taken to hold there; from is a unit start. False when the cache thrashed.
    bool MarkStarts(const TRegexProgram& program, std::string_view text, size_t from,
        std::vector<uint64_t>& starts);

    // States kept before the cache is flushed, and flushes in one scan before giving up; small
    // values exercise the flush in tests.
    void SetCacheLimits(size_t states, int flushes)
    {
        StateCap = states;
        FlushLimit = flushes;
    }

private:
    using TSet = std::array<uint64_t, 4>; // the matcher's states entered after a unit
    struct TSetHash {
        size_t operator()(const TSet& s) const
        {
            return static_cast<size_t>((s[0] * 0x9E3779B97F4A7C15ull)
                ^ (s[1] * 0xC2B2AE3D27D4EB4Full) ^ (s[2] * 0x165667B19E3779F9ull) ^ s[3]);
        }
    };

    void Prepare(const TRegexProgram& program);
    void Flush();
    void FlushBack();
    int32_t Transition(int32_t state, unsigned unitClass);
    int32_t BackTransition(int32_t state, unsigned unitClass);
    unsigned ClassOf(char32_t unit) const;

    uint64_t ProgramId = 0;
    const TRegexProgram* Program = nullptr;
    unsigned Stride = 0; // classes, then one for the end of the text
    bool Fresh = true; // every position may begin a match (no start anchor)
    std::array<uint16_t, 128> AsciiClass {};
    std::array<uint16_t, 256> LatinClass {};
    std::vector<std::pair<char32_t, uint16_t>> UpperClasses; // (first unit, class), ascending
    std::vector<std::array<uint64_t, 2>> ClassMatches; // per class: the elements taking it
    std::vector<char> ClassIsNewline;
    // The states made so far of one automaton, each a set of the matcher's states, and its
    // transition table: Stride entries a state, -1 where not yet known.
    struct TStates {
        std::vector<int32_t> Table;
        std::vector<TSet> Sets;
        std::unordered_map<TSet, int32_t, TSetHash> Index;

        // The number of set, made with an unknown row when it is new.
        int32_t Add(const TSet& set, unsigned stride);
        void Clear();
    };
    // Per state and class: the next state * 2, + 1 when a match ends before the unit.
    TStates Forward;
    // The backward automaton: a state is the set of the matcher's states from which a thread
    // reaches the match on the text after the position; entries as above, + 1 when a match
    // begins at the unit.
    TStates Back;
    size_t StateCap = 0; // 0: as many as the table budget holds
    size_t StateLimit = 0;
    int FlushLimit = 16; // beyond this the thread list is cheaper than rebuilding states
};

// Runs a compiled expression over a text: the leftmost match, and from that position the one
// a backtracking matcher would take first (greedy closures that give back one repetition at a
// time, '?' that never revisits). Simulated with ordered thread lists instead of backtracking,
// so time is linear in the text for a given expression and nothing recurses. The text is UTF-8
// and stepped through by unit (TextScan.h); positions are byte offsets, and a match begins and
// ends between characters (a start inside a character counts from its end). A lazily built
// DFA (RegexDfa.h) first decides whether there is a match and narrows where the threads run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "search/RegexDfa.h"
#include "search/RegexProgram.h"

// StartOnly: the caller needs where the leftmost match begins, not where it ends, so the
// search stops as soon as that is known (End is then some position at or after Pos, no more).
// While walking, a StartOnly search of the same text from just past the last one's match
// continues a walk through its match starts: once the steps cost much more than reading the
// text they passed, one backward pass marks all the starts that remain.
enum class TRegexBounds { Both, StartOnly };

class TRegexMatcher {
public:
    struct TMatch {
        size_t Pos;
        size_t End;
    };

    // The leftmost match in text[start, end), where '^' holds only at start.
    std::optional<TMatch> Search(const TRegexProgram& program, std::string_view text, size_t start,
        TRegexBounds bounds = TRegexBounds::Both);
    // On: the caller walks through one text's match starts and keeps the text unchanged.
    void SetWalking(bool on)
    {
        Walking = on;
        WalkText = nullptr;
    }

private:
    struct TThread {
        uint16_t Element; // == element count: the thread has matched
        uint16_t Next; // state entered after consuming one unit
        uint32_t Start;
    };

    void AddState(std::vector<TThread>& list, unsigned state, size_t pos, uint32_t start);
    std::optional<TMatch> Simulate(size_t from, TRegexBounds bounds);
    std::optional<TMatch> NextMarkedStart(const TRegexProgram& program, size_t start);
    std::optional<TMatch> Find(
        const TRegexProgram& program, std::string_view text, size_t start, TRegexBounds bounds);

    // Scratch of the search in progress; kept between searches to avoid allocating per note.
    const TRegexProgram* Program = nullptr;
    std::string_view Text;
    size_t SearchStart = 0;
    std::vector<TThread> Current, Next;
    std::vector<uint32_t> Visited; // per state: position + 1 of the list it was last added to
    TRegexDfa Dfa;
    // The walk in progress: the text and program of the last StartOnly search that found a
    // match, where the next step searches from, and the starts once marked (bit 0: WalkFrom).
    bool Walking = false;
    const char* WalkText = nullptr;
    size_t WalkSize = 0;
    uint64_t WalkProgram = 0;
    size_t WalkNext = 0;
    size_t WalkFrom = 0;
    bool WalkMarked = false;
    bool WalkThrashed = false;
    size_t WalkBegin = 0; // where the walk's first step searched from
    size_t WalkCost = 0; // what its steps cost, in bytes read
    size_t ScanEnd = 0; // where the last automaton scan stopped
    std::vector<uint64_t> WalkStarts;
};

// The filter of the title list: which notes a filter text lets through. Every word of the text
// (words are split at blanks) must occur in the note's title or, with TFilterScope::Texts, in
// its title or its text; ASCII letters match without regard to case, as Find does. The filter
// keeps its last result so that typing on narrows it instead of searching every note again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/TKSearchTarget.h"

enum class TFilterScope { Titles, Texts };

class TNoteFilter {
public:
    // The positions of the notes text lets through, ascending. An empty or blank text lets
    // every note through and gives an empty list: check Active().
    const std::vector<int>& Apply(
        const TKSearchTarget& notes, std::string_view text, TFilterScope scope);
    // The notes changed: the next Apply looks at every note again.
    void Invalidate() { Valid = false; }
    bool Active() const { return !Words.empty(); }
    const std::vector<int>& Matches() const { return Rows; }

private:
    bool Passes(const TKSearchTarget& notes, int index) const;

    std::string Text;
    TFilterScope Scope = TFilterScope::Titles;
    std::vector<std::string> Words;
    std::vector<int> Rows;
    bool Valid = false;
};

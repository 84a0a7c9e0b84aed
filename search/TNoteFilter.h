// The filter of the title list: which notes a filter text lets through. Every word of the text
// (words are split at blanks) must occur in the note's title or, with TFilterScope::Texts, in
// its title or its text; letters match without regard to case, as Find does (FoldCharacter). The
// filter keeps its latest results, so that typing on narrows one of them and erasing finds its
// result again, instead of searching every note each time. Apply reads the notes from several
// threads at once while the caller waits: nothing may change them meanwhile (they belong to the
// user-interface thread, which is the caller).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "search/PlainSearch.h"
#include "search/TKSearchTarget.h"

enum class TFilterScope { Titles, Texts };

class TNoteFilter {
public:
    // The positions of the notes text lets through, ascending. An empty or blank text lets
    // every note through and gives an empty list: check Active().
    const std::vector<int>& Apply(
        const TKSearchTarget& notes, std::string_view text, TFilterScope scope);
    // The notes changed: the next Apply looks at every note again.
    void Invalidate() { Recent.clear(); }
    bool Active() const { return !Words.empty(); }
    const std::vector<int>& Matches() const { return Rows; }

private:
    struct TResult {
        std::string Text;
        TFilterScope Scope;
        std::vector<std::string> Words;
        std::vector<int> Rows;
    };
    // Enough for a few words typed and erased again.
    static constexpr size_t RecentLimit = 24;

    bool Passes(const TKSearchTarget& notes, int index) const;

    TFilterScope Scope = TFilterScope::Titles;
    std::vector<std::string> Words;
    // The words the candidates of the search in hand are not yet known to hold.
    std::vector<TPlainFinder> Unproven;
    std::vector<int> Rows;
    std::deque<TResult> Recent; // the latest results, newest last
};

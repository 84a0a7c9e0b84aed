#include "search/TNoteFilter.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "search/PlainSearch.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

bool Contains(std::string_view text, const TPlainFinder& word)
{
    return word.Forward(text, 0).has_value();
}

// Fewer notes than this per thread are not worth a thread.
constexpr size_t NotesPerThread = 4096;
constexpr unsigned MaxThreads = 8;
// The candidates are dealt out in runs of this many: a thread the system holds back leaves its
// share to the others instead of holding up the keystroke.
constexpr size_t NotesPerRun = 1024;
// How far ahead a note's bytes are asked for: the notes lie apart in memory, and waiting for
// each in turn costs more than comparing it.
constexpr size_t PrefetchDistance = 8;

// The candidates (note positions, ascending) that pass, in order. A large set is shared among
// threads: the notes are only read, and the calling thread waits for all of them.
template <class TPasses, class TPrefetch>
std::vector<int> Select(
    const std::vector<int>& candidates, const TPasses& passes, const TPrefetch& prefetch)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads
        = std::min<size_t>({ hardware, MaxThreads, candidates.size() / NotesPerThread + 1 });
    const size_t runs = (candidates.size() + NotesPerRun - 1) / NotesPerRun;
    std::vector<std::vector<int>> parts(runs);
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        for (size_t run; (run = next.fetch_add(1, std::memory_order_relaxed)) < runs;) {
            const size_t from = run * NotesPerRun;
            const size_t to = std::min(from + NotesPerRun, candidates.size());
            for (size_t i = from; i < to; ++i) {
                if (i + PrefetchDistance < to)
                    prefetch(candidates[i + PrefetchDistance]);
                if (passes(candidates[i]))
                    parts[run].push_back(candidates[i]);
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
    }
    std::vector<int> passed;
    for (const std::vector<int>& part : parts)
        passed.insert(passed.end(), part.begin(), part.end());
    return passed;
}

} // namespace

bool TNoteFilter::Passes(const TKSearchTarget& notes, int index) const
{
    const std::string_view title = notes.NoteTitle(index);
    for (const TPlainFinder& word : Unproven) {
        if (Contains(title, word))
            continue;
        if (Scope == TFilterScope::Texts && Contains(notes.NoteText(index), word))
            continue;
        return false;
    }
    return true;
}

const std::vector<int>& TNoteFilter::Apply(
    const TKSearchTarget& notes, std::string_view text, TFilterScope scope)
{
    Words = SplitWords(text);
    if (!Active()) {
        Rows.clear();
        return Rows;
    }
    // Erasing goes back to texts already filtered; typing on only adds to one of them, so it
    // lets through a part of what that did (every word is kept or grows, or a word joins).
    const TResult* base = nullptr;
    for (const TResult& r : Recent) {
        if (r.Scope != scope || !text.starts_with(r.Text))
            continue;
        if (r.Text.size() == text.size()) {
            Rows = r.Rows;
            return Rows;
        }
        if (!base || r.Text.size() > base->Text.size())
            base = &r;
    }
    // Every candidate holds each word of the result it comes from: only the others are sought.
    Unproven.clear();
    for (const std::string& word : Words)
        if (!base || std::find(base->Words.begin(), base->Words.end(), word) == base->Words.end())
            Unproven.emplace_back(word, TLetterCase::Fold);
    if (base) {
        Rows = base->Rows;
    } else {
        Rows.resize(static_cast<size_t>(notes.NoteCount()));
        for (size_t i = 0; i < Rows.size(); ++i)
            Rows[i] = static_cast<int>(i);
    }
    // The list settles its order on first access: do that here, before any thread reads it.
    if (!Rows.empty())
        (void)notes.NoteTitle(0);
    Scope = scope;
    const auto prefetch = [&](int index) {
        __builtin_prefetch(notes.NoteTitle(index).data());
        if (scope == TFilterScope::Texts)
            __builtin_prefetch(notes.NoteText(index).data());
    };
    if (!Unproven.empty())
        Rows = Select(
            Rows, [&](int index) { return Passes(notes, index); }, prefetch);
    if (Recent.size() == RecentLimit)
        Recent.pop_front();
    Recent.push_back({ std::string(text), scope, Words, Rows });
    return Rows;
}

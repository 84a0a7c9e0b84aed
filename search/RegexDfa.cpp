/*
 * Runs a compiled regex over text as a deterministic automaton whose states are built as the text
 * calls for them. Units are grouped into classes that the elements cannot tell apart, and each
 * state's table row holds one entry per class, -1 until that step is first worked out. Scan goes
 * forwards to the earliest end of a match; MarkStarts goes backwards and marks where matches
 * begin. Both call Prepare first, which keeps classes and tables while the program's Id stays the
 * same. Both write to the tables as they run, so two threads cannot use one object at once.
 */
#include "search/RegexDfa.h"

#include <algorithm>
#include <map>

#include "platform/TextScan.h"

namespace {

constexpr size_t TableBudget = size_t { 1 } << 19; // table entries, 2 MB

// s must be below 256. The match state is twice the number of elements, so a program can have at
// most 127 of them.
bool Has(const std::array<uint64_t, 4>& set, unsigned s)
{
    return (set[s >> 6] >> (s & 63)) & 1u;
}

void Put(std::array<uint64_t, 4>& set, unsigned s)
{
    set[s >> 6] |= uint64_t { 1 } << (s & 63);
}

} // namespace

void TRegexDfa::Prepare(const TRegexProgram& program)
{
    // Set even when the tables are kept, since the same compiled program may now lie at another
    // address.
    Program = &program;
    if (ProgramId == program.Id && ProgramId != 0)
        return;
    ProgramId = program.Id;
    // An unanchored match may begin at any position, so Transition then adds state 0 before each
    // unit.
    Fresh = !program.Anchored;
    const auto& elements = program.Elements;
    // A class is the set of elements that take a unit, and whether it is a line feed.
    std::map<std::array<uint64_t, 3>, uint16_t> classes;
    ClassMatches.clear();
    ClassIsNewline.clear();
    const auto classOf = [&](char32_t u) {
        std::array<uint64_t, 3> key {};
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].Matches(u))
                key[i >> 6] |= uint64_t { 1 } << (i & 63);
        // '$' depends on whether the next unit is a line feed, so a line feed must not share a
        // class with another unit that the same elements take.
        key[2] = u == '\n' ? 1 : 0;
        const auto [at, added] = classes.emplace(key, static_cast<uint16_t>(classes.size()));
        if (added) {
            ClassMatches.push_back({ key[0], key[1] });
            ClassIsNewline.push_back(static_cast<char>(key[2]));
        }
        return at->second;
    };
    for (char32_t u = 0; u < 0x100; ++u)
        LatinClass[u] = classOf(u);
    std::copy_n(LatinClass.begin(), 128, AsciiClass.begin());
    // Above U+00FF every element's answer changes only where one of its ranges or characters
    // begins or ends.
    std::vector<char32_t> bounds { 0x100, InvalidByteUnit, InvalidByteUnit + 0x100 };
    for (const TRegexElement& e : elements) {
        if (e.Op == TRegexOp::Char) {
            bounds.push_back(e.Char);
            bounds.push_back(e.Char + 1);
        }
        // A range U+0400-U+044F gives the bounds 0x400 and 0x450: one lookup at 0x400 answers for
        // the units up to the next bound.
        for (const auto& [low, high] : e.Ranges) {
            bounds.push_back(low);
            bounds.push_back(high + 1);
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    UpperClasses.clear();
    // Bounds below 0x100 are left to LatinClass. 0x100 itself is in the list, so ClassOf finds an
    // entry at or before any unit it looks up here.
    for (const char32_t b : bounds)
        if (b >= 0x100)
            UpperClasses.emplace_back(b, classOf(b));
    // Taken only once all classes are known. The extra last column stands for the end of the text.
    Stride = static_cast<unsigned>(classes.size()) + 1;
    // With 7 classes Stride is 8 and the budget allows 65536 states. A StateCap other than 0
    // replaces that limit, but is read only when the tables are rebuilt.
    StateLimit = StateCap == 0 ? std::max<size_t>(16, TableBudget / Stride) : StateCap;
    Flush();
    FlushBack();
}

void TRegexDfa::TStates::Clear()
{
    Table.clear();
    Sets.clear();
    Index.clear();
}

// Returns the set's number, which is also its row in Table. A new set may move Sets and Table, so
// references into them do not outlast a call.
int32_t TRegexDfa::TStates::Add(const TSet& set, unsigned stride)
{
    const auto [at, added] = Index.emplace(set, static_cast<int32_t>(Sets.size()));
    if (added) {
        Sets.push_back(set);
        Table.resize(Table.size() + stride, -1);
    }
    return at->second;
}

// State numbers given out earlier mean nothing afterwards, so a scan that goes on must add its
// current set again.
void TRegexDfa::Flush()
{
    Forward.Clear();
}

void TRegexDfa::FlushBack()
{
    Back.Clear();
}

unsigned TRegexDfa::ClassOf(char32_t unit) const
{
    if (unit < 0x100)
        return LatinClass[unit];
    const auto after = std::upper_bound(UpperClasses.begin(), UpperClasses.end(), unit,
        [](char32_t u, const std::pair<char32_t, uint16_t>& c) { return u < c.first; });
    return std::prev(after)->second;
}

// The matcher's rules (RegexMatcher.cpp) on every thread at once: each state of the set, and
// a fresh start unless anchored, is followed without consuming as far as the unit allows, then
// the unit taken. unitClass == Stride - 1 is the end of the text, which nothing takes.
int32_t TRegexDfa::Transition(int32_t state, unsigned unitClass)
{
    const auto& elements = Program->Elements;
    const unsigned accept = static_cast<unsigned>(elements.size()) * 2;
    const bool atEnd = unitClass + 1 == Stride;
    const bool lineEnd = atEnd || ClassIsNewline[unitClass] != 0;
    const auto takes = [&](unsigned i) {
        return !atEnd && ((ClassMatches[unitClass][i >> 6] >> (i & 63)) & 1u);
    };
    // A set holds the states as the last unit entered them, not yet followed: what '$' and '?' do
    // depends on the next unit, so following waits until its class is known.
    TSet pending = Forward.Sets[size_t(state)], seen {}, next {};
    if (Fresh)
        Put(pending, 0);
    bool matched = false;
    std::vector<unsigned> work;
    for (unsigned s = 0; s <= accept; ++s)
        if (Has(pending, s))
            work.push_back(s);
    while (!work.empty()) {
        unsigned s = work.back();
        work.pop_back();
        while (!Has(seen, s)) {
            Put(seen, s);
            // Reached without taking the unit, so the match ends before it.
            if (s == accept) {
                matched = true;
                break;
            }
            const unsigned i = s / 2;
            const unsigned enterNext = 2 * (i + 1);
            const TRegexElement& e = elements[i];
            if (e.Op == TRegexOp::StartAnchor)
                break; // holds only where the scan starts, in the first set
            if (e.Op == TRegexOp::EndAnchor) {
                if (!lineEnd)
                    break;
                s = enterNext;
                continue;
            }
            const bool take = takes(i);
            if (e.Closure == TRegexClosure::None) {
                if (take)
                    Put(next, enterNext);
                break;
            }
            // Taking rules out skipping: b?b does not match the text b, because the first element
            // takes the b and state 2 still needs another.
            if (e.Closure == TRegexClosure::Optional) {
                if (take) {
                    Put(next, enterNext);
                    break;
                }
                s = enterNext;
                continue;
            }
            // The first repetition is compulsory and leads to the odd state. From there the
            // element acts like '*': it may take the unit and may also be left.
            if (e.Closure == TRegexClosure::Plus && s % 2 == 0) {
                if (take)
                    Put(next, s + 1);
                break;
            }
            if (take)
                Put(next, s);
            s = enterNext;
        }
    }
    // No state is needed after the end of the text, so no row is added and only the match bit
    // counts.
    const int32_t target = atEnd ? 0 : Forward.Add(next, Stride);
    // The low bit tells of a match, the rest is the next state: state 5 with a match is stored as
    // 11.
    const int32_t entry = target * 2 + (matched ? 1 : 0);
    Forward.Table[size_t(state) * Stride + unitClass] = entry;
    return entry;
}

TRegexDfa::TScan TRegexDfa::Scan(const TRegexProgram& program, std::string_view text, size_t start)
{
    Prepare(program);
    TScan scan;
    if (Forward.Sets.size() >= StateLimit)
        Flush();
    TSet first {};
    if (!Fresh)
        Put(first, 2); // past the start anchor, which holds here
    int32_t state = Forward.Add(first, Stride);
    // The first set is added right after each flush, so it is number 0. Unanchored it is empty,
    // meaning that no match is under way; -1 equals no state and turns the test off for an
    // anchored scan.
    const int32_t empty = Fresh ? state : -1;
    const unsigned endClass = Stride - 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    const bool skip = Fresh && !program.CanMatchEmpty;
    int flushes = 0;
    size_t pos = start;
    scan.From = start;
    while (pos < size) {
        // Nothing begun earlier is still alive, so a match found from here on begins at From or
        // later.
        if (state == empty) {
            scan.From = pos;
            if (skip) {
                pos = NextRegexCandidate(program, text, pos);
                if (pos == std::string_view::npos)
                    return scan;
                scan.From = pos;
            }
        }
        unsigned unitClass;
        unsigned length = 1;
        if (bytes[pos] < 0x80) {
            unitClass = AsciiClass[bytes[pos]];
        } else {
            const TTextUnit unit = DecodeUnitSlow(text, pos);
            unitClass = ClassOf(unit.Value);
            length = unit.Length;
        }
        int32_t entry = Forward.Table[size_t(state) * Stride + unitClass];
        if (entry < 0) {
            // Transition may add a state, so room is made before it runs.
            if (Forward.Sets.size() >= StateLimit) {
                // GaveUp tells a scan that stopped early from one that found no match.
                if (++flushes > FlushLimit) {
                    scan.GaveUp = true;
                    return scan;
                }
                const TSet keep = Forward.Sets[size_t(state)];
                // The first set goes back in before the current one, so that it is number 0 again
                // as empty expects.
                Flush();
                (void)Forward.Add(first, Stride);
                state = Forward.Add(keep, Stride);
            }
            entry = Transition(state, unitClass);
        }
        // The match ended before the unit just read: for ab in xaby, b enters the match state and
        // the entry for y reports it, with End 3.
        if (entry & 1) {
            scan.Found = true;
            scan.End = pos;
            return scan;
        }
        state = entry >> 1;
        // Without fresh starts an empty set can never lead to a match.
        if (!Fresh && Forward.Sets[size_t(state)] == TSet {})
            return scan;
        pos += length;
    }
    // A match that takes the last unit, or needs '$' at the end of the text, shows only in this
    // column.
    int32_t entry = Forward.Table[size_t(state) * Stride + endClass];
    if (entry < 0)
        entry = Transition(state, endClass);
    if (entry & 1) {
        scan.Found = true;
        scan.End = size;
    }
    return scan;
}

// The same rules read from the other end: a state is live before the unit when following it
// without consuming, as far as the unit allows, reaches the match, or an element that takes
// the unit and enters a state live after it. Such steps only go to higher states, so one
// descending sweep settles them all. The start anchor is taken to hold.
int32_t TRegexDfa::BackTransition(int32_t state, unsigned unitClass)
{
    const auto& elements = Program->Elements;
    const unsigned accept = static_cast<unsigned>(elements.size()) * 2;
    const bool atEnd = unitClass + 1 == Stride;
    const bool lineEnd = atEnd || ClassIsNewline[unitClass] != 0;
    const TSet after = Back.Sets[size_t(state)];
    TSet live {};
    Put(live, accept);
    for (unsigned s = accept; s-- > 0;) {
        const unsigned i = s / 2;
        const unsigned enterNext = 2 * (i + 1);
        const TRegexElement& e = elements[i];
        const bool take = !atEnd && ((ClassMatches[unitClass][i >> 6] >> (i & 63)) & 1u);
        bool alive = false;
        if (e.Op == TRegexOp::StartAnchor) {
            alive = Has(live, enterNext);
        } else if (e.Op == TRegexOp::EndAnchor) {
            alive = lineEnd && Has(live, enterNext);
        } else {
            switch (e.Closure) {
            case TRegexClosure::None:
                alive = take && Has(after, enterNext);
                break;
            case TRegexClosure::Optional: // takes the unit whenever it can
                // Skipping must not count when the unit can be taken, even if it would reach the
                // match, or the marks would disagree with Scan.
                alive = take ? Has(after, enterNext) : Has(live, enterNext);
                break;
            case TRegexClosure::Plus:
                if (s % 2 == 0) {
                    alive = take && Has(after, s + 1);
                    break;
                }
                [[fallthrough]];
            case TRegexClosure::Star:
                alive = (take && Has(after, s)) || Has(live, enterNext);
                break;
            }
        }
        if (alive)
            Put(live, s);
    }
    // Here the low bit says that state 0 is live, so a match begins just before this unit.
    const int32_t entry = Back.Add(live, Stride) * 2 + (Has(live, 0) ? 1 : 0);
    Back.Table[size_t(state) * Stride + unitClass] = entry;
    return entry;
}

// Sets bit pos - from for each position where a match begins. from must not exceed the text's size
// and must begin a unit, since pos - from is computed before the test that ends the loop. After a
// false return only the positions already passed are marked. A mark does not show that a start
// anchor holds there.
bool TRegexDfa::MarkStarts(
    const TRegexProgram& program, std::string_view text, size_t from, std::vector<uint64_t>& starts)
{
    Prepare(program);
    const size_t size = text.size();
    // An empty match can begin at the very end, so there is one bit more than bytes: 64 bytes need
    // 65 bits, hence two words.
    starts.assign((size - from) / 64 + 1, 0);
    if (Back.Sets.size() >= StateLimit)
        FlushBack();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int flushes = 0;
    int32_t state = Back.Add(TSet {}, Stride); // nothing lies past the end
    unsigned unitClass = Stride - 1;
    for (size_t pos = size;;) {
        int32_t entry = Back.Table[size_t(state) * Stride + unitClass];
        if (entry < 0) {
            if (Back.Sets.size() >= StateLimit) {
                if (++flushes > FlushLimit)
                    return false;
                const TSet keep = Back.Sets[size_t(state)];
                FlushBack();
                state = Back.Add(keep, Stride);
            }
            entry = BackTransition(state, unitClass);
        }
        if (entry & 1)
            starts[(pos - from) >> 6] |= uint64_t { 1 } << ((pos - from) & 63);
        state = entry >> 1;
        // Tested after marking, so from itself gets its bit.
        if (pos <= from)
            return true;
        if (bytes[pos - 1] < 0x80) {
            --pos;
            unitClass = AsciiClass[bytes[pos]];
        } else {
            pos = UnitStartBefore(text, pos);
            unitClass = ClassOf(DecodeUnitSlow(text, pos).Value);
        }
    }
}

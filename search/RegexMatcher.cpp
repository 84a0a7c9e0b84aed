#include "search/RegexMatcher.h"

#include <algorithm>
#include <cstring>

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
            // Takes the byte whenever it can; the choice is never revisited.
            if (pos < Text.size() && e.Matches(static_cast<unsigned char>(Text[pos]))) {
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

size_t TRegexMatcher::NextCandidate(size_t pos) const
{
    const TRegexProgram& p = *Program;
    if (pos >= Text.size() || p.FirstByteCount == 0)
        return std::string_view::npos;
    if (p.FirstByteCount == 1) {
        const auto first = std::find(p.FirstBytes.begin(), p.FirstBytes.end(), true);
        const void* hit = std::memchr(
            Text.data() + pos, static_cast<int>(first - p.FirstBytes.begin()), Text.size() - pos);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - Text.data())
                   : std::string_view::npos;
    }
    for (; pos < Text.size(); ++pos) {
        if (p.FirstBytes[static_cast<unsigned char>(Text[pos])])
            return pos;
    }
    return std::string_view::npos;
}

std::optional<TRegexMatcher::TMatch> TRegexMatcher::Search(
    const TRegexProgram& program, std::string_view text, size_t start)
{
    if (start > text.size() || program.Elements.empty())
        return std::nullopt;
    Program = &program;
    Text = text;
    SearchStart = start;
    Visited.assign(program.Elements.size() * 2 + 1, 0);
    Current.clear();
    const uint16_t matched = static_cast<uint16_t>(program.Elements.size());
    std::optional<TMatch> match;
    for (size_t pos = start;; ++pos) {
        if (!match && (!program.Anchored || pos == start)) {
            if (Current.empty() && !program.CanMatchEmpty) {
                pos = NextCandidate(pos);
                if (pos == std::string_view::npos)
                    break;
            }
            // A thread starting here has the lowest priority: every earlier start goes first.
            AddState(Current, 0, pos, static_cast<uint32_t>(pos));
        }
        if (Current.empty()) {
            if (match || program.Anchored || pos >= text.size())
                break;
            continue;
        }
        Next.clear();
        for (const TThread& t : Current) {
            if (t.Element == matched) {
                match = TMatch { t.Start, pos }; // threads after it have lower priority
                break;
            }
            if (pos < text.size()
                && program.Elements[t.Element].Matches(static_cast<unsigned char>(text[pos])))
                AddState(Next, t.Next, pos + 1, t.Start);
        }
        if (pos >= text.size())
            break;
        std::swap(Current, Next);
    }
    return match;
}

#include "search/TNoteFilter.h"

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

bool Contains(std::string_view text, std::string_view word)
{
    return word.size() <= text.size() && FindForward(text, 0, word, TLetterCase::Fold) != NoMatch;
}

} // namespace

bool TNoteFilter::Passes(const TKSearchTarget& notes, int index) const
{
    const std::string_view title = notes.NoteTitle(index);
    for (const std::string& word : Words) {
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
    // Text that only adds to the last one lets through a part of what that did: every word is
    // kept or grows, or a word joins. So only the last matches need looking at.
    const bool narrows = Valid && scope == Scope && Active() && text.starts_with(Text);
    Text = std::string(text);
    Scope = scope;
    Words = SplitWords(text);
    Valid = true;
    if (!Active()) {
        Rows.clear();
        return Rows;
    }
    if (narrows) {
        std::erase_if(Rows, [&](int index) { return !Passes(notes, index); });
        return Rows;
    }
    Rows.clear();
    const int count = notes.NoteCount();
    for (int i = 0; i < count; ++i)
        if (Passes(notes, i))
            Rows.push_back(i);
    return Rows;
}

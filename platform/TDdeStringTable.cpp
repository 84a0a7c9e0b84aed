/*
 * Interns names through two maps. ByFolded finds the handle for a case-folded name, and Entries
 * holds the text and holder count behind it. Create and Free must change both together; the other
 * lookups need only Entries.
 */
#include "platform/TDdeStringTable.h"

#include "platform/CodePage.h"

std::string TDdeStringTable::Fold(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = static_cast<char>(FoldCase1252(static_cast<unsigned char>(c)));
    return folded;
}

THsz TDdeStringTable::Create(std::string_view text)
{
    if (text.empty() || text.size() > MaxLength)
        return THsz::None;
    std::string folded = Fold(text);
    // After "File", creating "FILE" returns the same handle with Holders at 2, so it takes two
    // Free calls to forget it.
    if (auto found = ByFolded.find(folded); found != ByFolded.end()) {
        ++Entries.at(found->second).Holders;
        return found->second;
    }
    // LastId can wrap around, so None and handles still in use are skipped.
    THsz hsz;
    do
        hsz = THsz { ++LastId };
    while (hsz == THsz::None || Entries.contains(hsz));
    ByFolded.emplace(folded, hsz);
    Entries.emplace(hsz, TEntry { std::string(text), std::move(folded), 1 });
    return hsz;
}

bool TDdeStringTable::Keep(THsz hsz)
{
    auto found = Entries.find(hsz);
    if (found == Entries.end())
        return false;
    ++found->second.Holders;
    return true;
}

bool TDdeStringTable::Free(THsz hsz)
{
    auto found = Entries.find(hsz);
    if (found == Entries.end())
        return false;
    if (--found->second.Holders == 0) {
        // The key is read from the entry, so this erase must come first.
        ByFolded.erase(found->second.Folded);
        Entries.erase(found);
    }
    return true;
}

std::string TDdeStringTable::Query(THsz hsz) const
{
    auto found = Entries.find(hsz);
    return found == Entries.end() ? std::string() : found->second.Text;
}

int TDdeStringTable::Compare(THsz a, THsz b) const
{
    if (a == b)
        return 0;
    // Two different unknown handles both read as empty and compare equal.
    auto folded = [this](THsz hsz) -> std::string_view {
        auto found = Entries.find(hsz);
        return found == Entries.end() ? std::string_view() : found->second.Folded;
    };
    const int order = folded(a).compare(folded(b));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

/*
 * Keeps texts newest first and moves them to and from a settings key. Entries and MemoryOnly run
 * in parallel, so whatever inserts or removes in one must do the same at the same index in the
 * other. Load feeds stored texts through Add, which applies the duplicate and capacity rules to
 * them as well.
 */
#include "settings/TKHistoryList.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "settings/Messages.h"
#include "settings/TKConfigKey.h"

namespace {

// The lists hold at most a few entries; a damaged count must not cost billions of reads.
constexpr int32_t MaxStoredCount = 1000;

std::string CountKey(std::string_view name)
{
    return std::string(name) + "-Count";
}

std::string EntryKey(std::string_view name, int32_t n)
{
    return std::string(name) + "-" + std::to_string(n);
}

} // namespace

TKHistoryList::TKHistoryList(uint32_t capacity, bool allowEmpty, TText text, TCaseMode compare)
    : Capacity(capacity)
    , AllowEmpty(allowEmpty)
    , Text(text)
    , Compare(compare)
{
}

bool TKHistoryList::Add(std::string_view text, TKeep keep)
{
    return Add(text, Compare, keep);
}

bool TKHistoryList::Add(std::string_view text, TCaseMode compare, TKeep keep)
{
    // Capacity 0 has to stop here, because Capacity - 1 below would wrap.
    if ((text.empty() && !AllowEmpty) || Capacity == 0)
        return false;
    auto same = std::find_if(Entries.begin(), Entries.end(),
        [&](const std::string& entry) { return StringsEqual(entry, text, compare); });
    if (same != Entries.end()) {
        // The index comes from same, so the flag goes first; erasing the entry invalidates the
        // iterator.
        MemoryOnly.erase(MemoryOnly.begin() + (same - Entries.begin()));
        Entries.erase(same);
    }
    // Checked after the duplicate is gone, so repeating a text in a full list drops no other. With
    // capacity 10, a new text cuts ten entries to nine before it is inserted.
    if (Entries.size() >= Capacity) {
        Entries.resize(Capacity - 1);
        MemoryOnly.resize(Capacity - 1);
    }
    Entries.insert(Entries.begin(), std::string(text));
    MemoryOnly.insert(MemoryOnly.begin(), keep == TKeep::MemoryOnly);
    return true;
}

void TKHistoryList::Load(TKConfigKey& key, std::string_view name)
{
    int32_t count = 0;
    key.ReadInt(CountKey(name), count);
    // A negative count passes through and the loop simply does not run.
    count = std::min(count, MaxStoredCount);
    // Oldest first, so entry 1 ends up newest.
    for (int32_t n = count; n >= 1; --n) {
        std::string text;
        if (key.ReadString(EntryKey(name, n), text) && (!text.empty() || AllowEmpty))
            Add(Text == TText::Utf8 ? Cp1252ToUtf8(text) : text);
    }
}

void TKHistoryList::Load(TKConfigKey& key, unsigned nameId)
{
    Load(key, LoadText(nameId));
}

void TKHistoryList::Save(TKConfigKey& key, std::string_view name) const
{
    // n counts only what is written, so the stored numbers have no gaps: of three entries with the
    // second memory-only, the first becomes 1 and the third 2.
    int32_t n = 0;
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (MemoryOnly[i])
            continue;
        if (Text == TText::Bytes) {
            key.WriteString(EntryKey(name, ++n), Entries[i]);
        } else if (TCodePageResult stored = Utf8ToCp1252(Entries[i]); stored.Ok()) {
            key.WriteString(EntryKey(name, ++n), stored.Bytes);
        }
    }
    // Entries of a longer earlier list may remain in storage; Load ignores them because it starts
    // from this count.
    key.WriteInt(CountKey(name), static_cast<uint32_t>(n));
}

void TKHistoryList::Save(TKConfigKey& key, unsigned nameId) const
{
    Save(key, LoadText(nameId));
}

void FillComboData(TComboBoxData& data, const TKHistoryList& list)
{
    data.Clear();
    for (unsigned i = 0; i < list.Count(); ++i)
        data.AddString(list.Entry(i), i == 0);
}

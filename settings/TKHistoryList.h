// The last few texts a user gave, newest first: the find and replace texts (owned by the search
// settings) and the recently used files (owned by the document manager). Giving a text again
// moves it to the front; when the list is full the oldest drops out. Equality is the list's own
// case mode, or that of the search an entry was given for. Stored as "<name>-Count", "<name>-1"...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringCase.h"
#include "settings/TComboBoxData.h"

class TKConfigKey;

class TKHistoryList {
public:
    // What the entries are: bytes stored as they are (file names), or text held as UTF-8 (the
    // find and replace texts, searched in UTF-8 notes) and stored in the settings' Windows-1252.
    enum class TText { Bytes, Utf8 };
    // compare: how Add and Load find an entry equal to a text given again.
    TKHistoryList(uint32_t capacity, bool allowEmpty, TText text = TText::Bytes,
        TCaseMode compare = TCaseMode::Sensitive);
    virtual ~TKHistoryList() = default;

    enum class TKeep { Stored, MemoryOnly };
    // False when the text is empty and empty texts are not allowed (or the capacity is 0). A
    // memory-only entry (typed about secret notes) is never saved.
    bool Add(std::string_view text, TKeep keep = TKeep::Stored);
    // The same with the equality of the search the text was given for.
    bool Add(std::string_view text, TCaseMode compare, TKeep keep = TKeep::Stored);
    unsigned Count() const { return static_cast<unsigned>(Entries.size()); }
    // index 0 is the newest; index < Count().
    const std::string& Entry(unsigned index) const { return Entries[index]; }
    uint32_t GetCapacity() const { return Capacity; }
    bool GetAllowEmpty() const { return AllowEmpty; }
    TCaseMode GetCaseMode() const { return Compare; }

    // Adds the stored entries (it does not empty the list first).
    void Load(TKConfigKey& key, std::string_view name);
    void Load(TKConfigKey& key, unsigned nameId);
    void Save(TKConfigKey& key, std::string_view name) const;
    // An entry Windows-1252 cannot hold stays for the session and is not stored.
    void Save(TKConfigKey& key, unsigned nameId) const;

private:
    uint32_t Capacity;
    bool AllowEmpty;
    TText Text;
    TCaseMode Compare;
    std::vector<std::string> Entries;
    std::vector<bool> MemoryOnly; // beside Entries
};

// Empties data, then adds every entry newest first with the newest selected.
void FillComboData(TComboBoxData& data, const TKHistoryList& list);

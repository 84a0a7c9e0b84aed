// The string handles of one DDE instance: names interned without regard to letter case
// (Windows-1252 letters, accented ones included), so two spellings of a name share one handle,
// which keeps the first spelling. Each handle counts its holders; the last free forgets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/DdeTypes.h"

class TDdeStringTable {
public:
    // Names are at most this many bytes, as atoms were.
    static constexpr size_t MaxLength = 255;

    // A handle for text with one more holder; none for an empty or overlong text.
    THsz Create(std::string_view text);
    // One more holder of an existing handle; false when it is unknown.
    bool Keep(THsz hsz);
    // One holder less; false when it is unknown.
    bool Free(THsz hsz);
    // The first spelling; empty for none or an unknown handle.
    std::string Query(THsz hsz) const;
    bool IsValid(THsz hsz) const { return Entries.contains(hsz); }
    size_t Count() const { return Entries.size(); }

    // Zero when both name the same text regardless of case; otherwise the order of the folded
    // texts (an unknown handle sorts as the empty text).
    int Compare(THsz a, THsz b) const;

private:
    struct TEntry {
        std::string Text;
        std::string Folded;
        uint32_t Holders;
    };
    static std::string Fold(std::string_view text);

    std::unordered_map<THsz, TEntry> Entries;
    std::unordered_map<std::string, THsz> ByFolded;
    uint32_t LastId = 0;
};

// One hold on a string handle, given back when the hold goes, so a temporary name or one a
// record keeps is freed however the code leaves. The table must outlive the hold.
class TDdeStringHold {
public:
    TDdeStringHold() = default;
    // Takes over a hold the caller already has (from Create); none for THsz::None.
    TDdeStringHold(TDdeStringTable& table, THsz hsz)
        : Table(&table)
        , Hsz(hsz)
    {
    }
    // A further hold on hsz; an empty hold when hsz is unknown.
    static TDdeStringHold Keep(TDdeStringTable& table, THsz hsz)
    {
        return table.Keep(hsz) ? TDdeStringHold(table, hsz) : TDdeStringHold();
    }
    TDdeStringHold(TDdeStringHold&& other) noexcept
        : Table(other.Table)
        , Hsz(std::exchange(other.Hsz, THsz::None))
    {
    }
    TDdeStringHold& operator=(TDdeStringHold&& other) noexcept
    {
        if (this != &other) {
            Reset();
            Table = other.Table;
            Hsz = std::exchange(other.Hsz, THsz::None);
        }
        return *this;
    }
    TDdeStringHold(const TDdeStringHold&) = delete;
    TDdeStringHold& operator=(const TDdeStringHold&) = delete;
    ~TDdeStringHold() { Reset(); }

    THsz Get() const { return Hsz; }
    // Gives the hold up to the caller, who frees it in its own time.
    THsz Release() { return std::exchange(Hsz, THsz::None); }
    void Reset()
    {
        if (Table && Hsz != THsz::None)
            Table->Free(Hsz);
        Hsz = THsz::None;
    }

private:
    TDdeStringTable* Table = nullptr;
    THsz Hsz = THsz::None;
};

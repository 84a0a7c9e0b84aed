#include "document/NoteMerge.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include <xxhash.h>

#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

using TPrintHash = TNoteFingerprintHash;
using TPrintCounts = std::unordered_map<TNoteFingerprint, uint32_t, TPrintHash>;

constexpr uint32_t NoNote = UINT32_MAX;

// Positions of one side's notes under 64-bit keys, each key's chain in the notes' order. A
// chain sheds its claimed notes from the front as it is searched, so that following many base
// notes to one crowded key (a thousand notes titled "Untitled") stays linear.
class TChains {
public:
    explicit TChains(size_t count)
        : Next(count, NoNote)
    {
        Heads.reserve(count);
    }
    // Positions must come in descending order.
    void Add(uint64_t key, uint32_t position)
    {
        auto [it, added] = Heads.try_emplace(key, position);
        if (!added) {
            Next[position] = it->second;
            it->second = position;
        }
    }
    template <typename TAccept>
    uint32_t FirstFree(uint64_t key, const std::vector<bool>& claimed, TAccept accept)
    {
        const auto it = Heads.find(key);
        if (it == Heads.end())
            return NoNote;
        uint32_t& head = it->second;
        while (head != NoNote && claimed[head])
            head = Next[head];
        for (uint32_t p = head; p != NoNote; p = Next[p])
            if (!claimed[p] && accept(p))
                return p;
        return NoNote;
    }

private:
    std::unordered_map<uint64_t, uint32_t> Heads;
    std::vector<uint32_t> Next;
};

enum class TFate { Unchanged, Changed, Removed };

// What became of a base note on one side, and the note it became.
struct TCounterpart {
    TFate Fate = TFate::Removed;
    uint32_t Position = NoNote;
};

// One side's notes with their fingerprints, found by contents, title or text; each note is
// claimed once at most.
class TSide {
public:
    TSide(std::span<const TVelNote* const> notes, const TPrintCounts* base)
        : Notes(notes)
        , Claimed(notes.size(), false)
        , ByPrint(notes.size())
        , ByTitle(base ? notes.size() : 0)
        , ByText(base ? notes.size() : 0)
    {
        Prints.reserve(notes.size());
        for (const TVelNote* note : notes)
            Prints.push_back(FingerprintOf(*note));
        for (uint32_t p = static_cast<uint32_t>(notes.size()); p-- > 0;) {
            ByPrint.Add(TPrintHash {}(Prints[p]), p);
            // A note whose contents the base holds is that base note, never another one changed.
            if (base && !base->contains(Prints[p])) {
                ByTitle.Add(Prints[p].Title, p);
                ByText.Add(Prints[p].Text, p);
            }
        }
    }

    size_t Count() const { return Notes.size(); }
    const TVelNote& Note(uint32_t p) const { return *Notes[p]; }
    const TNoteFingerprint& Print(uint32_t p) const { return Prints[p]; }
    bool IsClaimed(uint32_t p) const { return Claimed[p]; }
    void Claim(uint32_t p) { Claimed[p] = true; }

    // An unclaimed note of exactly note's bytes, claimed; NoNote when there is none.
    uint32_t ClaimIdentical(const TVelNote& note, const TNoteFingerprint& print)
    {
        const uint32_t p = ByPrint.FirstFree(TPrintHash {}(print), Claimed, [&](uint32_t q) {
            return Notes[q]->Title() == note.Title() && Notes[q]->Text() == note.Text();
        });
        if (p != NoNote)
            Claim(p);
        return p;
    }

    // The note a base note became here, claimed: itself, else a new note under its title,
    // else a new note with its text (renamed).
    TCounterpart Follow(const TNoteFingerprint& base)
    {
        TCounterpart found { TFate::Unchanged,
            ByPrint.FirstFree(
                TPrintHash {}(base), Claimed, [&](uint32_t q) { return Prints[q] == base; }) };
        const auto any = [](uint32_t) { return true; };
        if (found.Position == NoNote)
            found = { TFate::Changed, ByTitle.FirstFree(base.Title, Claimed, any) };
        if (found.Position == NoNote)
            found = { TFate::Changed, ByText.FirstFree(base.Text, Claimed, any) };
        if (found.Position == NoNote)
            return {};
        Claim(found.Position);
        return found;
    }

private:
    std::span<const TVelNote* const> Notes;
    std::vector<TNoteFingerprint> Prints;
    std::vector<bool> Claimed;
    TChains ByPrint, ByTitle, ByText;
};

// For each title among our notes in the result: one of their texts, and whether they differ.
struct TTitleTexts {
    uint64_t Text = 0;
    bool Several = false;
};

class TMerge {
public:
    explicit TMerge(const TMergeInput& input)
        : Input(input)
        , Base(CountsOf(input))
        , Pool(Base)
        , Ours(input.Ours, input.HasBase ? &Base : nullptr)
        , Theirs(input.Theirs, input.HasBase ? &Base : nullptr)
    {
        Result.Notes.reserve(std::max(Ours.Count(), Theirs.Count()));
    }

    TMergeResult Run()
    {
        PairIdentical();
        if (Input.HasBase)
            FollowBase();
        KeepTheRest();
        return std::move(Result);
    }

private:
    static TPrintCounts CountsOf(const TMergeInput& input)
    {
        TPrintCounts counts;
        if (!input.HasBase)
            return counts;
        counts.reserve(input.Base.size());
        for (const TNoteFingerprint& print : input.Base)
            ++counts[print];
        return counts;
    }

    // A note on both sides is kept once and accounts for one base note of its contents.
    void PairIdentical()
    {
        for (uint32_t p = 0; p < Ours.Count(); ++p) {
            if (Theirs.ClaimIdentical(Ours.Note(p), Ours.Print(p)) == NoNote)
                continue;
            Ours.Claim(p);
            Keep(TMergeSide::Ours, p);
            if (const auto it = Pool.find(Ours.Print(p)); it != Pool.end() && it->second > 0)
                --it->second;
        }
    }

    void FollowBase()
    {
        for (const TNoteFingerprint& print : Input.Base) {
            uint32_t& left = Pool[print];
            if (left == 0)
                continue;
            --left;
            const TCounterpart ours = Ours.Follow(print);
            Resolve(ours, Theirs.Follow(print));
        }
    }

    void Resolve(TCounterpart ours, TCounterpart theirs)
    {
        using enum TFate;
        TMergeCounts& counts = Result.Counts;
        if (ours.Fate == Removed && theirs.Fate == Changed) {
            Keep(TMergeSide::Theirs, theirs.Position);
            ++counts.Conflicts;
            ++counts.Added;
        } else if (theirs.Fate == Removed) {
            if (ours.Fate == Unchanged)
                ++counts.Removed;
            if (ours.Fate == Changed) {
                Keep(TMergeSide::Ours, ours.Position);
                ++counts.Conflicts;
            }
        } else if (ours.Fate == Unchanged && theirs.Fate == Changed) {
            Keep(TMergeSide::Theirs, theirs.Position);
            ++counts.Changed;
        } else if (ours.Fate != Removed) {
            Keep(TMergeSide::Ours, ours.Position);
            if (ours.Fate == Changed && theirs.Fate == Changed) {
                KeepMarked(theirs.Position);
                ++counts.Conflicts;
                ++counts.Added;
            }
        }
    }

    // Notes added on one side are kept; one of theirs that takes the title of a different
    // note of ours is marked.
    void KeepTheRest()
    {
        for (uint32_t p = 0; p < Ours.Count(); ++p)
            if (!Ours.IsClaimed(p))
                Keep(TMergeSide::Ours, p);
        const std::unordered_map<uint64_t, TTitleTexts> ourTitles = OurTitlesInResult();
        for (uint32_t p = 0; p < Theirs.Count(); ++p) {
            if (Theirs.IsClaimed(p))
                continue;
            ++Result.Counts.Added;
            const TNoteFingerprint& print = Theirs.Print(p);
            const auto it = ourTitles.find(print.Title);
            if (it != ourTitles.end() && (it->second.Several || it->second.Text != print.Text)) {
                KeepMarked(p);
                ++Result.Counts.Conflicts;
            } else {
                Keep(TMergeSide::Theirs, p);
            }
        }
    }

    std::unordered_map<uint64_t, TTitleTexts> OurTitlesInResult() const
    {
        std::unordered_map<uint64_t, TTitleTexts> titles;
        titles.reserve(Result.Notes.size());
        for (const TMergedNote& kept : Result.Notes) {
            if (kept.Side != TMergeSide::Ours)
                continue;
            const TNoteFingerprint print = FingerprintOf(*kept.Note);
            const auto [it, added] = titles.try_emplace(print.Title, TTitleTexts { print.Text });
            if (!added && it->second.Text != print.Text)
                it->second.Several = true;
        }
        return titles;
    }

    void Keep(TMergeSide side, uint32_t p)
    {
        const TSide& from = side == TMergeSide::Ours ? Ours : Theirs;
        Result.Notes.push_back({ &from.Note(p), side, {} });
    }

    void KeepMarked(uint32_t p)
    {
        const TVelNote& note = Theirs.Note(p);
        Result.Notes.push_back(
            { &note, TMergeSide::Theirs, MarkedTitle(note.Title(), Input.TheirTime) });
    }

    const TMergeInput& Input;
    TPrintCounts Base; // how many base notes hold each contents
    TPrintCounts Pool; // of those, the ones not yet accounted for
    TSide Ours, Theirs;
    TMergeResult Result;
};

} // namespace

TNoteFingerprint FingerprintOf(const TVelNote& note)
{
    return FingerprintOf(note.Title(), note.Text());
}

TNoteFingerprint FingerprintOf(std::string_view title, std::string_view text)
{
    return { XXH3_64bits(title.data(), title.size()), XXH3_64bits(text.data(), text.size()) };
}

TMergeResult MergeNotes(const TMergeInput& input)
{
    return TMerge(input).Run();
}

std::string MarkedTitle(std::string_view title, std::string_view theirTime)
{
    const std::string pattern = LoadText(IdsChangedElsewhere);
    const size_t frame = FormatText(pattern, "", theirTime).size();
    size_t room = frame < NoteTitleMaxBytes ? NoteTitleMaxBytes - frame : 0;
    // Titles are UTF-8: the cut falls before a character, never inside one.
    while (
        room > 0 && room < title.size() && (static_cast<unsigned char>(title[room]) & 0xC0) == 0x80)
        --room;
    return FormatText(pattern, title.substr(0, room), theirTime);
}

std::string MergeTimeText(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!localtime_r(&t, &local))
        return {};
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

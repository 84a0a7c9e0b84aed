/*
 * Pairs two lists of notes in three greedy passes over A, each asking for less than the one
 * before: equal title and text, then equal title, then equal text. Three indexes over B, built
 * first, spare each lookup a scan of the whole list. The passes share the taken flags, so a note
 * claimed early is out of reach later. Leftovers and pairs that differ are then sorted into the
 * result.
 */
#include "tools/velctl/NotePairing.h"

#include <string_view>
#include <unordered_map>

#include "document/NoteMerge.h"

namespace {

// No list is long enough to have this index, so it can mean "no partner".
constexpr size_t None = SIZE_MAX;

// B's notes under one key each, in list order; each note is taken once.
template <typename TKey, typename THash = std::hash<TKey>> class TQueues {
public:
    void Add(const TKey& key, size_t position) { Queues[key].push_back(position); }
    // The first note under key not taken yet, or None.
    template <typename TAccept>
    size_t First(const TKey& key, const std::vector<bool>& taken, TAccept accept)
    {
        const auto it = Queues.find(key);
        if (it == Queues.end())
            return None;
        TQueue& queue = it->second;
        // Taken flags are never cleared, so the cursor can pass taken notes for good. With
        // positions 0, 4 and 7 queued and 0 and 4 taken, Next stops at 2.
        while (queue.Next < queue.size() && taken[queue[queue.Next]])
            ++queue.Next;
        // A note that accept rejects stays available, so this scan leaves Next alone.
        for (size_t i = queue.Next; i < queue.size(); ++i)
            if (!taken[queue[i]] && accept(queue[i]))
                return queue[i];
        return None;
    }

private:
    struct TQueue : std::vector<size_t> {
        size_t Next = 0; // the ones before were taken
    };
    std::unordered_map<TKey, TQueue, THash> Queues;
};

} // namespace

TNotePairing PairNotes(std::span<const TVelNote* const> a, std::span<const TVelNote* const> b)
{
    TQueues<TNoteFingerprint, TNoteFingerprintHash> byContents;
    TQueues<std::string_view> byTitle, byText;
    for (size_t j = 0; j < b.size(); ++j) {
        byContents.Add(FingerprintOf(*b[j]), j);
        byTitle.Add(b[j]->Title(), j);
        byText.Add(b[j]->Text(), j);
    }
    std::vector<bool> takenA(a.size(), false), takenB(b.size(), false);
    std::vector<size_t> partner(a.size(), None);
    const auto take = [&](size_t i, size_t j) {
        takenA[i] = takenB[j] = true;
        partner[i] = j;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        // Different notes may share a fingerprint, so title and text are compared in full before a
        // match counts.
        const size_t j = byContents.First(FingerprintOf(*a[i]), takenB, [&](size_t k) {
            return b[k]->Title() == a[i]->Title() && b[k]->Text() == a[i]->Text();
        });
        if (j != None)
            take(i, j);
    }
    const auto any = [](size_t) { return true; };
    // Title goes before text: if A has x/1 and B has y/1 and x/2, x/1 pairs with x/2 and y/1
    // counts as added.
    for (size_t i = 0; i < a.size(); ++i)
        if (!takenA[i])
            if (const size_t j = byTitle.First(a[i]->Title(), takenB, any); j != None)
                take(i, j);
    for (size_t i = 0; i < a.size(); ++i)
        if (!takenA[i])
            if (const size_t j = byText.First(a[i]->Text(), takenB, any); j != None)
                take(i, j);

    TNotePairing pairing;
    for (size_t i = 0; i < a.size(); ++i) {
        // A pair equal in title and text goes into no list, which is why Same() can test for three
        // empty ones.
        if (partner[i] == None)
            pairing.Removed.push_back(a[i]);
        else if (const TVelNote* other = b[partner[i]];
                 other->Title() != a[i]->Title() || other->Text() != a[i]->Text())
            pairing.Changed.emplace_back(a[i], other);
    }
    for (size_t j = 0; j < b.size(); ++j)
        if (!takenB[j])
            pairing.Added.push_back(b[j]);
    return pairing;
}

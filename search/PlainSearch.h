// Search for the plain pattern in UTF-8 text, forwards and backwards, exact or with letter case
// ignored by character (FoldCharacter). Positions are byte offsets; a match always begins and
// ends between characters, and an invalid byte is a character of its own that only the same
// byte matches. Forward search is vectorised (memmem, or an SSE2 filter of a match's first and
// last bytes), since Find Next walks every note of a large file. A finder is only read while it
// searches, so several threads may share one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TLetterCase { Exact, Fold };

struct TPlainMatch {
    size_t Pos;
    size_t End; // the match is text[Pos, End): under Fold its length may differ from the pattern's
};

// Comparing work a forward search of a long pattern may still spend at candidates, in bytes or
// characters, and the candidate where it ran out: from there the search goes by blocks.
struct TCompareBudget {
    size_t Left = 0;
    size_t SpentAt = static_cast<size_t>(-1);
};

class TPlainFinder {
public:
    // An empty pattern finds nothing and Equals only the empty text.
    TPlainFinder(std::string_view pattern, TLetterCase mode);

    // The match with the lowest Pos >= start; a start inside a character counts from its end.
    std::optional<TPlainMatch> Forward(std::string_view text, size_t start) const;
    // The match with the highest Pos whose End <= end.
    std::optional<TPlainMatch> Backward(std::string_view text, size_t end) const;
    // Whether the whole text is one match.
    bool Equals(std::string_view text) const;

private:
    // Exact: bytes compared, every byte match is a match (the pattern is valid UTF-8).
    // ExactUnits: bytes compared, then checked to fall between the text's characters.
    // AsciiFolded: only ASCII can match, A-Z folded byte by byte.
    // AsciiVariants: an ASCII pattern that other characters can match too (the Kelvin sign
    // folds to k, the long s to s): AsciiFolded over ASCII, Folded around other bytes.
    // Folded: character by character through FoldCharacter.
    enum class TPath { Exact, ExactUnits, AsciiFolded, AsciiVariants, Folded };
    // How far past a byte from 128 up AsciiVariants searches by character.
    static constexpr size_t StretchBytes = 64;
    // From this length an AsciiFolded pattern is searched for lowered in lowered blocks.
    static constexpr size_t LongPattern = 64;

    bool AlignedAt(std::string_view text, size_t p) const;
    // far: comparing at candidates has cost much already, so the blocks start large.
    std::optional<TPlainMatch> KeyedForward(
        std::string_view text, size_t start, bool far = false) const;
    std::optional<TPlainMatch> KeyedBackward(std::string_view text, size_t end) const;
    std::optional<size_t> FoldedEndAt(std::string_view text, size_t p) const;
    std::optional<TPlainMatch> FoldedScan(
        std::string_view text, size_t from, size_t to, TCompareBudget* budget = nullptr) const;

    std::string Pattern;
    std::string Lowered; // AsciiFolded patterns of LongPattern bytes or more, A-Z lowered
    // Patterns of LongPattern bytes or more, where comparing at each candidate could cost the
    // pattern's length (forwards by character, and backwards on every path): the text is
    // folded a block at a time into the form of Key (its units in order) or BackKey (in
    // reverse order) and searched with memmem, which is linear.
    std::string Key, BackKey;
    size_t KeyUnits = 0;
    bool FoldKey = false;
    TPath Path = TPath::Exact;
    std::vector<char32_t> Folded; // the pattern's units, folded (Folded and AsciiVariants)
    std::vector<unsigned> UnitLengths; // the pattern's units' lengths (ExactUnits path)
    std::array<bool, 256> FirstBytes {}; // the bytes a match can begin with (the same two)
    std::array<unsigned char, 4> FirstSet {};
    int FirstCount = 0; // FirstSet's size, or 0 when FirstBytes has more than four
    // AsciiVariants: the first two bytes of each character that folds to one of the pattern's
    // (0: every byte from 128 up stops the byte-wise search).
    std::array<unsigned char, 2> StopLead {}, StopSecond {};
    int StopCount = 0;
};

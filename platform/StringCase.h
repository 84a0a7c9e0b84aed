// The letter-case and word rules of the program's text, per character (a unit of UTF-8 text,
// see TextScan.h), and string equality under a letter-case mode. There is no mode of the run:
// whoever compares says which mode (a history list its own, a dialog that of its search).
#pragma once

#include <span>
#include <string_view>

enum class TCaseMode { Sensitive, Insensitive };

// Equality under mode: characters compare by FoldCharacter when insensitive.
bool StringsEqual(std::string_view a, std::string_view b, TCaseMode mode);

// The character that stands for a unit's case: ICU's simple case folding (one character for
// one, so a folded text keeps its number of characters: "ß" stays "ß"), except that the
// characters Windows-1252 holds keep the rule of the notes of that code page, where only A-Z
// fold ("É" is not "é"). An invalid byte folds to itself.
char32_t FoldCharacter(char32_t unit);
// The other units that fold to a folded character ("K" and the Kelvin sign for "k"); empty
// for most.
std::span<const char32_t> CaseVariants(char32_t folded);

// Whether a unit is part of a word for the whole-word rule: ASCII letters and digits; beyond
// Windows-1252, the letters, digits and combining marks of any script. The other characters
// Windows-1252 holds (accented Latin letters included) and invalid bytes are not, as the
// notes of that code page have it.
bool IsWordCharacter(char32_t unit);

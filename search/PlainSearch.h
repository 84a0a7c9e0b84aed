// Byte-string search for the plain pattern: forwards and backwards, exact or with the 26 ASCII
// letters folded. Forward search is vectorised (memmem, or an SSE2 first/last-byte filter when
// folding), since Find Next walks every note of a large file.
#pragma once

#include <cstddef>
#include <string_view>

enum class TLetterCase { Exact, Fold };

inline constexpr size_t NoMatch = static_cast<size_t>(-1);

// The lowest p >= start at which the pattern occurs, or NoMatch. The pattern is not empty.
size_t FindForward(std::string_view text, size_t start, std::string_view pattern, TLetterCase mode);
// The highest p with p + pattern.size() <= end at which the pattern occurs, or NoMatch.
size_t FindBackward(std::string_view text, size_t end, std::string_view pattern, TLetterCase mode);
// Whether a and b have the same length and bytes (ASCII letters folded under Fold).
bool EqualBytes(std::string_view a, std::string_view b, TLetterCase mode);

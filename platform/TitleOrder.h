// The order of note titles: letters compare without regard to case (Windows-1252 letters,
// accented ones included); only otherwise equal titles are ordered by case, lower case first.
#pragma once

#include <string_view>

// Negative, zero or positive, as a < b, a == b, a > b.
int CompareTitles(std::string_view a, std::string_view b);

// The lower-case form of a Windows-1252 byte (bytes without a case map to themselves).
unsigned char FoldCase1252(unsigned char c);

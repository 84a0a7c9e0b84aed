// The order of note titles: the linguistic order of the user's locale, through an ICU collator.
// Letters compare with their accents together and without regard to case; case breaks otherwise
// equal titles only (lower case first); titles still equal then compare as bytes, so the order
// is total and only identical titles tie. The locale is chosen once at start (SelectTitleLocale);
// until then the environment's collation locale is used.
#pragma once

#include <string>
#include <string_view>

// Negative, zero or positive, as a < b, a == b, a > b.
int CompareTitles(std::string_view a, std::string_view b);

// The collation key of a title: for any two titles, comparing their keys as bytes, then the
// titles as bytes when the keys are equal, orders them as CompareTitles does. For sorting many
// titles at once, where each is then collated once instead of at every comparison.
std::string TitleSortKey(std::string_view title);

// Orders titles by the collation of a POSIX locale name ("de_DE.UTF-8", "sv", "C"); an empty
// name, "C" or "POSIX" gives the root order. Returns false (and uses the root order) when ICU
// cannot open a collator for it. Call before any titles are compared.
bool SelectTitleLocale(std::string_view posixLocale);

// The collation locale the environment names: LC_ALL, else LC_COLLATE, else LANG.
std::string EnvironmentCollationLocale();

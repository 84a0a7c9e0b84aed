// The process-wide letter-case mode of the program's string comparison. Search and goto set it
// (a case-insensitive search or a goto switches it off, a case-sensitive search on again); the
// history lists compare under it. One mode for the whole run, touched only on the UI thread.
#pragma once

#include <string_view>

enum class TCaseMode { Sensitive, Insensitive };

// Case-sensitive at start-up.
TCaseMode StringCaseMode();
void SetStringCaseMode(TCaseMode mode);

// Equality under the current mode; only the ASCII letters fold, other bytes compare exactly.
bool StringsEqual(std::string_view a, std::string_view b);

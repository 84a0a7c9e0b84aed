// The program's numbered texts, compiled in. Every text the program shows is looked up here by
// its number; the texts are Windows-1252 bytes.
#pragma once

#include <string_view>

// The text of string resource id, or an empty view when there is none.
std::string_view FindStringResource(unsigned id);

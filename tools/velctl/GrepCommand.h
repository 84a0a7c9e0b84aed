// velctl grep [-i] [-w] [-E] PATTERN FILE: every match of a pattern in a notes file, in the
// order the Next command steps through them from the first note, one JSON object a line:
// {"note":N,"pos":P,"title":"…","match":"…"} with N the zero-based note position.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class TNoteArray;

// Reads the file into notes that stay alive until RunGrepCommand returns; null when the file
// cannot be read (the loader has shown why).
using TGrepLoader = std::function<const TNoteArray*(const std::string& path)>;

// argv holds the words after "grep". Returns the exit status: 0 done (with or without
// matches), 1 the file could not be read or the expression does not compile, 2 usage error.
int RunGrepCommand(int argc, char** argv, const TGrepLoader& load);

enum class TGrepSyntax { Plain, RegularExpression };

// Prints the matches of pattern in notes to out; 1 when the expression does not compile.
int GrepNotes(const TNoteArray& notes, std::string_view pattern, TGrepSyntax syntax, int flags,
    std::FILE* out);

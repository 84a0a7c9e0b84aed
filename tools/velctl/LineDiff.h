// The difference of two texts line by line: a shortest edit script (Myers' O(ND) algorithm in
// its linear-space form, which splits at the middle of the path), and its unified form with
// hunks of context as diff -u prints them. The script's lines point into the caller's texts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TLineEdit : char { Same = ' ', Removed = '-', Added = '+' };

struct TEditLine {
    TLineEdit Edit;
    std::string_view Line;
};

// Every line of a and of b once, in order: a line of both as Same, the others Removed (from a)
// or Added (from b), with as few of those as possible; removals come before the additions that
// replace them.
std::vector<TEditLine> DiffLines(
    std::span<const std::string_view> a, std::span<const std::string_view> b);

// A note's text as lines: split at CR LF, so a final line break shows as a last empty line.
// An empty text has no lines.
std::vector<std::string_view> TextLines(std::string_view text);

// The script's changes in hunks: "@@ -1,4 +1,5 @@" then the lines, each prefixed by ' ', '-' or
// '+', with context lines of unchanged text around each change. Lines go through put, which
// appends one line's text (without its prefix) to the output.
void AppendHunks(std::string& out, std::span<const TEditLine> script, size_t context,
    void (*put)(std::string& out, std::string_view line));

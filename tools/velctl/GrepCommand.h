// velctl grep [OPTIONS] PATTERN FILE: the matches of a pattern in a notes file, in the order
// the Next command steps through them from the first note. By default one JSON object a match:
// {"note":N,"pos":P,"title":"…","match":"…"}, N the note's number from 1 and P the byte offset
// in its text; -n adds "line", -C adds "before" and "after". -l gives the matching notes, -c
// their match counts, --text plain "title:line:text" lines. Exit status as grep's: 0 something
// matched, 1 nothing did, 2 an error.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TNoteArray;
class TConsoleStream;

// One note's stored title and text, as grep reads them (Windows-1252 bytes).
struct TNoteView {
    std::string_view Title;
    std::string_view Text;
};

// Fills notes, in list order, with views that stay valid until RunGrepCommand returns; false
// when the file cannot be read (the loader has shown why).
using TGrepLoader = std::function<bool(
    const std::string& path, bool passwordFromStdin, std::vector<TNoteView>& notes)>;

// argv holds the words after "grep". Returns the exit status.
int RunGrepCommand(int argc, char** argv, const TGrepLoader& load);

enum class TGrepSyntax { Plain, RegularExpression };
enum class TGrepReport { Matches, Titles, Counts };

struct TGrepRequest {
    std::string Pattern; // Windows-1252
    TGrepSyntax Syntax = TGrepSyntax::Plain;
    int Flags = 0; // sfIgnoreCase, sfWholeWords
    TGrepReport Report = TGrepReport::Matches;
    bool Text = false; // title:line:text lines instead of JSON
    bool LineNumbers = false;
    int Context = -1; // lines before and after; -1 for none
};

// Writes the result for notes to out. 0 something matched, 1 nothing did, 2 the expression does
// not compile (its message shown).
int GrepNotes(std::span<const TNoteView> notes, const TGrepRequest& request, TConsoleStream& out);
int GrepNotes(const TNoteArray& notes, const TGrepRequest& request, TConsoleStream& out);

// The views of a note list, in its order.
std::vector<TNoteView> NoteViews(const TNoteArray& notes);

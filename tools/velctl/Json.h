// JSON output of velctl: notes leave the program as UTF-8 strings with every control
// character escaped, one object a line. The appenders write into the caller's buffer so that
// listing a large file builds no string per note or character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The JSON string literal (quotes included) of a note's UTF-8.
std::string JsonString(std::string_view utf8);
// Appends JsonString(utf8) to out.
void AppendJsonString(std::string& out, std::string_view utf8);

// {"title":"…","text":"…"}
std::string NoteJson(std::string_view title, std::string_view text);
// Appends NoteJson(title, text) to out.
void AppendNoteJson(std::string& out, std::string_view title, std::string_view text);

// A note as `list` writes it and `import` reads it, both strings UTF-8.
struct TJsonNote {
    std::string Title;
    std::string Text;
};
// One line of JSON: an object with the string members "title" and "text" (others are skipped).
// None with error set to what is wrong.
std::optional<TJsonNote> ParseNoteJson(std::string_view line, std::string& error);

// Notes as velctl's commands take and give them: text from standard input is UTF-8 and keeps
// it, with CR LF line ends; input that is not UTF-8 is refused. Notes are picked by title or
// by number ("#3", from 1 as in the status bar).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TVelDocument;

// "SNOWMAN (U+2603) ☃, GRINNING FACE (U+1F600) 😀": each character once, in order.
std::string CharacterNames(const std::vector<char32_t>& characters);

// All of standard input; none after a read failure was reported.
std::optional<std::string> ReadStandardInput();

// A note's text from UTF-8: line feeds become CR LF (CR LF stays). None after the refusal
// was reported.
std::optional<std::string> NoteTextFromUtf8(std::string_view utf8);
// A title from UTF-8: one line of at most 127 characters. None after the refusal was reported.
std::optional<std::string> TitleFromUtf8(std::string_view utf8);

// The position of the note "#N" or the first note titled selector (UTF-8); -1 after the
// failure was reported. file names the file in the message.
int FindNote(const TVelDocument& doc, std::string_view selector, const std::string& file);

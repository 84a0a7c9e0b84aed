// Text for velctl's line-based standard output (titles, grep's text lines, settings): control
// characters (C0, DEL and the C1 range U+0080 to U+009F) are written C-style escaped as the
// error messages write them (EscapedForTerminal: "\n", "\r", "\t", else "\x1b" byte by byte),
// so a title or a value can neither end its line early nor send a terminal a sequence. Other
// text, backslashes included, stays as it is; JSON output keeps its own escaping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Escapes in place the control characters of the UTF-8 text in out from offset from on.
void EscapeControlsFrom(std::string& out, size_t from);
// Appends a note's UTF-8 text, its control characters escaped.
void AppendNoteEscaped(std::string& out, std::string_view utf8);
// Appends the Windows-1252 text (settings) as UTF-8, its control characters escaped.
void AppendCp1252Escaped(std::string& out, std::string_view cp1252);

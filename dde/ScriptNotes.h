// What every automation path holds notes to before it stores them: one line-ending rule (CR
// LF), titles as the dialogs allow them, and note ids. An id is the note's serial: it names
// one note for as long as Vel runs, through renames and beside notes of the same title, and
// never a later note. Bytes are Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/NoteLimits.h"

class TVelDocument;

// The Add Note and Rename Note dialogs take at most this many characters (bytes here).
inline constexpr size_t ScriptTitleLimit = NoteTitleMaxChars;

// The position of the note with id in doc, or -1. Reads only notes that are in the list, so a
// document that replaced another is safe to ask.
int FindNoteId(const TVelDocument& doc, uint32_t id);

// text with every bare LF and bare CR made CR LF, as the editor stores typed lines.
std::string WithCrLf(std::string_view text);

// Why title cannot be a note's title ("Refused: ..."), or empty when it can.
std::string TitleProblem(std::string_view title);

// The limits a note's title and text are held to wherever they are entered: the program's
// dialogs and editor, velctl and automation. Each limit is written here once; a site that counts
// in other units than the limit says uses the named form of it below.
#pragma once

#include <cstddef>

// The longest title the Add and Rename dialogs accept (a buffer of 128 with its terminator),
// counted as each entry path counts characters: UTF-16 units in the dialogs, code points in
// velctl, bytes in Windows-1252 automation.
inline constexpr size_t NoteTitleMaxChars = 127;
// Where a title is cut by bytes (a merge's marked title, a copy's numbered title), the same
// number counts bytes, so such a title fits the dialogs in any of their units.
inline constexpr size_t NoteTitleMaxBytes = NoteTitleMaxChars;

// The most bytes (UTF-8, line breaks as CR LF) the editor lets a note's text reach.
inline constexpr size_t NoteTextMaxBytes = 63'999;

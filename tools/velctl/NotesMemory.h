// Memory for the notes of a large file read by a velctl run. Its notes are many small blocks of
// the heap, and a process just started faults on every page of them, one at a time; the heap is
// grown to their size once, ahead of the read, in huge pages where the system has them, so that
// the read faults a few times instead of tens of thousands. Process-wide: for velctl's runs only.
#pragma once

#include <cstdint>

// Makes room in the heap for the notes of a file of fileSize bytes; nothing for a small file.
// The memory stays with the process, as the notes do (TNoteArray::LeaveNotesToExit).
void ReserveNotesMemory(int64_t fileSize);

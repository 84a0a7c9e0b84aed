// The program's DDE interface: the service "Vel", the topic "Editor" with the items and
// commands that report and change the open notes document and its current note, and the item
// "Version" of the "System" topic. The topic borrows the application for as long as it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dde/TKDdeApplication.h"
#include "model/NoteLimits.h"

inline constexpr const char* DdeServiceName = "Vel";
inline constexpr const char* DdeEditorTopic = "Editor";
// The editor holds at most this many bytes of text.
inline constexpr size_t EditorTextLimit = NoteTextMaxBytes;
// A title must fit the 16-bit length field of the notes file.
inline constexpr size_t NoteTitleLimit = 0xFFFF;

// The items whose values are paths: their bytes are the file system's (shown as UTF-8), not
// Windows-1252 text. Execute strings arrive as UTF-8; their path arguments stay bytes and
// their note text arguments are converted.
bool IsFileNameItem(std::string_view item);

// Starts the server and defines the topic's items and commands; false when the server could
// not start.
bool StartDdeTopic(TKDdeApplication& application);
// Stops the server; the application is no longer used afterwards.
void StopDdeTopic();

// A poke or execute string that waited for the user acts on the note that was current when it
// arrived, wherever that note went, and fails when it is gone. The transport takes the id of
// the current note (0: none) at arrival and binds it while the transaction runs; a NoteSelect
// or a new document in the transaction binds the note then current.
uint32_t HeldNoteId();
// nullopt: the current note, as for a transaction served at once.
void BindHeldNote(std::optional<uint32_t> id);
// After the transaction: it was refused because its note is gone, or for a character that
// Windows-1252 cannot hold.
bool HeldNoteGone();
bool RefusedUnconvertible();
// How many changes of other programs are waiting; Status answers "Busy" while any are.
void SetHeldChanges(size_t count);

// The instance identifier of the running server (0 when none).
uint32_t DdeInstanceId();

// The program's DDE interface: the service "Vel", the topic "Editor" with the items and
// commands that report and change the open notes document and its current note, and the item
// "Version" of the "System" topic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "dde/TKDdeApplication.h"
#include "model/NoteLimits.h"

class TDdeInstance;
class TDdeServer;
class TKDesktop;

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

// The topic on its own server, for as long as the object lives. The application and the desktop
// that asks the user (the questions of an open run for another program) are borrowed.
class TEditorTopic {
public:
    TEditorTopic(TKDdeApplication& application, TKDesktop& user);
    ~TEditorTopic();
    TEditorTopic(const TEditorTopic&) = delete;
    TEditorTopic& operator=(const TEditorTopic&) = delete;

    TDdeServer& Server();
    TDdeInstance& Library();

    // A poke or execute string that waited for the user acts on the note that was current when
    // it arrived, wherever that note went, and fails when it is gone. The transport takes the
    // id of the current note (0: none) at arrival and binds it while the transaction runs; a
    // NoteSelect or a new document in the transaction binds the note then current.
    uint32_t HeldNoteId() const;
    // nullopt: the current note, as for a transaction served at once.
    void BindHeldNote(std::optional<uint32_t> id);
    // After the transaction: it was refused because its note is gone, or for a character that
    // Windows-1252 cannot hold.
    bool HeldNoteGone() const;
    bool RefusedUnconvertible() const;
    // How many changes of other programs are waiting; Status answers "Busy" while any are.
    void SetHeldChanges(size_t count);

    class TImpl; // the handlers and the state they share

private:
    std::unique_ptr<TImpl> Impl;
};

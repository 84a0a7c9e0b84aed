// Numbered texts and message boxes. Every message the user sees goes through these: the text
// comes from the string table, placeholders %1..%9 are filled in, and the box has the caption
// "Vel". These functions neither beep nor log; callers beep where the design asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TKDesktop.h"

struct TKResult;
struct TSaveError;

// The text of string resource id (at most 255 characters); empty when there is none.
std::string LoadText(unsigned id);

// A modal message box with caption "Vel" on the desktop the caller was handed; returns the
// button pressed.
int ShowMessage(TKDesktop& user, std::string_view text, int flags);
int ShowMessageId(TKDesktop& user, unsigned id, int flags);
int ShowMessage(TKDesktop& user, const TUtf8Text& text, int flags);
int ShowFileMessage(TKDesktop& user, unsigned id, std::string_view path, int flags);

// Replaces %1..%n (n = number of arguments given) once each, left to right; inserted text is
// never searched again. There is no escape for '%'.
std::string FormatText(std::string_view pattern, std::string_view first,
    std::optional<std::string_view> second = std::nullopt,
    std::optional<std::string_view> third = std::nullopt);
std::string FormatTextId(unsigned id, std::string_view first,
    std::optional<std::string_view> second = std::nullopt,
    std::optional<std::string_view> third = std::nullopt);

// Message id with %1 filled by a file name: the text in UTF-8, the name as the file system
// has it (invalid bytes escaped), never read as Windows-1252.
TUtf8Text FormatFileTextId(unsigned id, std::string_view path);

// The refusal of characters a note cannot hold: each by name and code point, then the reason.
std::string UnstorableMessage(const std::vector<char32_t>& refused);
// The refusal of text that would take a note to length bytes, past its limit of limit bytes.
std::string NoteLimitMessage(int limit, int length);
// The text of message id followed by why the save failed and the file it concerns:
// "Error writing file\n/home/a/notes.vel: No space left on device". Just the message when the
// error names no cause. The result is UTF-8, the file name shown as the file system has it.
TUtf8Text SaveErrorText(unsigned id, const TSaveError& error);
TUtf8Text SaveErrorText(const TUtf8Text& message, const TSaveError& error);
// Message id, then the file and why it failed: "Error reading file\n/home/a/n.vel: Not a notes
// file of this type". cause is UTF-8; the result is UTF-8.
TUtf8Text FileCauseText(unsigned id, std::string_view path, std::string_view cause);
// What a failed result says (UTF-8), in the words of the two above: its text id, then the file
// and the cause (the detail, else a save's refusal or the system's reason). Empty when the
// result is not a failure or has no text id.
TUtf8Text ResultText(const TKResult& result);
// The same for a message already in the caller's encoding (velctl's UTF-8 console texts); the
// name is put in as its bytes.
std::string SaveErrorText(std::string_view message, const TSaveError& error);

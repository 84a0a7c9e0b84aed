// Numbered texts and message boxes. Every message the user sees goes through these: the text
// comes from the string table, placeholders %1..%9 are filled in, and the box has the caption
// "Vel". These functions neither beep nor log; callers beep where the design asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct TSaveError;

// The text of string resource id (at most 255 characters); empty when there is none.
std::string LoadText(unsigned id);

// A modal message box with caption "Vel"; returns the button pressed.
int ShowMessage(std::string_view text, int flags);
int ShowMessageId(unsigned id, int flags);

// Replaces %1..%n (n = number of arguments given) once each, left to right; inserted text is
// never searched again. There is no escape for '%'.
std::string FormatText(std::string_view pattern, std::string_view first,
    std::optional<std::string_view> second = std::nullopt,
    std::optional<std::string_view> third = std::nullopt);
std::string FormatTextId(unsigned id, std::string_view first,
    std::optional<std::string_view> second = std::nullopt,
    std::optional<std::string_view> third = std::nullopt);

// The text of message id followed by why the save failed and the file it concerns:
// "Error writing file\n/home/a/notes.vel: No space left on device". Just the message when the
// error names no cause.
std::string SaveErrorText(unsigned id, const TSaveError& error);
std::string SaveErrorText(std::string_view message, const TSaveError& error);

// The two password questions of the notes document: the password of an encrypted file being
// read, and a new password for an encrypted document saved without one. The program hands its
// document the prompts to ask through (the dialogs' rules in the application, a terminal prompt
// in velctl, a script in tests); an empty prompt counts as cancelled.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "formats/TProtection.h"

// What a question is about: the protection of the file (the prompt can tell the user that a
// legacy file is weak) and, for a file being read, its path as the file system names it, so the
// prompt can name it; empty when there is none.
struct TPasswordQuestion {
    TProtection Protection = TProtection::Strong;
    std::string_view Path;
};

// Fills password and returns true, or returns false when the user cancels or refuses.
using TPasswordPrompt
    = std::function<bool(std::string& password, const TPasswordQuestion& question)>;

struct TPasswordPrompts {
    TPasswordPrompt FilePassword;
    TPasswordPrompt NewPassword;
};

// Asks prompt; false when there is none.
bool AskThrough(
    const TPasswordPrompt& prompt, std::string& password, const TPasswordQuestion& question = {});

// The two password questions of the notes document: the password of an encrypted file being
// read, and a new password for an encrypted document saved without one. Each is a replaceable
// hook so the dialogs' rules (and, in velctl, a terminal prompt) can stand behind it; without
// one installed both questions count as cancelled.
#pragma once

#include <functional>
#include <string>

// Fills password and returns true, or returns false when the user cancels or refuses.
using TPasswordPrompt = std::function<bool(std::string& password)>;

bool AskFilePassword(std::string& password);
bool AskNewPassword(std::string& password);

// Install a prompt (an empty one restores "cancelled"); each returns the previous prompt.
TPasswordPrompt SetFilePasswordPrompt(TPasswordPrompt prompt);
TPasswordPrompt SetNewPasswordPrompt(TPasswordPrompt prompt);

// The two password questions of the notes document: the password of an encrypted file being
// read, and a new password for an encrypted document saved without one. Each is a replaceable
// hook so the dialogs' rules (and, in velctl, a terminal prompt) can stand behind it; without
// one installed both questions count as cancelled.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "formats/TProtection.h"

// Fills password and returns true, or returns false when the user cancels or refuses.
using TPasswordPrompt = std::function<bool(std::string& password)>;

bool AskFilePassword(std::string& password);
bool AskNewPassword(std::string& password);
// The same questions about a file of the given protection: the prompt can tell the user that a
// legacy file is weak (AskedProtection, while the question is open).
bool AskFilePassword(std::string& password, TProtection protection);
bool AskNewPassword(std::string& password, TProtection protection);
// The open question about the file at path (the file system's bytes), so the prompt can name it.
bool AskFilePassword(std::string& password, TProtection protection, std::string_view path);
// The protection of the file the open question is about; strong while none is asked.
TProtection AskedProtection();
// The file the open question is about; empty while none is asked or it names none.
const std::string& AskedPath();

// Install a prompt (an empty one restores "cancelled"); each returns the previous prompt.
TPasswordPrompt SetFilePasswordPrompt(TPasswordPrompt prompt);
TPasswordPrompt SetNewPasswordPrompt(TPasswordPrompt prompt);

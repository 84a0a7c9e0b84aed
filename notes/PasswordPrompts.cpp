/*
 * Routes the two password questions to separately installed callbacks, so replacing one leaves the
 * other in place.
 */
#include "notes/PasswordPrompts.h"

#include <utility>

namespace {

TPasswordPrompt FilePasswordPrompt;
TPasswordPrompt NewPasswordPrompt;

bool Ask(const TPasswordPrompt& prompt, std::string& password)
{
    // The test comes first because calling an empty std::function throws std::bad_function_call.
    return prompt && prompt(password);
}

} // namespace

bool AskFilePassword(std::string& password)
{
    return Ask(FilePasswordPrompt, password);
}

bool AskNewPassword(std::string& password)
{
    return Ask(NewPasswordPrompt, password);
}

TPasswordPrompt SetFilePasswordPrompt(TPasswordPrompt prompt)
{
    return std::exchange(FilePasswordPrompt, std::move(prompt));
}

TPasswordPrompt SetNewPasswordPrompt(TPasswordPrompt prompt)
{
    return std::exchange(NewPasswordPrompt, std::move(prompt));
}

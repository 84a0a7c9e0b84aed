/*
 * Runs a question through its prompt, testing first for an empty std::function, which would throw
 * if called.
 */
#include "document/PasswordPrompts.h"

bool AskThrough(
    const TPasswordPrompt& prompt, std::string& password, const TPasswordQuestion& question)
{
    return prompt && prompt(password, question);
}

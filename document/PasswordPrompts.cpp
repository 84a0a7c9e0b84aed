#include "document/PasswordPrompts.h"

#include <utility>

namespace {

TPasswordPrompt FilePasswordPrompt;
TPasswordPrompt NewPasswordPrompt;
TProtection Asked = TProtection::Strong;
std::string AskedFile;

bool Ask(const TPasswordPrompt& prompt, std::string& password)
{
    return prompt && prompt(password);
}

bool Ask(const TPasswordPrompt& prompt, std::string& password, TProtection protection)
{
    const TProtection before = std::exchange(Asked, protection);
    const bool given = Ask(prompt, password);
    Asked = before;
    return given;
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

bool AskFilePassword(std::string& password, TProtection protection)
{
    return Ask(FilePasswordPrompt, password, protection);
}

bool AskNewPassword(std::string& password, TProtection protection)
{
    return Ask(NewPasswordPrompt, password, protection);
}

bool AskFilePassword(std::string& password, TProtection protection, std::string_view path)
{
    std::string before = std::exchange(AskedFile, std::string(path));
    const bool given = Ask(FilePasswordPrompt, password, protection);
    AskedFile = std::move(before);
    return given;
}

const std::string& AskedPath()
{
    return AskedFile;
}

TProtection AskedProtection()
{
    return Asked;
}

TPasswordPrompt SetFilePasswordPrompt(TPasswordPrompt prompt)
{
    return std::exchange(FilePasswordPrompt, std::move(prompt));
}

TPasswordPrompt SetNewPasswordPrompt(TPasswordPrompt prompt)
{
    return std::exchange(NewPasswordPrompt, std::move(prompt));
}

#include "settings/Messages.h"

#include <cstring>

#include "platform/TKDesktop.h"
#include "platform/TKSafeSave.h"
#include "resources/StringTable.h"

std::string LoadText(unsigned id)
{
    std::string_view text = FindStringResource(id);
    return std::string(text.substr(0, 255));
}

int ShowMessage(std::string_view text, int flags)
{
    return Desktop().MessageBox(text, "Vel", flags);
}

int ShowMessageId(unsigned id, int flags)
{
    return ShowMessage(LoadText(id), flags);
}

std::string FormatText(std::string_view pattern, std::string_view first,
    std::optional<std::string_view> second, std::optional<std::string_view> third)
{
    const std::optional<std::string_view> args[3] = { first, second, third };
    const int count = third && second ? 3 : (second ? 2 : 1);
    std::string work(pattern);
    size_t pos = 0;
    while (true) {
        pos = work.find('%', pos);
        if (pos == std::string::npos || pos + 1 >= work.size())
            break;
        const char d = work[pos + 1];
        if (d < '0' || d > '9') {
            pos += 1;
            continue;
        }
        const int index = d - '0';
        if (index == 0 || index > count || !args[index - 1]) {
            pos += 2;
            continue;
        }
        work.replace(pos, 2, *args[index - 1]);
        pos += args[index - 1]->size();
    }
    return work;
}

std::string FormatTextId(unsigned id, std::string_view first,
    std::optional<std::string_view> second, std::optional<std::string_view> third)
{
    return FormatText(LoadText(id), first, second, third);
}

std::string SaveErrorText(unsigned id, const TSaveError& error)
{
    return SaveErrorText(LoadText(id), error);
}

std::string SaveErrorText(std::string_view message, const TSaveError& error)
{
    constexpr unsigned IdsCauseLayout = 10029;
    constexpr unsigned IdsNotRegularFile = 10030;
    constexpr unsigned IdsWriteProtected = 10031;
    std::string cause;
    switch (error.Refusal) {
    case TSaveError::TRefusal::NotRegularFile:
        cause = LoadText(IdsNotRegularFile);
        break;
    case TSaveError::TRefusal::WriteProtected:
        cause = LoadText(IdsWriteProtected);
        break;
    case TSaveError::TRefusal::None:
        if (error.Errno == 0)
            return std::string(message);
        cause = std::strerror(error.Errno);
        break;
    }
    return FormatTextId(IdsCauseLayout, message, error.Path, cause);
}

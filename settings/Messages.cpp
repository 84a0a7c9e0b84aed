/*
 * Builds message texts from string resources and hands them to the desktop's message box. A text
 * is loaded by id, its placeholders are filled by one shared formatter, and the box returns the
 * button pressed. Resource text is Windows-1252, so the paths that yield TUtf8Text convert the
 * pattern before a file name goes in. Failures of saves and other operations end in one layout of
 * message, file and cause. Nothing here keeps state between calls.
 */
#include "settings/Messages.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
#include "platform/TKResult.h"
#include "platform/TKSafeSave.h"
#include "resources/StringTable.h"
#include "resources/TextIds.h"

std::string LoadText(unsigned id)
{
    // The cut counts bytes of the unconverted resource, one per character, so it cannot split a
    // character as a cut after the UTF-8 conversion could.
    std::string_view text = FindStringResource(id);
    return std::string(text.substr(0, 255));
}

int ShowMessage(TKDesktop& user, std::string_view text, int flags)
{
    return user.MessageBox(text, "Vel", flags);
}

int ShowMessage(TKDesktop& user, const TUtf8Text& text, int flags)
{
    return user.MessageBox(text, "Vel", flags);
}

int ShowMessageId(TKDesktop& user, unsigned id, int flags)
{
    return ShowMessage(user, LoadText(id), flags);
}

int ShowFileMessage(TKDesktop& user, unsigned id, std::string_view path, int flags)
{
    return user.MessageBox(FormatFileTextId(id, path), "Vel", flags);
}

TUtf8Text FormatFileTextId(unsigned id, std::string_view path)
{
    // The name is put in after the pattern is converted, so none of its bytes are read as
    // Windows-1252 and no placeholder in it is filled.
    return { FormatText(Cp1252ToUtf8(LoadText(id)), FileNameToUtf8(path)) };
}

std::string FormatText(std::string_view pattern, std::string_view first,
    std::optional<std::string_view> second, std::optional<std::string_view> third)
{
    const std::optional<std::string_view> args[3] = { first, second, third };
    // A third argument without a second is not counted, so %2 and %3 then both stay in the text as
    // typed.
    const int count = third && second ? 3 : (second ? 2 : 1);
    std::string work(pattern);
    size_t pos = 0;
    while (true) {
        pos = work.find('%', pos);
        if (pos == std::string::npos || pos + 1 >= work.size())
            break;
        const char d = work[pos + 1];
        if (d < '0' || d > '9') {
            // Steps over the '%' alone, because the next character may start a placeholder: "%%1"
            // with "x" gives "%x".
            pos += 1;
            continue;
        }
        const int index = d - '0';
        if (index == 0 || index > count || !args[index - 1]) {
            // %0 and numbers beyond the arguments given stay in the result unchanged.
            pos += 2;
            continue;
        }
        work.replace(pos, 2, *args[index - 1]);
        // Continues behind the inserted text, so a "%1" inside a file name is shown literally and
        // cannot make the loop run forever.
        pos += args[index - 1]->size();
    }
    return work;
}

std::string FormatTextId(unsigned id, std::string_view first,
    std::optional<std::string_view> second, std::optional<std::string_view> third)
{
    return FormatText(LoadText(id), first, second, third);
}

TUtf8Text SaveErrorText(unsigned id, const TSaveError& error)
{
    return SaveErrorText(TUtf8Text { Cp1252ToUtf8(LoadText(id)) }, error);
}

TUtf8Text SaveErrorText(const TUtf8Text& message, const TSaveError& error)
{
    // Works on a copy because the caller's error must keep the raw path.
    TSaveError shown = error;
    shown.Path = FileNameToUtf8(error.Path);
    return { SaveErrorText(std::string_view(message.Bytes), shown) };
}

TUtf8Text FileCauseText(unsigned id, std::string_view path, std::string_view cause)
{
    return { FormatText(Cp1252ToUtf8(LoadText(IdsCauseLayout)), Cp1252ToUtf8(LoadText(id)),
        FileNameToUtf8(path), cause) };
}

TUtf8Text ResultText(const TKResult& result)
{
    if (result.Code != TKResultCode::Failed || result.TextId == 0)
        return {};
    // A refusal takes precedence over the detail; the detail is used when the result carries no
    // refusal.
    if (result.Refusal == TSaveError::TRefusal::None && !result.Detail.empty())
        return FileCauseText(result.TextId, result.Path, result.Detail);
    return SaveErrorText(result.TextId, result.SaveError());
}

std::string SaveErrorText(std::string_view message, const TSaveError& error)
{
    std::string cause;
    switch (error.Refusal) {
    case TSaveError::TRefusal::NotRegularFile:
        cause = LoadText(IdsNotRegularFile);
        break;
    case TSaveError::TRefusal::WriteProtected:
        cause = LoadText(IdsWriteProtected);
        break;
    case TSaveError::TRefusal::Locked:
        cause = error.Holder ? FormatTextId(IdsLockedBy, std::to_string(error.Holder))
                             : LoadText(IdsLocked);
        break;
    case TSaveError::TRefusal::ChangedMeanwhile:
        cause = LoadText(IdsChangedMeanwhile);
        break;
    case TSaveError::TRefusal::NotesNotStorable:
        cause = error.Cause;
        break;
    case TSaveError::TRefusal::None:
        // No refusal and no error number means no known cause, so the layout with file and cause
        // is skipped.
        if (error.Errno == 0)
            return std::string(message);
        cause = std::strerror(error.Errno);
        break;
    }
    return FormatTextId(IdsCauseLayout, message, error.Path, cause);
}

namespace {

// 63999 as "63,999": the limit is read by people.
std::string Grouped(int n)
{
    std::string digits = std::to_string(n);
    // Works from the right so that positions still to come stay valid: 1234567 becomes "1234,567",
    // then "1,234,567". Negative numbers get no commas.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0 && digits[0] != '-'; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

} // namespace

std::string UnstorableMessage(const std::vector<char32_t>& refused)
{
    std::string names;
    for (const char32_t c : refused)
        names += (names.empty() ? "" : "\n") + CharacterName(c);
    // The reason is appended after formatting, so a '%' in it is never taken for a placeholder.
    return FormatTextId(IdsNoteCannotHold, names) + "\n\n" + LoadText(IdsUnstorableReason);
}

std::string NoteLimitMessage(int limit, int length)
{
    return FormatTextId(IdsNoteLimit, Grouped(limit), Grouped(length));
}

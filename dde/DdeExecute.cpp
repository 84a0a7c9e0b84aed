#include "dde/DdeExecute.h"

#include "platform/CodePage.h"
#include "platform/TDdeInstance.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Plain ASCII whatever the locale, so an accented letter ends a command name or an unquoted
// argument.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Anything else needs quotes. In (-5) the argument ends empty at the minus sign, and the list is
// then refused.
bool IsPlainArgument(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '$' || c == '.' || c == '_';
}

// Compares byte by byte with letter case folded by Windows-1252. The casts keep bytes from 0x80 up
// from turning negative.
bool SameNameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase1252(static_cast<unsigned char>(a[i]))
            != FoldCase1252(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void SkipBlanks(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// One argument from text[pos]; pos then stands on the character that ended it.
std::string ParseArgument(std::string_view text, size_t& pos)
{
    std::string arg;
    if (pos >= text.size() || text[pos] != '"') {
        while (pos < text.size() && IsPlainArgument(text[pos]))
            arg += text[pos++];
        return arg;
    }
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos];
        // A doubled quote stands for one quote and must be tested before the closing one: "a""b"
        // gives a"b.
        if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
            arg += '"';
            pos += 2;
        } else if (c == '"') {
            ++pos;
            break;
        } else if (c == '\\' && pos + 1 < text.size()) {
            arg += text[pos + 1];
            pos += 2;
        } else {
            arg += c;
            ++pos;
        }
    }
    // An unclosed quote also ends here, with pos at the end of the text, which ParseArguments then
    // refuses.
    return arg;
}

// The argument list after its "(": every argument counts, even an empty one. Only white space
// may stand between an argument and the closing parenthesis.
bool ParseArguments(std::string_view text, size_t& pos, std::vector<std::string>& args)
{
    for (;;) {
        SkipBlanks(text, pos);
        // "()" gives one empty argument and "(a,)" gives two, so a command that allows no
        // arguments has to be written without parentheses.
        args.push_back(ParseArgument(text, pos));
        if (pos >= text.size())
            return false;
        const char end = text[pos++];
        if (end == ',')
            continue;
        if (end == ')')
            return true;
        // Any other character would be swallowed, silently cutting the argument short.
        if (!IsBlank(end))
            return false;
        // "(a )" is accepted, but "(a b)" and "(a ,b)" are not.
        SkipBlanks(text, pos);
        if (pos >= text.size() || text[pos] != ')')
            return false;
        ++pos;
        return true;
    }
}

void StoreResult(TDdeServer& server, THsz topicName, THConv conv, std::string_view text)
{
    DdeConversation* record = server.FindConversation(conv);
    DdeTopic* topic = server.FindTopic(topicName);
    if (!record || !topic || record->ResultItem == THsz::None)
        return;
    DdeItem* item = server.FindItem(*topic, record->ResultItem);
    if (!item)
        return;
    THData old = item->ResultData;
    item->ResultData = server.TextData(text.substr(0, 255), item->NameHandle.Get(), CF_TEXT);
    server.Library().FreeDataHandle(old);
}

// A result answers one request, and only the conversation that asked for it.
THData DeliverResult(TDdeServer& server, unsigned format, THsz topicName, THsz itemName)
{
    DdeTopic* topic = server.FindTopic(topicName);
    DdeItem* item = topic ? server.FindItem(*topic, itemName) : nullptr;
    if (!item || item->Owner != server.Transaction())
        return THData::None;
    THData data = item->ResultData;
    item->ResultData = THData::None;
    if (data == THData::None)
        data = server.TextData("", item->NameHandle.Get(), format);
    server.DropItem(*item);
    return data;
}

} // namespace

DdeCommand* FindCommand(DdeTopic& topic, std::string_view name)
{
    for (DdeCommand& command : topic.Commands)
        if (SameNameText(command.Name, name))
            return &command;
    return nullptr;
}

// Returns nothing on success, otherwise the error text. On success pos stands past the "]" and any
// blanks after it, so trailing blanks do not look like another group to the caller. The command
// pointer leads into the topic's table and holds only while that table is unchanged.
std::optional<std::string_view> ParseCommandGroup(
    std::string_view text, size_t& pos, DdeTopic& topic, TDdeCommandGroup& group)
{
    group = {};
    SkipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != '[')
        return "Missing '['";
    ++pos;
    SkipBlanks(text, pos);
    // A name is a letter followed by letters or digits. For "[1x]" it stays empty and the group is
    // an invalid command.
    const size_t nameStart = pos;
    if (pos < text.size() && IsLetter(text[pos]))
        while (++pos < text.size() && (IsLetter(text[pos]) || IsDigit(text[pos])))
            ;
    group.Command
        = pos > nameStart ? FindCommand(topic, text.substr(nameStart, pos - nameStart)) : nullptr;
    if (!group.Command)
        return "Invalid Command";
    SkipBlanks(text, pos);
    // The increment steps over the "(" and hands on pos itself, which ParseArguments then moves
    // past the ")".
    if (pos < text.size() && text[pos] == '(' && !ParseArguments(text, ++pos, group.Args))
        return "Missing ')'";
    SkipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != ']')
        return "Missing ']'";
    ++pos;
    // Counted only after the closing bracket, so a syntax error is reported before a wrong number
    // of arguments.
    if (group.Args.size() < group.Command->MinArgs)
        return "Too few arguments";
    if (group.Args.size() > group.Command->MaxArgs)
        return "Too many arguments";
    SkipBlanks(text, pos);
    return std::nullopt;
}

bool RunCommandString(DdeTopic& topic, THConv conv, std::string_view text)
{
    TDdeServer& server = *topic.Server;
    // Handlers may run nested message loops, so the topic is looked up again for each group.
    const THsz topicName = topic.NameHandle.Get();
    size_t pos = 0;
    for (size_t groups = 0; pos < text.size(); ++groups) {
        if (groups > 0 && groups % CommandGroupsPerYield == 0 && server.Yield)
            server.Yield();
        DdeTopic* current = server.FindTopic(topicName);
        if (!current)
            return false;
        if (groups == MaxCommandGroups) {
            StoreResult(server, topicName, conv, "Too many commands");
            server.RefuseWith("Too many commands");
            return false;
        }
        TDdeCommandGroup group;
        if (std::optional<std::string_view> error = ParseCommandGroup(text, pos, *current, group)) {
            StoreResult(server, topicName, conv, *error);
            server.RefuseWith(*error);
            return false;
        }
        std::string result;
        const TDdeCommandHandler handler = group.Command->Handler;
        const bool done = handler && handler(*current, result, group.Args);
        StoreResult(server, topicName, conv, result);
        if (!done) {
            if (!result.empty())
                server.RefuseWith(result);
            return false;
        }
    }
    return true;
}

bool ResultCommand(DdeTopic& topic, std::string& result, std::span<const std::string> args)
{
    TDdeServer& server = *topic.Server;
    DdeConversation* record = server.FindConversation(server.Transaction());
    if (!record || record->TopicHandle != topic.NameHandle.Get() || args.size() != 1
        || args[0].empty())
        return false;
    // The result item may not take over an item of the topic or another conversation's result.
    if (DdeItem* existing = server.FindItem(topic, args[0]);
        existing && existing->Owner != record->Conversation)
        return false;
    if (record->ResultItem != THsz::None)
        if (DdeItem* old = server.FindItem(topic, record->ResultItem))
            server.DropItem(*old);
    DdeItem* item = server.DefineItem(topic.Name, args[0], { CF_TEXT },
        [&server](unsigned format, THsz topicName, THsz itemName) {
            return DeliverResult(server, format, topicName, itemName);
        },
        {});
    if (!item)
        return false;
    item->Owner = record->Conversation;
    record->ResultItem = item->NameHandle.Get();
    return true;
}

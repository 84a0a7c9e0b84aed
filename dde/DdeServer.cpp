#include "dde/DdeServer.h"

#include <algorithm>
#include <array>

#include "dde/DdeExecute.h"

namespace {

constexpr std::string_view SystemTopic = "System";

std::string TabList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) {
        // The tab goes before a name once the list has text, so TEXT and DIB give TEXT, a tab,
        // DIB, with no tab at the end.
        if (!list.empty())
            list += '\t';
        list += name;
    }
    return list;
}

std::vector<std::string> ItemNames(const DdeTopic& topic)
{
    std::vector<std::string> names;
    for (const DdeItem& item : topic.Items)
        names.push_back(item.Name);
    return names;
}

} // namespace

TDdeServer::TDdeServer(std::string_view serviceName, TDdeCallback* fallback)
    : Instance(*this)
    , Fallback(fallback)
    , ServiceHold(Instance.HoldString(serviceName))
{
    DefineItem(SystemTopic, "Topics", { CF_TEXT },
        [this](unsigned format, THsz topic, THsz item) { return TopicsValue(format, topic, item); },
        {});
    DefineItem(SystemTopic, "SysItems", { CF_TEXT }, ItemListRequest(), {});
    DefineItem(SystemTopic, "TopicItemList", { CF_TEXT }, ItemListRequest(), {});
    DefineItem(SystemTopic, "Formats", { CF_TEXT }, FormatsRequest(), {});
    DefineItem(SystemTopic, "Protocols", { CF_TEXT },
        [this](unsigned format, THsz, THsz item) {
            return TextData("Execute Control 1", item, format);
        },
        {});
    Instance.NameService(ServiceHold.Get(), TDdeNameService::Register);
}

TDdeServer::~TDdeServer()
{
    Instance.NameService(ServiceHold.Get(), TDdeNameService::Unregister);
    for (DdeTopic& topic : TopicList)
        for (DdeItem& item : topic.Items)
            Instance.FreeDataHandle(item.ResultData);
    // The records' names are freed into the instance's table, so they go before the instance.
    ConversationList.clear();
    TopicList.clear();
    ServiceHold.Reset();
}

bool TDdeServer::SameName(THsz a, THsz b) const
{
    return a != THsz::None && Instance.CompareStringHandles(a, b) == 0;
}

// Every format of the topic's items (of all topics for "System"), each once, in order of
// first appearance; the answer has room for 127.
std::vector<std::string> TDdeServer::FormatNames(const DdeTopic& asked)
{
    const DdeTopic* system = FindTopic(SystemTopic);
    const bool all = system && SameName(asked.NameHandle.Get(), system->NameHandle.Get());
    std::vector<unsigned> formats;
    for (const DdeTopic& topic : TopicList) {
        if (!all && &topic != &asked)
            continue;
        for (const DdeItem& item : topic.Items)
            for (unsigned format : item.Formats)
                if (formats.size() < 127
                    && std::find(formats.begin(), formats.end(), format) == formats.end())
                    formats.push_back(format);
    }
    std::vector<std::string> names;
    for (unsigned format : formats)
        names.push_back(FormatName(format));
    return names;
}

THData TDdeServer::TopicsValue(unsigned format, THsz, THsz item)
{
    std::vector<std::string> names;
    for (const DdeTopic& each : TopicList)
        names.push_back(each.Name);
    return TextData(TabList(names), item, format);
}

TDdeRequestHandler TDdeServer::ItemListRequest()
{
    return [this](unsigned format, THsz topic, THsz item) {
        DdeTopic* asked = FindTopic(topic);
        return asked ? TextData(TabList(ItemNames(*asked)), item, format) : THData::None;
    };
}

TDdeRequestHandler TDdeServer::FormatsRequest()
{
    return [this](unsigned format, THsz topic, THsz item) {
        DdeTopic* asked = FindTopic(topic);
        return asked ? TextData(TabList(FormatNames(*asked)), item, format) : THData::None;
    };
}

void TDdeServer::ForgetResultItem(const DdeItem& item)
{
    for (DdeConversation& record : ConversationList)
        if (record.ResultItem == item.NameHandle.Get() && record.Conversation == item.Owner)
            record.ResultItem = THsz::None;
}

const char* TDdeServer::BusyReason(const std::function<bool()>& applicationBusy) const
{
    if (Executing > 0)
        return "another execute string is running";
    if (applicationBusy && applicationBusy())
        return "a dialog is open";
    return nullptr;
}

// Standard formats count from 1, hence the index format - 1: 1 gives TEXT, 7 gives OEMTEXT and 12
// gives WAVE, while 0 and 13 give an empty name.
std::string FormatName(unsigned format)
{
    static constexpr std::array<std::string_view, 12> Standard = { "TEXT", "BITMAP", "METAFILEPICT",
        "SYLK", "DIF", "TIFF", "OEMTEXT", "DIB", "PALETTE", "PENDATA", "RIFF", "WAVE" };
    // This platform registers no clipboard formats of its own, so others have no name.
    return format >= 1 && format <= Standard.size() ? std::string(Standard[format - 1])
                                                    : std::string();
}

std::string TDdeServer::DataText(THData data) const
{
    const std::string* bytes = Instance.GetData(data);
    return bytes ? std::string(CfTextOf(*bytes)) : std::string();
}

THData TDdeServer::TextData(std::string_view text, THsz item, unsigned format)
{
    std::string bytes(text);
    bytes.push_back('\0');
    return Instance.CreateDataHandle(bytes, item, format);
}

DdeTopic* TDdeServer::FindTopic(THsz name)
{
    for (DdeTopic& topic : TopicList)
        if (SameName(topic.NameHandle.Get(), name))
            return &topic;
    return nullptr;
}

DdeTopic* TDdeServer::FindTopic(std::string_view name)
{
    return FindTopic(Instance.HoldString(name).Get());
}

DdeItem* TDdeServer::FindItem(DdeTopic& topic, THsz name)
{
    for (DdeItem& item : topic.Items)
        if (SameName(item.NameHandle.Get(), name))
            return &item;
    return nullptr;
}

DdeItem* TDdeServer::FindItem(DdeTopic& topic, std::string_view name)
{
    return FindItem(topic, Instance.HoldString(name).Get());
}

DdeConversation* TDdeServer::FindConversation(THConv conv)
{
    for (DdeConversation& record : ConversationList)
        if (record.Conversation == conv)
            return &record;
    return nullptr;
}

DdeTopic* TDdeServer::DefineTopic(std::string_view name, TDdeExecuteHandler execute,
    TDdeRequestHandler defaultRequest, TDdePokeHandler defaultPoke)
{
    if (DdeTopic* topic = FindTopic(name)) {
        topic->ExecuteHandler = std::move(execute);
        topic->DefaultRequest = std::move(defaultRequest);
        topic->DefaultPoke = std::move(defaultPoke);
        return topic;
    }
    TDdeStringHold handle = Instance.HoldString(name);
    if (handle.Get() == THsz::None)
        return nullptr;
    DdeTopic& topic = TopicList.emplace_front();
    topic.Server = this;
    topic.Name = name;
    topic.NameHandle = std::move(handle);
    topic.ExecuteHandler = std::move(execute);
    topic.DefaultRequest = std::move(defaultRequest);
    topic.DefaultPoke = std::move(defaultPoke);
    DefineItem(name, "TopicItemList", { CF_TEXT }, ItemListRequest(), {});
    DefineItem(name, "Formats", { CF_TEXT }, FormatsRequest(), {});
    return &topic;
}

DdeItem* TDdeServer::DefineItem(std::string_view topicName, std::string_view name,
    std::vector<unsigned> formats, TDdeRequestHandler request, TDdePokeHandler poke)
{
    DdeTopic* topic = FindTopic(topicName);
    if (!topic)
        topic = DefineTopic(topicName);
    if (!topic)
        return nullptr;
    TDdeStringHold probe = Instance.HoldString(name);
    DdeItem* item = FindItem(*topic, probe.Get());
    if (!item) {
        if (probe.Get() == THsz::None)
            return nullptr;
        item = &topic->Items.emplace_front();
        item->Name = name;
        item->NameHandle = std::move(probe);
        item->Topic = topic;
    }
    item->Formats = std::move(formats);
    item->Request = std::move(request);
    item->Poke = std::move(poke);
    return item;
}

DdeCommand* TDdeServer::DefineCommand(std::string_view topicName, std::string_view name,
    TDdeCommandHandler handler, unsigned minArgs, unsigned maxArgs)
{
    DdeTopic* topic = FindTopic(topicName);
    if (!topic)
        topic = DefineTopic(topicName);
    if (!topic || name.empty())
        return nullptr;
    DdeCommand* command = FindCommand(*topic, name);
    if (!command) {
        command = &topic->Commands.emplace_front();
        command->Topic = topic;
        command->Name = name;
    }
    command->Handler = std::move(handler);
    command->MinArgs = minArgs;
    command->MaxArgs = maxArgs;
    if (!FindCommand(*topic, "Result"))
        DefineCommand(topicName, "Result", ResultCommand, 1, 1);
    return command;
}

void TDdeServer::DropItem(DdeItem& item)
{
    ForgetResultItem(item);
    Instance.FreeDataHandle(item.ResultData);
    item.Topic->Items.remove_if([&item](const DdeItem& each) { return &each == &item; });
}

bool TDdeServer::DropItem(std::string_view topicName, std::string_view name)
{
    DdeTopic* topic = FindTopic(topicName);
    DdeItem* item = topic ? FindItem(*topic, name) : nullptr;
    if (!item)
        return false;
    DropItem(*item);
    return true;
}

bool TDdeServer::DropCommand(std::string_view topicName, std::string_view name)
{
    DdeTopic* topic = FindTopic(topicName);
    DdeCommand* command = topic ? FindCommand(*topic, name) : nullptr;
    if (!command)
        return false;
    topic->Commands.remove_if([command](const DdeCommand& each) { return &each == command; });
    return true;
}

bool TDdeServer::DropTopic(std::string_view name)
{
    DdeTopic* topic = FindTopic(name);
    if (!topic)
        return false;
    std::vector<THConv> ended;
    for (const DdeConversation& record : ConversationList)
        if (record.TopicHandle == topic->NameHandle.Get())
            ended.push_back(record.Conversation);
    ConversationList.remove_if([topic](const DdeConversation& record) {
        return record.TopicHandle == topic->NameHandle.Get();
    });
    while (!topic->Items.empty())
        DropItem(topic->Items.front());
    topic->Commands.clear();
    TopicList.remove_if([topic](const DdeTopic& each) { return &each == topic; });
    for (THConv conv : ended)
        Instance.Disconnect(conv);
    return true;
}

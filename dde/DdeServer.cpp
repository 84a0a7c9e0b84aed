/*
 * Keeps the one server's record of topics, items, commands and conversations, and answers the
 * standard items of the System topic from it. Definitions find or create a record by name and then
 * set its handlers; drops release what a record holds before removing it. Names are looked up
 * through the library instance, found by the id in the state, so ServerStart has to run before
 * anything is defined. ServerStop takes the parts down in the opposite order.
 */
#include "dde/DdeServer.h"

#include <algorithm>
#include <array>

#include "dde/DdeExecute.h"
#include "platform/TDdeInstance.h"

namespace {

// The one server's state: the library's callback has no context to find it by. Its records hold
// names in the library's registry, which is therefore made first and outlives it, so even a
// server nobody stopped frees its names into a live table when the process ends.
DdeServerState& StateOf()
{
    (void)TDdeInstance::Find(0);
    static DdeServerState state;
    return state;
}

// Assigning to State replaces the contents of the same static object and does not rebind the
// reference, so callers holding the result of ServerState() see the new contents after a start or
// stop.
DdeServerState& State = StateOf();
// Kept outside the state record, so resetting State leaves it alone; DefineTopic refuses while it
// is false.
bool Running = false;

constexpr std::string_view SystemTopic = "System";

TDdeInstance* Library()
{
    // The instance is looked up by id on each call and may be null, which is why the helpers below
    // test the result before using it.
    return TDdeInstance::Find(State.Instance);
}

// A name held while the caller needs it; a record that keeps it frees it when the record goes.
TDdeStringHold CreateName(std::string_view text)
{
    TDdeInstance* library = Library();
    return library ? library->HoldString(text) : TDdeStringHold();
}

void FreeData(THData data)
{
    if (TDdeInstance* library = Library())
        library->FreeDataHandle(data);
}

// A record whose own handle is None matches nothing, not even another None; otherwise equality is
// the library's comparison giving 0.
bool SameName(THsz a, THsz b)
{
    TDdeInstance* library = Library();
    return a != THsz::None && library && library->CompareStringHandles(a, b) == 0;
}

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

// Every format of the topic's items (of all topics for "System"), each once, in order of
// first appearance; the answer has room for 127.
std::vector<std::string> FormatNames(const DdeTopic& asked)
{
    const DdeTopic* system = FindTopic(SystemTopic);
    const bool all = system && SameName(asked.NameHandle.Get(), system->NameHandle.Get());
    std::vector<unsigned> formats;
    // The search covers formats gathered from earlier topics too, so two topics that both offer
    // CF_TEXT add it once.
    for (const DdeTopic& topic : State.Topics) {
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

THData TopicsValue(unsigned format, THsz topic, THsz item)
{
    std::vector<std::string> names;
    for (const DdeTopic& each : State.Topics)
        names.push_back(each.Name);
    return ServerTextData(TabList(names), item, format);
}

// Works from the topic handle it is passed, so this one handler serves SysItems in System and
// TopicItemList in whichever topic was asked.
THData ItemListValue(unsigned format, THsz topic, THsz item)
{
    DdeTopic* asked = FindTopic(topic);
    return asked ? ServerTextData(TabList(ItemNames(*asked)), item, format) : THData::None;
}

THData FormatsValue(unsigned format, THsz topic, THsz item)
{
    DdeTopic* asked = FindTopic(topic);
    return asked ? ServerTextData(TabList(FormatNames(*asked)), item, format) : THData::None;
}

THData ProtocolsValue(unsigned format, THsz topic, THsz item)
{
    return ServerTextData("Execute Control 1", item, format);
}

// Both the name and the owner must match: a conversation whose result item has the same name but
// another owner keeps its reference. DropItem calls this while the item's name handle still
// exists.
void ForgetResultItem(const DdeItem& item)
{
    for (DdeConversation& record : State.Conversations)
        if (record.ResultItem == item.NameHandle.Get() && record.Conversation == item.Owner)
            record.ResultItem = THsz::None;
}

} // namespace

DdeServerState& ServerState()
{
    return State;
}

void RefuseWith(std::string_view reason)
{
    if (TDdeInstance* library = Library())
        library->SetRefusalReason(reason);
}

const char* BusyReason(const std::function<bool()>& applicationBusy)
{
    // A running execute string is tested first, so the application's function is not called in
    // that case. An empty function counts as not busy.
    if (State.Executing > 0)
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

std::string ServerDataText(THData data)
{
    TDdeInstance* library = Library();
    const std::string* bytes = library ? library->GetData(data) : nullptr;
    return bytes ? std::string(CfTextOf(*bytes)) : std::string();
}

THData ServerTextData(std::string_view text, THsz item, unsigned format)
{
    TDdeInstance* library = Library();
    if (!library)
        return THData::None;
    // The terminating zero is part of the data, so a text of three characters makes four bytes.
    std::string bytes(text);
    bytes.push_back('\0');
    return library->CreateDataHandle(bytes, item, format);
}

DdeTopic* FindTopic(THsz name)
{
    for (DdeTopic& topic : State.Topics)
        if (SameName(topic.NameHandle.Get(), name))
            return &topic;
    return nullptr;
}

DdeTopic* FindTopic(std::string_view name)
{
    // The temporary hold lives to the end of the full expression, so the name stays held during
    // the whole search and is released afterwards.
    return FindTopic(CreateName(name).Get());
}

DdeItem* FindItem(DdeTopic& topic, THsz name)
{
    for (DdeItem& item : topic.Items)
        if (SameName(item.NameHandle.Get(), name))
            return &item;
    return nullptr;
}

DdeItem* FindItem(DdeTopic& topic, std::string_view name)
{
    return FindItem(topic, CreateName(name).Get());
}

DdeConversation* FindConversation(THConv conv)
{
    for (DdeConversation& record : State.Conversations)
        if (record.Conversation == conv)
            return &record;
    return nullptr;
}

bool ServerStart(std::string_view serviceName, uint32_t* instance, TDdeCallback fallback)
{
    if (Running)
        return false;
    TDdeInstance* library = TDdeInstance::Initialize(StdDDECallback);
    if (!library)
        return false;
    // The reset comes before the fields are filled, since it would wipe them. Instance must be set
    // before the definitions below, because Library() finds the instance by it.
    State = DdeServerState {};
    State.Fallback = fallback;
    State.Instance = library->Id();
    // The caller's variable is written only after a successful start; null is accepted.
    if (instance)
        *instance = State.Instance;
    State.ServiceName = serviceName;
    State.ServiceHandle = library->HoldString(serviceName);
    // Must be true before the definitions below, or DefineTopic would refuse to create the System
    // topic.
    Running = true;
    // This first call creates the System topic, and DefineTopic adds TopicItemList and Formats to
    // it. The later lines for those two find the existing items and set the same handlers again,
    // so the list reads Protocols, SysItems, Topics, Formats, TopicItemList.
    DefineItem(SystemTopic, "Topics", { CF_TEXT }, TopicsValue, {});
    DefineItem(SystemTopic, "SysItems", { CF_TEXT }, ItemListValue, {});
    DefineItem(SystemTopic, "TopicItemList", { CF_TEXT }, ItemListValue, {});
    DefineItem(SystemTopic, "Formats", { CF_TEXT }, FormatsValue, {});
    DefineItem(SystemTopic, "Protocols", { CF_TEXT }, ProtocolsValue, {});
    // The service name is registered last, when the System topic is complete.
    library->NameService(State.ServiceHandle.Get(), TDdeNameService::Register);
    return true;
}

DdeTopic* DefineTopic(std::string_view name, TDdeExecuteHandler execute,
    TDdeRequestHandler defaultRequest, TDdePokeHandler defaultPoke)
{
    if (!Running)
        return nullptr;
    // Redefining a topic replaces its three handlers, with empty ones where arguments are left
    // out, and keeps its items, commands and Busy function.
    if (DdeTopic* topic = FindTopic(name)) {
        topic->ExecuteHandler = std::move(execute);
        topic->DefaultRequest = std::move(defaultRequest);
        topic->DefaultPoke = std::move(defaultPoke);
        return topic;
    }
    // The name is made before the record, so a failure here leaves no topic without a handle in
    // the list.
    TDdeStringHold handle = CreateName(name);
    if (handle.Get() == THsz::None)
        return nullptr;
    DdeTopic& topic = State.Topics.emplace_front();
    topic.Name = name;
    topic.NameHandle = std::move(handle);
    topic.ExecuteHandler = std::move(execute);
    topic.DefaultRequest = std::move(defaultRequest);
    topic.DefaultPoke = std::move(defaultPoke);
    // The topic is already in the list with its handle, so DefineItem finds it and does not come
    // back here to create it.
    DefineItem(name, "TopicItemList", { CF_TEXT }, ItemListValue, {});
    DefineItem(name, "Formats", { CF_TEXT }, FormatsValue, {});
    return &topic;
}

DdeItem* DefineItem(std::string_view topicName, std::string_view name,
    std::vector<unsigned> formats, TDdeRequestHandler request, TDdePokeHandler poke)
{
    DdeTopic* topic = FindTopic(topicName);
    if (!topic)
        topic = DefineTopic(topicName);
    if (!topic)
        return nullptr;
    // One hold serves the search and, for a new item, moves into the record. An existing item
    // keeps its own handle, result data and owner; its formats and handlers are replaced.
    TDdeStringHold probe = CreateName(name);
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

DdeCommand* DefineCommand(std::string_view topicName, std::string_view name,
    TDdeCommandHandler handler, unsigned minArgs, unsigned maxArgs)
{
    DdeTopic* topic = FindTopic(topicName);
    if (!topic)
        topic = DefineTopic(topicName);
    if (!topic || name.empty())
        return nullptr;
    // Commands are found by text without regard to case, so defining fileopen after FileOpen
    // changes that command and keeps the first spelling.
    DdeCommand* command = FindCommand(*topic, name);
    if (!command) {
        command = &topic->Commands.emplace_front();
        command->Topic = topic;
        command->Name = name;
    }
    command->Handler = std::move(handler);
    command->MinArgs = minArgs;
    command->MaxArgs = maxArgs;
    // The first command of a topic brings Result with it. The inner call finds Result already in
    // the list when it reaches this test, so the recursion stops after one level.
    if (!FindCommand(*topic, "Result"))
        DefineCommand(topicName, "Result", ResultCommand, 1, 1);
    return command;
}

void DropItem(DdeItem& item)
{
    // References and result data are released while the item still exists. The removal then
    // destroys it, so the caller's reference must not be used afterwards.
    ForgetResultItem(item);
    FreeData(item.ResultData);
    item.Topic->Items.remove_if([&item](const DdeItem& each) { return &each == &item; });
}

bool DropItem(std::string_view topicName, std::string_view name)
{
    DdeTopic* topic = FindTopic(topicName);
    DdeItem* item = topic ? FindItem(*topic, name) : nullptr;
    if (!item)
        return false;
    DropItem(*item);
    return true;
}

bool DropCommand(std::string_view topicName, std::string_view name)
{
    DdeTopic* topic = FindTopic(topicName);
    DdeCommand* command = topic ? FindCommand(*topic, name) : nullptr;
    if (!command)
        return false;
    topic->Commands.remove_if([command](const DdeCommand& each) { return &each == command; });
    return true;
}

bool DropTopic(std::string_view name)
{
    DdeTopic* topic = FindTopic(name);
    if (!topic)
        return false;
    // The conversations are noted before their records go, as Disconnect needs them at the end.
    // The records go while the topic's name handle still exists to compare with.
    std::vector<THConv> ended;
    for (const DdeConversation& record : State.Conversations)
        if (record.TopicHandle == topic->NameHandle.Get())
            ended.push_back(record.Conversation);
    State.Conversations.remove_if([topic](const DdeConversation& record) {
        return record.TopicHandle == topic->NameHandle.Get();
    });
    // DropItem also frees result data, which clearing the list would not do. It removes the front
    // item on each pass, so the loop ends.
    while (!topic->Items.empty())
        DropItem(topic->Items.front());
    topic->Commands.clear();
    State.Topics.remove_if([topic](const DdeTopic& each) { return &each == topic; });
    // Disconnecting comes last, when neither the topic nor its conversation records can be found
    // any more.
    if (TDdeInstance* library = Library())
        for (THConv conv : ended)
            library->Disconnect(conv);
    return true;
}

void ServerStop()
{
    if (!Running)
        return;
    TDdeInstance* library = Library();
    if (library) {
        // The name is withdrawn first, and the result data is freed while both the items and the
        // instance still exist.
        library->NameService(State.ServiceHandle.Get(), TDdeNameService::Unregister);
        for (DdeTopic& topic : State.Topics)
            for (DdeItem& item : topic.Items)
                library->FreeDataHandle(item.ResultData);
    }
    // The records' names are freed into the instance's table, so they go before the instance.
    const uint32_t instance = State.Instance;
    State = DdeServerState {};
    if (library)
        TDdeInstance::Uninitialize(instance);
    Running = false;
}

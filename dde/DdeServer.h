// The general DDE server: one service name, a table of topics with their items and execute
// commands, the standard "System" topic answered by itself, and the callback that routes every
// transaction of its library instance to the handlers the application defines. A server is an
// object its wiring owns; it owns its instance and its records, which hold their names in the
// instance's string table, so the records go before the instance does. Everything runs on the
// UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DdeTypes.h"
#include "platform/TDdeInstance.h"
#include "platform/TDdeStringTable.h"
#include "platform/TScopedValue.h"

struct DdeTopic;
class TDdeServer;

using TDdeRequestHandler = std::function<THData(unsigned format, THsz topic, THsz item)>;
// True when the data was accepted.
using TDdePokeHandler = std::function<bool(unsigned format, THsz topic, THsz item, THData data)>;
// True on success; may write a result text (at most 255 characters are kept).
using TDdeCommandHandler
    = std::function<bool(DdeTopic& topic, std::string& result, std::span<const std::string> args)>;
// Receives whole execute strings; true on success.
using TDdeExecuteHandler = std::function<bool(THsz topic, THData data)>;

struct DdeItem {
    std::string Name;
    TDdeStringHold NameHandle;
    DdeTopic* Topic = nullptr;
    std::vector<unsigned> Formats;
    TDdeRequestHandler Request;
    TDdePokeHandler Poke;
    THData ResultData = THData::None; // result items only: the last command's result text
    THConv Owner = THConv::None; // result items only: the conversation whose Result command made it
};

struct DdeCommand {
    DdeTopic* Topic = nullptr;
    std::string Name;
    TDdeCommandHandler Handler;
    unsigned MinArgs = 0;
    unsigned MaxArgs = 0;
};

// Lists keep the newest entry first.
struct DdeTopic {
    TDdeServer* Server = nullptr;
    std::string Name;
    TDdeStringHold NameHandle;
    std::list<DdeItem> Items;
    TDdeExecuteHandler ExecuteHandler;
    TDdeRequestHandler DefaultRequest;
    TDdePokeHandler DefaultPoke;
    std::list<DdeCommand> Commands;
    // True while the application cannot take changes (a dialog of the user's is open): pokes
    // and execute strings are then answered busy, and the client may try again later.
    std::function<bool()> Busy;
};

struct DdeConversation {
    THConv Conversation;
    THsz TopicHandle;
    THsz ResultItem; // name handle of the result item, or none
};

// An execute string runs at most this many command groups; the rest fail with "Too many
// commands", so one transaction cannot hold the program for long.
inline constexpr size_t MaxCommandGroups = 4096;
// Groups run between two yields.
inline constexpr size_t CommandGroupsPerYield = 64;

class TDdeServer : private TDdeCallback {
public:
    // Registers serviceName with a new instance and defines the "System" topic. Transactions
    // the server does not handle go to fallback (not owned) when there is one.
    explicit TDdeServer(std::string_view serviceName, TDdeCallback* fallback = nullptr);
    // Ends every conversation; not from inside one of the server's own transactions.
    ~TDdeServer();
    TDdeServer(const TDdeServer&) = delete;
    TDdeServer& operator=(const TDdeServer&) = delete;

    TDdeInstance& Library() { return Instance; }
    const std::list<DdeConversation>& Conversations() const { return ConversationList; }
    // The conversation of the transaction being handled.
    THConv Transaction() const { return Current; }

    // Called between the command groups of a long execute string, so the program can repaint;
    // other pokes and execute strings are answered busy meanwhile.
    std::function<void()> Yield;

    // A handler's reason for refusing its transaction, which the client reads with the refusal.
    void RefuseWith(std::string_view reason) { Instance.SetRefusalReason(reason); }

    // Why a change a client asks for must wait: an execute string is running, or the
    // application is busy (a dialog is open). Null when the change may run now. The D-Bus
    // interface asks the same question, so both transports wait on the same state.
    const char* BusyReason(const std::function<bool()>& applicationBusy) const;

    DdeTopic* DefineTopic(std::string_view name, TDdeExecuteHandler execute = {},
        TDdeRequestHandler defaultRequest = {}, TDdePokeHandler defaultPoke = {});
    DdeItem* DefineItem(std::string_view topic, std::string_view item,
        std::vector<unsigned> formats, TDdeRequestHandler request, TDdePokeHandler poke);
    DdeCommand* DefineCommand(std::string_view topic, std::string_view command,
        TDdeCommandHandler handler, unsigned minArgs, unsigned maxArgs);
    bool DropItem(std::string_view topic, std::string_view item);
    bool DropCommand(std::string_view topic, std::string_view command);
    bool DropTopic(std::string_view topic);
    void DropItem(DdeItem& item);

    DdeTopic* FindTopic(THsz name);
    DdeTopic* FindTopic(std::string_view name);
    DdeItem* FindItem(DdeTopic& topic, THsz name);
    DdeItem* FindItem(DdeTopic& topic, std::string_view name);
    DdeConversation* FindConversation(THConv conv);

    // The CF_TEXT text of a data handle of the server's instance; empty when there is none.
    std::string DataText(THData data) const;
    // A new data handle holding text and its terminating zero.
    THData TextData(std::string_view text, THsz item, unsigned format);

private:
    THData Transaction(unsigned type, unsigned format, THConv conv, THsz hsz1, THsz hsz2,
        THData data, uintptr_t data1, uintptr_t data2) override;
    std::optional<THData> Dispatch(
        unsigned type, unsigned format, THConv conv, THsz topicName, THsz itemName, THData data);
    THData Execute(DdeTopic& topic, THConv conv, THData data);
    THData WildConnect(THsz topicName, THsz serviceName);
    void Forget(THConv conv);
    bool IsSelf(THConv conv) const;
    bool SameName(THsz a, THsz b) const;
    std::vector<std::string> FormatNames(const DdeTopic& asked);
    void ForgetResultItem(const DdeItem& item);
    THData TopicsValue(unsigned format, THsz topic, THsz item);
    TDdeRequestHandler ItemListRequest();
    TDdeRequestHandler FormatsRequest();

    // Declared first, so the records' names go back into a live table.
    TDdeInstance Instance;
    TDdeCallback* Fallback;
    TDdeStringHold ServiceHold;
    std::list<DdeTopic> TopicList;
    std::list<DdeConversation> ConversationList;
    THConv Current = THConv::None;
    int Executing = 0; // execute strings running (more than one only while yielding)
};

// The name of a clipboard format in a "Formats" answer.
std::string FormatName(unsigned format);

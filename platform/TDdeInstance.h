// Our stand-in for the DDE management library. An instance holds the string and data handles,
// the registered service names and the conversations of its clients, and delivers every
// transaction to the server's callback on the calling (user-interface) thread. The client side
// is for a transport: it opens conversations for a client identity, sends transactions and
// receives advise data through TDdeClientEvents. Whoever serves owns the instance; its callback
// must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DdeTypes.h"
#include "platform/TDdeStringTable.h"

struct TDdeConvInfo {
    TDdeClient Client;
    THsz Service;
    THsz Topic;
    unsigned Status; // ST_… flags
};

struct TDdeAdvise {
    THConv Conversation;
    std::string Topic;
    std::string Item;
    unsigned Format;
    std::string Data; // the bytes the server answered, a CF_TEXT terminator included
};

struct TDdeServiceTopic {
    std::string Service;
    std::string Topic;
};

// What the transport hears without asking: advise data and conversations the server ended.
class TDdeClientEvents {
public:
    virtual ~TDdeClientEvents() = default;
    virtual void Advise(TDdeClient client, const TDdeAdvise& advise) = 0;
    virtual void Disconnected(TDdeClient client, THConv conv) = 0;
};

enum class TDdeClientKind { Other, Self };
enum class TDdeNameService { Register, Unregister };

// The text of CF_TEXT bytes: up to the first zero byte, or all of them.
std::string_view CfTextOf(std::string_view bytes);

class TDdeInstance {
public:
    // Poke and execute data, and every data handle, hold at most this many bytes.
    static constexpr size_t MaxDataBytes = 256 * 1024;
    static constexpr size_t MaxClientConversations = 16;
    static constexpr size_t MaxAdviseLoops = 32; // per conversation

    // Every transaction goes to callback.
    explicit TDdeInstance(TDdeCallback& callback);
    // Ends every conversation: the clients hear of it, the callback does not. Not while one of
    // its transactions is running.
    ~TDdeInstance();
    TDdeInstance(const TDdeInstance&) = delete;
    TDdeInstance& operator=(const TDdeInstance&) = delete;

    // True while a transaction of the instance is being served.
    bool InTransaction() const { return Depth > 0 || Flushing; }

    // Server side: handles, names, status and advise.
    THsz CreateStringHandle(std::string_view text, int codePage = CP_WINANSI);
    // A new handle held for as long as the result lives; it must not outlive the instance.
    TDdeStringHold HoldString(std::string_view text) { return { Strings, Strings.Create(text) }; }
    bool KeepStringHandle(THsz hsz) { return Strings.Keep(hsz); }
    bool FreeStringHandle(THsz hsz) { return Strings.Free(hsz); }
    std::string QueryString(THsz hsz) const { return Strings.Query(hsz); }
    int CompareStringHandles(THsz a, THsz b) const { return Strings.Compare(a, b); }

    // None when bytes exceed MaxDataBytes. Answering a transaction with a handle hands it back
    // to the instance, which frees it; a handle received with a transaction is freed after it.
    THData CreateDataHandle(std::string_view bytes, THsz item, unsigned format);
    const std::string* GetData(THData data) const;
    bool FreeDataHandle(THData data);

    bool NameService(THsz service, TDdeNameService action);
    // Serves every advise loop on topic and item once the running transactions have returned.
    bool PostAdvise(THsz topic, THsz item);
    std::optional<TDdeConvInfo> QueryConvInfo(THConv conv) const;
    // Ends a conversation from the server side: the client hears of it, the callback does not.
    bool Disconnect(THConv conv);
    // The server's reason for refusing the transaction it is handling, for the client to read.
    void SetRefusalReason(std::string_view reason) { Reason = reason; }

    // Client side. Calls for a conversation of another client are refused, as is a second
    // transaction on a conversation whose previous one has not returned yet.
    TDdeClient OpenClient(TDdeClientKind kind);
    // Disconnects every conversation of the client and forgets it.
    void CloseClient(TDdeClient client);
    void SetClientEvents(TDdeClientEvents* events) { Events = events; }
    // The client's conversations that have not ended.
    std::vector<THConv> ConversationsOf(TDdeClient client) const;

    // An empty service means any registered service.
    THConv Connect(TDdeClient client, std::string_view service, std::string_view topic);
    // The services and topics that would accept a connection; empty names match any.
    std::vector<TDdeServiceTopic> WildConnect(
        TDdeClient client, std::string_view service, std::string_view topic);
    bool Disconnect(TDdeClient client, THConv conv);
    // The answer's bytes; nullopt when the server did not process the request.
    std::optional<std::string> Request(
        TDdeClient client, THConv conv, std::string_view item, unsigned format);
    bool Poke(TDdeClient client, THConv conv, std::string_view item, unsigned format,
        std::string_view data);
    // The command string travels as zero-terminated text.
    bool Execute(TDdeClient client, THConv conv, std::string_view commands);
    bool StartAdvise(TDdeClient client, THConv conv, std::string_view item, unsigned format);
    bool StopAdvise(TDdeClient client, THConv conv, std::string_view item, unsigned format);
    // Why the last transaction that returned failure was not processed: DMLERR_BUSY when the
    // server asked to be tried again later, with the server's reason when it gave one.
    unsigned GetLastError() const { return LastError; }
    const std::string& LastReason() const { return LastReasonText; }

    size_t StringHandleCount() const { return Strings.Count(); }
    size_t DataHandleCount() const { return Data.size(); }

private:
    struct TLoop {
        TDdeStringHold Item;
        unsigned Format;
    };
    struct TConversation {
        TDdeClient Client;
        TDdeStringHold Service;
        TDdeStringHold Topic;
        bool Self;
        std::vector<TLoop> Loops;
        bool InTransaction = false;
        bool Closing = false; // disconnect once the running transaction returns
        bool TellServer = true; // the disconnect came from the client
    };
    struct TDataRecord {
        std::string Bytes;
        TDdeStringHold Item;
        unsigned Format;
    };

    THData Call(unsigned type, unsigned format, THConv conv, THsz hsz1, THsz hsz2, THData data,
        uintptr_t data1 = 0, uintptr_t data2 = 0);
    // The conversation when client may start a transaction on it, else null.
    TConversation* Usable(TDdeClient client, THConv conv);
    // Runs one transaction on conv with a temporary item handle; none when the item is invalid.
    THData Transact(unsigned type, unsigned format, TDdeClient client, THConv conv,
        std::string_view item, THData data);
    void EndTransaction(THConv conv);
    void Forget(THConv conv);
    void FlushPending();
    // Finishes deferred disconnects and advise once no callback is running any more.
    void Settle()
    {
        if (Depth == 0)
            FlushPending();
    }
    void ServeAdvise(THsz topic, THsz item);
    THsz RegisteredService(std::string_view service);

    TDdeCallback& Callback;
    // Declared before every record that holds one of its handles, so it outlives them.
    TDdeStringTable Strings;
    std::map<THData, TDataRecord> Data;
    std::vector<TDdeStringHold> Services;
    std::map<TDdeClient, TDdeClientKind> Clients;
    std::map<THConv, TConversation> Conversations;
    std::vector<std::pair<TDdeStringHold, TDdeStringHold>> PendingAdvise; // topic and item
    std::set<THConv> PendingClose;
    TDdeClientEvents* Events = nullptr;
    std::string Reason; // of the transaction being handled
    unsigned LastError = DMLERR_NO_ERROR;
    std::string LastReasonText;
    int Depth = 0; // callbacks running
    bool Flushing = false;
    uint32_t LastData = 0;
    uint32_t LastConv = 0;
    uint32_t LastClient = 0;
};

/*
 * Keeps a DDE server's handles, service names and conversations in maps and turns client calls
 * into callbacks on the server. A transaction checks its conversation, marks it busy, runs the
 * callback through Call, which counts nesting in Depth, and clears the mark again. Closing
 * conversations and serving advise loops would disturb the maps under a running callback, so both
 * are queued and carried out by FlushPending once Settle finds Depth at zero. Calls that can queue
 * work therefore settle before they return.
 */
#include "platform/TDdeInstance.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Data handle numbers start above the yes and acknowledge answers, so neither is mistaken
// for data.
constexpr uint32_t FirstDataId = 0x10000;

} // namespace

std::string_view CfTextOf(std::string_view bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

TDdeInstance::TDdeInstance(TDdeCallback& callback)
    : Callback(callback)
{
}

TDdeInstance::~TDdeInstance()
{
    if (!Events)
        return;
    for (const auto& [conv, record] : Conversations)
        if (Clients.contains(record.Client))
            Events->Disconnected(record.Client, conv);
}

THsz TDdeInstance::CreateStringHandle(std::string_view text, int codePage)
{
    return codePage == CP_WINANSI ? Strings.Create(text) : THsz::None;
}

THData TDdeInstance::CreateDataHandle(std::string_view bytes, THsz item, unsigned format)
{
    if (bytes.size() > MaxDataBytes)
        return THData::None;
    THData id;
    // The counter starts at 0, so the first handle is 0x10000 and the next 0x10001. After
    // 0xFFFFFFFF the increment wraps to 0 and the same test lifts it back to 0x10000; the loop
    // then steps over numbers still in use.
    do {
        if (++LastData < FirstDataId)
            LastData = FirstDataId;
        id = THData { LastData };
    } while (Data.contains(id));
    Data.emplace(
        id, TDataRecord { std::string(bytes), TDdeStringHold::Keep(Strings, item), format });
    return id;
}

const std::string* TDdeInstance::GetData(THData data) const
{
    auto found = Data.find(data);
    return found == Data.end() ? nullptr : &found->second.Bytes;
}

bool TDdeInstance::FreeDataHandle(THData data)
{
    auto found = Data.find(data);
    if (found == Data.end())
        return false;
    Data.erase(found);
    return true;
}

// Unregistering with THsz::None drops every name, and it succeeds even when nothing matched.
// Registering a name twice leaves one entry, so a single unregister removes it.
bool TDdeInstance::NameService(THsz service, TDdeNameService action)
{
    if (action == TDdeNameService::Unregister) {
        std::erase_if(Services, [service](const TDdeStringHold& registered) {
            return service == THsz::None || registered.Get() == service;
        });
        return true;
    }
    if (!Strings.IsValid(service))
        return false;
    for (const TDdeStringHold& registered : Services)
        if (registered.Get() == service)
            return true;
    Services.push_back(TDdeStringHold::Keep(Strings, service));
    return true;
}

bool TDdeInstance::PostAdvise(THsz topic, THsz item)
{
    if (!Strings.IsValid(topic) || !Strings.IsValid(item))
        return false;
    // The queue takes its own holds on both names, so they last until the loops are served.
    PendingAdvise.emplace_back(
        TDdeStringHold::Keep(Strings, topic), TDdeStringHold::Keep(Strings, item));
    Settle();
    return true;
}

std::optional<TDdeConvInfo> TDdeInstance::QueryConvInfo(THConv conv) const
{
    auto found = Conversations.find(conv);
    if (found == Conversations.end())
        return std::nullopt;
    const TConversation& c = found->second;
    unsigned status = ST_CONNECTED;
    if (!c.Loops.empty())
        status |= ST_ADVISE;
    if (c.Self)
        status |= ST_ISSELF;
    return TDdeConvInfo { c.Client, c.Service.Get(), c.Topic.Get(), status };
}

// Closing is set at once, so later transactions and disconnects on conv are refused, while the
// record itself goes later. If a transaction is running on it, EndTransaction queues the close
// instead. TellServer is cleared so that Forget sends no XTYP_DISCONNECT.
bool TDdeInstance::Disconnect(THConv conv)
{
    auto found = Conversations.find(conv);
    if (found == Conversations.end() || found->second.Closing)
        return false;
    found->second.Closing = true;
    found->second.TellServer = false;
    const TDdeClient client = found->second.Client;
    if (!found->second.InTransaction)
        PendingClose.insert(conv);
    if (Events && Clients.contains(client))
        Events->Disconnected(client, conv);
    Settle();
    return true;
}

// Depth counts nested callbacks: a server that starts a transaction from inside its callback
// raises it to 2, and Settle does nothing until the outermost one has returned.
THData TDdeInstance::Call(unsigned type, unsigned format, THConv conv, THsz hsz1, THsz hsz2,
    THData data, uintptr_t data1, uintptr_t data2)
{
    ++Depth;
    const THData result = Callback.Transaction(type, format, conv, hsz1, hsz2, data, data1, data2);
    --Depth;
    return result;
}

// Also sets LastError for a caller that stops here. On success it stays at DMLERR_NOTPROCESSED, so
// a caller that gives up before its transaction starts, say on an invalid item, reports that.
TDdeInstance::TConversation* TDdeInstance::Usable(TDdeClient client, THConv conv)
{
    LastError = DMLERR_NO_CONV_ESTABLISHED;
    LastReasonText.clear();
    auto found = Conversations.find(conv);
    if (found == Conversations.end() || !Clients.contains(client))
        return nullptr;
    TConversation& c = found->second;
    if (c.Client != client || c.Closing)
        return nullptr;
    // A second transaction while the first has not returned: the conversation is busy.
    LastError = c.InTransaction ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
    return c.InTransaction ? nullptr : &c;
}

void TDdeInstance::EndTransaction(THConv conv)
{
    auto found = Conversations.find(conv);
    if (found == Conversations.end())
        return;
    found->second.InTransaction = false;
    if (found->second.Closing)
        PendingClose.insert(conv);
}

// Returns the callback's raw answer, which may be a data handle the caller has to free. It does
// not settle, so callers do that once they have dealt with the answer.
THData TDdeInstance::Transact(unsigned type, unsigned format, TDdeClient client, THConv conv,
    std::string_view item, THData data)
{
    TConversation* c = Usable(client, conv);
    if (!c)
        return THData::None;
    TDdeStringHold itemHsz;
    if (type != XTYP_EXECUTE) {
        itemHsz = HoldString(item);
        if (itemHsz.Get() == THsz::None)
            return THData::None;
    }
    c->InTransaction = true;
    // A transaction can run inside another's callback. Reason is set aside for the inner one and
    // put back afterwards, so the outer reason neither shows up in the inner LastReasonText nor
    // gets lost.
    const std::string outerReason = std::exchange(Reason, {});
    const THData result = Call(type, format, conv, c->Topic.Get(), itemHsz.Get(), data);
    LastError = result == DdeBusy && type != XTYP_REQUEST ? DMLERR_BUSY
        : result == THData::None                          ? DMLERR_NOTPROCESSED
                                                          : DMLERR_NO_ERROR;
    LastReasonText = std::exchange(Reason, outerReason);
    itemHsz.Reset();
    EndTransaction(conv);
    return result;
}

void TDdeInstance::Forget(THConv conv)
{
    auto found = Conversations.find(conv);
    if (found == Conversations.end())
        return;
    // No transaction may start while the server hears of the end.
    found->second.Closing = true;
    found->second.InTransaction = true;
    if (found->second.TellServer)
        Call(XTYP_DISCONNECT, 0, conv, THsz::None, THsz::None, THData::None);
    found = Conversations.find(conv);
    if (found == Conversations.end())
        return;
    Conversations.erase(found); // with its holds on the names
}

void TDdeInstance::FlushPending()
{
    // An event handler called from the loop below can reach Settle with Depth at 0. It returns
    // here, and the running loop picks up whatever it queued.
    if (Flushing)
        return;
    Flushing = true;
    while (!PendingClose.empty() || !PendingAdvise.empty()) {
        if (!PendingClose.empty()) {
            const THConv conv = *PendingClose.begin();
            PendingClose.erase(PendingClose.begin());
            Forget(conv);
            continue;
        }
        // Moved out before serving, because the callback may post another advise and reallocate
        // the vector. The local pair keeps both names alive for the whole call.
        const std::pair<TDdeStringHold, TDdeStringHold> advise = std::move(PendingAdvise.front());
        PendingAdvise.erase(PendingAdvise.begin());
        ServeAdvise(advise.first.Get(), advise.second.Get());
    }
    Flushing = false;
}

void TDdeInstance::ServeAdvise(THsz topic, THsz item)
{
    // Matching loops are copied out first, since callbacks and events below may change the
    // conversations and their loops. Each conversation is then looked up again and passed over if
    // it has begun to close.
    std::vector<std::pair<THConv, unsigned>> loops;
    for (const auto& [conv, c] : Conversations) {
        if (c.Closing || Strings.Compare(c.Topic.Get(), topic) != 0)
            continue;
        for (const TLoop& loop : c.Loops)
            if (Strings.Compare(loop.Item.Get(), item) == 0)
                loops.emplace_back(conv, loop.Format);
    }
    for (size_t i = 0; i < loops.size(); ++i) {
        const auto [conv, format] = loops[i];
        auto found = Conversations.find(conv);
        if (found == Conversations.end() || found->second.Closing || found->second.InTransaction)
            continue;
        found->second.InTransaction = true;
        const TDdeClient client = found->second.Client;
        // The last argument counts the matches still to come: with three of them the callback sees
        // 2, 1 and 0.
        const THData answer
            = Call(XTYP_ADVREQ, format, conv, topic, item, THData::None, loops.size() - i - 1);
        EndTransaction(conv);
        auto record = Data.find(answer);
        if (record == Data.end())
            continue;
        // The bytes are moved out and the format compared before FreeDataHandle erases the record.
        // An answer in another format is freed but not delivered.
        TDdeAdvise advise { conv, Strings.Query(topic), Strings.Query(item), format,
            std::move(record->second.Bytes) };
        const bool sameFormat = record->second.Format == format;
        FreeDataHandle(answer);
        if (sameFormat && Events && Clients.contains(client))
            Events->Advise(client, advise);
    }
}

TDdeClient TDdeInstance::OpenClient(TDdeClientKind kind)
{
    TDdeClient client;
    do
        client = TDdeClient { ++LastClient };
    while (client == TDdeClient::None || Clients.contains(client));
    Clients.emplace(client, kind);
    return client;
}

void TDdeInstance::CloseClient(TDdeClient client)
{
    // The ids are gathered first because Disconnect may settle at once and erase entries from the
    // map being walked. Inside a callback the closes wait, so a record can outlast its client.
    std::vector<THConv> owned;
    for (const auto& [conv, c] : Conversations)
        if (c.Client == client)
            owned.push_back(conv);
    for (THConv conv : owned)
        Disconnect(client, conv);
    Clients.erase(client);
}

std::vector<THConv> TDdeInstance::ConversationsOf(TDdeClient client) const
{
    std::vector<THConv> owned;
    for (const auto& [conv, c] : Conversations)
        if (c.Client == client && !c.Closing)
            owned.push_back(conv);
    return owned;
}

THsz TDdeInstance::RegisteredService(std::string_view service)
{
    if (service.empty())
        return Services.empty() ? THsz::None : Services.front().Get();
    // Interning folds case, so a registered name's other spellings meet its own handle.
    const TDdeStringHold probe = HoldString(service);
    for (const TDdeStringHold& registered : Services)
        if (registered.Get() == probe.Get())
            return registered.Get();
    return THsz::None;
}

THConv TDdeInstance::Connect(TDdeClient client, std::string_view service, std::string_view topic)
{
    LastError = DMLERR_NOTPROCESSED;
    LastReasonText.clear();
    auto kind = Clients.find(client);
    if (kind == Clients.end())
        return THConv::None;
    // Conversations that are closing but not yet erased count too. With 16 present, the next
    // connect is refused before the server is asked.
    size_t owned = 0;
    for (const auto& [conv, c] : Conversations)
        owned += c.Client == client;
    const THsz serviceHsz = RegisteredService(service);
    if (owned >= MaxClientConversations || serviceHsz == THsz::None)
        return THConv::None;
    TDdeStringHold topicHold = HoldString(topic);
    const THsz topicHsz = topicHold.Get();
    if (topicHsz == THsz::None)
        return THConv::None;
    const bool self = kind->second == TDdeClientKind::Self;
    if (Call(XTYP_CONNECT, 0, THConv::None, topicHsz, serviceHsz, THData::None, 0, self)
        == THData::None) {
        topicHold.Reset();
        Settle();
        return THConv::None;
    }
    THConv conv;
    do
        conv = THConv { ++LastConv };
    while (conv == THConv::None || Conversations.contains(conv));
    TConversation& c = Conversations[conv];
    c = TConversation { client, TDdeStringHold::Keep(Strings, serviceHsz), std::move(topicHold),
        self, {} };
    // Marked busy so that no transaction starts before the server has heard of the connection. If
    // the server disconnects from inside the confirm, EndTransaction queues the close.
    c.InTransaction = true;
    Call(XTYP_CONNECT_CONFIRM, 0, conv, topicHsz, serviceHsz, THData::None, 0, self);
    EndTransaction(conv);
    Settle();
    return conv;
}

std::vector<TDdeServiceTopic> TDdeInstance::WildConnect(
    TDdeClient client, std::string_view service, std::string_view topic)
{
    std::vector<TDdeServiceTopic> answer;
    auto kind = Clients.find(client);
    if (kind == Clients.end())
        return answer;
    // An empty name reaches the server as THsz::None, the wildcard. A name that was given but
    // yields no handle ends the search instead, or it would pass for a wildcard.
    TDdeStringHold topicHold = topic.empty() ? TDdeStringHold() : HoldString(topic);
    TDdeStringHold serviceHold = service.empty() ? TDdeStringHold() : HoldString(service);
    const THsz topicHsz = topicHold.Get();
    const THsz serviceHsz = serviceHold.Get();
    if ((!topic.empty() && topicHsz == THsz::None)
        || (!service.empty() && serviceHsz == THsz::None))
        return answer;
    const bool self = kind->second == TDdeClientKind::Self;
    const THData pairs
        = Call(XTYP_WILDCONNECT, 0, THConv::None, topicHsz, serviceHsz, THData::None, 0, self);
    if (const std::string* bytes = GetData(pairs)) {
        // The answer is an array of pairs ended by one with both handles None; a tail shorter than
        // a pair is ignored. Three pairs with the last one empty give two results. The copy avoids
        // reading a THszPair from bytes that need not be aligned for it.
        for (size_t at = 0; at + sizeof(THszPair) <= bytes->size(); at += sizeof(THszPair)) {
            THszPair pair;
            std::memcpy(&pair, bytes->data() + at, sizeof pair);
            if (pair.Service == THsz::None && pair.Topic == THsz::None)
                break;
            answer.push_back({ Strings.Query(pair.Service), Strings.Query(pair.Topic) });
        }
        FreeDataHandle(pairs);
    }
    topicHold.Reset();
    serviceHold.Reset();
    Settle();
    return answer;
}

// TellServer stays set, so Forget sends the server XTYP_DISCONNECT, while the client gets no event
// for an end it asked for itself.
bool TDdeInstance::Disconnect(TDdeClient client, THConv conv)
{
    LastError = DMLERR_NO_CONV_ESTABLISHED;
    auto found = Conversations.find(conv);
    if (found == Conversations.end() || found->second.Client != client || found->second.Closing)
        return false;
    LastError = DMLERR_NO_ERROR;
    found->second.Closing = true;
    if (!found->second.InTransaction)
        PendingClose.insert(conv);
    Settle();
    return true;
}

std::optional<std::string> TDdeInstance::Request(
    TDdeClient client, THConv conv, std::string_view item, unsigned format)
{
    const THData answer = Transact(XTYP_REQUEST, format, client, conv, item, THData::None);
    std::optional<std::string> bytes;
    auto record = Data.find(answer);
    // An answer that is no data handle finds no record and leaves nullopt. Data in another format
    // is not returned either, but its handle is still freed.
    if (record != Data.end()) {
        if (record->second.Format == format)
            bytes = std::move(record->second.Bytes);
        FreeDataHandle(answer);
    }
    Settle();
    return bytes;
}

bool TDdeInstance::Poke(
    TDdeClient client, THConv conv, std::string_view item, unsigned format, std::string_view data)
{
    // Tested up front, because CreateDataHandle would return None and the server would get a poke
    // without data.
    if (data.size() > MaxDataBytes)
        return false;
    const THData handle = CreateDataHandle(data, THsz::None, format);
    const bool acknowledged = Transact(XTYP_POKE, format, client, conv, item, handle) == DdeAck;
    FreeDataHandle(handle);
    Settle();
    return acknowledged;
}

bool TDdeInstance::Execute(TDdeClient client, THConv conv, std::string_view commands)
{
    // The terminator needs a byte of its own, so the longest command is 262143 bytes, one below
    // the limit for poke data.
    if (commands.size() >= MaxDataBytes)
        return false;
    std::string text(commands);
    text.push_back('\0');
    const THData handle = CreateDataHandle(text, THsz::None, CF_TEXT);
    const bool acknowledged = Transact(XTYP_EXECUTE, 0, client, conv, {}, handle) == DdeAck;
    FreeDataHandle(handle);
    Settle();
    return acknowledged;
}

bool TDdeInstance::StartAdvise(
    TDdeClient client, THConv conv, std::string_view item, unsigned format)
{
    TConversation* c = Usable(client, conv);
    if (!c)
        return false;
    TDdeStringHold itemHsz = HoldString(item);
    if (itemHsz.Get() == THsz::None)
        return false;
    // A loop already running on this item and format counts as started, and the server is not
    // asked again.
    for (const TLoop& loop : c->Loops)
        if (loop.Item.Get() == itemHsz.Get() && loop.Format == format)
            return true;
    bool started = c->Loops.size() < MaxAdviseLoops
        && Transact(XTYP_ADVSTART, format, client, conv, item, THData::None) != THData::None;
    // The callback may have ended the conversation, so it is looked up again. The loop is added
    // only after the server agreed, yet before Settle: an advise the server posted while handling
    // XTYP_ADVSTART then reaches the new loop too.
    auto found = Conversations.find(conv);
    started = started && found != Conversations.end() && !found->second.Closing;
    if (started)
        found->second.Loops.push_back({ std::move(itemHsz), format });
    else
        itemHsz.Reset();
    Settle();
    return started;
}

bool TDdeInstance::StopAdvise(
    TDdeClient client, THConv conv, std::string_view item, unsigned format)
{
    TConversation* c = Usable(client, conv);
    TDdeStringHold probe = HoldString(item);
    bool stopped = false;
    if (c && probe.Get() != THsz::None) {
        for (auto it = c->Loops.begin(); it != c->Loops.end(); ++it) {
            if (it->Item.Get() == probe.Get() && it->Format == format) {
                c->Loops.erase(it); // and its hold on the name
                stopped = true;
                break;
            }
        }
    }
    probe.Reset();
    // The loop is already gone when the server hears of the stop, and the answer is ignored, so
    // the server cannot refuse. An advise it posts meanwhile no longer reaches this loop.
    if (stopped)
        Transact(XTYP_ADVSTOP, format, client, conv, item, THData::None);
    Settle();
    return stopped;
}

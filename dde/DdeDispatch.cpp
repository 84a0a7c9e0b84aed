// The server callback: the transactions of the library, the topic dispatcher and wild connections.
#include <algorithm>
#include <optional>
#include <vector>

#include "dde/DdeExecute.h"
#include "dde/DdeServer.h"
#include "platform/TDdeInstance.h"

namespace {

bool Supports(const DdeItem& item, unsigned format)
{
    return std::find(item.Formats.begin(), item.Formats.end(), format) != item.Formats.end();
}

} // namespace

bool TDdeServer::IsSelf(THConv conv) const
{
    const std::optional<TDdeConvInfo> info = Instance.QueryConvInfo(conv);
    return info && (info->Status & ST_ISSELF);
}

THData TDdeServer::Execute(DdeTopic& topic, THConv conv, THData data)
{
    if (topic.ExecuteHandler) {
        const TDdeExecuteHandler handler = topic.ExecuteHandler;
        return handler(topic.NameHandle.Get(), data) ? DdeAck : THData::None;
    }
    if (topic.Commands.empty() || data == THData::None)
        return THData::None;
    const std::string* bytes = Instance.GetData(data);
    if (!bytes)
        return THData::None;
    return RunCommandString(topic, conv, CfTextOf(*bytes)) ? DdeAck : THData::None;
}

// Handlers are copied before they run: a handler may drop or redefine its own item.
std::optional<THData> TDdeServer::Dispatch(
    unsigned type, unsigned format, THConv conv, THsz topicName, THsz itemName, THData data)
{
    DdeTopic* topic = FindTopic(topicName);
    if (!topic)
        return std::nullopt;
    const bool changes = type == XTYP_EXECUTE || type == XTYP_POKE || type == XTYP_ADVDATA;
    if (changes) {
        if (const char* reason = BusyReason(topic->Busy)) {
            RefuseWith(reason);
            return DdeBusy;
        }
    }
    if (type == XTYP_EXECUTE) {
        const TScopedValue running(Executing, Executing + 1);
        return Execute(*topic, conv, data);
    }
    if (type == XTYP_CONNECT)
        return DdeTrue;
    DdeItem* item = FindItem(*topic, itemName);
    if (!item || !Supports(*item, format))
        return std::nullopt;
    switch (type) {
    case XTYP_ADVSTART:
        return DdeTrue;
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
        const TDdeRequestHandler request = item->Request ? item->Request : topic->DefaultRequest;
        return request ? request(format, topicName, itemName) : THData::None;
    }
    case XTYP_POKE:
    case XTYP_ADVDATA: {
        const TDdePokeHandler poke = item->Poke ? item->Poke : topic->DefaultPoke;
        if (!poke || !poke(format, topicName, itemName, data))
            return THData::None;
        if (!IsSelf(conv))
            Instance.PostAdvise(topicName, itemName);
        return DdeAck;
    }
    default:
        return std::nullopt;
    }
}

THData TDdeServer::WildConnect(THsz topicName, THsz serviceName)
{
    if (serviceName != THsz::None
        && Instance.CompareStringHandles(serviceName, ServiceHold.Get()) != 0)
        return THData::None;
    std::vector<THszPair> pairs;
    if (topicName != THsz::None) {
        if (const DdeTopic* topic = FindTopic(topicName))
            pairs.push_back({ ServiceHold.Get(), topic->NameHandle.Get() });
    } else {
        for (const DdeTopic& topic : TopicList)
            pairs.push_back({ ServiceHold.Get(), topic.NameHandle.Get() });
    }
    if (pairs.empty())
        return THData::None;
    pairs.push_back({ THsz::None, THsz::None });
    const std::string_view bytes(
        reinterpret_cast<const char*>(pairs.data()), pairs.size() * sizeof(THszPair));
    return Instance.CreateDataHandle(bytes, THsz::None, 0);
}

void TDdeServer::Forget(THConv conv)
{
    DdeConversation* record = FindConversation(conv);
    if (!record)
        return;
    // A result nobody can ask for any more would stay in the topic's item list for good.
    if (record->ResultItem != THsz::None)
        if (DdeTopic* topic = FindTopic(record->TopicHandle))
            if (DdeItem* item = FindItem(*topic, record->ResultItem))
                DropItem(*item);
    ConversationList.remove_if(
        [conv](const DdeConversation& each) { return each.Conversation == conv; });
}

THData TDdeServer::Transaction(unsigned type, unsigned format, THConv conv, THsz hsz1, THsz hsz2,
    THData data, uintptr_t data1, uintptr_t data2)
{
    // Handlers find the conversation of the transaction here; nested transactions restore it.
    const TScopedValue transaction(Current, conv);
    auto fallback = [&]() {
        return Fallback ? Fallback->Transaction(type, format, conv, hsz1, hsz2, data, data1, data2)
                        : THData::None;
    };
    switch (type) {
    case XTYP_CONNECT:
    case XTYP_ADVSTART:
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
    case XTYP_POKE:
    case XTYP_ADVDATA:
    case XTYP_EXECUTE:
        if (std::optional<THData> answer = Dispatch(type, format, conv, hsz1, hsz2, data))
            return *answer;
        return fallback();
    case XTYP_WILDCONNECT:
        return WildConnect(hsz1, hsz2);
    case XTYP_CONNECT_CONFIRM:
        ConversationList.push_front({ conv, hsz1, THsz::None });
        return THData::None;
    case XTYP_DISCONNECT:
        Forget(conv);
        return THData::None;
    default:
        return fallback();
    }
}

/*
 * Exercises TDdeInstance from both ends of a DDE conversation inside one process. Tests call the
 * client operations directly, and the server transactions these cause arrive in the fixture, which
 * logs them and lets a replaceable script choose the answer. Advise data and conversations ended
 * by the server come back through a separate recording listener, so a test can tell which side was
 * told what. The library must exist before handles, the service name or clients are created, and
 * the script is dropped before the library goes. The string table is also tested alone, without
 * the fixture.
 */
#include "platform/TDdeInstance.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds text rather than string handles, because a handle may be freed once its transaction is
// over and would then query as an empty string.
struct TCall {
    unsigned Type;
    THConv Conv;
    std::string Hsz1;
    std::string Hsz2;
};

// Stores notifications in order of arrival, each with the client it was meant for. Nothing here
// answers the library or calls back into it.
class TRecordingEvents : public TDdeClientEvents {
public:
    void Advise(TDdeClient client, const TDdeAdvise& advise) override
    {
        Advised.emplace_back(client, advise);
    }
    void Disconnected(TDdeClient client, THConv conv) override { Ended.emplace_back(client, conv); }
    std::vector<std::pair<TDdeClient, TDdeAdvise>> Advised;
    std::vector<std::pair<TDdeClient, THConv>> Ended;
};

// An instance serving "Svc": connections to any topic are accepted, requests answer "v". The
// fixture is the server callback, scripted by the test; it records every transaction.
class DdeInstance : public ::testing::Test, public TDdeCallback {
protected:
    void SetUp() override
    {
        // Everything below needs the library. Transactions sent before Script is assigned would
        // still be logged, but answered with THData::None.
        Library = std::make_unique<TDdeInstance>(*this);
        Library->SetClientEvents(&Events);
        Service = Library->CreateStringHandle("Svc");
        Library->NameService(Service, TDdeNameService::Register);
        Script = [this](unsigned type, unsigned format, THConv, THsz, THsz item, THData) {
            if (type == XTYP_CONNECT || type == XTYP_ADVSTART)
                return DdeTrue;
            // The explicit length of 2 keeps the terminating zero in the data. Built from the
            // literal alone, the string would end after "v" and no longer match what the tests
            // expect.
            if (type == XTYP_REQUEST || type == XTYP_ADVREQ)
                return Library->CreateDataHandle(std::string("v\0", 2), item, format);
            if (type == XTYP_POKE || type == XTYP_EXECUTE)
                return DdeAck;
            return THData::None;
        };
        Client = Library->OpenClient(TDdeClientKind::Other);
    }
    void TearDown() override
    {
        // Scripts set by tests may capture locals by reference, and those are gone once the test
        // body has returned. Clearing the script first means that a transaction sent while the
        // library is destroyed gets THData::None instead of running such a lambda.
        Script = nullptr;
        EXPECT_FALSE(Library->InTransaction());
        Library.reset();
    }

    THData Transaction(unsigned type, unsigned format, THConv conv, THsz hsz1, THsz hsz2,
        THData data, uintptr_t, uintptr_t) override
    {
        // The call is logged before the script runs, so when a script causes nested transactions
        // the outer one still stands first in Calls.
        Calls.push_back({ type, conv, Library->QueryString(hsz1), Library->QueryString(hsz2) });
        return Script ? Script(type, format, conv, hsz1, hsz2, data) : THData::None;
    }

    std::vector<unsigned> Types() const
    {
        std::vector<unsigned> types;
        for (const TCall& call : Calls)
            types.push_back(call.Type);
        return types;
    }

    std::function<THData(unsigned, unsigned, THConv, THsz, THsz, THData)> Script;
    std::vector<TCall> Calls;
    // Reset in TearDown while Events still exists. Members are destroyed in reverse order, so left
    // to the destructor the library would outlive the listener whose address it was given.
    std::unique_ptr<TDdeInstance> Library;
    TRecordingEvents Events;
    THsz Service = THsz::None;
    TDdeClient Client = TDdeClient::None;
};

TEST(DdeStringTable, NamesShareOneHandleRegardlessOfCaseAndLiveWhileHeld)
{
    TDdeStringTable table;
    const THsz first = table.Create("Editor");
    EXPECT_EQ(table.Create("EDITOR"), first);
    EXPECT_EQ(table.Create("\xC9t\xE9"), table.Create("\xE9T\xC9")); // accented letters fold
    // The spelling of the first Create is the one kept, whatever case later holders used.
    EXPECT_EQ(table.Query(first), "Editor");
    EXPECT_EQ(table.Compare(first, table.Create("editor")), 0);
    EXPECT_LT(table.Compare(table.Create("a"), table.Create("B")), 0);
    EXPECT_EQ(table.Create(""), THsz::None);
    // One byte more than the 255 that a DDE string may have.
    EXPECT_EQ(table.Create(std::string(256, 'x')), THsz::None);

    // The handle has three holders by now, from "Editor", "EDITOR" and "editor". The third Free
    // ends it, so a fourth is refused.
    for (int holders = 0; holders < 3; ++holders)
        EXPECT_TRUE(table.Free(first));
    EXPECT_FALSE(table.IsValid(first));
    EXPECT_FALSE(table.Free(first));
    EXPECT_EQ(table.Query(first), "");
}

TEST_F(DdeInstance, ConnectsOnlyToARegisteredServiceAndTellsTheServerWhoIsAsking)
{
    // An unregistered service is turned down without asking the server, which is why the log stays
    // empty.
    EXPECT_EQ(Library->Connect(Client, "Other", "Topic"), THConv::None);
    EXPECT_TRUE(Calls.empty());

    const THConv conv = Library->Connect(Client, "SVC", "Topic");
    ASSERT_NE(conv, THConv::None);
    // The first transaction asks for permission, the second hands the server the new conversation
    // handle. Hence the handle is looked for in the second call.
    EXPECT_EQ(Types(), (std::vector<unsigned> { XTYP_CONNECT, XTYP_CONNECT_CONFIRM }));
    EXPECT_EQ(Calls[0].Hsz1, "Topic");
    // The client wrote "SVC", but the server sees "Svc": both share the handle that SetUp created
    // first.
    EXPECT_EQ(Calls[0].Hsz2, "Svc");
    EXPECT_EQ(Calls[1].Conv, conv);
    EXPECT_EQ(Library->QueryConvInfo(conv)->Status & ST_ISSELF, 0u);

    const TDdeClient self = Library->OpenClient(TDdeClientKind::Self);
    EXPECT_NE(Library->QueryConvInfo(Library->Connect(self, "", "Topic"))->Status & ST_ISSELF, 0u);

    Script = nullptr; // the server refuses
    EXPECT_EQ(Library->Connect(Client, "Svc", "Topic"), THConv::None);
}

TEST_F(DdeInstance, AConversationServesOnlyItsOwnClient)
{
    const THConv conv = Library->Connect(Client, "Svc", "Topic");
    const TDdeClient other = Library->OpenClient(TDdeClientKind::Other);
    Calls.clear();
    EXPECT_FALSE(Library->Request(other, conv, "Item", CF_TEXT));
    EXPECT_FALSE(Library->Poke(other, conv, "Item", CF_TEXT, "x"));
    EXPECT_FALSE(Library->Execute(other, conv, "[x]"));
    EXPECT_FALSE(Library->Disconnect(other, conv));
    EXPECT_TRUE(Calls.empty());
    // The owner can still make requests, so the refused Disconnect above left the conversation
    // intact.
    EXPECT_EQ(Library->Request(Client, conv, "Item", CF_TEXT), std::string("v\0", 2));
}

TEST_F(DdeInstance, HandlesAreFreedAfterEveryTransaction)
{
    // Counted before connecting, because an open conversation may hold strings of its own. The
    // numbers are comparable again only after Disconnect.
    const size_t strings = Library->StringHandleCount();
    const THConv conv = Library->Connect(Client, "Svc", "Topic");
    for (int i = 0; i < 1000; ++i) {
        // A new item name each round makes a leaked handle visible: it would leave up to 1000
        // entries, where a repeated name would share one.
        ASSERT_TRUE(Library->Request(Client, conv, "Item" + std::to_string(i), CF_TEXT));
        ASSERT_TRUE(Library->Poke(Client, conv, "Item", CF_TEXT, "data"));
        ASSERT_TRUE(Library->Execute(Client, conv, "[Go]"));
    }
    EXPECT_EQ(Library->DataHandleCount(), 0u);
    EXPECT_TRUE(Library->Disconnect(Client, conv));
    EXPECT_EQ(Library->StringHandleCount(), strings);
}

TEST_F(DdeInstance, OversizedDataAndTooManyConversationsAreRefusedBeforeTheServerSeesThem)
{
    const THConv conv = Library->Connect(Client, "Svc", "Topic");
    Calls.clear();
    const std::string big(TDdeInstance::MaxDataBytes + 1, 'x');
    EXPECT_FALSE(Library->Poke(Client, conv, "Item", CF_TEXT, big));
    EXPECT_FALSE(Library->Execute(Client, conv, big));
    EXPECT_FALSE(Library->Request(Client, conv, std::string(300, 'i'), CF_TEXT));
    EXPECT_TRUE(Calls.empty());

    // Starts at 1 because conv already takes one place. The loop fills the rest, and the next
    // Connect is the first over the limit.
    for (size_t i = 1; i < TDdeInstance::MaxClientConversations; ++i)
        ASSERT_NE(Library->Connect(Client, "Svc", "Topic"), THConv::None);
    EXPECT_EQ(Library->Connect(Client, "Svc", "Topic"), THConv::None);
}

TEST_F(DdeInstance, AClientLeavingDuringATransactionIsDisconnectedOnceItReturns)
{
    const THConv conv = Library->Connect(Client, "Svc", "Topic");
    const THConv second = Library->Connect(Client, "Svc", "Other");
    std::vector<unsigned> seenInside;
    Script = [&](unsigned type, unsigned format, THConv, THsz, THsz item, THData) {
        if (type != XTYP_REQUEST)
            return THData::None;
        // A nested message loop: the client leaves the bus, then asks again on the same
        // conversation.
        Library->CloseClient(Client);
        // Taken after CloseClient but still inside the callback, to show that no disconnect has
        // been sent yet.
        seenInside = Types();
        // This has to fail without reaching the server. If it got through, the script would run
        // again and ask again, without end.
        EXPECT_FALSE(Library->Request(Client, conv, "Item", CF_TEXT));
        return Library->CreateDataHandle("v", item, format);
    };
    Calls.clear();
    Library->Request(Client, conv, "Item", CF_TEXT);
    // Both conversations end once no callback is running any more.
    EXPECT_EQ(seenInside, (std::vector<unsigned> { XTYP_REQUEST }));
    EXPECT_EQ(Types(), (std::vector<unsigned> { XTYP_REQUEST, XTYP_DISCONNECT, XTYP_DISCONNECT }));
    EXPECT_FALSE(Library->QueryConvInfo(conv));
    EXPECT_FALSE(Library->QueryConvInfo(second));
    // The script's answer was created after its client had left, and must be freed all the same.
    EXPECT_EQ(Library->DataHandleCount(), 0u);
}

TEST_F(DdeInstance, PostAdviseServesEveryLoopOnTopicAndItemAfterTheTransaction)
{
    const TDdeClient watcher = Library->OpenClient(TDdeClientKind::Other);
    const THConv watching = Library->Connect(watcher, "Svc", "Topic");
    const THConv elsewhere = Library->Connect(watcher, "Svc", "Other");
    ASSERT_TRUE(Library->StartAdvise(watcher, watching, "Item", CF_TEXT));
    ASSERT_TRUE(Library->StartAdvise(watcher, watching, "ITEM", CF_TEXT)); // the same loop
    ASSERT_TRUE(Library->StartAdvise(watcher, elsewhere, "Item", CF_TEXT));
    const THConv poking = Library->Connect(Client, "Svc", "Topic");

    const THsz topic = Library->CreateStringHandle("topic");
    const THsz item = Library->CreateStringHandle("item");
    // Replaces the default script only after the loops and conversations are set up. This one
    // answers XTYP_ADVSTART and XTYP_CONNECT with THData::None, so setting up later would fail.
    Script = [&](unsigned type, unsigned format, THConv, THsz, THsz itemHsz, THData) {
        if (type == XTYP_POKE) {
            Library->PostAdvise(topic, item);
            EXPECT_TRUE(Events.Advised.empty()); // not while the poke is still running
            return DdeAck;
        }
        return type == XTYP_ADVREQ ? Library->CreateDataHandle("new", itemHsz, format)
                                   : THData::None;
    };
    Calls.clear();
    ASSERT_TRUE(Library->Poke(Client, poking, "Item", CF_TEXT, "new"));
    // One XTYP_ADVREQ for three StartAdvise calls: "Item" and "ITEM" joined in one loop, and the
    // third loop is on another topic.
    EXPECT_EQ(Types(), (std::vector<unsigned> { XTYP_POKE, XTYP_ADVREQ }));
    ASSERT_EQ(Events.Advised.size(), 1u);
    EXPECT_EQ(Events.Advised[0].first, watcher);
    EXPECT_EQ(Events.Advised[0].second.Conversation, watching);
    EXPECT_EQ(Events.Advised[0].second.Item, "Item");
    EXPECT_EQ(Events.Advised[0].second.Data, "new");

    EXPECT_TRUE(Library->StopAdvise(watcher, watching, "item", CF_TEXT));
    // Starting the loop twice did not count twice, so the first StopAdvise ended it and nothing is
    // left to stop.
    EXPECT_FALSE(Library->StopAdvise(watcher, watching, "item", CF_TEXT));
    Library->PostAdvise(topic, item);
    EXPECT_EQ(Events.Advised.size(), 1u);
    Library->FreeStringHandle(topic);
    Library->FreeStringHandle(item);
}

TEST_F(DdeInstance, TheServerEndingAConversationTellsTheClientOnly)
{
    const THConv conv = Library->Connect(Client, "Svc", "Topic");
    Calls.clear();
    // Without a client argument this is the server's own way to hang up. It gets no
    // XTYP_DISCONNECT for it, while the client's listener is told.
    EXPECT_TRUE(Library->Disconnect(conv));
    EXPECT_TRUE(Calls.empty());
    ASSERT_EQ(Events.Ended.size(), 1u);
    EXPECT_EQ(Events.Ended[0], std::make_pair(Client, conv));
    EXPECT_FALSE(Library->Request(Client, conv, "Item", CF_TEXT));
}

TEST_F(DdeInstance, WildConnectListsTheServersPairs)
{
    Script = [&](unsigned type, unsigned, THConv, THsz topic, THsz, THData) {
        if (type != XTYP_WILDCONNECT)
            return THData::None;
        const THszPair pairs[] = { { Service, Library->CreateStringHandle("A") },
            { Service, Library->CreateStringHandle("B") }, { THsz::None, THsz::None } };
        // The answer travels as the raw bytes of the array, closed by a pair of empty handles.
        // That last pair marks the end and is not listed, so two entries come out of three.
        return Library->CreateDataHandle(
            std::string_view(reinterpret_cast<const char*>(pairs), sizeof pairs), THsz::None, 0);
    };
    const std::vector<TDdeServiceTopic> answer = Library->WildConnect(Client, "", "");
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0].Service, "Svc");
    EXPECT_EQ(answer[1].Topic, "B");
    EXPECT_EQ(Library->DataHandleCount(), 0u);
}

} // namespace

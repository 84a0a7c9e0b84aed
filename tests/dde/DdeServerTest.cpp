#include "dde/DdeServer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TDdeInstance.h"

namespace {

class TRecordingEvents : public TDdeClientEvents {
public:
    void Advise(TDdeClient client, const TDdeAdvise& advise) override
    {
        Advised.push_back(advise.Item + "=" + std::string(CfTextOf(advise.Data)));
    }
    void Disconnected(TDdeClient, THConv conv) override { Ended.push_back(conv); }
    std::vector<std::string> Advised;
    std::vector<THConv> Ended;
};

// Values of the test topic's items, changed by pokes.
std::map<std::string, std::string> Values;

THData ValueOf(unsigned format, THsz, THsz item)
{
    const TDdeInstance* library = TDdeInstance::Find(ServerState().Instance);
    return ServerTextData(Values[library->QueryString(item)], item, format);
}

bool StoreValue(unsigned, THsz, THsz item, THData data)
{
    const std::string text = ServerDataText(data);
    if (text == "refuse")
        return false;
    Values[TDdeInstance::Find(ServerState().Instance)->QueryString(item)] = text;
    return true;
}

class DdeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Values.clear();
        ASSERT_TRUE(ServerStart("Vel", &Id, nullptr));
        Library = TDdeInstance::Find(Id);
        ASSERT_NE(Library, nullptr);
        Library->SetClientEvents(&Events);
        Client = Library->OpenClient(TDdeClientKind::Other);
    }
    void TearDown() override { ServerStop(); }

    THConv Connect(std::string_view topic, TDdeClient client = TDdeClient::None)
    {
        return Library->Connect(client == TDdeClient::None ? Client : client, "Vel", topic);
    }
    std::optional<std::string> Ask(THConv conv, std::string_view item, unsigned format = CF_TEXT,
        TDdeClient client = TDdeClient::None)
    {
        const std::optional<std::string> bytes
            = Library->Request(client == TDdeClient::None ? Client : client, conv, item, format);
        if (!bytes)
            return std::nullopt;
        EXPECT_EQ(bytes->back(), '\0');
        return std::string(CfTextOf(*bytes));
    }

    uint32_t Id = 0;
    TDdeInstance* Library = nullptr;
    TRecordingEvents Events;
    TDdeClient Client {};
};

TEST_F(DdeServer, TheSystemTopicAnswersItsBuiltInItems)
{
    const THConv system = Connect("system");
    ASSERT_NE(system, THConv::None);
    EXPECT_EQ(Ask(system, "Topics"), "System");
    EXPECT_EQ(Ask(system, "SysItems"), "Protocols\tSysItems\tTopics\tFormats\tTopicItemList");
    EXPECT_EQ(Ask(system, "topicitemlist"), Ask(system, "SysItems"));
    EXPECT_EQ(Ask(system, "Formats"), "TEXT");
    EXPECT_EQ(Ask(system, "Protocols"), "Execute Control 1");
    EXPECT_FALSE(Ask(system, "Topics", 2));
    EXPECT_FALSE(Ask(system, "Nothing"));
    EXPECT_FALSE(Library->Poke(Client, system, "Topics", CF_TEXT, "x"));
    EXPECT_FALSE(Library->Execute(Client, system, "[Result(R)]"));
    EXPECT_EQ(Connect("Nothing"), THConv::None);
    EXPECT_EQ(Library->Connect(Client, "Other", "System"), THConv::None);
}

TEST_F(DdeServer, DefinitionsKeepTheNewestFirstAndRedefiningReplacesOnlyTheHandlers)
{
    ASSERT_NE(DefineTopic("T"), nullptr);
    DefineItem("T", "A", { CF_TEXT }, ValueOf, {});
    DefineItem("T", "B", { CF_TEXT }, ValueOf, {});
    DefineItem("U", "C", { CF_TEXT }, ValueOf, {}); // creates its topic
    const THConv t = Connect("T");
    EXPECT_EQ(Ask(t, "TopicItemList"), "B\tA\tFormats\tTopicItemList");
    EXPECT_EQ(Ask(Connect("System"), "Topics"), "U\tT\tSystem");
    EXPECT_FALSE(Library->Poke(Client, t, "A", CF_TEXT, "x"));

    DefineItem("t", "a", { CF_TEXT }, ValueOf, StoreValue);
    EXPECT_TRUE(Library->Poke(Client, t, "A", CF_TEXT, "x"));
    EXPECT_EQ(Ask(t, "TopicItemList"), "B\tA\tFormats\tTopicItemList");

    // A topic's default handlers serve its items without their own.
    DefineItem("T", "D", { CF_TEXT }, {}, {});
    EXPECT_FALSE(Ask(t, "D"));
    EXPECT_EQ(DefineTopic("T", {}, ValueOf, StoreValue), FindTopic(std::string_view("T")));
    EXPECT_TRUE(Library->Poke(Client, t, "D", CF_TEXT, "y"));
    EXPECT_EQ(Ask(t, "D"), "y");
}

TEST_F(DdeServer, FormatsNameEachFormatOnceInOrderOfFirstAppearance)
{
    DefineItem("T", "A", { CF_TEXT, 8, 300 }, ValueOf, {});
    DefineItem("T", "B", { 8, 2 }, ValueOf, {});
    EXPECT_EQ(Ask(Connect("T"), "Formats"), "DIB\tBITMAP\tTEXT\t");
    EXPECT_EQ(Ask(Connect("System"), "Formats"), "DIB\tBITMAP\tTEXT\t");
    EXPECT_EQ(FormatName(12), "WAVE");
    EXPECT_EQ(FormatName(13), "");
}

TEST_F(DdeServer, AnAcceptedPokeAdvisesOtherProgramsLoopsButNotAPokeByTheProgramItself)
{
    DefineItem("T", "V", { CF_TEXT }, ValueOf, StoreValue);
    const TDdeClient watcher = Library->OpenClient(TDdeClientKind::Other);
    const THConv watching = Connect("T", watcher);
    ASSERT_TRUE(Library->StartAdvise(watcher, watching, "V", CF_TEXT));
    EXPECT_FALSE(Library->StartAdvise(watcher, watching, "V", 2));
    EXPECT_FALSE(Library->StartAdvise(watcher, watching, "None", CF_TEXT));

    EXPECT_TRUE(Library->Poke(Client, Connect("T"), "V", CF_TEXT, "from another"));
    EXPECT_FALSE(Library->Poke(Client, Connect("T"), "V", CF_TEXT, "refuse"));
    const TDdeClient self = Library->OpenClient(TDdeClientKind::Self);
    EXPECT_TRUE(Library->Poke(self, Connect("T", self), "V", CF_TEXT, "from itself"));
    EXPECT_EQ(Events.Advised, std::vector<std::string> { "V=from another" });
    EXPECT_EQ(Values["V"], "from itself");
}

TEST_F(DdeServer, ATopicExecuteHandlerReceivesWholeCommandStrings)
{
    std::string received;
    DefineTopic("T", [&](THsz, THData data) {
        received = ServerDataText(data);
        return received != "no";
    });
    const THConv t = Connect("T");
    EXPECT_TRUE(Library->Execute(Client, t, "anything [at] all"));
    EXPECT_EQ(received, "anything [at] all");
    EXPECT_FALSE(Library->Execute(Client, t, "no"));
    EXPECT_FALSE(Library->Execute(Client, Connect("System"), "[x]")); // no handler, no commands
}

TEST_F(DdeServer, WildConnectionsListThisServicesTopicsNewestFirst)
{
    DefineTopic("Editor");
    auto topics = [this](std::string_view service, std::string_view topic) {
        std::string list;
        for (const TDdeServiceTopic& pair : Library->WildConnect(Client, service, topic))
            list += pair.Service + "|" + pair.Topic + " ";
        return list;
    };
    EXPECT_EQ(topics("", ""), "Vel|Editor Vel|System ");
    EXPECT_EQ(topics("vel", "SYSTEM"), "Vel|System ");
    EXPECT_EQ(topics("", "Nothing"), "");
    EXPECT_EQ(topics("Other", ""), "");
    EXPECT_EQ(Library->DataHandleCount(), 0u);
}

TEST_F(DdeServer, AResultItemAnswersOneRequestOfItsOwnConversation)
{
    DefineCommand(
        "T", "Fail",
        [](DdeTopic&, std::string& result, std::span<const std::string>) {
            result = std::string(300, 'e');
            return false;
        },
        0, 0);
    const TDdeClient other = Library->OpenClient(TDdeClientKind::Other);
    const THConv mine = Connect("T");
    const THConv theirs = Connect("T", other);
    ASSERT_TRUE(Library->Execute(Client, mine, "[Result(Mine)]"));
    ASSERT_TRUE(Library->Execute(other, theirs, "[Result(Theirs)]"));
    EXPECT_EQ(Ask(mine, "TopicItemList"), "Theirs\tMine\tFormats\tTopicItemList");

    // The most recently connected conversation is not the one that failed.
    EXPECT_FALSE(Library->Execute(Client, mine, "[Fail]"));
    EXPECT_FALSE(Ask(mine, "Theirs"));
    EXPECT_EQ(Ask(theirs, "Theirs", CF_TEXT, other), "");
    EXPECT_EQ(Ask(mine, "Mine"), std::string(255, 'e'));
    EXPECT_FALSE(Ask(mine, "Mine"));
    EXPECT_EQ(Ask(mine, "TopicItemList"), "Formats\tTopicItemList");

    // A second Result replaces the first; a name in use by another item is refused.
    ASSERT_TRUE(Library->Execute(Client, mine, "[Result(A)][Result(B)]"));
    EXPECT_EQ(Ask(mine, "TopicItemList"), "B\tFormats\tTopicItemList");
    EXPECT_FALSE(Library->Execute(Client, mine, "[Result(Formats)]"));
    EXPECT_FALSE(Library->Execute(other, theirs, "[Result(B)]"));
    EXPECT_EQ(Ask(mine, "Formats"), "TEXT");

    // A result nobody can ask for any more leaves with its conversation.
    EXPECT_TRUE(Library->Disconnect(Client, mine));
    EXPECT_EQ(Ask(theirs, "TopicItemList", CF_TEXT, other), "Formats\tTopicItemList");
}

TEST_F(DdeServer, DropsRemoveEntriesAndDroppingATopicEndsItsConversations)
{
    DefineItem("T", "A", { CF_TEXT }, ValueOf, {});
    DefineCommand(
        "T", "Go", [](DdeTopic&, std::string&, std::span<const std::string>) { return true; }, 0,
        0);
    const THConv t = Connect("T");
    EXPECT_FALSE(DropItem("T", "Nothing"));
    EXPECT_FALSE(DropItem("Nothing", "A"));
    EXPECT_FALSE(DropCommand("T", "Nothing"));
    EXPECT_TRUE(DropItem("T", "a"));
    EXPECT_FALSE(Ask(t, "A"));
    EXPECT_TRUE(Library->Execute(Client, t, "[Go]"));
    EXPECT_TRUE(DropCommand("T", "GO"));
    EXPECT_FALSE(Library->Execute(Client, t, "[Go]"));

    const THConv system = Connect("System");
    EXPECT_TRUE(DropTopic("T"));
    EXPECT_FALSE(DropTopic("T"));
    EXPECT_EQ(Events.Ended, std::vector<THConv> { t });
    EXPECT_FALSE(Ask(t, "TopicItemList"));
    EXPECT_EQ(Ask(system, "Topics"), "System");
    EXPECT_EQ(ServerState().Conversations.size(), 1u);
}

TEST_F(DdeServer, RecordsGiveTheirNamesBackWhenTheyGo)
{
    const size_t before = Library->StringHandleCount();
    const TDdeRequestHandler value
        = [](unsigned format, THsz, THsz item) { return ServerTextData("v", item, format); };
    ASSERT_NE(DefineItem("T", "A", { CF_TEXT }, value, {}), nullptr);
    ASSERT_NE(DefineItem("T", "A", { CF_TEXT }, value, {}), nullptr); // redefined, not added
    ASSERT_NE(DefineItem("T", "B", { CF_TEXT }, value, {}), nullptr);
    EXPECT_TRUE(DropItem("T", "B"));
    EXPECT_TRUE(DropTopic("T"));
    EXPECT_EQ(Library->StringHandleCount(), before);
}

TEST_F(DdeServer, StoppingForgetsTheInstanceAndAServerStartsOnlyOnce)
{
    uint32_t again = 0;
    EXPECT_FALSE(ServerStart("Vel", &again, nullptr));
    Connect("System");
    ServerStop();
    EXPECT_EQ(TDdeInstance::Find(Id), nullptr);
    EXPECT_EQ(DefineTopic("T"), nullptr);
    EXPECT_TRUE(Events.Ended.size() == 1);

    // Transactions the layer does not handle reach the fallback.
    static std::vector<unsigned> seen;
    seen.clear(); // a repeated run starts over
    ASSERT_TRUE(ServerStart(
        "Vel", &Id, [](unsigned type, unsigned, THConv, THsz, THsz, THData, uintptr_t, uintptr_t) {
            seen.push_back(type);
            return THData::None;
        }));
    Library = TDdeInstance::Find(Id);
    Client = Library->OpenClient(TDdeClientKind::Other);
    EXPECT_FALSE(Ask(Connect("System"), "Nothing"));
    EXPECT_EQ(Connect("Nothing"), THConv::None);
    EXPECT_EQ(seen, (std::vector<unsigned> { XTYP_REQUEST, XTYP_CONNECT }));
}

} // namespace

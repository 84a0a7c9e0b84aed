/*
 * Tests a DDE server through its own library, with clients that connect, request, poke, execute
 * and wait for advice. The fixture's item handlers keep their values in one map, so what a poke
 * stores is what a later request reads, and TRecordingEvents collects what the server sends to
 * clients unasked. Topics, items and commands are defined on the server first, then a client opens
 * a conversation and works through that. Further tests cover result items, removal of definitions,
 * the fallback callback and two servers side by side.
 */
#include "dde/DdeServer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TDdeInstance.h"

namespace {

// Turns each advice into "item=text" and keeps ended conversations in order, so a test can compare
// whole lists and notice an extra event as well as a missing one.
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

class DdeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server = std::make_unique<TDdeServer>("Vel");
        Library = &Server->Library();
        // The events are attached before any client is opened, so nothing the server reports can
        // be missed.
        Library->SetClientEvents(&Events);
        Client = Library->OpenClient(TDdeClientKind::Other);
    }
    // The server is ended here, while the events and the map its handlers use still exist.
    void TearDown() override { Server.reset(); }

    // The test topic's items answer their values, which pokes change.
    TDdeRequestHandler ValueOf()
    {
        // The item handle is turned back into its name to find the value. An item that was never
        // poked gets an empty entry, so it answers with empty text and is not refused.
        return [this](unsigned format, THsz, THsz item) {
            return Server->TextData(Values[Library->QueryString(item)], item, format);
        };
    }
    TDdePokeHandler StoreValue()
    {
        // The text "refuse" stands for a value the program will not take. It returns before the
        // map is changed, so the old value stays.
        return [this](unsigned, THsz, THsz item, THData data) {
            const std::string text = Server->DataText(data);
            if (text == "refuse")
                return false;
            Values[Library->QueryString(item)] = text;
            return true;
        };
    }

    // Without a client the fixture's own one is used. Tests with two programs pass the second
    // explicitly, as a conversation belongs to the client that opened it.
    THConv Connect(std::string_view topic, TDdeClient client = TDdeClient::None)
    {
        return Library->Connect(client == TDdeClient::None ? Client : client, "Vel", topic);
    }
    // Returns no value when the request is refused, which is different from an answer with empty
    // text.
    std::optional<std::string> Ask(THConv conv, std::string_view item, unsigned format = CF_TEXT,
        TDdeClient client = TDdeClient::None)
    {
        const std::optional<std::string> bytes
            = Library->Request(client == TDdeClient::None ? Client : client, conv, item, format);
        if (!bytes)
            return std::nullopt;
        // Text travels with its terminating NUL. It is checked here for every answered request,
        // then left off for the comparison.
        EXPECT_EQ(bytes->back(), '\0');
        return std::string(CfTextOf(*bytes));
    }

    TRecordingEvents Events; // outlives the server, which tells it of the end
    std::unique_ptr<TDdeServer> Server;
    std::map<std::string, std::string> Values;
    TDdeInstance* Library = nullptr;
    TDdeClient Client {};
};

TEST_F(DdeServer, TheSystemTopicAnswersItsBuiltInItems)
{
    // Topic names match whatever their case, and so do item names such as "topicitemlist" below.
    const THConv system = Connect("system");
    ASSERT_NE(system, THConv::None);
    EXPECT_EQ(Ask(system, "Topics"), "System");
    EXPECT_EQ(Ask(system, "SysItems"), "Protocols\tSysItems\tTopics\tFormats\tTopicItemList");
    EXPECT_EQ(Ask(system, "topicitemlist"), Ask(system, "SysItems"));
    EXPECT_EQ(Ask(system, "Formats"), "TEXT");
    EXPECT_EQ(Ask(system, "Protocols"), "Execute Control 1");
    // The item exists but offers text only, so asking for format 2 is refused like an unknown
    // item.
    EXPECT_FALSE(Ask(system, "Topics", 2));
    EXPECT_FALSE(Ask(system, "Nothing"));
    EXPECT_FALSE(Library->Poke(Client, system, "Topics", CF_TEXT, "x"));
    // The built-in topic takes no execute strings, not even the Result command that works on a
    // topic with commands.
    EXPECT_FALSE(Library->Execute(Client, system, "[Result(R)]"));
    EXPECT_EQ(Connect("Nothing"), THConv::None);
    EXPECT_EQ(Library->Connect(Client, "Other", "System"), THConv::None);
}

TEST_F(DdeServer, DefinitionsKeepTheNewestFirstAndRedefiningReplacesOnlyTheHandlers)
{
    ASSERT_NE(Server->DefineTopic("T"), nullptr);
    Server->DefineItem("T", "A", { CF_TEXT }, ValueOf(), {});
    Server->DefineItem("T", "B", { CF_TEXT }, ValueOf(), {});
    Server->DefineItem("U", "C", { CF_TEXT }, ValueOf(), {}); // creates its topic
    const THConv t = Connect("T");
    // Defined items are listed newest first, with the built-in ones after them.
    EXPECT_EQ(Ask(t, "TopicItemList"), "B\tA\tFormats\tTopicItemList");
    EXPECT_EQ(Ask(Connect("System"), "Topics"), "U\tT\tSystem");
    // The item has no poke handler and its topic has no default one yet, so the poke is refused.
    EXPECT_FALSE(Library->Poke(Client, t, "A", CF_TEXT, "x"));

    // The lower-case names find the existing topic and item. The new poke handler takes effect,
    // but the item keeps its place and its first spelling in the list.
    Server->DefineItem("t", "a", { CF_TEXT }, ValueOf(), StoreValue());
    EXPECT_TRUE(Library->Poke(Client, t, "A", CF_TEXT, "x"));
    EXPECT_EQ(Ask(t, "TopicItemList"), "B\tA\tFormats\tTopicItemList");

    // A topic's default handlers serve its items without their own.
    Server->DefineItem("T", "D", { CF_TEXT }, {}, {});
    // Neither the item nor its topic has a request handler at this point.
    EXPECT_FALSE(Ask(t, "D"));
    // Defining a topic again returns the same object, so its items and the open conversation carry
    // on, now with default handlers.
    EXPECT_EQ(Server->DefineTopic("T", {}, ValueOf(), StoreValue()),
        Server->FindTopic(std::string_view("T")));
    EXPECT_TRUE(Library->Poke(Client, t, "D", CF_TEXT, "y"));
    EXPECT_EQ(Ask(t, "D"), "y");
}

TEST_F(DdeServer, FormatsNameEachFormatOnceInOrderOfFirstAppearance)
{
    Server->DefineItem("T", "A", { CF_TEXT, 8, 300 }, ValueOf(), {});
    Server->DefineItem("T", "B", { 8, 2 }, ValueOf(), {});
    // The newer item B comes first and gives DIB and BITMAP, then A adds TEXT. Its 8 is already
    // listed, and 300 has no name, so an empty entry follows the last tab.
    EXPECT_EQ(Ask(Connect("T"), "Formats"), "DIB\tBITMAP\tTEXT\t");
    // The System topic gathers the formats over the topics, again without repeats.
    EXPECT_EQ(Ask(Connect("System"), "Formats"), "DIB\tBITMAP\tTEXT\t");
    EXPECT_EQ(FormatName(12), "WAVE");
    EXPECT_EQ(FormatName(13), "");
}

TEST_F(DdeServer, AnAcceptedPokeAdvisesOtherProgramsLoopsButNotAPokeByTheProgramItself)
{
    Server->DefineItem("T", "V", { CF_TEXT }, ValueOf(), StoreValue());
    const TDdeClient watcher = Library->OpenClient(TDdeClientKind::Other);
    const THConv watching = Connect("T", watcher);
    // An advice loop is accepted for an existing item in a format it offers. The next two attempts
    // fail on the format and on the item.
    ASSERT_TRUE(Library->StartAdvise(watcher, watching, "V", CF_TEXT));
    EXPECT_FALSE(Library->StartAdvise(watcher, watching, "V", 2));
    EXPECT_FALSE(Library->StartAdvise(watcher, watching, "None", CF_TEXT));

    EXPECT_TRUE(Library->Poke(Client, Connect("T"), "V", CF_TEXT, "from another"));
    // A refused poke changes nothing, so it must not cause any advice.
    EXPECT_FALSE(Library->Poke(Client, Connect("T"), "V", CF_TEXT, "refuse"));
    // A client of this kind stands for the program itself. Its poke is stored like any other, but
    // the watcher is not told.
    const TDdeClient self = Library->OpenClient(TDdeClientKind::Self);
    EXPECT_TRUE(Library->Poke(self, Connect("T", self), "V", CF_TEXT, "from itself"));
    // One entry for three pokes: the refused one and the program's own are missing.
    EXPECT_EQ(Events.Advised, std::vector<std::string> { "V=from another" });
    EXPECT_EQ(Values["V"], "from itself");
}

TEST_F(DdeServer, ATopicExecuteHandlerReceivesWholeCommandStrings)
{
    std::string received;
    // With its own execute handler the topic gets the string unparsed, so text without a leading
    // bracket is accepted. What the handler returns becomes the acknowledgement.
    Server->DefineTopic("T", [&](THsz, THData data) {
        received = Server->DataText(data);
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
    Server->DefineTopic("Editor");
    // Joins the answers into one string so that their order is compared along with their content.
    auto topics = [this](std::string_view service, std::string_view topic) {
        std::string list;
        for (const TDdeServiceTopic& pair : Library->WildConnect(Client, service, topic))
            list += pair.Service + "|" + pair.Topic + " ";
        return list;
    };
    // An empty service or topic matches any name. A given name must match, though not in case.
    EXPECT_EQ(topics("", ""), "Vel|Editor Vel|System ");
    EXPECT_EQ(topics("vel", "SYSTEM"), "Vel|System ");
    EXPECT_EQ(topics("", "Nothing"), "");
    EXPECT_EQ(topics("Other", ""), "");
    // Answering a wild connection uses data handles, and none may be left once the list has been
    // returned.
    EXPECT_EQ(Library->DataHandleCount(), 0u);
}

TEST_F(DdeServer, AResultItemAnswersOneRequestOfItsOwnConversation)
{
    // The failure text is 300 characters long on purpose, to show where a result is cut.
    Server->DefineCommand(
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
    // Both result items appear in the topic's list, even though each answers just its own
    // conversation.
    EXPECT_EQ(Ask(mine, "TopicItemList"), "Theirs\tMine\tFormats\tTopicItemList");

    // The most recently connected conversation is not the one that failed.
    EXPECT_FALSE(Library->Execute(Client, mine, "[Fail]"));
    // The refusal does not use the item up: its owner still gets an answer on the next line, an
    // empty one because nothing failed there.
    EXPECT_FALSE(Ask(mine, "Theirs"));
    EXPECT_EQ(Ask(theirs, "Theirs", CF_TEXT, other), "");
    // The 300 characters arrive as 255.
    EXPECT_EQ(Ask(mine, "Mine"), std::string(255, 'e'));
    // The first answer removed the item, so asking twice fails.
    EXPECT_FALSE(Ask(mine, "Mine"));
    // Both items have been read by now, so the list is back to the built-in ones.
    EXPECT_EQ(Ask(mine, "TopicItemList"), "Formats\tTopicItemList");

    // A second Result replaces the first; a name in use by another item is refused.
    ASSERT_TRUE(Library->Execute(Client, mine, "[Result(A)][Result(B)]"));
    EXPECT_EQ(Ask(mine, "TopicItemList"), "B\tFormats\tTopicItemList");
    EXPECT_FALSE(Library->Execute(Client, mine, "[Result(Formats)]"));
    // "B" belongs to the other conversation's result at this point, and a refused name leaves that
    // item in place.
    EXPECT_FALSE(Library->Execute(other, theirs, "[Result(B)]"));
    EXPECT_EQ(Ask(mine, "Formats"), "TEXT");

    // A result nobody can ask for any more leaves with its conversation.
    EXPECT_TRUE(Library->Disconnect(Client, mine));
    EXPECT_EQ(Ask(theirs, "TopicItemList", CF_TEXT, other), "Formats\tTopicItemList");
}

TEST_F(DdeServer, DropsRemoveEntriesAndDroppingATopicEndsItsConversations)
{
    Server->DefineItem("T", "A", { CF_TEXT }, ValueOf(), {});
    Server->DefineCommand(
        "T", "Go", [](DdeTopic&, std::string&, std::span<const std::string>) { return true; }, 0,
        0);
    const THConv t = Connect("T");
    // Dropping something that is not there, or from a topic that is not there, reports false and
    // changes nothing.
    EXPECT_FALSE(Server->DropItem("T", "Nothing"));
    EXPECT_FALSE(Server->DropItem("Nothing", "A"));
    EXPECT_FALSE(Server->DropCommand("T", "Nothing"));
    EXPECT_TRUE(Server->DropItem("T", "a"));
    // The conversation itself stays open after its item is gone, as the command that follows
    // shows.
    EXPECT_FALSE(Ask(t, "A"));
    EXPECT_TRUE(Library->Execute(Client, t, "[Go]"));
    EXPECT_TRUE(Server->DropCommand("T", "GO"));
    EXPECT_FALSE(Library->Execute(Client, t, "[Go]"));

    const THConv system = Connect("System");
    EXPECT_TRUE(Server->DropTopic("T"));
    EXPECT_FALSE(Server->DropTopic("T"));
    // Just the conversation on the dropped topic ends. The client is told once, and the one with
    // System goes on.
    EXPECT_EQ(Events.Ended, std::vector<THConv> { t });
    // The old handle no longer leads anywhere, so even a built-in item is refused.
    EXPECT_FALSE(Ask(t, "TopicItemList"));
    EXPECT_EQ(Ask(system, "Topics"), "System");
    EXPECT_EQ(Server->Conversations().size(), 1u);
}

TEST_F(DdeServer, RecordsGiveTheirNamesBackWhenTheyGo)
{
    // The baseline is taken after the server and client exist, so that only names added by the
    // definitions below can change the count.
    const size_t before = Library->StringHandleCount();
    const TDdeRequestHandler value
        = [this](unsigned format, THsz, THsz item) { return Server->TextData("v", item, format); };
    ASSERT_NE(Server->DefineItem("T", "A", { CF_TEXT }, value, {}), nullptr);
    ASSERT_NE(
        Server->DefineItem("T", "A", { CF_TEXT }, value, {}), nullptr); // redefined, not added
    ASSERT_NE(Server->DefineItem("T", "B", { CF_TEXT }, value, {}), nullptr);
    EXPECT_TRUE(Server->DropItem("T", "B"));
    // The topic still holds item A, so dropping it has to release the names of its items as well
    // as its own.
    EXPECT_TRUE(Server->DropTopic("T"));
    // A higher count would mean that a definition, the redefinition or a drop had kept a name.
    EXPECT_EQ(Library->StringHandleCount(), before);
}

// Transactions the layer does not handle reach the fallback.
class TRecordingFallback : public TDdeCallback {
public:
    THData Transaction(
        unsigned type, unsigned, THConv, THsz, THsz, THData, uintptr_t, uintptr_t) override
    {
        // Records the type of the transaction and answers with no data, so the client sees a plain
        // refusal.
        Seen.push_back(type);
        return THData::None;
    }
    std::vector<unsigned> Seen;
};

TEST_F(DdeServer, StoppingEndsItsConversationsAndTheFallbackHearsWhatTheServerDoesNotHandle)
{
    Connect("System");
    // Stopping the server tells the client that its conversation has ended, without a Disconnect
    // from either side.
    Server.reset();
    EXPECT_EQ(Events.Ended.size(), 1u);

    TRecordingFallback fallback;
    Server = std::make_unique<TDdeServer>("Vel", &fallback);
    // The library and the client belonged to the server that has just gone, so both have to be
    // fetched anew before use.
    Library = &Server->Library();
    Client = Library->OpenClient(TDdeClientKind::Other);
    EXPECT_FALSE(Ask(Connect("System"), "Nothing"));
    EXPECT_EQ(Connect("Nothing"), THConv::None);
    // The successful connection to System is absent because the server handled it. Only the
    // unknown item and the unknown topic were passed on.
    EXPECT_EQ(fallback.Seen, (std::vector<unsigned> { XTYP_REQUEST, XTYP_CONNECT }));
    // The fallback is a local variable, so the server has to stop before this test returns.
    Server.reset();
}

// Servers in one process keep their own names, records, conversations and busy state: each
// callback sees only its own instance's transactions.
TEST_F(DdeServer, TwoServersInOneProcessShareNoState)
{
    TRecordingEvents otherEvents; // outlives the other server
    TDdeServer other("Other");
    TDdeInstance& otherLibrary = other.Library();
    otherLibrary.SetClientEvents(&otherEvents);
    std::vector<std::string> mine;
    std::vector<std::string> theirs;
    // The other server's handler reads this variable when it runs, so it may be declared before
    // there is a conversation, but must be set before the first string goes to that server.
    THConv here {};
    bool nestedRan = false;
    Server->DefineTopic("T", [&](THsz, THData data) {
        mine.push_back(Server->DataText(data));
        return true;
    });
    other.DefineTopic("T", [&](THsz, THData data) {
        theirs.push_back(other.DataText(data));
        // An execute string running on the other server leaves this one free for changes.
        nestedRan = Library->Execute(Client, here, "nested");
        return true;
    });
    other.DefineItem("U", "A", { CF_TEXT },
        [&other](
            unsigned format, THsz, THsz item) { return other.TextData("theirs", item, format); },
        {});
    const TDdeClient otherClient = otherLibrary.OpenClient(TDdeClientKind::Other);
    here = Connect("T");
    const THConv there = otherLibrary.Connect(otherClient, "Other", "T");
    ASSERT_NE(here, THConv::None);
    ASSERT_NE(there, THConv::None);

    EXPECT_TRUE(Library->Execute(Client, here, "for mine"));
    EXPECT_TRUE(otherLibrary.Execute(otherClient, there, "for theirs"));
    EXPECT_TRUE(nestedRan);
    // The nested string arrives at this server second, and the other server's own string never
    // appears here.
    EXPECT_EQ(mine, (std::vector<std::string> { "for mine", "nested" }));
    EXPECT_EQ(theirs, std::vector<std::string> { "for theirs" });

    // Each answers only under its own service name, with its own topics and items.
    EXPECT_EQ(Library->Connect(Client, "Other", "T"), THConv::None);
    EXPECT_EQ(Connect("U"), THConv::None);
    EXPECT_EQ(Ask(Connect("System"), "Topics"), "T\tSystem");
    const THConv otherSystem = otherLibrary.Connect(otherClient, "Other", "System");
    const std::optional<std::string> otherTopics
        = otherLibrary.Request(otherClient, otherSystem, "Topics", CF_TEXT);
    ASSERT_TRUE(otherTopics);
    EXPECT_EQ(CfTextOf(*otherTopics), "U\tT\tSystem");
    // The conversations with T and System count; the two refused connections left nothing behind.
    EXPECT_EQ(Server->Conversations().size(), 2u);
    EXPECT_EQ(other.Conversations().size(), 2u);

    // Stopping one ends its own conversations only.
    Server.reset();
    // The ended conversations are the two counted above, and the other server's clients hear
    // nothing.
    EXPECT_EQ(Events.Ended.size(), 2u);
    EXPECT_TRUE(otherEvents.Ended.empty());
    // A fresh connection and an answered request show that the remaining server still works fully.
    const std::optional<std::string> value = otherLibrary.Request(
        otherClient, otherLibrary.Connect(otherClient, "Other", "U"), "A", CF_TEXT);
    ASSERT_TRUE(value);
    EXPECT_EQ(CfTextOf(*value), "theirs");
}

} // namespace

/*
 * Tests how bracketed command strings sent to a DDE topic are parsed, run and answered. The
 * fixture defines commands whose handlers append their calls to a shared log, and its client names
 * a result item from which the text of a failure can be read back. A test sends a string, then
 * compares the log, the acknowledgement and the result text. The last two tests cover what happens
 * to other clients while a string is running and to changes while the topic is busy.
 */
#include "dde/DdeExecute.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dde/DdeServer.h"
#include "platform/TDdeInstance.h"

namespace {

// The handlers append here and the tests read it. It outlives a single test, so SetUp clears it,
// and the tests clear it again before the strings they measure.
std::vector<std::string> Log;

// Makes a handler that logs its name and its arguments joined with "|", so one argument "a, b" can
// be told from two. With succeed false it also sets the text "nope", which should come back
// through the result item. The name is captured by value because the handler is used long after
// this call returns.
TDdeCommandHandler Recorder(std::string name, bool succeed = true)
{
    return [name, succeed](DdeTopic&, std::string& result, std::span<const std::string> args) {
        std::string call = name + "(";
        for (size_t i = 0; i < args.size(); ++i)
            call += (i ? "|" : "") + args[i];
        Log.push_back(call + ")");
        if (!succeed)
            result = "nope";
        return succeed;
    };
}

// A server whose "Editor" topic has recording commands with the argument counts of the real
// ones, and a client that has asked for the result item "R".
class DdeExecute : public ::testing::Test {
protected:
    // The order matters: the library belongs to the server, and the topic must exist before the
    // client can connect to it. Defining the first command brings the topic into being.
    void SetUp() override
    {
        Log.clear();
        Server = std::make_unique<TDdeServer>("Vel");
        Library = &Server->Library();
        // The last two numbers are the fewest and the most arguments a command takes: these accept
        // none, the next group exactly one.
        for (const char* name : { "FileNew", "EditCopy", "EditCut" })
            Server->DefineCommand("Editor", name, Recorder(name), 0, 0);
        for (const char* name : { "FileOpen", "NoteAdd", "NoteSelect" })
            Server->DefineCommand("Editor", name, Recorder(name), 1, 1);
        Server->DefineCommand("Editor", "Fail", Recorder("Fail", false), 0, 0);
        Client = Library->OpenClient(TDdeClientKind::Other);
        Conv = Library->Connect(Client, "Vel", "Editor");
        ASSERT_TRUE(Library->Execute(Client, Conv, "[Result(R)]"));
    }
    // The library goes with its server, so the Library pointer must not be used after this.
    void TearDown() override { Server.reset(); }

    // A refused request gives a marker text, which keeps it apart from an empty result, the sign
    // that nothing failed.
    std::string Result()
    {
        const std::optional<std::string> bytes = Library->Request(Client, Conv, "R", CF_TEXT);
        return bytes ? std::string(CfTextOf(*bytes)) : "<not processed>";
    }

    std::unique_ptr<TDdeServer> Server;
    TDdeInstance* Library = nullptr;
    TDdeClient Client {};
    THConv Conv {};
};

// Commands is a view with its own length so that a case can contain a NUL character. Calls lists
// the log entries expected in order, including those of groups that ran before an error.
struct TCase {
    std::string_view Commands;
    std::vector<std::string> Calls;
    bool Acknowledged;
    const char* Result;
};

// Groups run as they are parsed, so "[EditCopy][EditCut" has copied before the missing bracket is
// found. Empty parentheses count as one empty argument: "[FileNew()]" has too many, "[NoteAdd()]"
// the right number, and "(,)" holds two. Quotes are needed for colons, backslashes and inner
// spaces, and within them a backslash or a doubled quote yields the plain character. In the last
// case 10 + 1 + 6 = 17 characters are passed, but the text ends at the NUL, so the unknown
// "[Copy]" is never looked up.
TEST_F(DdeExecute, CommandStringsRunGroupByGroupUntilTheFirstError)
{
    // clang-format off
    const TCase cases[] = {
        { "[FileNew]",                    { "FileNew()" },            true,  "" },
        { "[FileNew()]",                  {},                         false, "Too many arguments" },
        { "[FileOpen(c:\\x)]",            {},                         false, "Missing ')'" },
        { "[FileOpen(\"c:\\\\x\\\\y\")]", { "FileOpen(c:\\x\\y)" },   true,  "" },
        { "[NoteAdd(a ,b)]",              {},                         false, "Missing ')'" },
        { "[NoteAdd( abc )]",             { "NoteAdd(abc)" },         true,  "" },
        { "[EditCopy][EditCut",           { "EditCopy()" },           false, "Missing ']'" },
        { " \t[ editcopy ]\r\n ",         { "EditCopy()" },           true,  "" },
        { "EditCopy",                     {},                         false, "Missing '['" },
        { "[Copy]",                       {},                         false, "Invalid Command" },
        { "[NoteSelect]",                 {},                         false, "Too few arguments" },
        { "[FileOpen(a,b)]",              {},                         false, "Too many arguments" },
        { "[FileOpen(,)]",                {},                         false, "Too many arguments" },
        { "[NoteAdd(a)",                  {},                         false, "Missing ']'" },
        { "[NoteAdd(\"abc)]",             {},                         false, "Missing ')'" },
        { "[NoteAdd(\"abc\\",             {},                         false, "Missing ')'" },
        { "[NoteAdd(\"say \"\"hi\"\"\")]", { "NoteAdd(say \"hi\")" }, true,  "" },
        { "[NoteAdd(\"a\\\"b, c\")]",     { "NoteAdd(a\"b, c)" },     true,  "" },
        { "[NoteAdd(x$._1)]",             { "NoteAdd(x$._1)" },       true,  "" },
        { "[NoteAdd(\"\")][NoteAdd()]",   { "NoteAdd()", "NoteAdd()" }, true, "" },
        { "[NoteAdd(\xE9)]",              {},                         false, "Missing ')'" },
        { "[NoteAdd(a:)]",                {},                         false, "Missing ')'" },
        { "[NoteAdd(\"a\"b)]",            {},                         false, "Missing ')'" },
        { "[1abc]",                       {},                         false, "Invalid Command" },
        { "[]",                           {},                         false, "Invalid Command" },
        { "[EditCopy] junk",              { "EditCopy()" },           false, "Missing '['" },
        { "[Fail][EditCopy]",             { "Fail()" },               false, "nope" },
        { "",                             {},                         true,  "" },
        { { "[EditCopy]\0[Copy]", 17 },    { "EditCopy()" },           true,  "" },
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Commands));
        Log.clear();
        // Reading the result uses the item up, so it is asked for again before each case.
        ASSERT_TRUE(Library->Execute(Client, Conv, "[Result(R)]"));
        EXPECT_EQ(Library->Execute(Client, Conv, c.Commands), c.Acknowledged);
        EXPECT_EQ(Log, c.Calls);
        EXPECT_EQ(Result(), c.Result);
    }
}

TEST_F(DdeExecute, ParseStopsAfterTheGroupAndItsTrailingWhiteSpace)
{
    DdeTopic* topic = Server->FindTopic(std::string_view("Editor"));
    ASSERT_NE(topic, nullptr);
    const std::string_view text = "[NoteAdd(\"x\")]  [FileNew]";
    size_t pos = 0;
    TDdeCommandGroup group;
    // The return value is false when there is no error. The first group takes 14 characters and
    // the two spaces after it are skipped as well, leaving pos at 16, where the next group starts.
    EXPECT_FALSE(ParseCommandGroup(text, pos, *topic, group));
    // The group refers to the command found in the topic, which is why the parser needs the topic
    // and not just the text.
    EXPECT_EQ(group.Command->Name, "NoteAdd");
    EXPECT_EQ(group.Args, std::vector<std::string> { "x" });
    EXPECT_EQ(text.substr(pos), "[FileNew]");
}

} // namespace

// A long command string lets the program repaint between its groups, and stops at a bound;
// meanwhile other changes are answered busy and a refusal carries its reason.
TEST_F(DdeExecute, LongStringsYieldBetweenGroupsAndStopAtTheBound)
{
    // A second client is needed because the first one is still inside its own Execute when the
    // yield runs.
    const TDdeClient other = Library->OpenClient(TDdeClientKind::Other);
    const THConv otherConv = Library->Connect(other, "Vel", "Editor");
    int yields = 0;
    bool otherRefusedBusy = false;
    Server->Yield = [&] {
        // Only the first yield tries a change. It comes while the long string is unfinished, so
        // the attempt has to be refused as busy.
        if (yields++ == 0) {
            otherRefusedBusy = !Library->Execute(other, otherConv, "[EditCopy]")
                && Library->GetLastError() == DMLERR_BUSY;
        }
    };
    std::string commands;
    // One group more than the bound, so exactly the last one must not run.
    for (size_t i = 0; i < MaxCommandGroups + 1; ++i)
        commands += "[EditCopy]";
    Log.clear();
    EXPECT_FALSE(Library->Execute(Client, Conv, commands));
    EXPECT_EQ(Library->LastReason(), "Too many commands");
    EXPECT_EQ(Log.size(), MaxCommandGroups);
    // There is one yield for each full batch of groups.
    EXPECT_EQ(yields, int(MaxCommandGroups / CommandGroupsPerYield));
    EXPECT_TRUE(otherRefusedBusy);
    // The same reason reaches the result item, which was set up in SetUp and had not been read
    // yet.
    EXPECT_EQ(Result(), "Too many commands");

    EXPECT_FALSE(Library->Execute(Client, Conv, "[NoteAdd(a ,b)]"));
    // A parse error has a different code from a busy answer, so a client can tell whether trying
    // again makes sense.
    EXPECT_EQ(Library->GetLastError(), unsigned(DMLERR_NOTPROCESSED));
    EXPECT_EQ(Library->LastReason(), "Missing ')'");
    EXPECT_FALSE(Library->Execute(Client, THConv { 999 }, "[EditCopy]"));
    EXPECT_EQ(Library->GetLastError(), unsigned(DMLERR_NO_CONV_ESTABLISHED));
    // The callback refers to local variables of this test, so it is taken away before they go.
    Server->Yield = {};
}

// While the topic is busy, execute strings and pokes are answered busy and run nothing.
TEST_F(DdeExecute, ABusyTopicTakesNoChanges)
{
    bool busy = true;
    // The callback is asked again at each attempt, so changing the variable is enough to free the
    // topic.
    Server->FindTopic(std::string_view("Editor"))->Busy = [&] { return busy; };
    Log.clear();
    EXPECT_FALSE(Library->Execute(Client, Conv, "[EditCopy]"));
    EXPECT_EQ(Library->GetLastError(), unsigned(DMLERR_BUSY));
    EXPECT_TRUE(Log.empty());
    busy = false;
    EXPECT_TRUE(Library->Execute(Client, Conv, "[EditCopy]"));
    // A single entry shows that the refused string was dropped and not kept for later.
    EXPECT_EQ(Log.size(), 1u);
}

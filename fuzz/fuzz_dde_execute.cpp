// Execute strings on arbitrary bytes, through the library stand-in and the server as a client
// would send them. Each run reads its result item: a refused string must carry one of the
// grammar's errors or the failing command's text, an acknowledged one the empty text, and the
// run must leave no data handle behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dde/DdeServer.h"
#include "platform/TDdeInstance.h"

namespace {

size_t ArgumentBytes = 0;

bool Command(DdeTopic&, std::string& result, std::span<const std::string> args)
{
    for (const std::string& arg : args)
        ArgumentBytes += arg.size();
    // A command refuses an argument "no", as a command refusing its input does.
    const bool refused = !args.empty() && args[0] == "no";
    if (refused)
        result = "refused";
    return !refused;
}

struct TServer {
    TServer()
        : Server("Vel")
        , Library(&Server.Library())
    {
        Server.DefineCommand("Editor", "FileNew", Command, 0, 0);
        Server.DefineCommand("Editor", "NoteAdd", Command, 1, 1);
        Server.DefineCommand("Editor", "Two", Command, 0, 2);
        Client = Library->OpenClient(TDdeClientKind::Other);
        Conv = Library->Connect(Client, "Vel", "Editor");
    }
    TDdeServer Server;
    TDdeInstance* Library;
    TDdeClient Client;
    THConv Conv;
};

bool KnownError(std::string_view text)
{
    for (std::string_view known : { "Missing '['", "Invalid Command", "Missing ')'", "Missing ']'",
             "Too few arguments", "Too many arguments", "refused" })
        if (text == known)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TServer server;
    const std::string_view commands(reinterpret_cast<const char*>(data), size);
    if (!server.Library->Execute(server.Client, server.Conv, "[Result(R)]"))
        std::abort();
    const bool acknowledged = server.Library->Execute(server.Client, server.Conv, commands);
    const std::optional<std::string> result
        = server.Library->Request(server.Client, server.Conv, "R", CF_TEXT);
    if (!result)
        std::abort();
    const std::string_view text = CfTextOf(*result);
    if (acknowledged ? !text.empty() : !KnownError(text))
        std::abort();
    // Every argument byte stands for at least one byte of the input.
    if (ArgumentBytes > size || server.Library->DataHandleCount() != 0)
        std::abort();
    ArgumentBytes = 0;
    return 0;
}

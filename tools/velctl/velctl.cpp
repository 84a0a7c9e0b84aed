// velctl: notes files from the command line, built on the same core as the program.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/velctl/Json.h"
#include "tools/velctl/NotesFile.h"
#include "tools/velctl/TConsoleDesktop.h"

namespace {

constexpr const char* Usage = "usage: velctl list FILE\n"
                              "       velctl convert IN OUT\n"
                              "       velctl --help | --version\n";

int UsageError(const char* what)
{
    std::fprintf(stderr, "velctl: %s\n%s", what, Usage);
    return 2;
}

int List(int argc, char** argv)
{
    if (argc != 1)
        return UsageError("list takes one file");
    auto doc = OpenNotesFile(argv[0]);
    if (!doc)
        return 1;
    std::string out;
    for (const TVelNote* note : doc->GetNotes()) {
        out += NoteJson(note->Title(), note->Text());
        out += '\n';
        if (out.size() > (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int Convert(int argc, char** argv)
{
    if (argc != 2)
        return UsageError("convert takes an input and an output file");
    auto doc = OpenNotesFile(argv[0]);
    if (!doc)
        return 1;
    return SaveNotesFileAs(*doc, argv[1]) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("no command given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("velctl (Vel) 1.0");
        return 0;
    }

    TConsoleDesktop desktop;
    SetDesktop(&desktop);
    TPrivateTempDirectory privateTemp;

    if (command == "list")
        return List(argc - 2, argv + 2);
    if (command == "convert")
        return Convert(argc - 2, argv + 2);
    return UsageError(("unknown command: " + std::string(command)).c_str());
}

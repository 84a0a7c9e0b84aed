#include "tools/velctl/GrepCommand.h"

#include <memory>

#include "notes/TNoteArray.h"
#include "platform/CodePage.h"
#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"
#include "tools/velctl/Json.h"

namespace {

int Usage()
{
    std::fputs("usage: velctl grep [-i] [-w] [-E] PATTERN FILE\n", stderr);
    return 2;
}

} // namespace

int GrepNotes(const TNoteArray& notes, std::string_view pattern, TGrepSyntax syntax, int flags,
    std::FILE* out)
{
    std::unique_ptr<TKSearchString> search;
    if (syntax == TGrepSyntax::RegularExpression) {
        search = std::make_unique<TKRegexSearchString>(std::string(pattern));
        flags = 0; // as the dialogs store the options for a regular expression
    } else {
        search = std::make_unique<TKSimpleSearchString>(std::string(pattern));
    }
    if (!search->IsValid())
        return 1;
    std::string line;
    int index = 0;
    for (const TVelNote* note : notes) {
        const std::string& text = note->Text();
        for (int p = search->Find(text, 0, flags); p >= 0; p = search->Find(text, p + 1, flags)) {
            line = "{\"note\":" + std::to_string(index) + ",\"pos\":" + std::to_string(p)
                + ",\"title\":" + JsonString(note->Title())
                + ",\"match\":" + JsonString(search->GetMatchText()) + "}\n";
            std::fwrite(line.data(), 1, line.size(), out);
        }
        ++index;
    }
    return 0;
}

int RunGrepCommand(int argc, char** argv, const TGrepLoader& load)
{
    int flags = 0;
    TGrepSyntax syntax = TGrepSyntax::Plain;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string_view option = argv[i];
        if (option == "-i")
            flags |= sfIgnoreCase;
        else if (option == "-w")
            flags |= sfWholeWords;
        else if (option == "-E")
            syntax = TGrepSyntax::RegularExpression;
        else if (option == "--") {
            ++i;
            break;
        } else
            return Usage();
    }
    if (argc - i != 2 || argv[i][0] == '\0')
        return Usage();
    // The notes hold Windows-1252 bytes; the command line is UTF-8.
    const TCodePageResult pattern = Utf8ToCp1252(argv[i]);
    if (!pattern.Ok()) {
        std::fputs("velctl: the pattern holds a character that notes cannot hold\n", stderr);
        return 2;
    }
    const TNoteArray* notes = load(argv[i + 1]);
    if (!notes)
        return 1;
    return GrepNotes(*notes, pattern.Bytes, syntax, flags, stdout);
}

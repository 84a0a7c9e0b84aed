/*
 * Turns the argument list into a TCommandLine, builds the help and version texts and decides
 * whether a picture may be written to a path. Parsing works on text alone: it opens no file and
 * takes the current folder from its caller. The check of the screenshot path is a separate call
 * that does look at the disk, so a parsed Screenshot is still unchecked.
 */
#include "shell/app/CommandLine.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "resources/Version.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd)
{
    TCommandLine line;
    bool switches = true;
    for (const std::string& arg : args) {
        if (switches && arg == "--") {
            switches = false;
            continue;
        }
        // A lone "-" counts as a switch too and is passed over.
        if (switches && !arg.empty() && arg.front() == '-') {
            if (arg == "--help" || arg == "-h")
                line.Help = true;
            else if (arg == "--version")
                line.Version = true;
            else if (arg.rfind("--screenshot=", 0) == 0)
                line.Screenshot = arg.substr(13);
            continue;
        }
        if (line.File || arg.empty())
            continue;
        std::filesystem::path path(arg);
        if (path.is_relative())
            path = std::filesystem::path(cwd) / path;
        // By text alone: "../b.vel" in /home/a becomes /home/b.vel, and symbolic links stay
        // unresolved.
        line.File = path.lexically_normal().string();
    }
    return line;
}

bool MayWriteScreenshot(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // status follows links, so a dangling link also reports "not found"; writing would create the
    // link's target, hence the second look at the link itself.
    if (error == std::errc::no_such_file_or_directory
        || status.type() == std::filesystem::file_type::not_found)
        return !std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
    if (!std::filesystem::is_regular_file(status))
        return false;
    static constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    char head[sizeof Signature - 1] = {};
    std::ifstream in(path, std::ios::binary);
    // A file shorter than the signature, an empty one included, fails the read and is refused.
    return in.read(head, sizeof head)
        && std::string_view(head, sizeof head) == std::string_view(Signature, sizeof head);
}

std::string UsageText()
{
    return "Usage: vel [OPTION]... [FILE]\n"
           "Keep notes in a notes file: open FILE, or start with a new untitled document.\n"
           "FILE may be a notes file (.vel), a card file (.crd), a comma-separated file (.csv)\n"
           "or an autosave copy (.asv).\n"
           "\n"
           "  --screenshot=PATH  save a picture of the main window to PATH once shown, then end\n"
           "  --help             show this help and end\n"
           "  --version          show the version and end\n"
           "\n"
           "Other arguments beginning with '-' are ignored; after \"--\" every argument is a "
           "file.\n";
}

std::string VersionText()
{
    return std::string(VEL_PRODUCT_NAME) + " " + VEL_PRODUCT_VERSION + "\n";
}

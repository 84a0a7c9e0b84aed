// The program's command line. Only '-' starts a switch ('/' starts an absolute path here);
// switches mean nothing except --help, --version and --screenshot=PATH, and "--" ends them.
// The first other argument is the file to open, made absolute with its letter case kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    bool Help = false;
    bool Version = false;
    // Save a picture of the main window here once it is shown, then end.
    std::string Screenshot;
    std::optional<std::string> File;
};

// args: the arguments after the program's name, as the file system's bytes.
TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd);

// Whether --screenshot may write path: no file is there yet, or a PNG image is. Any other file
// (a notes file named by a file called "--screenshot=notes.vel", say) is never written over.
bool MayWriteScreenshot(const std::string& path);

// The answers of --help and --version.
std::string UsageText();
std::string VersionText();

// Reading back the PDF files the printing tests write, through poppler's command-line tools,
// and a scratch directory with its own empty settings for each test.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0)
            out.append(buffer.data(), n);
        pclose(p);
    }
    return out;
}

// The "Pages:" line of pdfinfo; -1 when it cannot be read.
inline int PdfPageCount(const std::string& path)
{
    const std::string info = RunTool("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The text of one page (1-based), or of all pages when page is 0, in reading layout.
inline std::string PdfText(const std::string& path, int page = 0)
{
    const std::string range
        = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : std::string();
    return RunTool("pdftotext -layout" + range + " '" + path + "' - 2>/dev/null");
}

class TScratchDirectory {
public:
    TScratchDirectory()
        : Dir(std::filesystem::temp_directory_path()
            / ("vel-print-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++)))
    {
        std::filesystem::create_directories(Dir / "config");
        setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
        unsetenv("VEL_SETTINGS");
    }
    ~TScratchDirectory() { std::filesystem::remove_all(Dir); }
    std::string Path(const char* name) const { return (Dir / name).string(); }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }
    std::filesystem::path Dir;
};

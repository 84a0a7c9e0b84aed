// Runs the built velctl (VELCTL_PATH) as a user or git would, and reads and writes small native
// notes files in process, for the end-to-end tests of the commands that take several files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "formats/FileResult.h"
#include "formats/TVelFile.h"

namespace VelctlRun {

namespace fs = std::filesystem;

using TNoteList = std::vector<std::pair<std::string, std::string>>; // title, text

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// A word for sh, quoted.
inline std::string Quoted(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs command (a shell command line) in dir with input on standard input.
inline TRun RunShell(const std::string& command, const fs::path& dir, const std::string& input = "")
{
    const fs::path in = dir / ".run-in", err = dir / ".run-err";
    std::ofstream(in, std::ios::binary) << input;
    const std::string line = "cd " + Quoted(dir.string()) + " && { " + command + " ; } <"
        + Quoted(in.string()) + " 2>" + Quoted(err.string());
    TRun r { -1, {}, {} };
    FILE* p = popen(line.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.Out.append(buf.data(), n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Err = ReadText(err);
    fs::remove(in);
    fs::remove(err);
    return r;
}

inline TRun RunVelctl(
    const std::vector<std::string>& args, const fs::path& dir, const std::string& input = "")
{
    std::string command = Quoted(VELCTL_PATH);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    return RunShell(command, dir, input);
}

inline void WriteNotes(
    const fs::path& path, const TNoteList& notes, const std::string& password = "")
{
    TNoteArray array;
    for (const auto& [title, text] : notes)
        array.Add(std::make_unique<TVelNote>(title, text));
    TVelFile file;
    file.TakeNotesFrom(array);
    file.Encrypted = !password.empty();
    file.Password = password;
    if (file.WriteNative(path.string()).FileCode != frOk)
        throw std::runtime_error("cannot write " + path.string());
}

// The notes of a native file, sorted; a missing or unreadable file reads as one note "(unread)".
inline TNoteList ReadNotes(const fs::path& path, const std::string& password = "")
{
    TVelFile file;
    file.AskPassword = [&](std::string& entered) {
        entered = password;
        return true;
    };
    if (file.ReadNative(path.string()).FileCode != frOk)
        return { { "(unread)", path.string() } };
    TNoteList notes;
    for (const TVelNote* note : file.Notes)
        notes.emplace_back(note->Title(), note->Text());
    std::sort(notes.begin(), notes.end());
    return notes;
}

inline TNoteList Sorted(TNoteList notes)
{
    std::sort(notes.begin(), notes.end());
    return notes;
}

} // namespace VelctlRun

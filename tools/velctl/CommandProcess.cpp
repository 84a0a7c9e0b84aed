#include "tools/velctl/CommandProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "document/FileSafety.h"
#include "frontend/InstalledDesktop.h"
#include "model/TNoteArray.h"
#include "resources/TextIds.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesFile.h"
#include "tools/velctl/TConsoleDesktop.h"

#ifndef VELCTL_HELPER_DIR
#define VELCTL_HELPER_DIR "../libexec/velctl"
#endif

namespace {

// What the signal handler undoes, held where it can read it without allocating.
constexpr size_t MaxFiles = 8;
constexpr size_t MaxPath = 4096;
char Files[MaxFiles][MaxPath];
char RunDirectory[MaxPath];
volatile sig_atomic_t TerminalFd = -1;
termios SavedTerminal;

constexpr int EndSignals[] = { SIGINT, SIGTERM, SIGHUP };

// The first byte goes in last, so a signal in between sees an empty slot, never half a name.
void CopyPath(char (&to)[MaxPath], const std::string& path)
{
    to[0] = '\0';
    if (path.empty() || path.size() >= MaxPath)
        return; // too long: not held
    std::memcpy(to + 1, path.data() + 1, path.size() - 1);
    to[path.size()] = '\0';
    to[0] = path[0];
}

void OnEndSignal(int signal)
{
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSAFLUSH, &SavedTerminal);
    for (const char* file : Files)
        if (file[0])
            ::unlink(file);
    if (RunDirectory[0])
        ::rmdir(RunDirectory);
    // Ends as the signal would have, so the caller sees which one.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The folder velctl runs from, with a trailing '/'; empty when unknown.
std::string OwnFolder()
{
    std::string path(MaxPath, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    path.resize(size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

void BeginCommandProcess()
{
    // A closed pipe shows as EPIPE on the write, so the run can end as other tools do.
    std::signal(SIGPIPE, SIG_IGN);
    TNoteArray::LeaveNotesToExit(); // the run ends with its process
    struct sigaction action { };
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : EndSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : EndSignals) {
        struct sigaction old { };
        // A signal ignored by whoever started velctl (nohup) stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int RunInConsole(int (*run)(int argc, char** argv), int argc, char** argv)
{
    TConsoleDesktop desktop;
    SetDesktop(&desktop);
    int status;
    {
        TPrivateTempDirectory privateTemp;
        CopyPath(RunDirectory, TPrivateTempDirectory::Path());
        status = run(argc, argv);
        RunDirectory[0] = '\0';
    }
    SetDesktop(nullptr);
    return status;
}

int EndCommandProcess(int status, int writeFailure)
{
    const int finished = FinishOutput(status, writeFailure);
    if (finished < 0) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
        return 1;
    }
    return finished;
}

int RunHelperProgram(const char* name, int argc, char** argv)
{
    const std::string folder = OwnFolder();
    std::string path = folder + name;
    if (::access(path.c_str(), X_OK) != 0)
        path = (std::string_view(VELCTL_HELPER_DIR).starts_with("/") ? std::string() : folder)
            + VELCTL_HELPER_DIR "/" + name;
    std::vector<char*> words { path.data() };
    words.insert(words.end(), argv, argv + argc);
    words.push_back(nullptr);
    ::execv(path.c_str(), words.data());
    ReportError(Utf8Text(IdsNoHelper, path, std::strerror(errno)));
    return 1;
}

void RemoveOnSignal(const std::string& path)
{
    for (char(&file)[MaxPath] : Files) {
        if (!file[0]) {
            CopyPath(file, path);
            return;
        }
    }
}

void ForgetOnSignal(const std::string& path)
{
    for (char(&file)[MaxPath] : Files)
        if (file[0] && path == file)
            file[0] = '\0';
}

void RestoreOnSignal(int fd, const termios& saved)
{
    SavedTerminal = saved;
    TerminalFd = fd;
}

void TerminalRestored()
{
    TerminalFd = -1;
}

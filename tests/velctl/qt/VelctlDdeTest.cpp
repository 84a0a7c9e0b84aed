// The program as scripts drive it: the real vel on the offscreen platform inside the test's
// session bus, talked to by the built velctl dde, its saved file read back with velctl list.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Status is the exit status, 128 plus the signal number after a death by signal, or -1 when the
// program did not start or ran out of time.
struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// A file that cannot be opened reads as empty, so polling loops can call this before there is any
// output.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The step between two looks in the polling loops, short enough not to slow the tests noticeably.
void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The exit status once the process ends within timeout; otherwise it is killed and nullopt.
std::optional<int> WaitFor(pid_t pid, std::chrono::seconds timeout)
{
    // The steady clock keeps the limit right even if the system time is changed. A timeout of zero
    // skips the loop and kills the process at once, which TearDown uses.
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (Clock::now() < deadline) {
        // WNOHANG makes this return 0 while the process still runs, so the deadline is checked
        // again.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A process ended by SIGTERM, signal 15, gives 143, as a shell would report it.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        Pause();
    }
    // The blocking wait after the kill collects the process, so no zombie is left and it is gone
    // before the caller goes on.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

class VelctlDde : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application keeps referring to these, so they are static. It is created once and
        // left in place for the later tests of the process.
        static int argc = 1;
        static char name[] = "vel-e2e-test";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // Skipping returns before Dir is set or a process is started, and TearDown copes with
        // both.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
        // mkdtemp replaces the X characters in the string itself, so Dir can be taken from pattern
        // only after the call.
        std::string pattern = ::testing::TempDir() + "vel-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        for (const char* sub : { "home", "config", "data", "cache", "state" })
            fs::create_directories(Dir / sub);
        // Qt's font database and libdbus keep process-long data that is no leak of ours.
        std::ofstream(Dir / "lsan.supp") << "leak:libfontconfig.so\nleak:libdbus-1.so\n";
        // The changes are made to a copy of the environment, so they reach the started programs
        // but not the test process.
        for (char** e = environ; *e; ++e)
            Env.emplace_back(*e);
        // Home, settings, data, cache, state and temporary files all go below Dir, so a run
        // neither reads nor changes the user's own.
        for (const std::string& set : { std::string("QT_QPA_PLATFORM=offscreen"),
                 "HOME=" + (Dir / "home").string(), "XDG_CONFIG_HOME=" + (Dir / "config").string(),
                 "XDG_DATA_HOME=" + (Dir / "data").string(),
                 "XDG_CACHE_HOME=" + (Dir / "cache").string(),
                 "XDG_STATE_HOME=" + (Dir / "state").string(), "TMP=" + Dir.string(),
                 "LSAN_OPTIONS=suppressions=" + (Dir / "lsan.supp").string() })
            SetEnv(set);
    }
    void TearDown() override
    {
        // Whatever a failed or shortened test left running is killed before its folder is removed.
        // A pid of -1 means there is nothing to end.
        for (pid_t pid : { Vel, Watcher })
            if (pid > 0)
                WaitFor(pid, std::chrono::seconds(0));
        if (!Dir.empty())
            fs::remove_all(Dir);
    }

    void SetEnv(const std::string& assignment)
    {
        // The key keeps its '=', so setting TMP replaces "TMP=..." but leaves "TMPDIR=..." alone.
        // The assignment must contain '=': without it the key would be empty and match every
        // entry.
        const std::string key = assignment.substr(0, assignment.find('=') + 1);
        std::erase_if(Env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
        Env.push_back(assignment);
    }

    // Starts a program without waiting for it and returns its pid, or -1 on failure. The program
    // is given as a path, since posix_spawn does not search PATH. The argument and environment
    // pointers borrow from args and Env, which stay unchanged until the call returns.
    pid_t Spawn(const char* program, const std::vector<std::string>& args, const fs::path& out,
        const fs::path& err)
    {
        std::vector<char*> argv { const_cast<char*>(program) };
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : Env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so a program that reads it sees the end at once instead of
        // waiting on the terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Truncating keeps output of an earlier run with the same file name out of this one's
        // result.
        posix_spawn_file_actions_addopen(
            &actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(
            &actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // posix_spawn returns an error number directly, with 0 for success, so any other value
        // means there is no process to wait for.
        const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }

    // Runs velctl to its end, at most 60 seconds. Each call reuses the same two output files, so
    // calls must not overlap; long-running watchers are started through Spawn with files of their
    // own.
    TRun Velctl(const std::vector<std::string>& args)
    {
        const fs::path out = Dir / "velctl.out";
        const fs::path err = Dir / "velctl.err";
        const pid_t pid = Spawn(VELCTL_PATH, args, out, err);
        const std::optional<int> status = pid > 0 ? WaitFor(pid, std::chrono::seconds(60)) : -1;
        return { status.value_or(-1), ReadFile(out), ReadFile(err) };
    }
    TRun Dde(std::vector<std::string> args)
    {
        // Inserted in front, so further options in args still precede the action, as in "dde
        // --service NAME --timeout 1 execute ...". Service must have been set by StartVel.
        args.insert(args.begin(), { "dde", "--service", Service });
        return Velctl(args);
    }
    // An item's value as velctl prints it, without the closing line break.
    std::string Ask(const char* item)
    {
        // A failed request is reported here but does not stop the test. An empty value prints just
        // a line break and comes back as an empty string.
        const TRun r = Dde({ "request", "Editor", item });
        EXPECT_EQ(r.Status, 0) << item << ": " << r.Err;
        return r.Out.empty() ? r.Out : r.Out.substr(0, r.Out.size() - 1);
    }

    // Starts vel and finds the bus name it took: the usual one, or its own when another
    // program holds that.
    void StartVel()
    {
        Vel = Spawn(VEL_PATH, {}, Dir / "vel.out", Dir / "vel.err");
        ASSERT_GT(Vel, 0);
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // The name ends in the process number: for pid 4711 it is "org.kestrel.Vel._4711".
        const QString own = QStringLiteral("org.kestrel.Vel._%1").arg(Vel);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Service.empty() && Clock::now() < deadline) {
            // A registered name is not enough, as another running program may hold the usual one.
            // The owner's pid must match the process started here, or the test would drive the
            // wrong program.
            for (const QString& name : { QStringLiteral("org.kestrel.Vel"), own })
                if (bus->isServiceRegistered(name) && bus->servicePid(name).value() == uint(Vel))
                    Service = name.toStdString();
            if (Service.empty())
                Pause();
        }
        ASSERT_FALSE(Service.empty()) << "vel took no bus name: " << ReadFile(Dir / "vel.err");
    }

    fs::path Dir;
    std::vector<std::string> Env;
    // Both pids are -1 while no process is held. A test that has waited for a process sets its pid
    // back to -1.
    pid_t Vel = -1;
    pid_t Watcher = -1;
    std::string Service;
};

TEST_F(VelctlDde, UsageErrorsExitWithTwo)
{
    // Covers missing and unknown actions, too few and too many operands, and options with a
    // missing, zero or non-numeric value.
    const std::vector<std::vector<std::string>> cases = { { "dde" }, { "dde", "frobnicate" },
        { "dde", "request", "Editor" }, { "dde", "poke", "Editor", "NoteText" },
        { "dde", "topics", "extra" }, { "dde", "--service" }, { "dde", "--bogus", "topics" },
        { "dde", "--timeout", "0", "topics" }, { "dde", "--timeout=x", "topics" },
        { "dde", "--timeout" } };
    for (const std::vector<std::string>& args : cases) {
        const TRun r = Velctl(args);
        EXPECT_EQ(r.Status, 2) << args.back();
        EXPECT_NE(r.Err.find("usage: velctl dde"), std::string::npos) << args.back();
    }
    // A correct command line with nobody behind the service name is a failure with status 1, not a
    // usage error.
    EXPECT_EQ(Velctl({ "dde", "--service", "org.kestrel.VelNobody", "topics" }).Status, 1);
}

// While the user is in a dialog a change waits in the program; velctl gives up after its
// time limit and says why, the program stays as it was.
TEST_F(VelctlDde, GivesUpAfterItsTimeLimitWhileADialogIsOpen)
{
    StartVel();
    // The Open dialog of an empty path stays open: nobody answers it.
    Watcher = Spawn(VELCTL_PATH,
        { "dde", "--service", Service, "execute", "Editor", "[FileOpen(\"\")]" }, Dir / "open.out",
        Dir / "open.err");
    // Copying changes no note: it is tried until the dialog is up and it has to wait.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Status 0 means the dialog is not up yet. The first call that fails, after at most one second
    // of waiting, ends the loop.
    while (Dde({ "--timeout", "1", "execute", "Editor", "[EditCopy]" }).Status == 0
        && Clock::now() < deadline)
        Pause();
    const TRun waited = Dde({ "--timeout", "1", "execute", "Editor", "[NoteAdd(x)]" });
    EXPECT_EQ(waited.Status, 1);
    EXPECT_EQ(waited.Err, "velctl: Vel did not answer within 1 seconds\n")
        << ReadFile(Dir / "vel.err");
    // Requests are still answered while the dialog is open, and the count shows that the note was
    // not added.
    EXPECT_EQ(Ask("NoteCount"), "0");
}

// One long session in which each step builds on the state left by the one before, so the order of
// the blocks matters.
TEST_F(VelctlDde, DrivesTheRunningProgram)
{
    StartVel();
    EXPECT_EQ(Dde({ "topics" }).Out, "Editor\nSystem\n");
    EXPECT_EQ(Ask("TopicItemList"),
        "Paste\tNoteCurrent\tNoteText\tNoteTitle\tNoteCount\tStatus\tFileWritable\tFileName\t"
        "FileChanged\tFormats\tTopicItemList");
    // Before the first save there is no file name to give, and the item answers with this word.
    EXPECT_EQ(Ask("FileName"), "Error");
    EXPECT_EQ(Ask("NoteCount"), "0");
    // Output that cannot be written is a failure with the reason.
    for (const char* command : { "topics", "request" }) {
        // Started without Dde, because standard output has to go to /dev/full, where every write
        // fails as if the disk were full.
        std::vector<std::string> args { "dde", "--service", Service, command };
        if (args.back() == "request")
            args.insert(args.end(), { "Editor", "NoteCount" });
        const pid_t pid = Spawn(VELCTL_PATH, args, "/dev/full", Dir / "full.err");
        EXPECT_EQ(WaitFor(pid, std::chrono::seconds(60)), 1) << command;
        EXPECT_NE(
            ReadFile(Dir / "full.err").find("write error on standard output"), std::string::npos)
            << command;
    }

    // Two commands in one string. Beta is added first, yet index 0 below is "Alpha note", because
    // the notes are held in title order.
    EXPECT_EQ(Dde({ "execute", "Editor", "[NoteAdd(Beta)][NoteAdd(\"Alpha note\")]" }).Status, 0);
    EXPECT_EQ(Ask("NoteCount"), "2");
    EXPECT_EQ(Dde({ "execute", "Editor", "[NoteSelect(0)]" }).Status, 0);
    EXPECT_EQ(Ask("NoteTitle"), "Alpha note");
    // Indexes count from zero, so with two notes 2 is out of range, and the selection stays at 0.
    EXPECT_EQ(Dde({ "execute", "Editor", "[NoteSelect(2)]" }).Status, 1);
    EXPECT_EQ(Ask("NoteCurrent"), "0");

    EXPECT_EQ(Dde({ "poke", "Editor", "NoteText", "Caf\xC3\xA9 \xE2\x82\xAC" }).Status, 0);
    EXPECT_EQ(Ask("FileChanged"), "yes");
    EXPECT_EQ(Ask("NoteText"), "Caf\xC3\xA9 \xE2\x82\xAC");
    // A character the note cannot take is named in the error by its code point, and the earlier
    // text stays whole.
    const TRun refused = Dde({ "poke", "Editor", "NoteText", "\xE6\x97\xA5" });
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("U+65E5"), std::string::npos) << refused.Err;
    EXPECT_EQ(Ask("NoteText"), "Caf\xC3\xA9 \xE2\x82\xAC");

    const TRun syntax = Dde({ "execute", "Editor", "[NoteAdd(a ,b)]" });
    EXPECT_EQ(syntax.Status, 1);
    EXPECT_EQ(syntax.Err, "velctl: Missing ')'\n");
    EXPECT_EQ(Dde({ "execute", "Editor", "[Copy]" }).Err, "velctl: Invalid Command\n");
    // Neither of the two rejected commands added a note.
    EXPECT_EQ(Ask("NoteCount"), "2");

    const std::string saved = (Dir / "driven.vel").string();
    EXPECT_EQ(Dde({ "execute", "Editor", "[FileSaveAs(\"" + saved + "\")]" }).Status, 0);
    EXPECT_EQ(Ask("FileChanged"), "no");
    EXPECT_EQ(Ask("FileName"), saved);
    // A separate velctl process reads the saved file, so this checks what reached the disk and not
    // what the program holds in memory.
    EXPECT_EQ(Velctl({ "list", saved }).Out,
        "{\"title\":\"Alpha note\",\"text\":\"Caf\xC3\xA9 \xE2\x82\xAC\"}\n"
        "{\"title\":\"Beta\",\"text\":\"\"}\n");

    // The watch starts at some moment after its launch: poke until it reports a change.
    Watcher = Spawn(VELCTL_PATH, { "dde", "--service", Service, "watch", "Editor", "NoteText" },
        Dir / "watch.out", Dir / "watch.err");
    // One deadline covers both loops below, so together they wait about a minute at most.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (ReadFile(Dir / "watch.out").empty() && Clock::now() < deadline) {
        EXPECT_EQ(Dde({ "poke", "Editor", "NoteText", "watched" }).Status, 0);
        // Gives each poke up to ten pauses, half a second, to show in the output before the next
        // one.
        for (int i = 0; i < 10 && ReadFile(Dir / "watch.out").empty(); ++i)
            Pause();
    }
    // The watch is known to be running by now, so a single poke is enough. The line break and the
    // backslash test that a value is printed escaped, on one line.
    EXPECT_EQ(Dde({ "poke", "Editor", "NoteText", "two\r\nlines \\" }).Status, 0);
    while (ReadFile(Dir / "watch.out").find("two") == std::string::npos && Clock::now() < deadline)
        Pause();
    const std::string watched = ReadFile(Dir / "watch.out");
    // How many "watched" lines appear depends on timing, so just the first and the last line are
    // checked.
    EXPECT_EQ(watched.rfind("watched\n", 0), 0u) << watched;
    EXPECT_TRUE(watched.ends_with("\ntwo\\r\\nlines \\\\\n")) << watched;

    // Writes to the name set by FileSaveAs; the listing at the end relies on this save.
    EXPECT_EQ(Dde({ "execute", "Editor", "[FileSave]" }).Status, 0);
    EXPECT_EQ(Dde({ "execute", "Editor", "[Exit]" }).Status, 0);
    EXPECT_EQ(WaitFor(Vel, std::chrono::seconds(60)), 0) << ReadFile(Dir / "vel.err");
    // The process has been collected and its number may be reused, so TearDown must not signal it.
    Vel = -1;
    // The watch ends by itself once the program has left the bus.
    EXPECT_EQ(WaitFor(Watcher, std::chrono::seconds(60)), 0) << ReadFile(Dir / "watch.err");
    Watcher = -1;
    EXPECT_EQ(Velctl({ "list", saved }).Out,
        "{\"title\":\"Alpha note\",\"text\":\"two\\r\\nlines \\\\\"}\n"
        "{\"title\":\"Beta\",\"text\":\"\"}\n");
}

} // namespace

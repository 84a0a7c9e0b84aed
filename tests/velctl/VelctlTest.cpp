// velctl as a user runs it: exit status, standard output and standard error.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TRun {
    // The exit status of the shell line, which for a pipeline is that of its last command; -1 when
    // the shell did not exit normally.
    int Status;
    std::string Out;
    std::string Err;
};

// Runs velctl with args through the shell (so args may hold redirections and pipes); input is
// a printf format for its standard input; prefix goes before the program (env settings).
TRun RunVelctl(
    const std::string& args, const std::string& input = "", const std::string& prefix = "")
{
    // The process id keeps test processes that run at the same time apart. Calls within one
    // process reuse the name, which works because they run one after another and remove the file
    // at the end.
    const fs::path err = fs::temp_directory_path() / ("velctl-err-" + std::to_string(getpid()));
    // The parts are joined without any quoting. A single quote in input would end the printf word,
    // a percent sign would start a conversion, and "\\n" in the C++ source reaches printf as \n
    // and becomes a line feed. Paths in args must hold no spaces unless the caller quotes them. A
    // "</dev/null" in args wins over the pipe, since the shell applies redirections after it has
    // connected the pipe.
    const std::string command = "printf '" + input + "' | " + prefix + std::string(VELCTL_PATH)
        + " " + args + " 2>" + err.string();
    TRun r { -1, {}, {} };
    FILE* p = popen(command.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    // Reads up to end of file before pclose, so a program that writes more than the pipe holds is
    // not left blocked while the test waits for it.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.Out.append(buf.data(), n);
    // pclose waits for the shell to end, so the error file is read after this call and not before
    // it.
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    r.Err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(err);
    return r;
}

// Gives a test its own folder, made in SetUp and removed with all its contents in TearDown. Tests
// of one process use the same folder name in turn, so whatever a test puts there must be gone
// before the next begins. InDir only joins names: it neither creates the file nor checks that it
// exists.
class Velctl : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("velctl-test-" + std::to_string(getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string InDir(const char* name) const { return (Dir / name).string(); }
    fs::path Dir;
};

TEST_F(Velctl, ListsTheSampleInTitleOrder)
{
    const TRun r = RunVelctl("list " VEL_SAMPLES "/sample.vel");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // rfind from position 0 can match only at the start, so the result 0 means that the output
    // begins with this text, and with it that Keyboard is the first note listed.
    EXPECT_EQ(r.Out.rfind("{\"title\":\"Keyboard\",\"text\":\"Ctrl+A adds a note", 0), 0u);
    EXPECT_NE(r.Out.find("Caf\xC3\xA9 cr\xC3\xA8me"), std::string::npos);
    EXPECT_TRUE(r.Err.empty());
}

TEST_F(Velctl, ConvertRoundTripsThroughTheSave)
{
    const std::string copy = InDir("copy.vel");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + copy).Status, 0);
    EXPECT_EQ(RunVelctl("list " + copy).Out, RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);
    // Nothing but the written file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);

    // A version-5 file stays version 5 byte for byte; --to native7 asks for version 7.
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string again = InDir("again.vel");
    ASSERT_EQ(RunVelctl("convert " + copy + " " + again).Status, 0);
    EXPECT_EQ(bytesOf(again), bytesOf(copy));
    // Bytes 4 and 5 hold the version with the low byte first: 05 00 is 5 and 07 00 is 7. The
    // explicit length 2 is needed because the literal contains a zero byte, at which a plain
    // conversion to std::string would stop.
    EXPECT_EQ(bytesOf(copy).substr(4, 2), std::string("\x05\x00", 2));
    const std::string seven = InDir("seven.vel");
    ASSERT_EQ(RunVelctl("convert --to native7 " + copy + " " + seven).Status, 0);
    EXPECT_EQ(bytesOf(seven).substr(4, 2), std::string("\x07\x00", 2));
    EXPECT_EQ(RunVelctl("list " + seven).Out, RunVelctl("list " + copy).Out);
    // The target held version 5 until now, so the 7 found afterwards comes from the input and not
    // from the file that was replaced.
    ASSERT_EQ(RunVelctl("convert -f " + seven + " " + again).Status, 0);
    EXPECT_EQ(bytesOf(again).substr(4, 2), std::string("\x07\x00", 2)); // it keeps its version
}

TEST_F(Velctl, ConvertsBetweenEveryFormat)
{
    const std::string sample = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    std::string from = VEL_SAMPLES "/sample.vel";
    // The output of one step is the input of the next: the sample goes to a.crd, then b.vel, then
    // c.crd. A loss in any step therefore shows in the later ones too. The loop leaves from at
    // c.crd, which the CSV conversion below starts from.
    for (const char* name : { "a.crd", "b.vel", "c.crd" }) {
        ASSERT_EQ(RunVelctl("convert " + from + " " + InDir(name)).Status, 0) << name;
        EXPECT_EQ(RunVelctl("list " + InDir(name)).Out, sample) << name;
        from = InDir(name);
    }
    // CSV gives every text a final line break; after that first pass nothing changes.
    ASSERT_EQ(RunVelctl("convert " + from + " " + InDir("d.csv")).Status, 0);
    const std::string csv = RunVelctl("list " + InDir("d.csv")).Out;
    // Pins the one change the first CSV pass makes. From here on csv, not sample, is the listing
    // the others must match.
    EXPECT_NE(csv, sample);
    from = InDir("d.csv");
    // The chain ends in CSV once more, so g.csv shows that a second CSV pass does not add a second
    // line break.
    for (const char* name : { "e.vel", "f.crd", "g.csv" }) {
        ASSERT_EQ(RunVelctl("convert " + from + " " + InDir(name)).Status, 0) << name;
        EXPECT_EQ(RunVelctl("list " + InDir(name)).Out, csv) << name;
        from = InDir(name);
    }
}

TEST_F(Velctl, ExportsHtxBesideTheFileAndGrepsMatches)
{
    // Works on a copy, because export-htx writes n.htx next to its input and would otherwise put
    // it in the samples folder.
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("n.vel")).Status, 0);
    const TRun exported = RunVelctl("export-htx " + InDir("n.vel"));
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    std::ifstream htx(InDir("n.htx"));
    const std::string text(std::istreambuf_iterator<char>(htx), {});
    EXPECT_NE(text.find("\\topic Keyboard"), std::string::npos);

    const TRun grep = RunVelctl("grep -i MILK " + InDir("n.vel"));
    EXPECT_EQ(grep.Status, 0);
    // Notes are numbered from 1 in title order: Keyboard, Phone numbers, Shopping. The match is
    // given as the note spells it, "Milk", not as the pattern does.
    EXPECT_EQ(grep.Out, "{\"note\":3,\"pos\":7,\"title\":\"Shopping\",\"match\":\"Milk\"}\n");
}

TEST_F(Velctl, FailuresSayWhatWentWrong)
{
    std::ofstream(InDir("junk.vel")) << "this is not a notes file";
    const TRun bad = RunVelctl("list " + InDir("junk.vel"));
    EXPECT_EQ(bad.Status, 1);
    // One line, in the program's words, with the file and the reason.
    EXPECT_EQ(bad.Err,
        "velctl: Error reading file " + InDir("junk.vel") + ": Not a notes file of this type\n");

    const TRun unwritable
        = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("no/such/dir.vel"));
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_NE(unwritable.Err.find("Error writing file"), std::string::npos);
}

TEST_F(Velctl, EncryptsAndReadsWithAPasswordFromStdin)
{
    const std::string enc = InDir("enc.vel");
    const TRun made = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + enc, "s3cret\\n");
    ASSERT_EQ(made.Status, 0) << made.Err;
    // The password comes in on standard input and must not turn up in any message.
    EXPECT_EQ(made.Err.find("s3cret"), std::string::npos);
    EXPECT_EQ(RunVelctl("list --password-stdin " + enc, "s3cret\\n").Out,
        RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);

    // A wrong password must give no output at all, so that a script does not take badly decrypted
    // text for notes.
    const TRun wrong = RunVelctl("list --password-stdin " + enc, "other\\n");
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_TRUE(wrong.Out.empty());
    EXPECT_NE(wrong.Err.find("Error reading file"), std::string::npos);

    // No terminal and no --password-stdin.
    const TRun none = RunVelctl("list " + enc + " </dev/null");
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("Password not given"), std::string::npos);

    // The input is a bare line end, that is, a password of no characters. It is refused before an
    // output file exists.
    const TRun empty = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + InDir("e2.vel"), "\\n");
    EXPECT_EQ(empty.Status, 1);
    EXPECT_NE(empty.Err.find("Null passwords are not allowed"), std::string::npos);
    EXPECT_FALSE(fs::exists(InDir("e2.vel")));
}

TEST_F(Velctl, ConvertEncryptsStronglyUnlessTheLegacyCipherIsAsked)
{
    // Returns the low byte of the version at offset 4. The buffer starts as zeros, so a missing
    // file gives 0, which matches neither of the versions expected below.
    auto version = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string head(6, '\0');
        in.read(head.data(), 6);
        return static_cast<int>(head[4]);
    };
    const std::string strong = InDir("strong.vel");
    const TRun made = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + strong, "pw\\n");
    ASSERT_EQ(made.Status, 0) << made.Err;
    // Encrypted files are told apart by this number: 6 is written for the strong cipher and 5 for
    // the legacy one.
    EXPECT_EQ(version(strong), 6);
    EXPECT_TRUE(made.Err.empty());

    const std::string legacy = InDir("legacy.vel");
    const TRun weak = RunVelctl(
        "convert --password-stdin --legacy-cipher " VEL_SAMPLES "/sample.vel " + legacy, "pw\\n");
    ASSERT_EQ(weak.Status, 0) << weak.Err;
    EXPECT_EQ(version(legacy), 5);
    EXPECT_NE(weak.Err.find("warning: This file has legacy protection, which is weak"),
        std::string::npos);

    // Opening a legacy file says it is weak, as the program's password dialog does.
    EXPECT_NE(RunVelctl("list --password-stdin " + legacy, "pw\\n").Err.find("warning: This file"),
        std::string::npos);
    EXPECT_TRUE(RunVelctl("list --password-stdin " + strong, "pw\\n").Err.empty());

    // A legacy input is written strong unless --legacy-cipher asks for the legacy cipher again.
    const TRun kept
        = RunVelctl("convert --password-stdin " + legacy + " " + InDir("k.vel"), "pw\\n");
    ASSERT_EQ(kept.Status, 0) << kept.Err;
    EXPECT_EQ(version(InDir("k.vel")), 6);
    const TRun asked = RunVelctl(
        "convert --password-stdin --legacy-cipher " + legacy + " " + InDir("l.vel"), "pw\\n");
    ASSERT_EQ(asked.Status, 0) << asked.Err;
    EXPECT_EQ(version(InDir("l.vel")), 5);
    // Naming --encrypt for an input that is already encrypted has the same result as leaving it
    // out, as with k.vel above: the strong format.
    const TRun upgraded
        = RunVelctl("convert --password-stdin --encrypt " + legacy + " " + InDir("u.vel"), "pw\\n");
    ASSERT_EQ(upgraded.Status, 0) << upgraded.Err;
    EXPECT_EQ(version(InDir("u.vel")), 6);
    EXPECT_EQ(
        RunVelctl("convert --legacy-cipher " VEL_SAMPLES "/sample.vel " + InDir("x.csv")).Status,
        2); // only native files are encrypted

    // passwd --upgrade keeps the password and writes the strong format.
    const TRun up = RunVelctl("passwd --upgrade --password-stdin " + legacy, "pw\\n");
    ASSERT_EQ(up.Status, 0) << up.Err;
    EXPECT_EQ(version(legacy), 6);
    // The file is version 6 by now, and a second upgrade still succeeds, so a script may repeat
    // the command. Together with --remove the option is a usage error.
    EXPECT_EQ(RunVelctl("passwd --upgrade --password-stdin " + legacy, "pw\\n").Status, 0);
    EXPECT_EQ(RunVelctl("passwd --upgrade --remove --password-stdin " + legacy, "pw\\n").Status, 2);
    const TRun plain = RunVelctl("passwd --upgrade " VEL_SAMPLES "/sample.vel");
    EXPECT_EQ(plain.Status, 1);
    EXPECT_NE(plain.Err.find("is not encrypted: nothing to upgrade"), std::string::npos);
    // All five outputs must open with the same password and list the sample. By this point
    // legacy.vel has been upgraded, so l.vel is the one that still tests reading the legacy
    // cipher.
    for (const char* name : { "strong.vel", "legacy.vel", "k.vel", "l.vel", "u.vel" })
        EXPECT_EQ(RunVelctl(std::string("list --password-stdin ") + InDir(name), "pw\\n").Out,
            RunVelctl("list " VEL_SAMPLES "/sample.vel").Out)
            << name;
}

TEST_F(Velctl, UsageErrorsExitWithTwo)
{
    // The cases cover no command, an unknown command, unknown options, missing operands, a value
    // given to a flag that takes none, and operands a command does not accept.
    for (const char* args : { "", "frobnicate", "--bogus", "list", "convert a.vel",
             "list --bogus x.vel", "grep -q x f.vel", "show f.vel", "rm f.vel",
             "titles --json=1 f.vel", "print f.vel", "settings extra", "dial" }) {
        const TRun r = RunVelctl(args);
        EXPECT_EQ(r.Status, 2) << args;
        EXPECT_NE(r.Err.find("usage: velctl"), std::string::npos) << args;
        // The usage text goes to standard error alone, so a script that reads standard output
        // never mistakes it for data.
        EXPECT_TRUE(r.Out.empty()) << args;
    }
}

// Every command answers -h and --help with its usage and options on standard output.
TEST_F(Velctl, EveryCommandHasHelp)
{
    const TRun tool = RunVelctl("--help");
    EXPECT_EQ(tool.Status, 0);
    std::vector<const char*> commands { "list", "titles", "show", "grep", "add", "set", "rename",
        "rm", "convert", "passwd", "export-htx", "settings", "dial" };
#ifdef VELCTL_WITH_QT_COMMANDS
    // These two commands are part of the tool only in builds that define the macro, so they are
    // expected only there.
    commands.insert(commands.end(), { "print", "dde" });
#endif
    for (const char* command : commands) {
        // The two spaces before the name and the one after it pin the whole word in its column.
        // Without them "set" would also be found inside "settings".
        EXPECT_NE(tool.Out.find(std::string("  ") + command + " "), std::string::npos) << command;
        // The last form shows that help wins over operands that would otherwise be judged as
        // arguments of the command.
        for (const char* flag : { " --help", " -h", " --help extra words" }) {
            const TRun r = RunVelctl(command + std::string(flag));
            EXPECT_EQ(r.Status, 0) << command << flag;
            EXPECT_EQ(r.Out.rfind(std::string("usage: velctl ") + command, 0), 0u) << command;
            EXPECT_NE(r.Out.find("-h, --help"), std::string::npos) << command;
            EXPECT_TRUE(r.Err.empty()) << command;
        }
    }
}

TEST_F(Velctl, NamesThatAreNoNotesFile)
{
    std::ofstream(InDir("plain.txt")) << "just text";
    // A FIFO with no writer would hold any open of it for good.
    ASSERT_EQ(::mkfifo(InDir("pipe.vel").c_str(), 0600), 0);
    // Message is a part of the expected error text, searched for within it, so the rows need not
    // repeat the program name or the full path.
    struct TCase {
        std::string Args;
        int Status;
        const char* Message;
    };
    const TCase cases[] = {
        { "list ''", 2, "empty file name" },
        { "grep x ''", 2, "empty file name" },
        { "export-htx ''", 2, "empty file name" },
        { "convert '' " + InDir("out.vel"), 2, "empty file name" },
        { "list " + Dir.string(), 1, "is a directory" },
        { "titles " + InDir("plain.txt"), 1, "plain.txt: not a notes file" },
        { "list " + InDir("missing.vel"), 1, "missing.vel: No such file or directory" },
        { "list " + InDir("pipe.vel"), 1, "pipe.vel: is a FIFO, not a file" },
        { "titles " + InDir("pipe.vel"), 1, "pipe.vel: is a FIFO, not a file" },
        { "grep x " + InDir("pipe.vel"), 2, "pipe.vel: is a FIFO, not a file" }, // as grep(1)
        { "list /dev/null", 1, "/dev/null: is a device, not a file" },
    };
    // An empty name is a wrong call and gives 2; a name that leads to something unreadable gives
    // 1. For grep that too is 2, since its 1 already means that nothing matched. The FIFO rows
    // must return at once: a command that opened the pipe would wait and hang the test.
    for (const TCase& c : cases) {
        const TRun r = RunVelctl(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
        if (c.Status == 1) // one line for one failure
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.Args << ": " << r.Err;
    }
    // The convert row with the empty input name must fail before it creates its target.
    EXPECT_FALSE(fs::exists(InDir("out.vel")));
}

TEST_F(Velctl, ConvertChoosesTheFormatAndGuardsWhatItWouldReplace)
{
    const std::string sample = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    std::ofstream(InDir("keep.txt")) << "keep me";
    const TRun byName = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("keep.txt"));
    // The ending .txt names no format, so without --to the call itself is incomplete, which is a
    // usage error. With --to csv the format is known and the next check refuses instead: the
    // existing file is not a notes file of that format, so --force is asked for and the status is
    // 1.
    EXPECT_EQ(byName.Status, 2);
    EXPECT_NE(byName.Err.find("--to"), std::string::npos);
    const TRun guarded
        = RunVelctl("convert --to csv " VEL_SAMPLES "/sample.vel " + InDir("keep.txt"));
    EXPECT_EQ(guarded.Status, 1);
    EXPECT_NE(guarded.Err.find("--force"), std::string::npos);
    std::ifstream kept(InDir("keep.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    ASSERT_EQ(
        RunVelctl("convert --to crd -f " VEL_SAMPLES "/sample.vel " + InDir("keep.txt")).Status, 0);
    EXPECT_EQ(RunVelctl("list " + InDir("keep.txt")).Out, sample) << "read by its first bytes";
    // A notes file of the target format is replaced without --force; the input never is.
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("n.vel")).Status, 0);
    EXPECT_EQ(RunVelctl("convert " + InDir("keep.txt") + " " + InDir("n.vel")).Status, 0);
    // The second name carries an extra "./", so comparing the two as strings would not show that
    // they are one file. Not even --force allows writing onto the input.
    const TRun onto = RunVelctl("convert --force " + InDir("n.vel") + " " + InDir("./n.vel"));
    EXPECT_EQ(onto.Status, 1);
    EXPECT_NE(onto.Err.find("is the input file"), std::string::npos);

    // Standard input and output.
    const TRun piped = RunVelctl("convert --to csv " + InDir("n.vel")
        + " - | " VELCTL_PATH " convert --from csv - - --to native | " VELCTL_PATH " titles -");
    // The status is that of the last program in the pipe, titles. The four titles it prints show
    // that both conversions before it passed their data on.
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, "Keyboard\nPhone numbers\nShopping\nWelcome to Vel\n");
}

TEST_F(Velctl, NoteCommandsChangeTheFileThroughTheSave)
{
    const std::string file = InDir("n.vel");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + file).Status, 0);
    // Text from standard input: UTF-8 in, CR LF line ends in the note.
    EXPECT_EQ(
        RunVelctl("add " + file + " 'Caf\xc3\xa9'", "one\\ntwo \\342\\202\\254\\n").Status, 0);
    // printf turned \342\202\254 into the bytes E2 82 AC, the euro sign. The line feeds it sent
    // come back as CR LF.
    EXPECT_EQ(RunVelctl("show " + file + " 'Caf\xc3\xa9'").Out, "one\r\ntwo \xE2\x82\xAC\r\n");
    EXPECT_EQ(RunVelctl("add " + file + " Shopping", "second").Status, 0);
    // Numbers follow title order and shift when a note is added or removed. "Café" became note 1
    // and moved Keyboard to 2, and the new Shopping stands behind the older one as note 5, which
    // the '#5' calls below rely on.
    EXPECT_EQ(RunVelctl("titles --json " + file).Out,
        "{\"note\":1,\"title\":\"Caf\xC3\xA9\"}\n{\"note\":2,\"title\":\"Keyboard\"}\n"
        "{\"note\":3,\"title\":\"Phone numbers\"}\n{\"note\":4,\"title\":\"Shopping\"}\n"
        "{\"note\":5,\"title\":\"Shopping\"}\n{\"note\":6,\"title\":\"Welcome to Vel\"}\n");
    // A title occurring twice: the first, unless #N says otherwise.
    EXPECT_NE(RunVelctl("show " + file + " Shopping").Out.find("Milk"), std::string::npos);
    EXPECT_EQ(RunVelctl("show " + file + " '#5'").Out, "second");
    EXPECT_EQ(RunVelctl("set " + file + " '#5'", "third").Status, 0);
    EXPECT_EQ(RunVelctl("rename " + file + " '#5' Zebra").Status, 0);
    EXPECT_EQ(RunVelctl("show " + file + " Zebra").Out, "third");
    // Zebra is named twice and must be removed once without an error. '#1' is the added "Café", so
    // the four notes of the sample are left.
    EXPECT_EQ(RunVelctl("rm " + file + " Zebra '#1' Zebra").Status, 0);
    EXPECT_EQ(
        RunVelctl("titles " + file).Out, "Keyboard\nPhone numbers\nShopping\nWelcome to Vel\n");

    // Refusals name what is wrong and leave the file as it was.
    std::ifstream before(file, std::ios::binary);
    // The raw bytes are kept, not a listing, so that a refused command which rewrote the same
    // notes in another way would also be noticed.
    const std::string bytes(std::istreambuf_iterator<char>(before), {});
    struct TCase {
        std::string Args;
        std::string Input;
        const char* Message;
    };
    // The file is version 5, whose text is Windows-1252, so a snowman or an emoji has no place in
    // it and the message names the character. The printf escapes spell UTF-8: \342\230\203 is E2
    // 98 83, the snowman, while \377 alone is not valid UTF-8 and is reported as U+FFFD.
    const TCase refused[] = {
        { "add " + file + " Snow", "a \\342\\230\\203 b", "SNOWMAN (U+2603)" },
        { "set " + file + " Keyboard", "\\360\\237\\230\\200", "GRINNING FACE (U+1F600)" },
        { "rename " + file + " Keyboard 'x\xe2\x98\x83'", "", "give --upgrade" },
        { "add " + file + " Bad", "\\377", "U+FFFD (not UTF-8)" },
        { "rm " + file + " Keyboard Nothing", "", "has no note titled 'Nothing'" },
        { "show " + file + " '#9'", "", "has no note #9" },
        { "set - Keyboard", "", "usage: velctl set" },
    };
    for (const TCase& c : refused) {
        const TRun r = RunVelctl(c.Args, c.Input);
        // Any status but 0 will do, because the rows mix refusals of content with a usage error.
        EXPECT_NE(r.Status, 0) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
    }
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), bytes);
    // One entry in the folder means that the saves and refusals above left no backup, lock or
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);

    // Greek and an emoji: a new file takes version 7 and keeps them exactly; the version-5
    // file takes them with --upgrade, and a card file refuses them by name.
    const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
                              "\xF0\x9F\x98\x80 caf\xC3\xA9";
    std::ofstream(InDir("greek.txt"), std::ios::binary) << greek;
    const std::string fresh = InDir("new.vel");
    EXPECT_EQ(RunVelctl("add " + fresh + " T <" + InDir("greek.txt")).Status, 0);
    EXPECT_EQ(RunVelctl("show " + fresh + " T").Out, greek);
    std::ifstream made(fresh, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}).substr(0, 6),
        std::string("\x8C\xD5\x01\x00\x07\x00", 6));
    // The first 16 bytes are the eight Greek letters of the first word, two bytes each. The cut
    // falls before the space, so the title needs no quotes in the shell.
    EXPECT_EQ(
        RunVelctl("add --upgrade " + file + " " + greek.substr(0, 16) + " <" + InDir("greek.txt"))
            .Status,
        0);
    EXPECT_EQ(RunVelctl("show " + file + " " + greek.substr(0, 16)).Out, greek);
    fs::remove(fresh);
    fs::remove(InDir("greek.txt"));
    EXPECT_EQ(RunVelctl("add " + InDir("new.crd") + " First", "text").Status, 0);
    // The card file exists already with one plain note. The refusal names the first character it
    // cannot hold, kappa, and the listing below shows that First is still the sole note.
    const TRun card = RunVelctl("add " + InDir("new.crd") + " Second", greek);
    EXPECT_EQ(card.Status, 1);
    EXPECT_NE(card.Err.find("GREEK CAPITAL LETTER KAPPA (U+039A)"), std::string::npos) << card.Err;
    // A new file is made in the format of its name.
    EXPECT_EQ(
        RunVelctl("list " + InDir("new.crd")).Out, "{\"title\":\"First\",\"text\":\"text\"}\n");
}

TEST_F(Velctl, PasswdSetsChangesAndRemovesThePassword)
{
    const std::string file = InDir("p.vel");
    const std::string sample = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + file).Status, 0);
    EXPECT_EQ(RunVelctl("passwd --new-password-stdin " + file, "one\\n").Status, 0);
    // With standard input taken from /dev/null no password can be given, so the failure shows that
    // the file is now encrypted.
    EXPECT_EQ(RunVelctl("list " + file + " </dev/null").Status, 1);
    EXPECT_EQ(RunVelctl("list --password-stdin " + file, "one\\n").Out, sample);
    // Both from standard input: the file's password first, the new one second (of another
    // length: the legacy cipher's key stream depends only on the password's length).
    EXPECT_EQ(
        RunVelctl("passwd --password-stdin --new-password-stdin " + file, "one\\nsecond\\n").Status,
        0);
    // The old password must stop working once the new one is set.
    EXPECT_EQ(RunVelctl("list --password-stdin " + file, "one\\n").Status, 1);
    EXPECT_EQ(RunVelctl("grep --password-stdin -c Milk " + file, "second\\n").Out,
        "{\"note\":3,\"title\":\"Shopping\",\"count\":1}\n");
    EXPECT_EQ(RunVelctl("export-htx --password-stdin " + file, "second\\n").Status, 0);
    EXPECT_TRUE(fs::exists(InDir("p.htx")));
    // Text for the file follows the password line.
    EXPECT_EQ(RunVelctl("add --password-stdin " + file + " New", "second\\nbody").Status, 0);
    EXPECT_EQ(RunVelctl("show --password-stdin " + file + " New", "second\\n").Out, "body");
    EXPECT_EQ(RunVelctl("passwd --remove --password-stdin " + file, "second\\n").Status, 0);
    // Once --remove has run, the file opens with no password and still holds the note added while
    // it was encrypted.
    EXPECT_EQ(RunVelctl("show " + file + " New </dev/null").Out, "body");

    const TRun csv = RunVelctl("passwd --new-password-stdin " + InDir("p.csv"), "x\\n");
    EXPECT_EQ(csv.Status, 1);
}

TEST_F(Velctl, PasswdRemovesTheOldBackupAndAWeakerFileIsTold)
{
    const std::string file = InDir("b.vel");
    const std::string backup = InDir("b.BAK");
    // Goes in front of the program name, hence the space at the end. The state folder lies inside
    // the test's own, so the runs that are given it share what velctl remembers, and the user's
    // real state stays out of the test.
    const std::string state = "XDG_STATE_HOME=" + InDir("state") + " ";
    // Returns the names of all regular files below the test folder, at any depth, whose bytes
    // contain the text. The state folder is searched along with the rest.
    const auto holding = [this](const std::string& text) {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(Dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes { std::istreambuf_iterator<char>(in), {} };
            if (bytes.find(text) != std::string::npos)
                found.push_back(entry.path().filename().string());
        }
        return found;
    };
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + file).Status, 0);
    fs::copy_file(file, backup); // a backup an earlier save made
    const TRun set = RunVelctl("passwd --new-password-stdin " + file, "one\\n", state);
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_NE(set.Err.find(backup + " was removed: it was the backup under the old protection."),
        std::string::npos)
        << set.Err;
    // "Milk" stands readable in the plain sample, so any file that still contains it would be an
    // unencrypted remainder: the old backup, a temporary copy or something kept in the state
    // folder.
    EXPECT_EQ(holding("Milk"), std::vector<std::string> {});

    // The file swapped for a plain one: said on standard error, the command still succeeds.
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("plain.vel")).Status, 0);
    // The rename puts plain contents under the path that was last saved encrypted, the case the
    // warning is meant for.
    fs::rename(InDir("plain.vel"), file);
    const TRun swapped = RunVelctl("list " + file, "", state);
    EXPECT_EQ(swapped.Status, 0);
    EXPECT_NE(swapped.Err.find(file
                  + " is less protected than when it was last saved here: it was "
                    "saved strongly encrypted and is not encrypted now."),
        std::string::npos)
        << swapped.Err;
    EXPECT_EQ(swapped.Out, RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);
    // The warning does not belong to list alone: other commands that only read the file must give
    // it too.
    for (const std::string command : { "titles ", "grep -c a " }) {
        const TRun read = RunVelctl(command + file, "", state);
        EXPECT_NE(read.Err.find(file + " is less protected"), std::string::npos) << command;
    }
}

TEST_F(Velctl, HugeFieldsAndCardFilesAreRefusedWithExitOne)
{
    for (const char* name : { "huge.csv", "huge.crd" }) {
        const std::string path = InDir(name);
        std::ofstream(path) << (std::string(name).ends_with(".crd") ? "MGC" : "title,");
        // Extends the file to 2 GiB, 2147483648 bytes, without filling that much disk. The cast
        // matters: 2 << 30 does not fit a 32-bit int.
        fs::resize_file(path, uint64_t(2) << 30); // sparse
        const TRun run = RunVelctl("convert " + path + " " + InDir("out.vel"));
        EXPECT_EQ(run.Status, 1) << name;
        EXPECT_NE(run.Err.find("larger than Vel reads"), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(InDir("out.vel"))) << name;
    }
}

TEST_F(Velctl, TitlesEscapeTerminalSequencesAndJsonStaysJson)
{
    const std::string csv = InDir("t.csv");
    std::ofstream(csv, std::ios::binary) << "\x1b]0;owned\x07,text\n";
    const TRun text = RunVelctl("titles " + csv);
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out, "\\x1b]0;owned\\a\n");
    EXPECT_EQ(RunVelctl("titles --json " + csv).Out,
        "{\"note\":1,\"title\":\"\\u001b]0;owned\\u0007\"}\n");
}

TEST_F(Velctl, PassphrasesAreAnyUtf8AndLegacyPasswordsKeepTheirRule)
{
    std::string passphrase;
    // One round adds 10 bytes: "caf" 3, é 2, a space, the Chinese character 3, and a space. The
    // loop ends after 110 rounds, at exactly 1100 bytes.
    while (passphrase.size() < 1100)
        passphrase += "caf\xc3\xa9 \xe4\xb8\xad ";
    const std::string file = InDir("long.vel");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + file).Status, 0);
    const TRun set = RunVelctl("passwd --new-password-stdin " + file, passphrase + "\\n");
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(RunVelctl("list --password-stdin " + file, passphrase + "\\n").Out,
        RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);
    // The first 20 bytes are two whole rounds and so valid UTF-8. They must be refused as a wrong
    // password, which shows that a long passphrase is not silently cut to its beginning.
    EXPECT_EQ(
        RunVelctl("list --password-stdin " + file, passphrase.substr(0, 20) + "\\n").Status, 1);

    // The legacy cipher: at most 20 Windows-1252 characters.
    const TRun longLegacy = RunVelctl(
        "convert --legacy-cipher --new-password-stdin " VEL_SAMPLES "/sample.vel " + InDir("l.vel"),
        "abcdefghijklmnopqrstu\\n");
    // The letters a to u make 21 characters, one more than the limit.
    EXPECT_EQ(longLegacy.Status, 1);
    EXPECT_NE(longLegacy.Err.find("A password for legacy protection has at most 20 characters"),
        std::string::npos)
        << longLegacy.Err;
    EXPECT_FALSE(fs::exists(InDir("l.vel")));
}

TEST_F(Velctl, GrepExitsAsGrepAndPrintsText)
{
    const std::string file = VEL_SAMPLES "/sample.vel";
    // The three statuses scripts know from grep: 0 for a match, 1 for none and 2 for an error such
    // as a missing file.
    EXPECT_EQ(RunVelctl("grep -iw milk " + file).Status, 0);
    EXPECT_EQ(RunVelctl("grep nothing-like-this " + file).Status, 1);
    EXPECT_EQ(RunVelctl("grep x " + InDir("missing.vel")).Status, 2);
    // The text form is title, line number within the note and the line itself. The "--" ends the
    // options, so what follows is taken as a file name.
    EXPECT_EQ(RunVelctl("grep -i --text -n milk -- " + file).Out, "Shopping:2:Milk\n");
    EXPECT_EQ(RunVelctl("grep -l --text -e F3 " + file).Out, "Keyboard\n");
}

// Output that cannot be written is an error with a message; a reader that stops early is not.
TEST_F(Velctl, WriteErrorsAreReportedAndClosedPipesEndQuietly)
{
    const std::string file = VEL_SAMPLES "/sample.vel";
    for (const char* args : { "--help", "--version", "list", "titles", "grep e", "settings", "show",
             "convert --to csv" }) {
        // Completes the call with the operands it needs: show takes a title after the file,
        // convert a "-" for standard output, and list, titles and grep the file alone. The
        // remaining three take no file.
        std::string command = args;
        if (command == "show")
            command += " " + file + " Keyboard";
        else if (command == "convert --to csv")
            command += " " + file + " -";
        else if (command != "--help" && command != "--version" && command != "settings")
            command += " " + file;
        // Writing to /dev/full fails as on a full disk, so the error path runs without filling
        // one.
        const TRun r = RunVelctl(command + " >/dev/full");
        // A failed write gives 1, but 2 from grep, whose 1 would read as "no match".
        EXPECT_EQ(r.Status, command.starts_with("grep") ? 2 : 1) << command;
        EXPECT_NE(r.Err.find("write error on standard output"), std::string::npos) << command;
    }

    // Enough notes that the output outlasts the pipe's buffer.
    std::ofstream csv(InDir("many.csv"));
    // 3000 notes of 200 characters make over 600,000 bytes, far more than the 64 KiB a Linux pipe
    // holds by default. head leaves after 10 bytes, so velctl still has output to write when its
    // reader is gone.
    for (int i = 0; i < 3000; ++i)
        csv << "\"Note " << i << "\",\"" << std::string(200, 'x') << "\"\n";
    csv.close();
    const TRun head = RunVelctl("list " + InDir("many.csv") + " | head -c 10");
    // These are exactly the 10 characters head was asked for: the brace, the quoted word title,
    // the colon and the opening quote.
    EXPECT_EQ(head.Out, "{\"title\":\"");
    EXPECT_TRUE(head.Err.empty()) << head.Err;
}

#ifdef VELCTL_WITH_QT_COMMANDS
TEST_F(Velctl, QtKeepsItsWarningsToItself)
{
    const TRun r = RunVelctl(
        "print " VEL_SAMPLES "/sample.vel --pdf - | wc -c", "", "env -u XDG_RUNTIME_DIR ");
    EXPECT_EQ(r.Status, 0);
    // The PDF goes to standard output and wc prints its size, so a number above 1000 shows that a
    // document came through the pipe.
    EXPECT_GT(std::stoi(r.Out), 1000);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
}
#endif

} // namespace

namespace {

TEST_F(Velctl, RefusedAndFailedWritesNameTheirCauseAndTheFile)
{
    const std::string locked = InDir("locked.vel");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + locked).Status, 0);
    // Takes away the write permission of the file but not of its folder. Replacing the file by a
    // rename would still be allowed by the system, so the refusal expected here has to come from
    // looking at the file itself.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const TRun protectedSave = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + locked);
    EXPECT_EQ(protectedSave.Status, 1);
    EXPECT_NE(protectedSave.Err.find(locked + ": The file is write-protected"), std::string::npos)
        << protectedSave.Err;

    const TRun missingDir = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("no/x.vel"));
    // The reason is compared with strerror's own text, since its wording belongs to the C library
    // and may differ between systems.
    EXPECT_NE(
        missingDir.Err.find(InDir("no/x.vel") + ": " + std::strerror(ENOENT)), std::string::npos)
        << missingDir.Err;
}

TEST_F(Velctl, SettingsThatCannotBeWrittenFailWithTheirCause)
{
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the environment changes. previous is used below only to tell an unset variable
    // from a set one. The child processes started by popen inherit the new value.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", InDir("config").c_str(), 1);
    const std::string store = InDir("config/Kestrel/Vel/1.0.reg");
    fs::create_directories(store); // a directory where the file belongs
    const TRun reset = RunVelctl("settings --reset");
    EXPECT_EQ(reset.Status, 1);
    EXPECT_NE(reset.Err.find("unable to write the settings"), std::string::npos) << reset.Err;
    EXPECT_NE(reset.Err.find(store + ": Not a regular file"), std::string::npos) << reset.Err;
    // Removes the empty directory that stood in the file's place and leaves its parents, so the
    // same command can now create the file.
    fs::remove(store);
    const TRun fine = RunVelctl("settings --reset");
    EXPECT_EQ(fine.Status, 0) << fine.Err;
    // The new settings file must be readable and writable by its owner and closed to everyone
    // else, mode 0600.
    EXPECT_EQ(fs::status(store).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
    // Puts the environment back for the tests that follow; a variable that was unset is removed
    // again, not set to an empty string. The checks above use EXPECT, which goes on after a
    // failure, whereas a failed ASSERT would return before this point.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// Scripts run velctl on one file at once: each change waits for the others' and merges with
// them, on a new file and on an existing one, so every note is kept.
TEST_F(Velctl, ConcurrentChangesOfOneFileKeepEveryNote)
{
    for (const char* name : { "new.vel", "existing.vel" }) {
        const std::string file = InDir(name);
        if (std::string(name) == "existing.vel")
            ASSERT_EQ(RunVelctl("add " + file + " First", "one").Status, 0);
        // Starts 20 adds in the background, then waits for them one by one by process id. One that
        // fails turns status into 1, and the final exit hands that to the test; a bare wait would
        // lose it. Standard input from /dev/null gives the notes empty texts.
        std::string script = "status=0; for i in $(seq 1 20); do " + std::string(VELCTL_PATH)
            + " add " + file + " \"Note $i\" </dev/null & done; "
            + "for job in $(jobs -p); do wait $job || status=1; done; exit $status";
        // RunVelctl puts the program in front of whatever it is given, so a harmless --version
        // completes that command and the script starts after the semicolon.
        const TRun r = RunVelctl("--version >/dev/null; " + script);
        EXPECT_EQ(r.Status, 0) << r.Err;
        const TRun titles = RunVelctl("titles " + file);
        ASSERT_EQ(titles.Status, 0) << titles.Err;
        // The line feed is part of the search, so "Note 1" is not found in "Note 10" and a lost
        // note cannot hide behind a longer title.
        for (int i = 1; i <= 20; ++i)
            EXPECT_NE(titles.Out.find("Note " + std::to_string(i) + "\n"), std::string::npos)
                << name << ": Note " << i << " lost\n"
                << titles.Out;
        // The exact count also rules out notes stored twice: 20 in the new file, and 21 where
        // First was there before.
        EXPECT_EQ(std::count(titles.Out.begin(), titles.Out.end(), '\n'),
            std::string(name) == "existing.vel" ? 21 : 20);
        // The lock that made the adds take turns must be gone once the last of them has ended.
        EXPECT_FALSE(fs::exists(InDir(("." + std::string(name) + ".lock").c_str())));
    }
}

} // namespace

namespace {

// Returns the bytes without any translation of line ends. A file that cannot be opened reads as an
// empty string, so a comparison says something only if one side is known to have contents.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Velctl, EditSavesWhatTheEditorChangedAndOnlyThat)
{
    const std::string notes = InDir("n.vel");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + notes).Status, 0);
    fs::create_directories(Dir / "run");
    // Clears both editor variables, so the tester's own editor is not started. A case adds its
    // assignment after these, and of two assignments to one variable in front of a command the
    // later one holds.
    const std::string env = "XDG_RUNTIME_DIR=" + (Dir / "run").string() + " VISUAL= EDITOR= ";
    // Counts what lies in the runtime folder, where velctl puts the text it hands to the editor: 0
    // after an edit that is finished or dropped, 1 when a refused edit is kept.
    const auto editTemps = [&] {
        return std::distance(fs::directory_iterator(Dir / "run"), fs::directory_iterator());
    };

    // The editor sees UTF-8 with line feeds; the note keeps its CR LF.
    const TRun edited = RunVelctl("edit " + notes + " Keyboard", "",
        env + "VISUAL='sed -i -e s/Ctrl+A/Ctrl+B/ -e 1s/^/\xC3\xA9/' ");
    EXPECT_EQ(edited.Status, 0) << edited.Err;
    const std::string text = RunVelctl("show " + notes + " Keyboard").Out;
    // The literals are split after \xA9 because a hex escape takes in all hex digits that follow
    // it, and the C of "Ctrl" is one.
    EXPECT_EQ(text.rfind("\xC3\xA9"
                         "Ctrl+B adds a note",
                  0),
        0u)
        << text;
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // A doubled CR would show that line ends already converted were converted again.
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
    EXPECT_EQ(editTemps(), 0);

    // An editor that changes nothing, or fails, leaves the file's bytes alone.
    const std::string before = ReadAll(notes);
    struct TCase {
        std::string Editor;
        int Status;
        const char* Message;
    };
    // VISUAL=true ends well without touching the text. The second row sets both variables, and the
    // message shows that VISUAL was preferred and was run as a shell command. In the third the
    // editor does change its copy but then fails, so the change must be dropped.
    const TCase cases[] = {
        { "VISUAL=true ", 0, "" },
        { "EDITOR='sed -i s/Ctrl/X/' VISUAL='exit 3; ' ", 1, "the editor (exit 3; ) failed" },
        { "EDITOR='sed -i s/Ctrl/X/; false' ", 1, "failed; the note is unchanged" },
    };
    for (const TCase& c : cases) {
        const TRun r = RunVelctl("edit " + notes + " '#1'", "", env + c.Editor);
        EXPECT_EQ(r.Status, c.Status) << c.Editor;
        // An empty Message is found at position 0 of any text, so the first row makes no demand on
        // standard error.
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Editor << ": " << r.Err;
        EXPECT_EQ(ReadAll(notes), before) << c.Editor;
        EXPECT_EQ(editTemps(), 0) << c.Editor;
    }

    // Text the note cannot hold is refused, and the edit is kept where the message says.
    const TRun refused
        = RunVelctl("edit " + notes + " '#1'", "", env + "VISUAL='sed -i 1s/^/\xE2\x98\x83/' ");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("U+2603"), std::string::npos) << refused.Err;
    EXPECT_EQ(ReadAll(notes), before);
    // Must stop the test if it fails: the next line takes the first entry of the folder, and there
    // has to be one.
    ASSERT_EQ(editTemps(), 1);
    const fs::path kept = fs::directory_iterator(Dir / "run")->path();
    EXPECT_NE(refused.Err.find("kept in " + kept.string()), std::string::npos) << refused.Err;
    // The kept file holds the new snowman in front of the é from the first edit, so it is the
    // complete edited text and not just the part that was refused.
    EXPECT_EQ(ReadAll(kept).rfind("\xE2\x98\x83\xC3\xA9"
                                  "Ctrl+B",
                  0),
        0u);

    EXPECT_EQ(RunVelctl("edit " + notes + " Nowhere", "", env + "VISUAL=true ").Status, 1);
    EXPECT_EQ(RunVelctl("edit - '#1'", "", env + "VISUAL=true ").Status, 2);
}

TEST_F(Velctl, ImportTakesWhatListWrites)
{
    // list writes one JSON object to a line, the form import reads, so its output serves both as
    // the input and as the expected result.
    const std::string listed = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    std::ofstream(InDir("notes.jsonl")) << listed;
    const std::string copy = InDir("copy.vel");
    const TRun made = RunVelctl("import " + copy + " <" + InDir("notes.jsonl"));
    EXPECT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(RunVelctl("list " + copy).Out, listed);

    // Adds beside what is there, or replaces it all.
    const std::string one = "{\"text\":\"b\\\\u00e9\\\\r\\\\nc\",\"extra\":[1,{\"x\":null}],"
                            "\"title\":\"\\\\ud83d\\\\ude00\"}";
    const TRun refused = RunVelctl("import " + copy, one + "\\n");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("GRINNING FACE (U+1F600)"), std::string::npos) << refused.Err;
    const std::string plain = "  {\"text\":\"b\\\\u00e9\\\\nc\",\"extra\":[1,{\"x\":null}],"
                              "\"title\":\"Zz\"}";
    // An empty line and leading spaces are skipped. The JSON \n is stored as CR LF, and because Zz
    // sorts last the new listing is the old one with a line added.
    ASSERT_EQ(RunVelctl("import " + copy, "\\n" + plain + "\\n").Status, 0);
    EXPECT_EQ(RunVelctl("list " + copy).Out,
        listed + "{\"title\":\"Zz\",\"text\":\"b\xC3\xA9\\r\\nc\"}\n");
    // The input has no final line feed here, and its last line must count all the same.
    ASSERT_EQ(RunVelctl("import --replace " + copy, plain).Status, 0);
    EXPECT_EQ(RunVelctl("titles " + copy).Out, "Zz\n");

    // Every wrong line is named, and then nothing is written.
    const std::string before = ReadAll(copy);
    const TRun bad = RunVelctl("import " + copy,
        "{\"title\":\"a\",\"text\":\"b\"}\\n"
        "not json\\n"
        "{\"title\":\"a\"}\\n"
        "{\"title\":\"a\",\"text\":\"b\"} x\\n"
        "{\"title\":\"a\",\"text\":\"\\\\ud800\"}\\n"
        "{\"title\":\"a\\\\nb\",\"text\":\"\"}\\n"
        "{\"title\":\"a\",\"text\":\"b\"}\\n");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(bad.Err,
        "velctl: line 2: a JSON object {\"title\":...,\"text\":...} was expected\n"
        "velctl: line 3: no \"text\"\n"
        "velctl: line 4: text after the object\n"
        "velctl: line 5: a lone surrogate in a \\u escape\n"
        "velctl: line 6: a title is one line\n");
    EXPECT_EQ(ReadAll(copy), before);
}

TEST_F(Velctl, FileNamesReachStandardErrorEscaped)
{
    const TRun r = RunVelctl(std::string("titles '") + InDir("x\x1B[31m\xFF.vel") + "'");
    EXPECT_EQ(r.Status, 1);
    // ESC [ 31 m would switch a terminal to red text, and FF is no valid UTF-8. Both come from the
    // file name and must be written as visible escapes, the raw bytes appearing nowhere.
    EXPECT_NE(r.Err.find("x\\x1b[31m\\xff.vel: No such file or directory"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find('\x1B'), std::string::npos);
    EXPECT_EQ(r.Err.find('\xFF'), std::string::npos);
}

TEST_F(Velctl, EndedBySignalItLeavesNoTemporaryFiles)
{
    // velctl copies standard input into its private folder; a signal then ends it mid-read.
    fs::create_directories(Dir / "tmp");
    const std::string tmp = "TMPDIR=" + (Dir / "tmp").string();
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        // popen would not do here: the test needs the child's process id to signal it, and an
        // input it can hold open.
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(input[0], 0);
            // The child gives up its copy of the writing end. Otherwise its own standard input
            // would have a writer for as long as it runs.
            close(input[1]);
            // putenv stores the pointer it is given and makes no copy, so tmp has to stay alive
            // until execl has replaced the process.
            putenv(const_cast<char*>(tmp.c_str()));
            execl(VELCTL_PATH, "velctl", "list", "-", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the exit handlers
            // or flushing the output buffers it inherited from the test program.
            _exit(127);
        }
        close(input[0]);
        // One byte gives velctl something to copy, and the open pipe then makes it wait for more,
        // so the signal finds it in the middle of reading.
        ASSERT_EQ(write(input[1], "x", 1), 1);
        // Until the copy of standard input exists, then the signal.
        for (int i = 0; i < 500 && fs::is_empty(Dir / "tmp"); ++i)
            usleep(10000);
        // The wait above lasts at most 500 times 10 ms, about 5 seconds. This further 50 ms gives
        // velctl time to settle into its read once the copy exists.
        usleep(50000);
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // Closed after the child has ended: an earlier end of file could have let velctl finish by
        // itself.
        close(input[1]);
        // velctl must die of the signal itself, not exit with a code after cleaning up, so that a
        // calling shell can see it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
        EXPECT_TRUE(fs::is_empty(Dir / "tmp")) << signal;
    }
}

} // namespace

namespace {

// The words of a manual page's source, with roff's escapes of '-' and its font changes gone.
std::string ManualText(const char* path)
{
    std::string text = ReadAll(path);
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            plain += '-';
            ++i;
        } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
            // Skips the f and the one letter after it, and the loop's own step completes the three
            // characters: \fB\-\-json\fR becomes --json. Font names longer than one letter are not
            // handled, and other escapes are copied as they stand.
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

TEST_F(Velctl, TheManualPageHasEveryCommandAndOption)
{
    const std::string manual = ManualText(VEL_MANUALS "/velctl.1");
    const std::string tool = RunVelctl("--help").Out;
    // If the help had no "Commands:" heading, find would return npos and substr would throw, so
    // the test fails instead of checking nothing.
    std::istringstream lines(tool.substr(tool.find("Commands:\n")));
    std::vector<std::string> commands;
    std::string line;
    // Drops the heading. The rows that follow are two spaces, the name, a space and the rest, up
    // to an empty line: for "  list FILE" the next space is at 6, so 4 characters are taken from
    // 2.
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.empty())
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    // Without this, a help text that could not be taken apart would give an empty list and the
    // loop below would pass with nothing compared.
    ASSERT_GE(commands.size(), 10u);
    for (const std::string& command : commands) {
        EXPECT_NE(manual.find(".BI \"" + command + " "), std::string::npos)
            << command << " has no entry in velctl.1";
        std::istringstream help(RunVelctl(command + " --help").Out);
        while (std::getline(help, line)) {
            // Option rows: "  -i, --ignore-case ..." or "      --json ...".
            if (!line.starts_with("  -") && !line.starts_with("      --"))
                continue;
            // Takes the long name up to the next space, for instance --ignore-case from "  -i,
            // --ignore-case". If no space follows, the name runs to the end of the line.
            const size_t start = line.find("--");
            const std::string option = line.substr(start, line.find(' ', start) - start);
            EXPECT_NE(manual.find(option), std::string::npos)
                << command << " " << option << " is not in velctl.1";
            // Position 4 is the comma in "  -i, --ignore-case", the mark of a row with a short and
            // a long name. The manual must then give the two side by side in one .BR entry, so a
            // short form documented with the wrong long one is found.
            if (line.starts_with("  -") && line[4] == ',')
                EXPECT_NE(manual.find(".BR " + line.substr(2, 2) + " \", \" " + option),
                    std::string::npos)
                    << command << " " << line.substr(2, 2) << " is not in velctl.1";
        }
    }
    for (const char* option : { "--help", "--version" })
        EXPECT_NE(manual.find(option), std::string::npos) << option;
}

} // namespace

namespace {

TEST_F(Velctl, BashCompletesCommandsAndOptionsFromTheHelp)
{
    const auto complete = [](const std::string& words, int current) {
        const std::string folder = fs::path(VELCTL_PATH).parent_path().string();
        // Sets by hand what bash provides when Tab is pressed: the words typed so far and the
        // index of the one being completed, counted from 0 with the program name. _velctl leaves
        // its answers in COMPREPLY, printed here with spaces between them. The built program's
        // folder comes first in PATH so that it is found before an installed one.
        const std::string script = "PATH='" + folder
            + "':$PATH; . '" VEL_COMPLETION "/velctl.bash'; COMP_WORDS=(" + words
            + "); COMP_CWORD=" + std::to_string(current) + "; _velctl; echo \"${COMPREPLY[*]}\"";
        // popen starts sh, which need not know arrays, so the script is handed to bash. The quotes
        // around END keep sh from expanding $PATH and COMPREPLY before bash sees them.
        FILE* shell = popen(("bash -c \"$(cat <<'END'\n" + script + "\nEND\n)\"").c_str(), "r");
        std::string out;
        for (int c; (c = std::fgetc(shell)) != EOF;)
            out += static_cast<char>(c);
        pclose(shell);
        return out;
    };
    // The empty second word stands for a Tab pressed with nothing typed, so all commands and
    // global options should be offered.
    const std::string commands = complete("velctl ''", 1);
    for (const char* command : { "list ", "edit ", "import ", "export-htx ", "--version" })
        EXPECT_NE(commands.find(command), std::string::npos) << command << " in " << commands;
    EXPECT_EQ(complete("velctl grep -i --l", 3), "--line-number\n");
    EXPECT_EQ(complete("velctl import --r", 2), "--replace\n");
    // After --to the words offered are format names, here the ones that begin with c.
    EXPECT_EQ(complete("velctl convert --to c", 3), "crd csv\n");
}

} // namespace

namespace {

TEST_F(Velctl, ASignalAtThePasswordPromptRestoresTheTerminal)
{
    const std::string enc = InDir("enc.vel");
    ASSERT_EQ(RunVelctl("convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + enc,
                  "s3cret\\n")
                  .Status,
        0);
    // A pseudo-terminal stands in for the user's: the test holds the master end and velctl gets
    // the other as its terminal. O_NOCTTY keeps it from becoming the test's own controlling
    // terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    // ptsname may return a buffer that a later call overwrites, so the name is copied at once. The
    // other end can be opened only after grantpt and unlockpt.
    const std::string side = ptsname(terminal);
    const pid_t child = fork();
    if (child == 0) {
        // Starts a session without a controlling terminal. On Linux the next terminal opened by
        // its leader without O_NOCTTY becomes that terminal.
        setsid();
        const int tty = open(side.c_str(), O_RDWR); // the session's controlling terminal
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        execl(VELCTL_PATH, "velctl", "list", enc.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The test keeps this end open itself, so it can still read the terminal's modes after the
    // child has gone.
    const int tty = open(side.c_str(), O_RDWR | O_NOCTTY);
    std::string shown;
    // Gives up after 1000 polls of 10 ms, about 10 seconds. The prompt may arrive in pieces, so
    // they are collected in shown, and "assword" matches with either a capital or a small p.
    for (int i = 0; i < 1000 && shown.find("assword") == std::string::npos; ++i) {
        pollfd wait { terminal, POLLIN, 0 };
        char block[256];
        if (poll(&wait, 1, 10) > 0) {
            const ssize_t n = read(terminal, block, sizeof block);
            if (n > 0)
                shown.append(block, size_t(n));
        }
    }
    ASSERT_NE(shown.find("assword"), std::string::npos) << shown;
    termios mode {};
    ASSERT_EQ(tcgetattr(tty, &mode), 0);
    EXPECT_FALSE(mode.c_lflag & ECHO); // the prompt hides what is typed
    kill(child, SIGTERM);
    int status = 0;
    // The modes are read again only after the child has ended, when whatever it does to restore
    // them is finished.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ASSERT_EQ(tcgetattr(tty, &mode), 0);
    // Echo is back although velctl was killed at the prompt; otherwise the user's shell would go
    // on hiding what is typed.
    EXPECT_TRUE(mode.c_lflag & ECHO);
    close(tty);
    close(terminal);
}

} // namespace

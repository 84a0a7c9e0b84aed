// velctl as a user runs it: exit status, standard output and standard error.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs velctl with args through the shell (so args may hold redirections and pipes); input is
// a printf format for its standard input; prefix goes before the program (env settings).
TRun RunVelctl(
    const std::string& args, const std::string& input = "", const std::string& prefix = "")
{
    const fs::path err = fs::temp_directory_path() / ("velctl-err-" + std::to_string(getpid()));
    const std::string command = "printf '" + input + "' | " + prefix + std::string(VELCTL_PATH)
        + " " + args + " 2>" + err.string();
    TRun r { -1, {}, {} };
    FILE* p = popen(command.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.Out.append(buf.data(), n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    r.Err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(err);
    return r;
}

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
}

TEST_F(Velctl, ConvertsBetweenEveryFormat)
{
    const std::string sample = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    std::string from = VEL_SAMPLES "/sample.vel";
    for (const char* name : { "a.crd", "b.vel", "c.crd" }) {
        ASSERT_EQ(RunVelctl("convert " + from + " " + InDir(name)).Status, 0) << name;
        EXPECT_EQ(RunVelctl("list " + InDir(name)).Out, sample) << name;
        from = InDir(name);
    }
    // CSV gives every text a final line break; after that first pass nothing changes.
    ASSERT_EQ(RunVelctl("convert " + from + " " + InDir("d.csv")).Status, 0);
    const std::string csv = RunVelctl("list " + InDir("d.csv")).Out;
    EXPECT_NE(csv, sample);
    from = InDir("d.csv");
    for (const char* name : { "e.vel", "f.crd", "g.csv" }) {
        ASSERT_EQ(RunVelctl("convert " + from + " " + InDir(name)).Status, 0) << name;
        EXPECT_EQ(RunVelctl("list " + InDir(name)).Out, csv) << name;
        from = InDir(name);
    }
}

TEST_F(Velctl, ExportsHtxBesideTheFileAndGrepsMatches)
{
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("n.vel")).Status, 0);
    const TRun exported = RunVelctl("export-htx " + InDir("n.vel"));
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    std::ifstream htx(InDir("n.htx"));
    const std::string text(std::istreambuf_iterator<char>(htx), {});
    EXPECT_NE(text.find("\\topic Keyboard"), std::string::npos);

    const TRun grep = RunVelctl("grep -i MILK " + InDir("n.vel"));
    EXPECT_EQ(grep.Status, 0);
    EXPECT_EQ(grep.Out, "{\"note\":3,\"pos\":7,\"title\":\"Shopping\",\"match\":\"Milk\"}\n");
}

TEST_F(Velctl, FailuresSayWhatWentWrong)
{
    std::ofstream(InDir("junk.vel")) << "this is not a notes file";
    const TRun bad = RunVelctl("list " + InDir("junk.vel"));
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("Error reading file"), std::string::npos);
    EXPECT_NE(bad.Err.find("not a file of this format"), std::string::npos);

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
    EXPECT_EQ(made.Err.find("s3cret"), std::string::npos);
    EXPECT_EQ(RunVelctl("list --password-stdin " + enc, "s3cret\\n").Out,
        RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);

    const TRun wrong = RunVelctl("list --password-stdin " + enc, "other\\n");
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_TRUE(wrong.Out.empty());
    EXPECT_NE(wrong.Err.find("Error reading file"), std::string::npos);

    // No terminal and no --password-stdin.
    const TRun none = RunVelctl("list " + enc + " </dev/null");
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("Password not given"), std::string::npos);

    const TRun empty = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + InDir("e2.vel"), "\\n");
    EXPECT_EQ(empty.Status, 1);
    EXPECT_NE(empty.Err.find("Null passwords are not allowed"), std::string::npos);
    EXPECT_FALSE(fs::exists(InDir("e2.vel")));
}

TEST_F(Velctl, ConvertEncryptsStronglyUnlessTheLegacyCipherIsAsked)
{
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
    EXPECT_EQ(RunVelctl("passwd --upgrade --password-stdin " + legacy, "pw\\n").Status, 0);
    EXPECT_EQ(RunVelctl("passwd --upgrade --remove --password-stdin " + legacy, "pw\\n").Status, 2);
    const TRun plain = RunVelctl("passwd --upgrade " VEL_SAMPLES "/sample.vel");
    EXPECT_EQ(plain.Status, 1);
    EXPECT_NE(plain.Err.find("is not encrypted: nothing to upgrade"), std::string::npos);
    for (const char* name : { "strong.vel", "legacy.vel", "k.vel", "l.vel", "u.vel" })
        EXPECT_EQ(RunVelctl(std::string("list --password-stdin ") + InDir(name), "pw\\n").Out,
            RunVelctl("list " VEL_SAMPLES "/sample.vel").Out)
            << name;
}

TEST_F(Velctl, UsageErrorsExitWithTwo)
{
    for (const char* args : { "", "frobnicate", "--bogus", "list", "convert a.vel",
             "list --bogus x.vel", "grep -q x f.vel", "show f.vel", "rm f.vel",
             "titles --json=1 f.vel", "print f.vel", "settings extra", "dial" }) {
        const TRun r = RunVelctl(args);
        EXPECT_EQ(r.Status, 2) << args;
        EXPECT_NE(r.Err.find("usage: velctl"), std::string::npos) << args;
        EXPECT_TRUE(r.Out.empty()) << args;
    }
}

// Every command answers -h and --help with its usage and options on standard output.
TEST_F(Velctl, EveryCommandHasHelp)
{
    const TRun tool = RunVelctl("--help");
    EXPECT_EQ(tool.Status, 0);
    for (const char* command : { "list", "titles", "show", "grep", "add", "set", "rename", "rm",
             "convert", "passwd", "export-htx", "print", "settings", "dial", "dde" }) {
        EXPECT_NE(tool.Out.find(std::string("  ") + command + " "), std::string::npos) << command;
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
        { "list " + InDir("missing.vel"), 1, "missing.vel: the file cannot be opened" },
    };
    for (const TCase& c : cases) {
        const TRun r = RunVelctl(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
    }
    EXPECT_FALSE(fs::exists(InDir("out.vel")));
}

TEST_F(Velctl, ConvertChoosesTheFormatAndGuardsWhatItWouldReplace)
{
    const std::string sample = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    std::ofstream(InDir("keep.txt")) << "keep me";
    const TRun byName = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("keep.txt"));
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
    const TRun onto = RunVelctl("convert --force " + InDir("n.vel") + " " + InDir("./n.vel"));
    EXPECT_EQ(onto.Status, 1);
    EXPECT_NE(onto.Err.find("is the input file"), std::string::npos);

    // Standard input and output.
    const TRun piped = RunVelctl("convert --to csv " + InDir("n.vel")
        + " - | " VELCTL_PATH " convert --from csv - - --to native | " VELCTL_PATH " titles -");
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
    EXPECT_EQ(RunVelctl("show " + file + " 'Caf\xc3\xa9'").Out, "one\r\ntwo \xE2\x82\xAC\r\n");
    EXPECT_EQ(RunVelctl("add " + file + " Shopping", "second").Status, 0);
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
    EXPECT_EQ(RunVelctl("rm " + file + " Zebra '#1' Zebra").Status, 0);
    EXPECT_EQ(
        RunVelctl("titles " + file).Out, "Keyboard\nPhone numbers\nShopping\nWelcome to Vel\n");

    // Refusals name what is wrong and leave the file as it was.
    std::ifstream before(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(before), {});
    struct TCase {
        std::string Args;
        std::string Input;
        const char* Message;
    };
    const TCase refused[] = {
        { "add " + file + " Snow", "a \\342\\230\\203 b", "U+2603 (\xE2\x98\x83)" },
        { "set " + file + " Keyboard", "\\360\\237\\230\\200", "U+1F600" },
        { "rename " + file + " Keyboard 'x\xe2\x98\x83'", "", "U+2603" },
        { "rm " + file + " Keyboard Nothing", "", "has no note titled 'Nothing'" },
        { "show " + file + " '#9'", "", "has no note #9" },
        { "set - Keyboard", "", "usage: velctl set" },
    };
    for (const TCase& c : refused) {
        const TRun r = RunVelctl(c.Args, c.Input);
        EXPECT_NE(r.Status, 0) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
    }
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);

    // A new file is made in the format of its name.
    EXPECT_EQ(RunVelctl("add " + InDir("new.crd") + " First", "text").Status, 0);
    EXPECT_EQ(
        RunVelctl("list " + InDir("new.crd")).Out, "{\"title\":\"First\",\"text\":\"text\"}\n");
}

TEST_F(Velctl, PasswdSetsChangesAndRemovesThePassword)
{
    const std::string file = InDir("p.vel");
    const std::string sample = RunVelctl("list " VEL_SAMPLES "/sample.vel").Out;
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + file).Status, 0);
    EXPECT_EQ(RunVelctl("passwd --new-password-stdin " + file, "one\\n").Status, 0);
    EXPECT_EQ(RunVelctl("list " + file + " </dev/null").Status, 1);
    EXPECT_EQ(RunVelctl("list --password-stdin " + file, "one\\n").Out, sample);
    // Both from standard input: the file's password first, the new one second (of another
    // length: the legacy cipher's key stream depends only on the password's length).
    EXPECT_EQ(
        RunVelctl("passwd --password-stdin --new-password-stdin " + file, "one\\nsecond\\n").Status,
        0);
    EXPECT_EQ(RunVelctl("list --password-stdin " + file, "one\\n").Status, 1);
    EXPECT_EQ(RunVelctl("grep --password-stdin -c Milk " + file, "second\\n").Out,
        "{\"note\":3,\"title\":\"Shopping\",\"count\":1}\n");
    EXPECT_EQ(RunVelctl("export-htx --password-stdin " + file, "second\\n").Status, 0);
    EXPECT_TRUE(fs::exists(InDir("p.htx")));
    // Text for the file follows the password line.
    EXPECT_EQ(RunVelctl("add --password-stdin " + file + " New", "second\\nbody").Status, 0);
    EXPECT_EQ(RunVelctl("show --password-stdin " + file + " New", "second\\n").Out, "body");
    EXPECT_EQ(RunVelctl("passwd --remove --password-stdin " + file, "second\\n").Status, 0);
    EXPECT_EQ(RunVelctl("show " + file + " New </dev/null").Out, "body");

    const TRun csv = RunVelctl("passwd --new-password-stdin " + InDir("p.csv"), "x\\n");
    EXPECT_EQ(csv.Status, 1);
}

TEST_F(Velctl, PasswdRemovesTheOldBackupAndAWeakerFileIsTold)
{
    const std::string file = InDir("b.vel");
    const std::string backup = InDir("b.BAK");
    const std::string state = "XDG_STATE_HOME=" + InDir("state") + " ";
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
    EXPECT_EQ(holding("Milk"), std::vector<std::string> {});

    // The file swapped for a plain one: said on standard error, the command still succeeds.
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("plain.vel")).Status, 0);
    fs::rename(InDir("plain.vel"), file);
    const TRun swapped = RunVelctl("list " + file, "", state);
    EXPECT_EQ(swapped.Status, 0);
    EXPECT_NE(swapped.Err.find(file
                  + " is less protected than when it was last saved here: it was "
                    "saved strongly encrypted and is not encrypted now."),
        std::string::npos)
        << swapped.Err;
    EXPECT_EQ(swapped.Out, RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);
}

TEST_F(Velctl, HugeFieldsAndCardFilesAreRefusedWithExitOne)
{
    for (const char* name : { "huge.csv", "huge.crd" }) {
        const std::string path = InDir(name);
        std::ofstream(path) << (std::string(name).ends_with(".crd") ? "MGC" : "title,");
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

TEST_F(Velctl, GrepExitsAsGrepAndPrintsText)
{
    const std::string file = VEL_SAMPLES "/sample.vel";
    EXPECT_EQ(RunVelctl("grep -iw milk " + file).Status, 0);
    EXPECT_EQ(RunVelctl("grep nothing-like-this " + file).Status, 1);
    EXPECT_EQ(RunVelctl("grep x " + InDir("missing.vel")).Status, 2);
    EXPECT_EQ(RunVelctl("grep -i --text -n milk -- " + file).Out, "Shopping:2:Milk\n");
    EXPECT_EQ(RunVelctl("grep -l --text -e F3 " + file).Out, "Keyboard\n");
}

// Output that cannot be written is an error with a message; a reader that stops early is not.
TEST_F(Velctl, WriteErrorsAreReportedAndClosedPipesEndQuietly)
{
    const std::string file = VEL_SAMPLES "/sample.vel";
    for (const char* args : { "--help", "--version", "list", "titles", "grep e", "settings", "show",
             "convert --to csv" }) {
        std::string command = args;
        if (command == "show")
            command += " " + file + " Keyboard";
        else if (command == "convert --to csv")
            command += " " + file + " -";
        else if (command != "--help" && command != "--version" && command != "settings")
            command += " " + file;
        const TRun r = RunVelctl(command + " >/dev/full");
        EXPECT_EQ(r.Status, command.starts_with("grep") ? 2 : 1) << command;
        EXPECT_NE(r.Err.find("write error on standard output"), std::string::npos) << command;
    }

    // Enough notes that the output outlasts the pipe's buffer.
    std::ofstream csv(InDir("many.csv"));
    for (int i = 0; i < 3000; ++i)
        csv << "\"Note " << i << "\",\"" << std::string(200, 'x') << "\"\n";
    csv.close();
    const TRun head = RunVelctl("list " + InDir("many.csv") + " | head -c 10");
    EXPECT_EQ(head.Out, "{\"title\":\"");
    EXPECT_TRUE(head.Err.empty()) << head.Err;
}

TEST_F(Velctl, QtKeepsItsWarningsToItself)
{
    const TRun r = RunVelctl(
        "print " VEL_SAMPLES "/sample.vel --pdf - | wc -c", "", "env -u XDG_RUNTIME_DIR ");
    EXPECT_EQ(r.Status, 0);
    EXPECT_GT(std::stoi(r.Out), 1000);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
}

} // namespace

namespace {

TEST_F(Velctl, RefusedAndFailedWritesNameTheirCauseAndTheFile)
{
    const std::string locked = InDir("locked.vel");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + locked).Status, 0);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const TRun protectedSave = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + locked);
    EXPECT_EQ(protectedSave.Status, 1);
    EXPECT_NE(protectedSave.Err.find(locked + ": The file is write-protected"), std::string::npos)
        << protectedSave.Err;

    const TRun missingDir = RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("no/x.vel"));
    EXPECT_NE(
        missingDir.Err.find(InDir("no/x.vel") + ": " + std::strerror(ENOENT)), std::string::npos)
        << missingDir.Err;
}

TEST_F(Velctl, SettingsThatCannotBeWrittenFailWithTheirCause)
{
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", InDir("config").c_str(), 1);
    const std::string store = InDir("config/Kestrel/Vel/1.0.reg");
    fs::create_directories(store); // a directory where the file belongs
    const TRun reset = RunVelctl("settings --reset");
    EXPECT_EQ(reset.Status, 1);
    EXPECT_NE(reset.Err.find("unable to write the settings"), std::string::npos) << reset.Err;
    EXPECT_NE(reset.Err.find(store + ": Not a regular file"), std::string::npos) << reset.Err;
    fs::remove(store);
    const TRun fine = RunVelctl("settings --reset");
    EXPECT_EQ(fine.Status, 0) << fine.Err;
    EXPECT_EQ(fs::status(store).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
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
        std::string script = "status=0; for i in $(seq 1 20); do " + std::string(VELCTL_PATH)
            + " add " + file + " \"Note $i\" </dev/null & done; "
            + "for job in $(jobs -p); do wait $job || status=1; done; exit $status";
        const TRun r = RunVelctl("--version >/dev/null; " + script);
        EXPECT_EQ(r.Status, 0) << r.Err;
        const TRun titles = RunVelctl("titles " + file);
        ASSERT_EQ(titles.Status, 0) << titles.Err;
        for (int i = 1; i <= 20; ++i)
            EXPECT_NE(titles.Out.find("Note " + std::to_string(i) + "\n"), std::string::npos)
                << name << ": Note " << i << " lost\n"
                << titles.Out;
        EXPECT_EQ(std::count(titles.Out.begin(), titles.Out.end(), '\n'),
            std::string(name) == "existing.vel" ? 21 : 20);
        EXPECT_FALSE(fs::exists(InDir(("." + std::string(name) + ".lock").c_str())));
    }
}

} // namespace

// velctl as a user runs it: exit status, standard output and standard error.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Status is the exit code, or -1 when the shell did not exit normally.
struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs velctl at the end of a shell pipeline. input is a printf format inside single quotes, so a
// backslash escape is expanded there, and a quote or percent sign would not arrive as written.
// args is not quoted either, which lets a test add its own redirection.
TRun RunVelctl(const std::string& args, const std::string& input = "")
{
    // The process id keeps test processes running side by side from sharing the file.
    const fs::path err = fs::temp_directory_path() / ("velctl-err-" + std::to_string(getpid()));
    const std::string command = "printf '" + input + "' | " + std::string(VELCTL_PATH) + " " + args
        + " 2>" + err.string();
    TRun r { -1, {}, {} };
    FILE* p = popen(command.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    // Output is drained to its end before pclose; waiting first could hang once velctl had filled
    // the pipe.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.Out.append(buf.data(), n);
    const int status = pclose(p);
    // A pipeline's exit code is that of its last command, so this is velctl's and not printf's.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the error file is complete.
    std::ifstream in(err);
    r.Err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(err);
    return r;
}

// Gives a test its own directory, made before it and removed with its contents after it, so no
// file carries over to the next test in the process.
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
    // rfind from position 0 can match only at the start, so this is a prefix test.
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
    // Each output is the next input: sample.vel to a.crd to b.vel to c.crd. A loss in any step
    // therefore shows in that listing and those after it.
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
    // The chain goes on from d.csv and is compared with the CSV listing, because the sample's own
    // no longer applies.
    for (const char* name : { "e.vel", "f.crd", "g.csv" }) {
        ASSERT_EQ(RunVelctl("convert " + from + " " + InDir(name)).Status, 0) << name;
        EXPECT_EQ(RunVelctl("list " + InDir(name)).Out, csv) << name;
        from = InDir(name);
    }
}

TEST_F(Velctl, ExportsHtxBesideTheFileAndGrepsMatches)
{
    // The export is written beside its input, so it works on a copy in the scratch directory and
    // leaves the samples alone.
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + InDir("n.vel")).Status, 0);
    const TRun exported = RunVelctl("export-htx " + InDir("n.vel"));
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    std::ifstream htx(InDir("n.htx"));
    const std::string text(std::istreambuf_iterator<char>(htx), {});
    EXPECT_NE(text.find("\\topic Keyboard"), std::string::npos);

    const TRun grep = RunVelctl("grep -i MILK " + InDir("n.vel"));
    EXPECT_EQ(grep.Status, 0);
    // Notes are numbered from one and positions from zero. The match is given as the note spells
    // it, Milk, not as the pattern does.
    EXPECT_EQ(grep.Out, "{\"note\":2,\"pos\":7,\"title\":\"Shopping\",\"match\":\"Milk\"}\n");
}

TEST_F(Velctl, FailuresSayWhatWentWrong)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // velctl reads it.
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
    // The doubled backslash leaves printf an escape to turn into the line end after the password.
    const TRun made = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + enc, "s3cret\\n");
    ASSERT_EQ(made.Status, 0) << made.Err;
    // The password must not be echoed in the messages.
    EXPECT_EQ(made.Err.find("s3cret"), std::string::npos);
    EXPECT_EQ(RunVelctl("list --password-stdin " + enc, "s3cret\\n").Out,
        RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);

    const TRun wrong = RunVelctl("list --password-stdin " + enc, "other\\n");
    EXPECT_EQ(wrong.Status, 1);
    // A wrong password must give no partial listing.
    EXPECT_TRUE(wrong.Out.empty());
    EXPECT_NE(wrong.Err.find("Error reading file"), std::string::npos);

    // No terminal and no --password-stdin.
    const TRun none = RunVelctl("list " + enc + " </dev/null");
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("Password not given"), std::string::npos);

    // A lone line end is an empty password. It must be refused before an output file is created.
    const TRun empty = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + InDir("e2.vel"), "\\n");
    EXPECT_EQ(empty.Status, 1);
    EXPECT_NE(empty.Err.find("Null passwords are not allowed"), std::string::npos);
    EXPECT_FALSE(fs::exists(InDir("e2.vel")));
}

TEST_F(Velctl, ConvertEncryptsStronglyUnlessTheLegacyCipherIsAsked)
{
    // Byte 4 of the file tells the protections apart: 6 for the strong cipher, 5 for the legacy
    // one. A file that cannot be read leaves the zeros in head and gives 0, which matches neither.
    auto version = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string head(6, '\0');
        in.read(head.data(), 6);
        return static_cast<int>(head[4]);
    };
    const std::string strong = InDir("strong.vel");
    // Here the line end is a real one inside the quotes, which printf passes on unchanged.
    const TRun made = RunVelctl(
        "convert --password-stdin --encrypt " VEL_SAMPLES "/sample.vel " + strong, "pw\n");
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(version(strong), 6);
    EXPECT_TRUE(made.Err.empty());

    const std::string legacy = InDir("legacy.vel");
    const TRun weak = RunVelctl(
        "convert --password-stdin --legacy-cipher " VEL_SAMPLES "/sample.vel " + legacy, "pw\n");
    ASSERT_EQ(weak.Status, 0) << weak.Err;
    EXPECT_EQ(version(legacy), 5);
    // The legacy cipher still succeeds with status 0; the warning goes to standard error, where it
    // cannot mix with the output.
    EXPECT_NE(weak.Err.find("warning: This file has legacy protection, which is weak"),
        std::string::npos);

    // Without either flag a legacy input stays legacy; --encrypt upgrades it.
    const TRun kept
        = RunVelctl("convert --password-stdin " + legacy + " " + InDir("k.vel"), "pw\n");
    ASSERT_EQ(kept.Status, 0) << kept.Err;
    EXPECT_EQ(version(InDir("k.vel")), 5);
    const TRun upgraded
        = RunVelctl("convert --password-stdin --encrypt " + legacy + " " + InDir("u.vel"), "pw\n");
    ASSERT_EQ(upgraded.Status, 0) << upgraded.Err;
    EXPECT_EQ(version(InDir("u.vel")), 6);
    // Whatever the cipher, the same password must give back the sample's listing.
    for (const char* name : { "strong.vel", "legacy.vel", "u.vel" })
        EXPECT_EQ(RunVelctl(std::string("list --password-stdin ") + InDir(name), "pw\n").Out,
            RunVelctl("list " VEL_SAMPLES "/sample.vel").Out)
            << name;
}

// Status 2 marks a command line that was not understood, apart from the 1 of a command that
// failed. Asking for help is no error.
TEST_F(Velctl, UsageErrorsExitWithTwo)
{
    EXPECT_EQ(RunVelctl("").Status, 2);
    EXPECT_EQ(RunVelctl("frobnicate").Status, 2);
    EXPECT_EQ(RunVelctl("list").Status, 2);
    EXPECT_EQ(RunVelctl("convert a.vel").Status, 2);
    EXPECT_EQ(RunVelctl("list --bogus x.vel").Status, 2);
    EXPECT_EQ(RunVelctl("--help").Status, 0);
}

} // namespace

// velctl as a user runs it: exit status, standard output and standard error.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

TRun RunVelctl(const std::string& args, const std::string& input = "")
{
    const fs::path err = fs::temp_directory_path() / ("velctl-err-" + std::to_string(getpid()));
    const std::string command = "printf '" + input + "' | " + std::string(VELCTL_PATH) + " " + args
        + " 2>" + err.string();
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
    EXPECT_EQ(grep.Out, "{\"note\":2,\"pos\":7,\"title\":\"Shopping\",\"match\":\"Milk\"}\n");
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

    // A notes file named like its export is never replaced by it.
    const std::string htxNamed = InDir("notes.htx");
    ASSERT_EQ(RunVelctl("convert " VEL_SAMPLES "/sample.vel " + htxNamed).Status, 0);
    const TRun exported = RunVelctl("export-htx " + htxNamed);
    EXPECT_EQ(exported.Status, 1);
    EXPECT_NE(exported.Err.find("This would replace the notes file itself"), std::string::npos);
    EXPECT_EQ(RunVelctl("list " + htxNamed).Out, RunVelctl("list " VEL_SAMPLES "/sample.vel").Out);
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

} // namespace

/*
 * Tests the program as a whole: command line, screenshots, file type registration, help pages,
 * autosave recovery, the end by signal, drops, settings and dialogs. The plain tests work without
 * the fixture; the others run the fixture's application, where SetCommandLine followed by
 * CM_COMMANDLINE plays a program start. Recovery tests leave a copy with LeaveCopy, queue button
 * presses with AnswerEach and then open the file. Answers must be queued before the call that
 * asks, because a modal question blocks that call. VelAppDialogsTest puts the real TVelView in
 * place, so that dialogs and keys act on real editors.
 */
#include "shell/app/VelApp.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "formats/TVelFile.h"
#include "resources/CommandIds.h"
#include "shell/app/CommandLine.h"
#include "shell/app/CommandTable.h"
#include "shell/app/FileTypeRegistration.h"
#include "shell/app/THelpWindow.h"
#include "shell/app/VelAboutDlg.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TVelView.h"
#include "tests/settings/ScratchConfig.h"
#include "tests/shell/ModalScript.h"

using namespace apptest;
using namespace modal;

namespace {

// Returns the whole file as one string. A file that cannot be opened gives an empty string and no
// error, so the searches for a text below fail on it by themselves.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CommandLineTest, OnlyADashStartsASwitch)
{
    // File is the path expected when /home/u is the current folder, and nullopt means that no file
    // was named. Unknown switches are passed over and the first other argument wins. A relative
    // path is joined to the folder and normalised, so ./sub/../n.vel gives /home/u/n.vel. After --
    // a leading dash belongs to the name, and a lone dash names no file.
    struct TCase {
        std::vector<std::string> Args;
        std::optional<std::string> File;
    };
    // clang-format off
    const TCase cases[] = {
        { {}, std::nullopt },
        { { "-x", "-y", "Notes.VEL", "other.vel" }, "/home/u/Notes.VEL" },
        { { "/x/A.vel", "b.vel" }, "/x/A.vel" },
        { { "./sub/../n.vel" }, "/home/u/n.vel" },
        { { "--", "-odd.vel" }, "/home/u/-odd.vel" },
        { { "-", "--screenshot=/tmp/s.png" }, std::nullopt },
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(ParseCommandLine(c.Args, "/home/u").File, c.File)
            << ::testing::PrintToString(c.Args);
    // The switches are collected side by side: --version does not end the parsing, so the
    // screenshot path and --help after it are still seen.
    const TCommandLine line
        = ParseCommandLine({ "--version", "--screenshot=/tmp/s.png", "--help" }, "/");
    EXPECT_TRUE(line.Help && line.Version);
    EXPECT_EQ(line.Screenshot, "/tmp/s.png");
    EXPECT_EQ(VersionText(), "Vel 1.2\n");
}

// "vel *" in a folder holding a file named "--screenshot=notes.vel" must not write a picture
// over the notes: a screenshot replaces nothing but a PNG image.
TEST(CommandLineTest, AScreenshotNeverReplacesAFileThatIsNoPngImage)
{
    TScratch scratch;
    const std::string notes = scratch.Path("notes.vel");
    {
        TNoteArray list;
        list.Add(std::make_unique<TVelNote>("kept", "the notes"));
        TVelFile file;
        file.TakeNotesFrom(list);
        ASSERT_EQ(file.WriteNative(notes).FileCode, frOk);
        list.Flush();
    }
    const std::string before = ReadFile(notes);
    // Runs the built program through the shell with the scratch folder as its current one, so
    // relative names land there. Standard error is kept in the file err for later checks. The
    // result is the exit code, or -1 when the shell itself did not exit normally.
    const auto vel = [&](const std::string& args) {
        const std::string command = "cd '" + scratch.Path("") + "' && '" VEL_PATH "' " + args
            + " >/dev/null 2>'" + scratch.Path("err") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(vel("--screenshot=notes.vel notes.vel"), 1);
    EXPECT_EQ(ReadFile(notes), before);
    EXPECT_NE(ReadFile(scratch.Path("err")).find("is not a PNG image"), std::string::npos);

    EXPECT_EQ(vel("--screenshot=shot.png"), 0);
    EXPECT_EQ(ReadFile(scratch.Path("shot.png")).substr(0, 4), "\x89PNG");
    EXPECT_EQ(vel("--screenshot=shot.png"), 0) << "an earlier screenshot is replaced";

    std::filesystem::create_directory(scratch.Path("dir"));
    std::ofstream(scratch.Path("empty")).flush();
    // A folder and an empty file are refused because neither is a PNG image. Below, a name that
    // does not exist yet is allowed, since nothing is replaced there.
    for (const char* refused : { "notes.vel", "dir", "empty" })
        EXPECT_FALSE(MayWriteScreenshot(scratch.Path(refused))) << refused;
    for (const char* allowed : { "shot.png", "new.png" })
        EXPECT_TRUE(MayWriteScreenshot(scratch.Path(allowed))) << allowed;
}

TEST(FileTypeRegistrationTest, WritesTheTypeAndKeepsAnExistingDefault)
{
    TScratch scratch;
    // All the folders that registration reads or writes are put inside the scratch folder, so the
    // desktop settings of the user running the test stay as they are.
    TXdgDirectories dirs { scratch.Path("data"), scratch.Path("config"), scratch.Path("etc"),
        scratch.Path("share") };
    EXPECT_TRUE(RegisterFileType(dirs, "/opt/vel bin/vel"));
    EXPECT_NE(ReadFile(dirs.DataHome + "/mime/packages/vel.xml").find("*.vel"), std::string::npos);
    const std::string entry = ReadFile(dirs.DataHome + "/applications/vel.desktop");
    // The path contains a blank and is therefore quoted. The %f after it is the place where the
    // desktop puts the file to open, and it must stay outside the quotes.
    EXPECT_NE(entry.find("Exec=\"/opt/vel bin/vel\" %f"), std::string::npos);
    EXPECT_NE(
        ReadFile(dirs.ConfigHome + "/mimeapps.list").find("application/x-vel-notes=vel.desktop"),
        std::string::npos);

    // Another program's default stays, and the other lines of the list with it.
    const std::string other
        = "[Added Associations]\ntext/plain=a.desktop\n\n[Default Applications]\n"
          "application/x-vel-notes=other.desktop\n";
    std::ofstream(dirs.ConfigHome + "/mimeapps.list") << other;
    EXPECT_FALSE(RegisterFileType(dirs, "/usr/bin/vel"));
    EXPECT_EQ(ReadFile(dirs.ConfigHome + "/mimeapps.list"), other);
    // A system-wide default counts as well.
    std::filesystem::remove(dirs.ConfigHome + "/mimeapps.list");
    // With the user's list removed, the system folder alone names a default. A user list written
    // now would take precedence over it, so the call must not create one.
    std::filesystem::create_directories(dirs.DataDirs + "/applications");
    std::ofstream(dirs.DataDirs + "/applications/mimeapps.list")
        << "[Default Applications]\napplication/x-vel-notes=sys.desktop\n";
    EXPECT_FALSE(RegisterFileType(dirs, "/usr/bin/vel"));
    EXPECT_FALSE(std::filesystem::exists(dirs.ConfigHome + "/mimeapps.list"));
}

TEST(CommandLineTest, TheManualPageHasEveryOption)
{
    std::string manual = ReadFile(VEL_TEST_DATA "/../../resources/man/vel.1");
    // Manual pages write a hyphen as a backslash and a dash. Each pass turns one such pair into a
    // plain dash, and the loop ends when none is left, so that --help can be found as it is typed.
    for (size_t i; (i = manual.find("\\-")) != std::string::npos;)
        manual.replace(i, 2, "-");
    const std::string help = UsageText();
    size_t options = 0;
    // An option is found by the two blanks before its dashes: i + 2 is the first dash, and the
    // name ends before the next blank or equals sign. A line starting with "  --screenshot=FILE"
    // yields --screenshot.
    for (size_t i = help.find("  --"); i != std::string::npos; i = help.find("  --", i + 1)) {
        const std::string option = help.substr(i + 2, help.find_first_of(" =", i + 2) - i - 2);
        EXPECT_NE(manual.find(option), std::string::npos) << option << " is not in vel.1";
        ++options;
    }
    // Guards the loop above: if the layout of the help text changed, it would find no options and
    // the test would pass without checking anything.
    EXPECT_GE(options, 3u);
}

TEST(FileTypeRegistrationTest, WritesNothingOverAnInstalledVel)
{
    // Either of the two files is enough to count as installed, so each is tried alone in a fresh
    // scratch folder.
    for (const char* installed : { "applications/vel.desktop", "mime/packages/vel.xml" }) {
        TScratch scratch;
        // The last member is a search list separated by colons. The installed copy lies under its
        // second folder, and the first is not created here, so looking at one entry only would
        // miss it.
        TXdgDirectories dirs { scratch.Path("data"), scratch.Path("config"), scratch.Path("etc"),
            scratch.Path("usr") + ":" + scratch.Path("share") };
        const std::filesystem::path copy = scratch.Path("share") + "/" + installed;
        std::filesystem::create_directories(copy.parent_path());
        std::ofstream(copy) << "installed\n";
        EXPECT_FALSE(RegisterFileType(dirs, "/usr/bin/vel")) << installed;
        // None of the user's own files may appear, because the desktop prefers them to the
        // installed ones and they would hide a later update of the package.
        for (const char* own :
            { "data/applications/vel.desktop", "data/mime", "config/mimeapps.list" })
            EXPECT_FALSE(std::filesystem::exists(scratch.Path(own))) << installed << " " << own;
    }
}

TEST(FileTypeRegistrationTest, QuotesTheExecByTheDesktopEntryRules)
{
    // Each path as its Exec argument: quoted, then escaped as a string value.
    const std::pair<std::string, std::string> cases[] = {
        { "/usr/bin/vel", R"("/usr/bin/vel")" },
        { "/opt/vel bin/vel", R"("/opt/vel bin/vel")" },
        { "/opt/100%/vel", R"("/opt/100%%/vel")" },
        { R"(/opt/a\b/vel)", R"("/opt/a\\\\b/vel")" },
        { R"(/opt/"q" $x `y`/vel)", R"("/opt/\\"q\\" \\$x \\`y\\`/vel")" },
    };
    // Two steps add up here. Quoting puts a backslash before a quote, dollar sign, backtick or
    // backslash, and storing the result as a string value doubles every backslash. One backslash
    // in the path thus becomes four, a dollar sign gets two before it, and a percent sign is
    // doubled because a single one would start a field code.
    for (const auto& [path, exec] : cases)
        EXPECT_EQ(QuotedExecArgument(path), exec) << path;

    // The whole entry, for the worst of them, passes the desktop's own validator.
    TScratch scratch;
    const std::string entry = scratch.Path("vel.desktop");
    std::ofstream(entry) << DesktopEntryText(R"(/opt/"q" 100% a\b $x/vel)");
    // desktop-file-validate is a separate program and must be installed; without it the status is
    // not 0 and the test fails. Its findings go to standard error, where they show up in the
    // test's output.
    EXPECT_EQ(std::system(("desktop-file-validate " + entry + " >&2").c_str()), 0);
}

TEST(FileTypeRegistrationTest, WritesTheMimeTypeAPackageInstalls)
{
    // The comparison is exact, so a change to the text in MimeTypeXml() needs the same change in
    // the resource file, and the other way round.
    EXPECT_EQ(MimeTypeXml(), ReadFile(VEL_TEST_DATA "/../../resources/vel-mime.xml"));
}

TEST(HelpTest, EveryContextHasItsAnchor)
{
    TestApplication();
    // Contexts come from fixed numbers, from the items of the menu and from the accelerator table.
    // A command in both tables is checked twice, which does no harm. A new menu item or
    // accelerator fails here until the help has an anchor for it.
    std::vector<unsigned> contexts { 2001 };
    for (unsigned c = 1003; c <= 1016; ++c)
        contexts.push_back(c);
    for (const TMenuEntry& entry : MenuResource(100))
        if (entry.Kind == TMenuEntryKind::Item)
            contexts.push_back(unsigned(entry.Id));
    for (const TAccelEntry& accel : MenuTable::Accelerators)
        contexts.push_back(unsigned(accel.Id));
    for (unsigned c : contexts)
        EXPECT_EQ(THelpWindow::ContextUrl(c).fragment(), QString::number(c)) << c;
    // A context the help does not know gives an empty address, not a page with a missing anchor.
    EXPECT_TRUE(THelpWindow::ContextUrl(4242).isEmpty());
}

TEST(AboutTest, ProductLineComesFromTheVersionInformation)
{
    TestApplication();
    VelAboutDlg about(nullptr);
    EXPECT_EQ(about.ProductLine(), "Vel Version 1.2");
    EXPECT_FALSE(about.LegalNotice().isEmpty());
    EXPECT_TRUE(about.SpecialBuild().isEmpty());
}

class VelAppTest : public TAppFixture { };

// Sets the file's time relative to now; a negative offset makes it older. Whether a copy is
// offered depends on its age against the file's, and this settles the order without waiting.
void SetModified(const std::string& path, std::filesystem::file_time_type::duration offset)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + offset);
}

// The copy a crashed run leaves for file: one note typed after its last save.
std::string LeaveCopy(const std::string& file, const std::string& typed)
{
    // A document of its own, outside the application's document manager. It autosaves the added
    // note but never saves the file, so the copy holds one note more than the file.
    TVelDocument doc(&VelTemplate);
    EXPECT_TRUE(doc.Open(0, file));
    doc.AddNote(std::make_unique<TVelNote>(typed, ""));
    doc.Autosave();
    // Five minutes back makes the file clearly older than the copy just written, even where file
    // times are coarse.
    SetModified(file, -std::chrono::minutes(5));
    return doc.AutosaveCopyName(); // destroyed unclosed, as by a crash
}

// Answers the next questions in turn with buttons, recording what each asked (and, given
// choices, what each said of its answers).
void AnswerEach(std::deque<QString> buttons, QStringList& asked, QStringList* choices = nullptr)
{
    if (buttons.empty())
        return;
    // A script serves one dialog, so it registers the one for the next question after its own
    // click, until no buttons are left. The buttons travel by value from script to script, but
    // asked and choices belong to the caller and must outlive the last question.
    WhenModal([buttons, &asked, choices](QDialog& d) mutable {
        // Qt gives these object names to the main text and the informative text of a message box.
        asked << d.findChild<QLabel*>("qt_msgbox_label")->text();
        if (choices)
            *choices << d.findChild<QLabel*>("qt_msgbox_informativelabel")->text();
        const QString button = buttons.front();
        buttons.pop_front();
        Click(d, button);
        AnswerEach(std::move(buttons), asked, choices);
    });
}

const QString LaterAtOpen = u"Later keeps it and asks again the next time the file is opened."_qs;
const QString LaterAtStart = u"Later keeps it and asks again at the next start."_qs;

// The beginning of the question about a file's copy. It names the canonical path, so a path as the
// test wrote it has to be resolved before the two are compared.
QString Asked(const std::string& file)
{
    return QString::fromStdString(CanonicalPath(file)) + "\nhas an autosave copy";
}

// The autosave copy a run left for a file, and what each answer to the offer as the file opens
// does with it and with what opens.
TEST_F(VelAppTest, ALeftCopyNewerThanItsFileIsOfferedBeforeTheFileOpens)
{
    // CopyOpens tells whether the answer opens the copy in place of the file, CopyStays whether
    // the copy still exists after that document has been closed.
    struct TCase {
        QString Button;
        bool CopyOpens, CopyStays;
    };
    const TCase cases[] = {
        { "&Open Copy", true, true },
        { "&Discard", false, false },
        { "&Later", false, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button.toStdString());
        const std::string file = MakeNotesFile("WORK.vel", { "saved" });
        const std::string copy = LeaveCopy(file, "typed");
        TCommandLine line;
        line.File = file;
        App->SetCommandLine(line);
        QStringList asked;
        AnswerEach({ c.Button }, asked);
        Frame()->ProcessCommand(CM_COMMANDLINE);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(Asked(file))) << asked[0].toStdString();
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->GetDocPath(), c.CopyOpens ? copy : file);
        // The file holds the one saved note, the copy that note and the typed one. The copy opens
        // read-only, the file does not.
        EXPECT_EQ(Doc()->NoteCount(), c.CopyOpens ? 2u : 1u);
        EXPECT_EQ(Doc()->IsReadOnly(), c.CopyOpens);
        ASSERT_TRUE(Docs().CloseDoc(*Doc()));
        EXPECT_EQ(FileExists(copy), c.CopyStays) << "after the clean close";
        // The next round makes the same file again, and a copy left from this one would get in its
        // way.
        RemoveCopy(copy);
    }
}

// `vel new.vel` for a file that does not exist yet starts a document that saves there.
TEST_F(VelAppTest, AMissingFileOnTheCommandLineStartsADocumentThatSavesThere)
{
    const std::string file = Scratch.Path("new.vel");
    TCommandLine line;
    line.File = file;
    App->SetCommandLine(line);
    Frame()->ProcessCommand(CM_COMMANDLINE);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), file);
    EXPECT_EQ(Doc()->NoteCount(), 0u);
    EXPECT_TRUE(Desktop.Messages.empty()) << "no error boxes for a file still to be made";
    Doc()->AddNote(std::make_unique<TVelNote>("first", "text"));
    // The document has carried its path since the start, so it can be saved without a name being
    // chosen first.
    ASSERT_TRUE(Doc()->Commit(false));
    EXPECT_TRUE(FileExists(file));
}

// Two files named alike in two folders: each has its own copy, offered only as that file opens.
TEST_F(VelAppTest, FilesNamedAlikeAreEachOfferedTheirOwnCopy)
{
    std::filesystem::create_directories(Scratch.Path("a"));
    std::filesystem::create_directories(Scratch.Path("b"));
    const std::string files[]
        = { MakeNotesFile("a/notes.vel", { "saved" }), MakeNotesFile("b/notes.vel", { "saved" }) };
    const std::string copies[]
        = { LeaveCopy(files[0], "typed in a"), LeaveCopy(files[1], "typed in b") };
    // The base names are equal, so the copies can differ only through the folder. With one name
    // for both, the second would have overwritten the first.
    ASSERT_NE(copies[0], copies[1]);
    // The reverse of the order in which the copies were written: an offer that just took the first
    // copy it found would name the wrong file.
    for (int i : { 1, 0 }) {
        SCOPED_TRACE(files[i]);
        QStringList asked;
        AnswerEach({ "&Open Copy" }, asked);
        ASSERT_TRUE(Docs().OpenPath(files[i], 0, false));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(Asked(files[i]))) << asked[0].toStdString();
        ASSERT_EQ(Doc()->NoteCount(), 2u);
        EXPECT_EQ(Doc()->GetNote(1)->Title(), i ? "typed in b" : "typed in a");
    }
}

// Later at a start puts a copy off until its file opens; Later as it opens asks again the
// next time it opens.
TEST_F(VelAppTest, LaterAsksAgainWhenTheFileOpensNotAtEveryStart)
{
    const std::string file = MakeNotesFile("WORK.vel", { "saved" });
    const std::string copy = LeaveCopy(file, "typed");
    const std::string other = MakeNotesFile("other.vel", { "x" });
    // An empty command line makes a plain start, with no file named, so copies left by earlier
    // runs are looked for.
    App->SetCommandLine({});
    QStringList asked, choices;
    AnswerEach({ "&Later" }, asked, &choices);
    Frame()->ProcessCommand(CM_COMMANDLINE);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(Asked(file))) << asked[0].toStdString();
    EXPECT_TRUE(choices[0].endsWith(LaterAtOpen)) << choices[0].toStdString();
    EXPECT_TRUE(Doc()->GetDocPath().empty()) << "a new document";

    Frame()->ProcessCommand(CM_COMMANDLINE); // the next start: a question would wait here
    ASSERT_TRUE(Docs().OpenPath(other, 0, false)); // and so would one about another file
    EXPECT_TRUE(FileExists(copy));

    for (int opening = 0; opening < 2; ++opening) {
        asked.clear();
        choices.clear();
        AnswerEach({ "&Later" }, asked, &choices);
        ASSERT_TRUE(Docs().OpenPath(file, 0, false));
        EXPECT_EQ(asked.size(), 1) << "opening " << opening;
        EXPECT_TRUE(choices.value(0).endsWith(LaterAtOpen)) << choices.value(0).toStdString();
        EXPECT_EQ(Doc()->GetDocPath(), file);
        // Typing and an autosave in this session keep the copy put off, beside the new one.
        Doc()->AddNote(std::make_unique<TVelNote>("new", ""));
        Doc()->Autosave();
        // Marked clean so that opening the other file asks nothing about the added note.
        Doc()->SetDirty(false);
        ASSERT_TRUE(Docs().OpenPath(other, 0, false));
    }
    // The last four characters, the extension, are cut off and put back after -1, so x.asv gives
    // x-1.asv. The second name is what lets two copies for one file lie side by side.
    ASSERT_TRUE(FileExists(copy.substr(0, copy.size() - 4) + "-1.asv"));
}

TEST_F(VelAppTest, AnOlderCopyIsNotOfferedAndOthersAreAtAPlainStart)
{
    const std::string file = MakeNotesFile("WORK.vel", { "saved" });
    const std::string stale = LeaveCopy(file, "old");
    // Brings the file's time up to now, after the copy was written, so the copy is the older of
    // the two and not worth offering.
    SetModified(file, std::chrono::minutes(0));
    TCommandLine line;
    line.File = file;
    App->SetCommandLine(line);
    Frame()->ProcessCommand(CM_COMMANDLINE); // a question would wait here for an answer
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), file);
    EXPECT_TRUE(FileExists(stale));
    ASSERT_TRUE(Docs().CloseDoc(*Doc()));
    // Out of the way before the plain start below, whose two questions have to come from the two
    // other copies.
    RemoveCopy(stale);

    // An ended run's untitled copy, and one an earlier version named after a title in the
    // temporary folder: neither names a file, each is offered once at a plain start.
    const std::string untitled = StateDirectory() + "/untitled-999999999-1.asv";
    std::filesystem::rename(MakeNotesFile("u.vel", { "typed" }), untitled);
    TSaveError error;
    // The recorded path is empty: this copy belongs to a document that never had a file.
    ASSERT_TRUE(RecordCopyPath(untitled, "", error));
    const std::string legacy = MakeNotesFile("WORK.asv", { "typed" });
    // Ties the name written by hand to the program's own rule. If that rule changed, the rest of
    // the test would be looking at a file that is no copy at all.
    ASSERT_EQ(legacy, LegacyAutosaveName(file));
    SetModified(legacy, -std::chrono::minutes(1));
    App->SetCommandLine({});
    QStringList asked, choices;
    AnswerEach({ "&Later", "&Later" }, asked, &choices);
    Frame()->ProcessCommand(CM_COMMANDLINE);
    ASSERT_EQ(asked.size(), 2);
    for (const QString& said : choices)
        EXPECT_TRUE(said.endsWith(LaterAtStart)) << said.toStdString();
    EXPECT_TRUE(asked[0].endsWith(QString::fromStdString(untitled))) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].endsWith(QString::fromStdString(legacy))) << asked[1].toStdString();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_TRUE(Doc()->GetDocPath().empty()) << "a new document, as without a copy";
    EXPECT_TRUE(FileExists(untitled) && FileExists(legacy));
    asked.clear();
    // The questions come in the same order as before, so Discard meets the untitled copy and Later
    // the legacy one.
    AnswerEach({ "&Discard", "&Later" }, asked);
    Frame()->ProcessCommand(CM_COMMANDLINE);
    EXPECT_EQ(asked.size(), 2) << "with no file to wait for, Later asks at the next start";
    EXPECT_FALSE(FileExists(untitled));
    // Discarding takes the record of the copy's path along with the copy; otherwise a record
    // without a copy would be left in the folder.
    EXPECT_FALSE(FileExists(CopyPathFile(untitled)));
    EXPECT_TRUE(FileExists(legacy));
}

// Save As of a recovered copy starts on the file it was written for, and saving there ends the
// copy.
TEST_F(VelAppTest, SaveAsOfARecoveredCopyProposesItsFile)
{
    std::filesystem::create_directories(Scratch.Path("docs"));
    const std::string file = MakeNotesFile("docs/WORK.vel", { "saved" });
    const std::string copy = LeaveCopy(file, "typed");
    QStringList asked;
    AnswerEach({ "&Open Copy" }, asked);
    ASSERT_TRUE(Docs().OpenPath(file, 0, false));
    ASSERT_EQ(Doc()->GetDocPath(), copy);
    Chooser.Answers.push_back({ file });
    Desktop.Answers = { IDYES, IDYES }; // replace the file, whatever is asked
    Docs().CmFileSaveAs();
    ASSERT_FALSE(Chooser.Seen.empty());
    // The proposal is the path recorded with the copy, although the document that is open has the
    // copy's own path.
    EXPECT_EQ(Chooser.Seen.back().StartPath, CanonicalPath(file));
    EXPECT_EQ(Doc()->GetDocPath(), file);
    // The read-only state came with the copy and ends once the document has a file of its own
    // again.
    EXPECT_FALSE(Doc()->IsReadOnly());
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(FileExists(CopyPathFile(copy)));
    // Read back through a separate document, so that the two notes are known to be in the file and
    // not just in memory.
    TVelDocument saved(&VelTemplate);
    ASSERT_TRUE(saved.Open(0, file));
    EXPECT_EQ(saved.NoteCount(), 2u);
}

TEST_F(VelAppTest, ACleanCloseRemovesTheCopyAndTheCrashPathKeepsIt)
{
    const std::string file = MakeNotesFile("WORK.vel", { "saved" });
    // The name depends on the file's path alone and can be worked out before any copy has been
    // written.
    const std::string copy = AutosaveName(file);
    ASSERT_TRUE(Docs().OpenPath(file, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("typed", ""));
    Doc()->Autosave();
    ASSERT_TRUE(FileExists(copy));
    Desktop.Answers = { IDNO }; // the changes are not kept
    // The orderly end: it closes the document, gets No as the answer about the unsaved note and
    // removes the copy, since nothing is left to recover.
    App->TermInstance();
    EXPECT_FALSE(FileExists(copy));

    App = std::make_unique<VelApp>(Wiring, &Chooser);
    App->SaveSettingsOnExit = false;
    App->InitMainWindow();
    ASSERT_TRUE(Docs().OpenPath(file, 0, false));
    // The same unsaved note as in the first half. The difference is that no document is closed
    // afterwards, so the copy has to survive.
    Doc()->AddNote(std::make_unique<TVelNote>("typed", ""));
    App->EmergencyAutosave();
    ASSERT_TRUE(FileExists(copy));
    App.reset(); // the end after an exception: nothing closes
    EXPECT_TRUE(FileExists(copy));
    App = std::make_unique<VelApp>(Wiring, &Chooser);
    App->SaveSettingsOnExit = false;
    App->InitMainWindow();
}

// The end by SIGTERM with the state folder unwritable: the copy goes to the temporary folder,
// a copy that cannot be written anywhere is reported on standard error, and nothing waits for
// an answer. Run in a child, which the signal ends.
TEST_F(VelAppTest, EndBySignalWritesTheCopyWhereItCanAndAsksNothing)
{
    const std::string file = MakeNotesFile("WORK.vel", { "saved" });
    ASSERT_TRUE(Docs().OpenPath(file, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("typed", ""));
    const std::string name = Doc()->AutosaveCopyName();
    // The copy's file name without its folder, placed in the scratch folder, which serves as the
    // temporary folder here.
    const std::string fallback = Scratch.Path(name.substr(name.rfind('/') + 1));
    // A plain file under the folder's name makes every write below it fail, whatever rights the
    // user running the test has. Taking away permissions would not stop an administrator.
    std::filesystem::remove_all(StateDirectory());
    std::ofstream(StateDirectory()) << "a file where the folder was";
    for (const bool tmpWritable : { true, false }) {
        SCOPED_TRACE(tmpWritable);
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child's standard error goes into the pipe. EndBySignal ends the process, so the
        // child never reaches the code after this block.
        if (child == 0) {
            ::dup2(err[1], 2);
            // No folder can exist below a plain file, so in this round the temporary folder fails
            // too. The variable is changed in the child alone, and the test process keeps its own.
            if (!tmpWritable) {
                ::setenv("TMP", (StateDirectory() + "/tmp").c_str(), 1);
                ResetFileSafety();
            }
            App->EndBySignal(SIGTERM);
        }
        ::close(err[1]);
        int status = 0;
        pid_t ended = 0;
        // Looks at most 200 times with 50 milliseconds in between, about 10 seconds in all. A
        // child that waits for an answer then fails the test instead of hanging it.
        for (int waited = 0; waited < 200 && ended == 0; ++waited) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
                ::usleep(50'000);
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the end by signal waited for something";
        }
        std::string said;
        char buffer[512];
        // The read returns 0 only when no process holds the write end any more. That is why the
        // parent closed its own end right after the fork and reads only after the child has gone.
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(err[0]);
        // The child must die of the signal itself; exiting with some code would not count, as the
        // caller could not tell what ended it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        if (tmpWritable) {
            EXPECT_EQ(said, "");
            // The copy in the temporary folder is recorded against its file too, so a later start
            // can still tell what it belongs to.
            EXPECT_EQ(RecordedPath(fallback), CanonicalPath(file));
            TVelDocument copy(&AutosaveTemplate);
            ASSERT_TRUE(copy.Open(0, fallback));
            EXPECT_EQ(copy.NoteCount(), 2u);
            RemoveCopy(fallback);
        } else {
            // Searching backwards from position 0 can match only at the beginning, so 0 means that
            // the output starts with this text. The message names the place tried first, and the
            // reason after the colon is left open.
            EXPECT_EQ(said.rfind("vel: Error writing file\n" + name + ": ", 0), 0u) << said;
            EXPECT_FALSE(FileExists(fallback));
        }
    }
    std::filesystem::remove(StateDirectory());
    // The note was added in this process too and is still unsaved here; marked clean, the document
    // asks nothing when it is closed.
    Doc()->SetDirty(false);
}

TEST_F(VelAppTest, DroppedFileOpensWithoutJoiningTheRecentFiles)
{
    const std::string path = MakeNotesFile("dropped.vel", { "a" });
    App->OpenDropped(path);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    // A file named on the command line does join the list, as CommandLineFileAsksForItsPassword
    // shows.
    EXPECT_EQ(Docs().RecentFiles().Count(), 0u);
}

// Drags mime data onto the widget as a desktop would: enter, move, drop; true when accepted.
bool DropOn(QWidget* target, QMimeData& data)
{
    const QPoint at(5, 5);
    // The events hold only a pointer to the mime data, so the caller's object has to live until
    // the drop has been acted on, which is why that is waited for before returning.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The drop is acted on once its event has returned.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    return drop.isAccepted();
}

TEST_F(VelAppTest, FileDroppedOnTheEditorOpensAndTextDropsStillPaste)
{
    Docs().CmFileNew();
    QMimeData text;
    text.setText("dropped words");
    // In a Qt text editor the viewport is the widget that receives the drag events, not the editor
    // around it.
    EXPECT_TRUE(DropOn(View()->Editor->viewport(), text));
    EXPECT_TRUE(View()->Editor->toPlainText().contains("dropped words"));
    EXPECT_TRUE(Doc()->GetDocPath().empty());

    // The blank in the name is deliberate company for the URL: the address has to be turned back
    // into a local path before it can be opened.
    const std::string path = MakeNotesFile("on editor.vel", { "a" });
    QMimeData file;
    file.setUrls({ QUrl::fromLocalFile(QString::fromStdString(path)) });
    Desktop.Answers = { IDNO }; // the pasted text is not kept
    EXPECT_TRUE(DropOn(View()->Editor->viewport(), file));
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    EXPECT_FALSE(View()->Editor->toPlainText().contains("file:")) << "no URL pasted";
}

TEST_F(VelAppTest, DialogsAreModalToTheirWindowAndTheHelpWindowStaysUsable)
{
    ASSERT_TRUE(App->HelpContents());
    THelpWindow* help = App->HelpWindow();
    ASSERT_TRUE(help);
    // A window-modal dialog blocks its window and the windows that window carries: the help
    // window must be none of them.
    ASSERT_TRUE(help->windowHandle());
    EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(help->parentWidget(), nullptr);
    QDialog dialog(Frame());
    // Polishing happens once and is normally part of being shown. A dialog polished earlier must
    // come up window-modal all the same.
    dialog.ensurePolished(); // as a dialog that measures itself while it is built
    WhenModal([&](QDialog& shown) {
        EXPECT_EQ(shown.windowModality(), Qt::WindowModal);
        shown.accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST_F(VelAppTest, WindowsOpenInsideTheScreensAvailableArea)
{
    const QRect area = Frame()->screen()->availableGeometry();
    Frame()->hide();
    // Both the place and the size are wrong: the corner lies 100 by 50 pixels from the far end of
    // the area, and the window is 400 larger each way. The frame is hidden meanwhile, so the
    // correction is made as it is shown.
    Frame()->move(area.right() - 100, area.bottom() - 50);
    Frame()->resize(area.width() + 400, area.height() + 400);
    Frame()->show();
    EXPECT_TRUE(area.contains(Frame()->frameGeometry())) << "stored too large and off the edge";

    ASSERT_TRUE(App->HelpContents());
    THelpWindow* help = App->HelpWindow();
    help->hide();
    // Here only the height is too large, by 200 pixels, so only the bottom edge and the height are
    // checked.
    help->resize(640, area.height() + 200);
    help->show();
    EXPECT_LE(help->geometry().bottom(), area.bottom());
    EXPECT_LE(help->height(), area.height());
}

TEST_F(VelAppTest, SettingsThatCannotBeStoredAtTheEndAreReported)
{
    TScratchConfig config;
    std::filesystem::create_directories(config.RegistryFile()); // a folder where the file goes
    App->SaveSettingsReporting();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Unable to write the settings\n" + config.RegistryFile() + ": Not a regular file");
    // With the folder gone the same call succeeds, says nothing and leaves a regular file.
    std::filesystem::remove(config.RegistryFile());
    Desktop.Messages.clear();
    App->SaveSettingsReporting();
    EXPECT_TRUE(Desktop.Messages.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(config.RegistryFile()));
}

TEST_F(VelAppTest, PrintingStaysDisabledWithoutAPrinter)
{
    Docs().CmFileNew();
    for (int id : { CM_FILEPRINT, CM_FILEPRINTPREVIEW, CM_FILEPRINTERSETUP })
        EXPECT_FALSE(Frame()->Router().IsEnabled(id)) << id;
    // The counter-check: the router does enable other commands, so the three above are not off
    // merely because everything is.
    EXPECT_TRUE(Frame()->Router().IsEnabled(CM_HELPABOUT));
}

// The password dialogs and the help window as the running program has them, over the real view.
class VelAppDialogsTest : public VelAppTest {
protected:
    // The base class sets up the application first. Views made after the factory is replaced are
    // real ones, so tests of this class cast GetCurrentView() to TVelView instead of using View().
    void SetUp() override
    {
        VelAppTest::SetUp();
        Wiring.ViewFactory = [this](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TVelView(doc, parent, &Wiring);
        };
    }
    // Written by a document outside the application, which therefore does not know the password
    // and has to ask for it when the file is opened.
    std::string MakeEncryptedFile(const std::string& name, const std::string& password)
    {
        TVelDocument doc(&VelTemplate);
        doc.AddNote(std::make_unique<TVelNote>("plan", "secret text"));
        doc.SetEncrypted(true);
        doc.SetPassword(password);
        const std::string path = Scratch.Path(name);
        EXPECT_TRUE(doc.Write(path, TVelDocument::TWriteMode::Document));
        return path;
    }
    // Queues the answer to one password dialog, told apart by its caption: Set Password also has a
    // confirmation field, which gets the same text, while the dialog for opening a file has a
    // single field.
    static void AnswerPassword(const QString& caption, const QString& password)
    {
        WhenModal([caption, password](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), caption);
            Retype(Field(d, "&Password"), password);
            if (caption == "Set Password")
                Retype(Field(d, "&Confirm"), password);
            Click(d, "OK");
        });
    }
};

TEST_F(VelAppDialogsTest, CommandLineFileAsksForItsPassword)
{
    const std::string path = MakeEncryptedFile("locked.vel", "pw");
    TCommandLine line;
    line.File = path;
    App->SetCommandLine(line);
    AnswerPassword("Password", "pw");
    Frame()->ProcessCommand(CM_COMMANDLINE);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    ASSERT_EQ(Doc()->NoteCount(), 1u);
    EXPECT_EQ(Doc()->GetNote(0)->Text(), "secret text");
    EXPECT_TRUE(Doc()->IsEncrypted()); // Opened from the command line, it is a recent file as if
                                       // opened by the menu.
    ASSERT_EQ(Docs().RecentFiles().Count(), 1u);
    EXPECT_EQ(Docs().RecentFiles().Entry(0), path);
}

TEST_F(VelAppDialogsTest, FileOptionsEncryptsWhatTheNextSaveWrites)
{
    Docs().CmFileNew();
    ASSERT_TRUE(Frame()->Router().IsEnabled(CM_OPTFILE));
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "File Options");
        // Help is pressed while the dialog is up and must not close it, as the clicks that follow
        // still need it. The page it opened is checked after the command has returned.
        Click(d, "Help");
        Click(d, "&Encrypted");
        Retype(Field(d, "&Password:"), "pw");
        Retype(Field(d, "&Confirm:"), "pw");
        Click(d, "OK");
    });
    Frame()->ProcessCommand(CM_OPTFILE);
    ASSERT_NE(App->HelpWindow(), nullptr);
    EXPECT_EQ(App->HelpWindow()->CurrentSource().fragment(), "1016");
    EXPECT_TRUE(Doc()->IsEncrypted());
    EXPECT_TRUE(Doc()->IsDirty());

    // The password is known: the save asks nothing, and the file needs it to open again.
    const std::string path = Scratch.Path("options.vel");
    // The last value is the chooser's word on encryption. With none given, the document keeps what
    // File Options set; the next test passes true instead.
    Chooser.Answers.push_back({ path, 0, false, std::nullopt });
    Frame()->ProcessCommand(CM_FILESAVEAS);
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_TRUE(Desktop.Messages.empty());
    // Leaves the saved document, so that opening the path has to read the file and ask for its
    // password.
    Docs().CmFileNew();
    AnswerPassword("Password", "pw");
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    EXPECT_TRUE(Doc()->IsEncrypted());
}

TEST_F(VelAppDialogsTest, SavingEncryptedWithoutAPasswordAsksForOne)
{
    Docs().CmFileNew();
    const std::string path = Scratch.Path("new.vel");
    // Encryption is asked for in the chooser, but the new document has no password yet, so the
    // save itself has to ask for one.
    Chooser.Answers.push_back({ path, 0, false, true });
    AnswerPassword("Set Password", "fresh");
    Frame()->ProcessCommand(CM_FILESAVEAS);
    EXPECT_EQ(Doc()->GetPassword(), "fresh");
    Docs().CmFileNew();
    AnswerPassword("Password", "fresh");
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    EXPECT_TRUE(Doc()->IsEncrypted());
}

// The keys a Linux desktop offers, through real key events on the focused editor.
TEST_F(VelAppDialogsTest, DesktopKeysRunTheirCommandsBesideTheProgramsOwn)
{
    ASSERT_TRUE(Docs().OpenPath(MakeNotesFile("keys.vel", { "alpha", "beta" }), 0, false));
    auto* view = dynamic_cast<TVelView*>(Docs().GetCurrentView());
    ASSERT_NE(view, nullptr);
    TEdit64& edit = view->Editor();
    Frame()->activateWindow();
    // The window system activates a window some time after the request, and keyboard focus in the
    // editor depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    edit.setFocus();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&edit, k, m); };

    // Select All sits on this key because Ctrl+A alone adds a note.
    key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.textCursor().selectedText(), u"text of alpha"_qs);
    QTest::keyClicks(&edit, "new");
    // One undo takes back both the typed word and the replaced selection. Redo is then tried on
    // each of its two keys, Ctrl+Y and Ctrl+Shift+Z, with another undo in between.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), u"text of alpha"_qs);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), u"new"_qs);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.Text(), u"new"_qs);

    for (const auto& [k, m, caption] :
        { std::tuple { Qt::Key_F2, Qt::KeyboardModifiers(), "Rename Note" },
            std::tuple { Qt::Key_H, Qt::KeyboardModifiers(Qt::ControlModifier), "Replace" } }) {
        // The script notes the title and rejects the dialog, so the document stays as it was. The
        // editor gets the focus back afterwards, because the next key has to start from there.
        QString seen;
        WhenModal([&seen](QDialog& d) {
            seen = d.windowTitle();
            d.reject();
        });
        key(k, m);
        EXPECT_EQ(seen, QString::fromLatin1(caption));
        edit.setFocus();
    }
    const size_t asked = Chooser.Seen.size();
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Chooser.Seen.size(), asked + 1) << "Save As asked for a name";

    // The replaced text is still unsaved, so quitting asks once, and No lets it go on.
    Desktop.Answers = { IDNO };
    key(Qt::Key_Q, Qt::ControlModifier);
    // Gives the event loop 50 milliseconds to carry out the close before the frame is looked at.
    QTest::qWait(50);
    EXPECT_FALSE(Frame()->isVisible());
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_NE(Desktop.Messages[0].Text.find("has been changed"), std::string::npos);
}

TEST_F(VelAppDialogsTest, CaptionMarksChangedAndReadOnlyDocuments)
{
    ASSERT_TRUE(Docs().OpenPath(MakeNotesFile("mark.vel", { "a" }), 0, false));
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel - Vel");
    auto* view = dynamic_cast<TVelView*>(Docs().GetCurrentView());
    ASSERT_NE(view, nullptr);
    // A change puts a star directly after the name, which saving takes away again; read-only is
    // added in words after a blank.
    QTest::keyClicks(&view->Editor(), "x");
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel* - Vel");
    Frame()->ProcessCommand(CM_FILESAVE);
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel - Vel");
    Doc()->SetReadOnly(true);
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel (read-only) - Vel");
    // The marks belong to the document, so a new one starts without the read-only mark of the one
    // before.
    Docs().CmFileNew();
    EXPECT_EQ(Frame()->windowTitle(), "Untitled - Vel");
}

// Help asked for from a dialog opens while the dialog runs, and takes clicks through its
// window as the window system delivers them (a widget event would pass a modal block).
TEST_F(VelAppDialogsTest, HelpFromFindStaysUsableWhileFindIsOpen)
{
    Docs().CmFileNew();
    bool closed = false;
    WhenModal([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Search");
        ASSERT_TRUE(d.windowHandle());
        EXPECT_EQ(d.windowHandle()->modality(), Qt::WindowModal);
        Click(d, "Help");
        THelpWindow* help = App->HelpWindow();
        ASSERT_TRUE(help && help->isVisible());
        EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
        QPushButton* close = Button<QPushButton>(*help, "Close");
        ASSERT_TRUE(close);
        // The click is sent to the window, not to the button, so the button's centre has to be
        // given in the window's coordinates.
        const QPoint at = close->mapTo(help, close->rect().center());
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
        // Recorded while Find is still open. Once it is rejected nothing blocks the help window
        // any more, and the check would prove nothing.
        closed = !help->isVisible();
        d.reject();
    });
    Frame()->ProcessCommand(CM_EDITFIND);
    EXPECT_TRUE(closed) << "the help window's Close did not reach it while Find was open";
}

} // namespace

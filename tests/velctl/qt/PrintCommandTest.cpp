/*
 * Runs velctl's print command inside the test process and checks its exit status, its standard
 * output and the text of the PDF it leaves behind. The fixture saves a fresh file of three notes
 * for each test. Run passes a list of words to RunPrintCommand and keeps the captured output in
 * Out, after which the tests read the PDF back from the scratch directory.
 */
#include "tools/velctl/PrintCommand.h"

#include <QGuiApplication>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "document/DocTemplates.h"
#include "frontend/TKScriptedDesktop.h"
#include "tests/shell/printing/PdfFiles.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesFile.h"

namespace {

// QGuiApplication refers to argc and argv for its whole life, so these are globals, defined before
// App to be ready when it is built.
int Argc = 1;
char Name[] = "PrintCommandTest";
char* Argv[] = { Name, nullptr };
QGuiApplication App(Argc, Argv);

struct PrintCommandTest : testing::Test {
    PrintCommandTest()
    {
        // The titles go in out of order on purpose: the tests expect Apples, Bananas, Carrots, so
        // note 2 is Bananas.
        TVelDocument doc;
        for (const char* title : { "Carrots", "Apples", "Bananas" })
            (void)doc.AddNote(std::make_unique<TVelNote>(title, std::string("About ") + title));
        EXPECT_TRUE(SaveNotesFileAs(doc, Notes, VelTemplate));
    }

    // The words exclude the command's name, so argc counts just options and operands. Taking args
    // by value gives the writable characters that argv needs.
    int Run(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        testing::internal::CaptureStdout();
        const int status = RunPrintCommand(static_cast<int>(argv.size()), argv.data());
        // Text still held by the stream would miss the capture, so it is flushed before the
        // capture ends.
        StandardOutput().Flush();
        Out = testing::internal::GetCapturedStdout();
        return status;
    }

    // Must stay ahead of Notes and Pdf, whose initialisers call it.
    TScratchDirectory Scratch;
    TKScriptedDesktop Desktop;
    std::string Notes = Scratch.Path("fruit.vel");
    std::string Pdf = Scratch.Path("fruit.pdf");
    std::string Out;
};

TEST_F(PrintCommandTest, WritesThePdfAndPrintsThePageCount)
{
    ASSERT_EQ(Run({ Notes, "--pdf", Pdf }), 0);
    EXPECT_EQ(Out, "1\n");
    EXPECT_EQ(PdfPageCount(Pdf), 1);
    const std::string text = PdfText(Pdf);
    EXPECT_NE(text.find("fruit.vel"), std::string::npos); // the default header: the title
    // A missing title gives npos, the largest value. A lost Apples fails here, a lost Bananas
    // fails on the next line, and Carrots is covered by the search for its text.
    EXPECT_LT(text.find("Apples"), text.find("Bananas"));
    EXPECT_LT(text.find("Bananas"), text.find("Carrots"));
    EXPECT_NE(text.find("About Carrots"), std::string::npos);
}

// Greek, Cyrillic and accented text print through Qt's shaping with font fallback; a long line
// breaks between characters, never inside one.
TEST_F(PrintCommandTest, PrintsAnyText)
{
    const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
    const std::string russian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    // Forty words of five characters make 200 characters but 240 bytes, as the accented letter
    // takes two bytes.
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "caf\xC3\xA9 ";
    TVelDocument doc;
    (void)doc.AddNote(std::make_unique<TVelNote>(greek, russian + "\r\n" + longLine));
    const std::string file = Scratch.Path("greek.vel");
    ASSERT_TRUE(SaveNotesFileAs(doc, file, VelTemplate));
    ASSERT_EQ(Run({ file, "--pdf", Pdf }), 0);
    const std::string text = PdfText(Pdf);
    EXPECT_NE(text.find(greek), std::string::npos) << text;
    EXPECT_NE(text.find(russian), std::string::npos) << text;
    EXPECT_NE(text.find("caf\xC3\xA9 caf\xC3\xA9"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text; // no cut character
}

TEST_F(PrintCommandTest, TitlesOnlyAndOneNote)
{
    ASSERT_EQ(Run({ "--titles-only", Notes, "--pdf", Pdf }), 0);
    std::string text = PdfText(Pdf);
    EXPECT_NE(text.find("Bananas"), std::string::npos);
    // Each note's text starts with "About", so its absence shows that no text was printed.
    EXPECT_EQ(text.find("About"), std::string::npos);

    ASSERT_EQ(Run({ "--note", "2", Notes, "--pdf", Pdf }), 0);
    text = PdfText(Pdf);
    EXPECT_NE(text.find("About Bananas"), std::string::npos);
    EXPECT_EQ(text.find("Apples"), std::string::npos);
    EXPECT_EQ(text.find("Carrots"), std::string::npos);
}

TEST_F(PrintCommandTest, RefusesBadArgumentsAndMissingNotes)
{
    // clang-format off
    const std::vector<std::vector<std::string>> usage = {
        { Notes }, { "--pdf", Pdf }, { Notes, "--pdf" }, { "--note", "0", Notes, "--pdf", Pdf },
        { "--note", "x", Notes, "--pdf", Pdf }, { "--bogus", Notes, "--pdf", Pdf },
        { Notes, Notes, "--pdf", Pdf },
    };
    // clang-format on
    for (const auto& args : usage)
        EXPECT_EQ(Run(args), 2) << args.size();
    // Well-formed requests that cannot be carried out end with 1, unlike the usage errors above.
    // With three notes, 4 is the first number past the end.
    EXPECT_EQ(Run({ "--note", "4", Notes, "--pdf", Pdf }), 1);
    EXPECT_EQ(Run({ Scratch.Path("missing.vel"), "--pdf", Pdf }), 1);
    EXPECT_EQ(Run({ Notes, "--pdf", Scratch.Path("no/such/dir/out.pdf") }), 1);
    const auto notesSize = std::filesystem::file_size(Notes);
    EXPECT_EQ(Run({ Notes, "--pdf", Notes }), 1); // never onto the notes file itself
    EXPECT_EQ(std::filesystem::file_size(Notes), notesSize);
}

} // namespace

#include "document/HtxExport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/FileSafety.h"
#include "document/TAddOn.h"
#include "document/TVelDocument.h"
#include "formats/FileStreams.h"
#include "formats/TKProgress.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
#include "platform/TKSafeSave.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

constexpr size_t ParagraphWindow = 255;
constexpr std::string_view DefinitionsTitle = "!!DEFINITIONS";

// The export is Windows-1252, as the hypertext compiler that reads it expects: each note is
// converted on its way to the writer, which counts its line lengths in those bytes.
std::string ToCp1252(std::string_view utf8)
{
    std::string bytes(utf8.size(), '\0');
    bytes.resize(static_cast<size_t>(CopyUtf8AsCp1252(utf8, bytes.data()) - bytes.data()));
    return bytes;
}

TVelNote Cp1252Note(const TVelNote& note)
{
    return TVelNote(ToCp1252(note.Title()), ToCp1252(note.Text()));
}

// The first exported note Windows-1252 cannot hold.
TNoteRefusal FindHtxRefusal(const TNoteArray& notes)
{
    std::vector<const TVelNote*> exported;
    for (const TVelNote* note : notes) {
        const std::string& title = note->Title();
        if (!title.starts_with("!!") || title == DefinitionsTitle)
            exported.push_back(note);
    }
    return FindWindows1252Refusal(exported, SIZE_MAX);
}

// Strips spaces only, tabs stay; a string of nothing but spaces becomes empty.
std::string_view StripSpaces(std::string_view s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A fixed set that does not depend on the locale and takes bytes above 127 as non-white.
bool IsWhite(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The lines of a note's text: the pieces between CR LF pairs. A final line break adds no
// empty line.
class TLines {
public:
    explicit TLines(std::string_view text)
        : Rest(text)
    {
    }

    std::optional<std::string_view> Next()
    {
        if (Rest.empty())
            return std::nullopt;
        // Only the pair splits: a lone CR or LF stays within its line. "a", two pairs and "b" give
        // "a", an empty line and "b".
        const size_t end = Rest.find("\r\n");
        const std::string_view line = Rest.substr(0, end);
        Rest.remove_prefix(end == std::string_view::npos ? Rest.size() : end + 2);
        return line;
    }

private:
    std::string_view Rest;
};

// The file's text, handed to the text-mode stream in large pieces; '\n' reaches the file as
// CR LF.
class THtxWriter {
public:
    explicit THtxWriter(TKFileBuf& buf)
        : Buf(buf)
    {
    }

    void Put(std::string_view s)
    {
        Pending += s;
        // The result of this early flush can be dropped because Ok keeps a failure for the last
        // Flush to report.
        if (Pending.size() >= FlushSize)
            (void)Flush();
    }
    void Line(std::string_view s = {})
    {
        Put(s);
        Put("\n");
    }
    // The line with the end mark.
    void Marked(std::string_view s)
    {
        Put(s);
        Put("`\n");
    }

    [[nodiscard]] bool Flush()
    {
        const auto n = static_cast<std::streamsize>(Pending.size());
        // After one failure nothing more is written, so no later piece can follow a gap; Pending
        // is emptied regardless and does not grow.
        Ok = Ok && Buf.sputn(Pending.data(), n) == n;
        Pending.clear();
        return Ok;
    }

    void Preamble(const std::string& path, const TNoteArray& notes);
    // False, with nothing written, for a note that cannot be a topic.
    [[nodiscard]] bool Topic(const TVelNote& note);

private:
    void Paragraph(std::string_view line);

    static constexpr size_t FlushSize = 64 * 1024;

    TKFileBuf& Buf;
    std::string Pending;
    bool Ok = true;
};

void THtxWriter::Preamble(const std::string& path, const TNoteArray& notes)
{
    Line("(* FILE: " + path + " *)");
    Line("(* CREATED BY: Vel 1.0 *)");
    for (unsigned id = IdsHtxFirstDefine; id <= IdsHtxLastDefine; ++id)
        Line(LoadText(id));
    for (const TVelNote* note : notes) {
        if (note->Title() != DefinitionsTitle)
            continue;
        // Its CR LF pairs become the file's own line ends rather than CR CR LF.
        const std::string text = ToCp1252(note->Text());
        TLines lines(text);
        while (const auto line = lines.Next())
            Line(*line);
        break;
    }
    Line("\\docstart");
}

bool THtxWriter::Topic(const TVelNote& note)
{
    const std::string_view title = note.Title();
    const size_t colon = title.find(':');
    if (title.empty() || colon == 0)
        return false;
    // The title "intro: Getting started" gives the name "intro" and the heading "Getting started";
    // without a colon the npos makes the whole title the name.
    const std::string_view name = StripSpaces(title.substr(0, colon));
    const std::string_view heading = colon == std::string_view::npos
        ? std::string_view {}
        : StripSpaces(title.substr(colon + 1));
    // Spaces alone before the colon leave no name either; the test comes before the first Line so
    // that a refused note writes nothing.
    if (name.empty())
        return false;

    Line();
    Line();
    Marked("\\topic " + std::string(name));
    if (!heading.empty())
        Marked("\\title " + std::string(heading));

    TLines lines(note.Text());
    std::optional<std::string_view> firstBody;
    bool subtopic = false;
    // Leading "key: value" lines become marked commands, "keywords: a, b" giving "\keywords a, b"
    // and the mark. An empty line ends them and is dropped; a line without a colon ends them too,
    // but it is already taken from lines, so firstBody keeps it for the body.
    while (const auto line = lines.Next()) {
        if (line->empty())
            break;
        const size_t split = line->find(':');
        if (split == std::string_view::npos) {
            firstBody = line;
            break;
        }
        const std::string_view key = StripSpaces(line->substr(0, split));
        // These two keys write no command of their own; they only turn the heading below into
        // \SUBTITLE.
        if (key == "subtopic" || key == "subtitle")
            subtopic = true;
        else
            Marked(
                "\\" + std::string(key) + " " + std::string(StripSpaces(line->substr(split + 1))));
    }
    Line("==========");
    if (!heading.empty()) {
        Marked((subtopic ? "\\SUBTITLE " : "\\TITLE ") + std::string(heading));
        Line();
    }
    if (firstBody)
        Paragraph(*firstBody);
    while (const auto line = lines.Next())
        Paragraph(*line);
    Line("----------");
    return true;
}

// Lines over 255 characters are broken after the last white space within the next 255; a
// piece without any is broken after its 255th character.
void THtxWriter::Paragraph(std::string_view line)
{
    if (line.empty()) {
        Line();
        return;
    }
    if (line.size() <= ParagraphWindow) {
        Marked(line);
        return;
    }
    while (line.size() > ParagraphWindow - 1) {
        // Index 254 is the 255th character, and the loop condition guarantees that it exists.
        // Without white space 600 characters become pieces of 255, 255 and 90; with the last space
        // of the window at index 250 the first piece is 251 long, the space included. Only the
        // last piece gets the end mark.
        size_t end = ParagraphWindow - 1;
        while (end > 0 && !IsWhite(line[end]))
            --end;
        if (!IsWhite(line[end]))
            end = ParagraphWindow - 1;
        Line(line.substr(0, end + 1));
        line.remove_prefix(end + 1);
    }
    Marked(line);
}

// Drops the result, since ExportHtx has shown its own message wherever it returns false.
void ExportAddOn(TVelDocument& document, TView*)
{
    (void)ExportHtx(document);
}

} // namespace

bool ExportHtx(const TVelDocument& document)
{
    return ExportHtx(document, PosixFileSystem());
}

bool ExportHtx(const TVelDocument& document, TKFileSystem& fs)
{
    TKDesktop& user = document.User();
    const TNoteArray& notes = document.GetNotes();
    if (notes.Count() == 0)
        return true;
    if (document.GetDocPath().empty()) {
        ShowMessageId(user, IdsNoDocumentPath, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string path = ReplaceExtension(document.GetDocPath(), ".htx");
    // A notes file named "*.htx" (or linked there) would be replaced by its own export.
    if (path == document.GetDocPath() || SameFile(path, document.GetDocPath())) {
        ShowFileMessage(user, IdsWouldReplaceDocument, path, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (const TNoteRefusal refusal = FindHtxRefusal(notes)) {
        ShowMessage(user, FileCauseText(IdsErrorWriting, path, NoteRefusalCause(refusal)),
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    TKSafeSave save(path, {}, fs);
    auto out = OpenSaveStream(save, TStreamMode::Text);
    if (!out) {
        ShowMessage(user, SaveErrorText(FormatFileTextId(IdsCannotCreate, path), save.Error()),
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    TKWaitCursor wait(user);
    bool written = false;
    {
        TKProgress progress(&user, "Writing HTX", notes.Count());
        THtxWriter writer(out->FileBuf());
        writer.Preamble(path, notes);
        uint32_t position = 0;
        for (const TVelNote* note : notes) {
            ++position;
            const std::string& title = note->Title();
            if (title.size() >= 2 && title.starts_with("!!"))
                continue;
            if (!writer.Topic(Cp1252Note(*note))) {
                ShowMessageId(user, IdsInvalidNote, MB_OK | MB_ICONSTOP);
                break;
            }
            progress.Update(position);
        }
        writer.Line("\\docend");
        written = writer.Flush();
    }
    // A file that could not be stored completely is not reported as exported, nor left behind.
    const bool closed = out->Close();
    if (!written || !closed || !save.Commit()) {
        save.Abandon();
        ShowMessage(user, SaveErrorText(IdsErrorWriting, save.Error()), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

std::unique_ptr<TAddOn> MakeHtxAddOn()
{
    return std::make_unique<TAddOn>("Vel2HTX", ExportAddOn);
}

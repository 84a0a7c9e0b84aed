/*
 * Searches notes for a pattern and writes the matches as JSON objects or plain lines.
 * RunGrepCommand turns the arguments into a request and has the caller's loader fetch the notes;
 * GrepNotes then builds one search object and hands the notes in order to a TGrepWriter, which
 * appends to the output stream's buffer. Line numbers come from a TLineCursor that only moves
 * forward, so the matches of a note have to be handled in ascending order. The status is 0 for a
 * match, 1 for none, and 2 when the pattern is invalid or loading fails.
 */
#include "tools/velctl/GrepCommand.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "frontend/InstalledDesktop.h"
#include "model/TNoteArray.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "search/SearchOptions.h"
#include "tools/velctl/CommandLine.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/Json.h"
#include "tools/velctl/LineEscape.h"
#include "tools/velctl/NoteText.h"

namespace {

constexpr TOption GrepOptions[] = {
    { 'i', "ignore-case", "", "ASCII letters match either case" },
    { 'w', "word", "", "match whole words only" },
    { 'E', "regex", "", "PATTERN is a regular expression (no -i or -w)" },
    { 'e', "pattern", "PATTERN", "the pattern, for one that starts with '-'" },
    { 'l', "titles", "", "only the number and title of each matching note" },
    { 'c', "count", "", "the number of matches in each matching note" },
    { 'n', "line-number", "", "add the line number within the note (\"line\")" },
    { 'C', "context", "N", "add N lines before and after (\"before\", \"after\")" },
    { 0, "text", "", "plain lines title:line:text instead of JSON (-l: titles, -c: title:count)" },
    { 0, "password-stdin", "", "read the file's password from the first line of standard input" },
};

} // namespace

// A const object at namespace scope has internal linkage by default; this declaration makes the
// definition below usable from other sources.
extern const TCommand GrepUsage;
const TCommand GrepUsage { "grep", "PATTERN FILE\n-e PATTERN FILE",
    "Print every match of PATTERN in the notes of FILE ('-' for standard input), in the order "
    "Find Next\nsteps through them from the first note.",
    GrepOptions,
    "Output: one JSON object a match, {\"note\":N,\"pos\":P,\"title\":\"...\",\"match\":\"...\"},"
    " N the note's\nnumber from 1 (as in the status bar), P the byte offset of the match in the "
    "note's text;\n-n adds \"line\":L, -C N adds \"before\":[...] and \"after\":[...]. With "
    "--text each matching line\nonce as title:line:text, context lines as title-line-text, "
    "groups apart separated by --.\nExit status: 0 something matched, 1 nothing matched, 2 an "
    "error.\n" };

namespace {

// The lines of one note's text around the matches, found as the matches go forward.
class TLineCursor {
public:
    explicit TLineCursor(std::string_view text)
        : Text(text)
    {
    }

    // The 1-based line holding byte pos; pos never goes back between calls.
    int LineOf(size_t pos)
    {
        for (; Scanned < pos; ++Scanned)
            if (Text[Scanned] == '\n') {
                ++Line;
                Start = Scanned + 1;
            }
        return Line;
    }
    // Refers to the line found by the latest LineOf call, so LineOf has to come first.
    size_t LineStart() const { return Start; }

    // The line starting at start, without its CR LF.
    std::string_view LineAt(size_t start) const
    {
        // Works from the given start alone and leaves the cursor where it is, so it can be asked
        // about earlier lines too. The last line may lack a newline and then runs to the end of
        // the text.
        size_t end = Text.find('\n', start);
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    // Where the line after the one starting at start begins, or none at the end.
    std::optional<size_t> NextLine(size_t start) const
    {
        // A text ending in a newline has an empty last line: for "a\n" the line after 0 starts at
        // 2, the size of the text, and LineAt(2) gives an empty view.
        const size_t end = Text.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        return end + 1;
    }
    // Where the line before the one starting at start begins; start must be above 0.
    size_t PreviousLine(size_t start) const
    {
        const size_t before = start - 1; // the '\n' ending the previous line
        // The search starts one byte before the newline that ends the previous line, or it would
        // find that same newline. In "a\nb\nc" start 4 gives before 3, finds the newline at 1 and
        // returns 2. When before is 0 the subtraction would wrap round and search the whole text,
        // so that case is answered separately.
        const size_t prev = before == 0 ? std::string_view::npos : Text.rfind('\n', before - 1);
        return prev == std::string_view::npos ? 0 : prev + 1;
    }

private:
    std::string_view Text;
    size_t Scanned = 0;
    size_t Start = 0;
    int Line = 1;
};

class TGrepWriter {
public:
    // Buffer is the stream's pending output, so both the stream and the request have to outlive
    // the writer.
    TGrepWriter(const TGrepRequest& request, TConsoleStream& out)
        : Request(request)
        , Out(out)
        , Buffer(out.Pending())
    {
    }

    void Note(int number, const TNoteView& note, TKSearchString& search);
    bool Matched() const { return Any; }

private:
    void JsonMatch(TKSearchString& search, int pos, TLineCursor& lines);
    void TextLine(const TNoteView& note, int line, std::string_view text, char separator);
    void TextMatches(const TNoteView& note, TKSearchString& search, int first);
    // Leaves the JSON object open; the caller adds further members and the closing brace.
    void NoteHead(int number, const TNoteView& note)
    {
        Buffer += "{\"note\":";
        AppendNumber(number);
        Buffer += ",\"title\":";
        AppendJsonString(Buffer, note.Title);
    }
    void AppendNumber(long long value)
    {
        // The longest long long takes 20 characters with its sign, so to_chars cannot run out of
        // room and its error is not looked at.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        Buffer.append(digits, result.ptr);
    }
    static void AppendLineArray(std::string& out, const std::vector<std::string_view>& lines)
    {
        out += '[';
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i)
                out += ',';
            AppendJsonString(out, lines[i]);
        }
        out += ']';
    }

    const TGrepRequest& Request;
    TConsoleStream& Out;
    std::string& Buffer;
    bool Any = false;
    bool GroupWritten = false; // text mode with context: a group was written before
    std::string NotePrefix; // {"note":N,"pos": of the current note
    std::string TitleJson; // ,"title":"…","match": of the current note
    std::string MatchBytes; // the last match and its JSON string
    // MatchBytes starts empty, so an empty first match compares equal and skips the escaping; this
    // string must already be correct for it.
    std::string MatchJson = "\"\""; // starts as the empty match's
    size_t ContextLine = 0; // -C: where the line of ContextJson starts in the current note
    std::string ContextJson; // its "before" and "after" members
    // The search gives byte offsets into the note's UTF-8; output counts characters. Matches
    // come in order, so the count runs on from the last one.
    std::string_view Counted;
    size_t CountedBytes = 0;
    long long CountedCharacters = 0;
    long long CharacterPosition(int pos)
    {
        // Clamped so that the loop below cannot index past the end of the text.
        const size_t to = std::min(static_cast<size_t>(pos), Counted.size());
        // The running count only goes forward, so a smaller position starts again from the
        // beginning of the text.
        if (to < CountedBytes)
            CountedBytes = 0, CountedCharacters = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, and every other byte starts one.
        // In "éx" the x is at byte 2, but only the first byte of é is counted before it, so its
        // position is 1.
        for (; CountedBytes < to; ++CountedBytes)
            CountedCharacters += (static_cast<unsigned char>(Counted[CountedBytes]) & 0xC0) != 0x80;
        return CountedCharacters;
    }
};

void TGrepWriter::Note(int number, const TNoteView& note, TKSearchString& search)
{
    const std::string_view text = note.Text;
    // Only listing matches with their text needs where each ends.
    const bool needsText = Request.Report == TGrepReport::Matches && !Request.Text;
    // Find leaves the matched text for GetMatchText, which JsonMatch reads. The other reports
    // never ask for that text, so they use FindStart.
    const int first = needsText ? search.Find(text, 0, Request.Flags)
                                : search.FindStart(text, 0, Request.Flags);
    if (first < 0)
        return;
    Any = true;
    switch (Request.Report) {
    case TGrepReport::Titles:
        if (Request.Text) {
            AppendNoteEscaped(Buffer, note.Title);
        } else {
            NoteHead(number, note);
            Buffer += '}';
        }
        Buffer += '\n';
        break;
    case TGrepReport::Counts: {
        // The first match is already found, so the count starts at 1 and the search goes on one
        // byte after its start. Overlapping matches count: "aa" in "aaa" gives 2.
        long long count = 1;
        search.ForEachStart(text, first + 1, Request.Flags, [&](int) { return ++count, true; });
        if (Request.Text) {
            AppendNoteEscaped(Buffer, note.Title);
            Buffer += ':';
            AppendNumber(count);
        } else {
            NoteHead(number, note);
            Buffer += ",\"count\":";
            AppendNumber(count);
            Buffer += '}';
        }
        Buffer += '\n';
        break;
    }
    case TGrepReport::Matches:
        if (Request.Text) {
            TextMatches(note, search, first);
        } else {
            TLineCursor lines(text);
            // Every match of the note repeats its number and title: written once.
            NotePrefix = "{\"note\":";
            NotePrefix += std::to_string(number);
            NotePrefix += ",\"pos\":";
            TitleJson = ",\"title\":";
            AppendJsonString(TitleJson, note.Title);
            TitleJson += ",\"match\":";
            Counted = text;
            // ContextLine is not reset between notes, so the emptied ContextJson is what forces
            // new context here. Without it, a match on the first line of this note could get the
            // context of the previous note's first line.
            ContextJson.clear();
            CountedBytes = 0;
            CountedCharacters = 0;
            // Each search begins one byte after the last start rather than after the match's end,
            // so overlapping matches are listed as well. The loop also ends once the output has
            // failed.
            for (int p = first; p >= 0 && !Out.Failed();
                 p = search.Find(text, p + 1, Request.Flags))
                JsonMatch(search, p, lines);
        }
        break;
    }
    Out.Drain();
}

void TGrepWriter::JsonMatch(TKSearchString& search, int pos, TLineCursor& lines)
{
    Buffer += NotePrefix;
    AppendNumber(CharacterPosition(pos));
    Buffer += TitleJson;
    // A plain pattern's matches are mostly the same bytes: the last one's escaping is kept.
    if (const std::string& match = search.GetMatchText(); match != MatchBytes) {
        // A copy is kept because the search object's match text changes with the next Find.
        MatchBytes = match;
        MatchJson.clear();
        AppendJsonString(MatchJson, match);
    }
    Buffer += MatchJson;
    if (Request.LineNumbers || Request.Context >= 0) {
        // Called even when only context is wanted, because it moves the cursor to the line that
        // the LineStart calls below refer to.
        const int line = lines.LineOf(static_cast<size_t>(pos));
        if (Request.LineNumbers) {
            Buffer += ",\"line\":";
            AppendNumber(line);
        }
        // A negative Context means that -C was not given. With -C 0 both members are still
        // written, as empty arrays.
        if (Request.Context >= 0) {
            // Matches of one line share its context: finding it again per match would read
            // the line and its neighbours once for every match they hold.
            if (ContextLine != lines.LineStart() || ContextJson.empty()) {
                ContextLine = lines.LineStart();
                std::vector<std::string_view> before, after;
                size_t start = lines.LineStart();
                // Walks back from the matching line and stops at the start of the text. Each line
                // goes in at the front, so the array ends up in the order of the note.
                for (int k = 0; k < Request.Context && start > 0; ++k) {
                    start = lines.PreviousLine(start);
                    before.insert(before.begin(), lines.LineAt(start));
                }
                std::optional<size_t> next = lines.NextLine(lines.LineStart());
                for (int k = 0; k < Request.Context && next; ++k) {
                    after.push_back(lines.LineAt(*next));
                    next = lines.NextLine(*next);
                }
                ContextJson = ",\"before\":";
                AppendLineArray(ContextJson, before);
                ContextJson += ",\"after\":";
                AppendLineArray(ContextJson, after);
            }
            Buffer += ContextJson;
        }
    }
    Buffer += "}\n";
    Out.Drain();
}

void TGrepWriter::TextLine(const TNoteView& note, int line, std::string_view text, char separator)
{
    AppendNoteEscaped(Buffer, note.Title);
    Buffer += separator;
    AppendNumber(line);
    Buffer += separator;
    AppendNoteEscaped(Buffer, text);
    Buffer += '\n';
    Out.Drain();
}

// Each line with a match once; with context the lines around it, as grep prints them.
void TGrepWriter::TextMatches(const TNoteView& note, TKSearchString& search, int first)
{
    const std::string_view text = note.Text;
    // Works in two passes: the cursor first collects the numbers of all matching lines, then those
    // lines and their context are written.
    TLineCursor cursor(text);
    std::vector<int> matchLines; // 0-based, ascending, each once
    const auto add = [&](int p) {
        const int line = cursor.LineOf(static_cast<size_t>(p)) - 1;
        // Matches come in ascending order, so comparing with the last entry is enough to keep a
        // line with several matches from being listed twice.
        if (matchLines.empty() || matchLines.back() != line)
            matchLines.push_back(line);
        return true;
    };
    add(first);
    search.ForEachStart(text, first + 1, Request.Flags, add);
    // Holds the byte offset of every line, indexed from 0: "a\nb" gives 0 and 2. The cursor has
    // already moved to the last match and cannot number earlier lines, so the second pass looks
    // them up here. Even an empty text has one entry.
    std::vector<size_t> starts { 0 };
    for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
        starts.push_back(i + 1);
    const int lineCount = static_cast<int>(starts.size());
    const int context = Request.Context < 0 ? 0 : Request.Context;
    int last = -1; // the last line written
    for (size_t m = 0; m < matchLines.size() && !Out.Failed(); ++m) {
        const int line = matchLines[m];
        const int from = std::max(line - context, last + 1);
        if (Request.Context >= 0 && GroupWritten && from > last + 1)
            Buffer += "--\n";
        for (int l = from; l < line; ++l)
            TextLine(note, l + 1, cursor.LineAt(starts[l]), '-');
        TextLine(note, line + 1, cursor.LineAt(starts[line]), ':');
        last = line;
        GroupWritten = true;
        // Context after a match stops before the next matching line, which has to be written by
        // its own turn with ':' and not here with '-'. For the last match the end of the note is
        // the limit.
        const int nextMatch = m + 1 < matchLines.size() ? matchLines[m + 1] : lineCount;
        for (int l = line + 1; l <= line + context && l < nextMatch && l < lineCount; ++l) {
            TextLine(note, l + 1, cursor.LineAt(starts[l]), '-');
            last = l;
        }
    }
}

// Accepts a whole decimal number only: "3x" fails because not all of it is read, an empty string
// or a number too large for int gives an error, and "-1" is read but refused as negative.
std::optional<int> NonNegative(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<TNoteView> NoteViews(const TNoteArray& notes)
{
    std::vector<TNoteView> views;
    views.reserve(notes.Count());
    // The order of the array is kept, because GrepNotes numbers the notes by their place in the
    // list.
    for (const TVelNote* note : notes)
        views.push_back({ note->Title(), note->Text() });
    return views;
}

int GrepNotes(const TNoteArray& notes, const TGrepRequest& request, TConsoleStream& out)
{
    return GrepNotes(NoteViews(notes), request, out);
}

int GrepNotes(std::span<const TNoteView> notes, const TGrepRequest& request, TConsoleStream& out)
{
    const std::unique_ptr<TKSearchString> search
        = MakeSearchString(request.Pattern, request.Syntax == TGrepSyntax::RegularExpression);
    // An invalid pattern is reported once, before any note is searched. This happens after
    // loading, so a bad regular expression is found only when the file has been opened.
    if (!search->IsValid()) {
        ShowPatternError(Desktop(), *search);
        return 2;
    }
    TGrepWriter writer(request, out);
    int number = 0;
    for (const TNoteView& note : notes) {
        if (out.Failed())
            break;
        // Notes without a match are counted too, so the number is the note's place in the list and
        // not among the matches.
        writer.Note(++number, note, *search);
    }
    out.Flush();
    return writer.Matched() ? 0 : 1;
}

int RunGrepCommand(int argc, char** argv, const TGrepLoader& load)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(GrepUsage, argc, argv, args))
        return *done;
    std::optional<std::string> pattern = args.Value("pattern");
    // With -e the file is the only operand; otherwise the pattern comes before it. In both cases
    // the file is the last operand, which is how it is picked below.
    const size_t files = pattern ? 1 : 2;
    if (args.Operands.size() != files)
        return UsageError(
            GrepUsage, pattern ? "grep -e takes one file" : "grep takes a pattern and one file");
    if (!pattern)
        pattern = args.Operands[0];
    if (pattern->empty())
        return UsageError(GrepUsage, "the pattern is empty");

    TGrepRequest request;
    if (args.Has("ignore-case"))
        request.Flags |= sfIgnoreCase;
    if (args.Has("word"))
        request.Flags |= sfWholeWords;
    // This follows the -i and -w tests because it looks at the flags they have set.
    if (args.Has("regex")) {
        // The expression engine matches exactly; the dialogs store no options for it either.
        if (request.Flags & RegexRefusedFlags)
            return UsageError(GrepUsage, Utf8Text(IdsRegexFlags));
        request.Syntax = TGrepSyntax::RegularExpression;
    }
    if (args.Has("titles") && args.Has("count"))
        return UsageError(GrepUsage, "-l and -c do not combine");
    request.Report = args.Has("titles") ? TGrepReport::Titles
        : args.Has("count")             ? TGrepReport::Counts
                                        : TGrepReport::Matches;
    request.Text = args.Has("text");
    request.LineNumbers = args.Has("line-number");
    if (const std::optional<std::string> context = args.Value("context")) {
        const std::optional<int> n = NonNegative(*context);
        if (!n)
            return UsageError(GrepUsage, Utf8Text(IdsBadNumber, "-C", "0"));
        request.Context = *n;
    }
    // The notes and the command line are both UTF-8.
    if (!IsUtf8(*pattern))
        return UsageError(GrepUsage, Utf8Text(IdsPatternUnstorable, CharacterNames({ 0xFFFD })));
    request.Pattern = *pattern;
    const std::string& file = args.Operands.back();
    const bool passwordStdin = args.Has("password-stdin");
    // Checked here because the loader would need standard input for both the password line and the
    // notes.
    if (passwordStdin && file == "-")
        return UsageError(GrepUsage, "--password-stdin and '-' both need standard input");
    // Loading follows all the argument checks, so a usage error ends the command before the file
    // is opened or a password asked for.
    std::vector<TNoteView> notes;
    if (!load(file, passwordStdin, notes))
        return 2;
    return GrepNotes(notes, request, StandardOutput());
}

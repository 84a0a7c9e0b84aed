// Searching every note of a 100,000-note file as Find Next does (each note's text from 0),
// against memmem of a missing pattern over the same note texts, pair by pair: plain patterns
// that are nowhere (exact, letter case ignored, whole words), regular expressions, and memmem
// against itself as the check of the method; then the same searches over texts with accented
// letters in UTF-8 against the same texts in Windows-1252. Replace All per match over the model
// only, a string standing in for the editor (bench_view runs it through the real view and editor).
// Linearity: counting the matches in one long line as velctl grep -c does, a 32 KiB line
// against a 16 KiB one, and a 32 KB pattern searched with letter case ignored against exact.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "frontend/TKScriptedDesktop.h"
#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"
#include "search/TSearchCommands.h"

using namespace Bench;

namespace {

// The Replace All rows do not use this count; they build notes of their own.
constexpr int NoteCount = 100'000;
constexpr const char* Missing = "quixotic zephyr";

// Texts of about 1 KB: CR LF lines of lower-case words with some digits and capitals.
const std::vector<std::string>& Texts()
{
    // Built on the first call and then shared, so every search row reads the same bytes from the
    // same memory.
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> letter('a', 'z'), wordLength(1, 9), lineWords(3, 12);
        std::vector<std::string> all;
        all.reserve(NoteCount);
        for (int i = 0; i < NoteCount; ++i) {
            std::string text;
            // The size is tested only between lines, so a text always ends in CR LF. A line adds
            // at most 12 words of 9 letters and 3 more bytes, plus 2: 146 bytes, so a text has
            // 1000 to 1145.
            while (text.size() < 1000) {
                for (int w = lineWords(random); w > 0; --w) {
                    for (int k = wordLength(random); k > 0; --k)
                        text += static_cast<char>(letter(random));
                    // About one word in 16 ends in "A7". A capital is therefore always followed by
                    // 7 and a space, which gives the expression "[A-Z][0-9]q" many starts that
                    // fail on their third character.
                    text += random() % 16 == 0 ? "A7 " : " ";
                }
                text += "\r\n";
            }
            all.push_back(std::move(text));
        }
        return all;
    }();
    return texts;
}

// The same texts with some letters accented (about one in sixty), as Windows-1252 bytes and
// as UTF-8: the search over the second against the first.
const std::vector<std::string>& AccentedTexts(bool utf8)
{
    static const auto make = [](const char* accented) {
        std::vector<std::string> all;
        all.reserve(NoteCount);
        for (const std::string& t : Texts()) {
            std::string text;
            text.reserve(t.size() + t.size() / 32);
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i] == 'e' && i % 3 == 0)
                    text += accented;
                else
                    text += t[i];
            all.push_back(std::move(text));
        }
        return all;
    };
    static const std::vector<std::string> cp1252 = make("\xE9"), utf8Texts = make("\xC3\xA9");
    return utf8 ? utf8Texts : cp1252;
}

void MemmemPass()
{
    int hits = 0;
    const size_t n = std::strlen(Missing);
    // The comparison adds 1 for each note that holds the pattern. The sum goes to Keep so that the
    // searches have a result that is used.
    for (const std::string& t : Texts())
        hits += memmem(t.data(), t.size(), Missing, n) != nullptr;
    Keep(hits);
}

void SearchPass(TKSearchString& pattern, int flags, const std::vector<std::string>& texts = Texts())
{
    int hits = 0;
    for (const std::string& t : texts)
        hits += pattern.Find(t, 0, flags) >= 0;
    Keep(hits);
}

void EncodingRow(const std::string& name, TKSearchString& pattern, int flags)
{
    const auto& utf8 = AccentedTexts(true);
    const auto& cp1252 = AccentedTexts(false);
    Row(name + ", UTF-8 / Windows-1252",
        Pairs(
            9, [&] { SearchPass(pattern, flags, utf8); },
            [&] { SearchPass(pattern, flags, cp1252); }),
        1.2, TGoal::AtMost, "the same texts, one letter in sixty accented");
}

void SearchRow(const std::string& name, TKSearchString& pattern, int flags, double target)
{
    Row(name,
        Pairs(
            9, [&] { SearchPass(pattern, flags); }, MemmemPass, TGoal::AtLeast),
        target, TGoal::AtLeast);
}

// One note in an editor that holds bytes, as the search commands see the notes view.
class TOneNote : public TKSearchTarget {
public:
    explicit TOneNote(std::string text)
        : Text(std::move(text))
        , Editor(Text)
    {
    }
    int NoteCount() const override { return 1; }
    std::string_view NoteTitle(int) const override { return "note"; }
    std::string_view NoteText(int) const override { return Text; }
    bool IsReadOnly() const override { return false; }
    int CurrentNote() const override { return 0; }
    // Text is the stored note and Editor the working copy. Commit carries edits to the note and
    // MakeCurrent discards them by loading the note again.
    void Commit() override { Text = Editor; }
    void MakeCurrent(int) override { Editor = Text; }
    std::string EditorText() const override { return Editor; }
    TSelection Selection() const override { return Sel; }
    void SetSelection(int s, int e) override { Sel = { s, e }; }
    void ReplaceSelection(std::string_view text) override
    {
        // Replaces Start up to but not including End, then leaves an empty selection behind the
        // new text: with 3 to 5 selected, "xyz" leaves the selection at 6, 6.
        Editor.replace(Sel.Start, Sel.End - Sel.Start, text);
        Sel.Start = Sel.End = Sel.Start + static_cast<int>(text.size());
    }

    // Text must stay declared before Editor: the constructor moves its argument into Text and then
    // copies Text into Editor.
    std::string Text, Editor;
    TSelection Sel { 0, 0 };
};

class TReplaceAllDialogs : public TKSearchDialogs {
public:
    // State has to be the same object that the commands were given, since ExecuteReplace answers
    // by writing into it.
    explicit TReplaceAllDialogs(TSearchConfig& state)
        : State(state)
    {
    }
    bool ExecuteFind(std::string_view) override { return false; }
    bool ExecuteReplace(std::string_view) override
    {
        State.CurrentPattern = std::make_unique<TKSimpleSearchString>("ab");
        State.ReplaceText = "xyz";
        State.ReplaceAll = 1;
        State.PromptOnReplace = 0;
        return true;
    }
    std::optional<std::string> InputText(
        std::string_view, std::string_view, std::string_view, int) override
    {
        return std::nullopt;
    }
    TSearchConfig& State;
};

// Replace All of "ab" by "xyz" in one note of `matches` matches, in seconds.
double ReplaceAll(int matches)
{
    std::string text;
    for (int i = 0; i < matches; ++i)
        text += "ab ";
    TOneNote note(text);
    TSearchConfig state;
    TReplaceAllDialogs dialogs(state);
    TKScriptedDesktop desktop;
    TSearchCommands commands(note, dialogs, state, desktop);
    desktop.Answers.assign(4, IDOK);
    const double seconds = Seconds([&] { commands.CmReplace(); });
    if (note.Editor.size() != static_cast<size_t>(matches) * 4)
        std::abort();
    return seconds;
}

// Lower-case words and spaces, one line of about `bytes` bytes.
std::string WordLine(size_t bytes)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> letter('a', 'z'), wordLength(1, 9);
    std::string line;
    while (line.size() < bytes) {
        for (int k = wordLength(random); k > 0; --k)
            line += static_cast<char>(letter(random));
        line += ' ';
    }
    line.resize(bytes);
    return line;
}

int CountMatches(TKSearchString& pattern, const std::string& text, int flags)
{
    int count = 0;
    pattern.ForEachStart(text, 0, flags, [&](int) { return ++count, true; });
    return count;
}

void LinearityRows()
{
    const std::string half = WordLine(16 * 1024), full = WordLine(32 * 1024);
    for (const char* expression : { ".*", "[a-z ]*e", "e" }) {
        const std::string name
            = std::string("count matches of ") + expression + ", 32 KiB line / 16 KiB line";
        RowIf(
            name,
            [&] {
                TKRegexSearchString regex(expression);
                return Pairs(
                    9, [&] { Keep(CountMatches(regex, full, 0)); },
                    [&] { Keep(CountMatches(regex, half, 0)); });
            },
            2.4, TGoal::AtMost, "regex; linear gives 2");
    }
    // Every position of a run of a begins a match that ends past the run: a search that read
    // each match to its end would be quadratic.
    for (const auto& [expression, last] :
        { std::pair { "a+b", 'b' }, std::pair { "[a-z]+x", 'x' } }) {
        const std::string name
            = std::string("count matches of ") + expression + ", 32 KiB run of a / 16 KiB run";
        RowIf(
            name,
            [&] {
                const std::string shortRun = std::string(16 * 1024 - 1, 'a') + last;
                const std::string longRun = std::string(32 * 1024 - 1, 'a') + last;
                TKRegexSearchString regex(expression);
                return Pairs(
                    9, [&] { Keep(CountMatches(regex, longRun, 0)); },
                    [&] { Keep(CountMatches(regex, shortRun, 0)); });
            },
            2.4, TGoal::AtMost, "regex; linear gives 2");
    }
    RowIf(
        "count matches of e, plain, 32 KiB line / 16 KiB line",
        [&] {
            TKSimpleSearchString plain("e");
            return Pairs(
                9, [&] { Keep(CountMatches(plain, full, 0)); },
                [&] { Keep(CountMatches(plain, half, 0)); });
        },
        2.4, TGoal::AtMost, "linear gives 2");
    // A text the pattern almost matches at every other position: a candidate test that costs
    // the pattern's length at each would be quadratic.
    RowIf(
        "32 KB pattern, ignore case / exact",
        [&] {
            std::string pattern;
            for (int k = 0; k < 8192; ++k)
                pattern += "ab";
            pattern += 'x';
            for (int k = 0; k < 8191; ++k)
                pattern += "ab";
            std::string text;
            for (int k = 0; k < 512 * 1024; ++k)
                text += "ab";
            TKSimpleSearchString plain(pattern);
            return Pairs(
                9, [&] { Keep(plain.Find(text, 0, sfIgnoreCase)); },
                [&] { Keep(plain.Find(text, 0, 0)); });
        },
        2.0, TGoal::AtMost, "plain, no match in 1 MB");
    // The same with letters that other characters fold to (a non-ASCII letter, s and its long
    // form), and searched backwards from the end of the text.
    struct TFoldCase {
        const char* Name;
        const char* Unit;
        int Flags;
    };
    for (const TFoldCase& c : { TFoldCase { "with alpha", "\xCE\xB1", 0 },
             TFoldCase { "with s", "s", 0 }, TFoldCase { "backwards", "a", sfBackward },
             TFoldCase { "with alpha, backwards", "\xCE\xB1", sfBackward } }) {
        RowIf(
            std::string("32 KB pattern ") + c.Name + ", ignore case / exact",
            [&] {
                // Every other position begins and ends like the pattern, and holds its first
                // half: a candidate test that compares until the x costs 16 KB at each.
                const std::string pair = std::string(c.Unit) + "b";
                std::string pattern, text;
                for (int k = 0; k < 8192; ++k)
                    pattern += pair;
                pattern += "xb";
                for (int k = 0; k < 8191; ++k)
                    pattern += pair;
                pattern += c.Unit;
                for (int k = 0; k < 512 * 1024; ++k)
                    text += pair;
                const int from = c.Flags & sfBackward ? static_cast<int>(text.size()) : 0;
                TKSimpleSearchString plain(pattern);
                return Pairs(
                    9, [&] { Keep(plain.Find(text, from, c.Flags | sfIgnoreCase)); },
                    [&] { Keep(plain.Find(text, from, c.Flags)); });
            },
            2.0, TGoal::AtMost, "plain, no match in 1 MB");
    }
}

void ReplaceAllRows()
{
    if (!Wanted("Replace All"))
        return;
    for (const int matches : { 2'000, 4'000, 16'000 }) {
        std::vector<double> ratios;
        for (int i = 0; i < 7; ++i) {
            const double small = ReplaceAll(1'000);
            ratios.push_back(ReplaceAll(matches) / (small * matches / 1'000));
        }
        Row("Replace All per match, model only, " + std::to_string(matches / 1000)
                + "k / 1k matches",
            Summarise(ratios), 1.5, TGoal::AtMost,
            "one note in a string standing in for the editor; linear gives 1");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        RowFilter() = argv[1];
    ReplaceAllRows();
    LinearityRows();
    if (!Wanted("speed"))
        return 0;
    Texts();
    Row("memmem speed / memmem (the method's own check)",
        Pairs(9, MemmemPass, MemmemPass, TGoal::AtLeast), 0.9, TGoal::AtLeast);
    TKSimpleSearchString plain(Missing);
    SearchRow("plain search speed / memmem", plain, 0, 0.9);
    SearchRow("plain, ignore case, speed / memmem", plain, sfIgnoreCase, 0.9);
    SearchRow("plain, ignore case, whole words / memmem", plain, sfIgnoreCase | sfWholeWords, 0.9);
    // Other characters fold to s and k (the long s, the Kelvin sign): searched byte by byte
    // all the same while the text is ASCII.
    TKSimpleSearchString withS("sunset zephyr");
    SearchRow("plain, ignore case, with s or k, speed / memmem", withS, sfIgnoreCase, 0.9);
    for (const char* expression : { "ab*c[0-9]+x", "[A-Z][0-9]q", "x[0-9]*y.z", "foo.*bar" }) {
        TKRegexSearchString regex(expression);
        SearchRow(std::string("regex ") + expression + " speed / memmem", regex, 0, 0.3);
    }
    AccentedTexts(true);
    EncodingRow("plain search", plain, 0);
    EncodingRow("plain, ignore case", plain, sfIgnoreCase);
    EncodingRow("plain, ignore case, with s or k", withS, sfIgnoreCase);
    for (const char* expression : { "[A-Z][0-9]q", "foo.*bar" }) {
        TKRegexSearchString regex(expression);
        EncodingRow(std::string("regex ") + expression, regex, 0);
    }
    return 0;
}

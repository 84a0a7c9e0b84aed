// Searching every note of a 100,000-note file as Find Next does (each note's text from 0),
// against memmem of a missing pattern over the same note texts, pair by pair: plain patterns
// that are nowhere (exact, letter case ignored, whole words), regular expressions, and memmem
// against itself as the check of the method.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"

using namespace Bench;

namespace {

constexpr int NoteCount = 100'000;
constexpr const char* Missing = "quixotic zephyr";

// Texts of about 1 KB: CR LF lines of lower-case words with some digits and capitals.
const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> letter('a', 'z'), wordLength(1, 9), lineWords(3, 12);
        std::vector<std::string> all;
        all.reserve(NoteCount);
        for (int i = 0; i < NoteCount; ++i) {
            std::string text;
            while (text.size() < 1000) {
                for (int w = lineWords(random); w > 0; --w) {
                    for (int k = wordLength(random); k > 0; --k)
                        text += static_cast<char>(letter(random));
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

void MemmemPass()
{
    int hits = 0;
    const size_t n = std::strlen(Missing);
    for (const std::string& t : Texts())
        hits += memmem(t.data(), t.size(), Missing, n) != nullptr;
    Keep(hits);
}

void SearchPass(TKSearchString& pattern, int flags)
{
    int hits = 0;
    for (const std::string& t : Texts())
        hits += pattern.Find(t, 0, flags) >= 0;
    Keep(hits);
}

void SearchRow(const std::string& name, TKSearchString& pattern, int flags, double target)
{
    Row(name,
        Pairs(
            9, [&] { SearchPass(pattern, flags); }, MemmemPass, TGoal::AtLeast),
        target, TGoal::AtLeast);
}

} // namespace

int main()
{
    Texts();
    Row("memmem speed / memmem (the method's own check)",
        Pairs(9, MemmemPass, MemmemPass, TGoal::AtLeast), 0.9, TGoal::AtLeast);
    TKSimpleSearchString plain(Missing);
    SearchRow("plain search speed / memmem", plain, 0, 0.9);
    SearchRow("plain, ignore case, speed / memmem", plain, sfIgnoreCase, 0.9);
    SearchRow("plain, ignore case, whole words / memmem", plain, sfIgnoreCase | sfWholeWords, 0.9);
    for (const char* expression : { "ab*c[0-9]+x", "[A-Z][0-9]q", "x[0-9]*y.z", "foo.*bar" }) {
        TKRegexSearchString regex(expression);
        SearchRow(std::string("regex ") + expression + " speed / memmem", regex, 0, 0.3);
    }
    return 0;
}

// The title list's filter box over 100,000 notes (about 100 MB), offscreen: each keystroke
// from the key event to the repainted list, typing two words and erasing them again, with the
// filter on titles and on titles and texts. Erasing cannot narrow the last result, so those
// keystrokes look at every note. The target is 30 ms for every keystroke: each mode gives rows
// for the median, the 90th percentile and the worst of all its keystrokes (five rounds of other
// words), in wall time, since the keystroke's time is what the user waits.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchPairs.h"
#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "shell/view/TKListBox.h"
#include "shell/view/TTitleFilterBar.h"
#include "shell/view/TVelView.h"

namespace {

constexpr int NoteCount = 100'000;
constexpr int Rounds = 5;
constexpr double TargetMs = 30;
using TClock = std::chrono::steady_clock;

// Titles of three words and texts of about 1 KB, drawn from 2,000 made-up words of 3 to 9
// letters, so that a typed word narrows the list the way a real one does.
struct TFixture {
    std::string Path = "/tmp/bench_filter." + std::to_string(getpid()) + ".vel";
    std::vector<std::string> Words;

    TFixture()
    {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::uniform_int_distribution<size_t> length(3, 9);
        for (int i = 0; i < 2000; ++i) {
            std::string word(length(random), ' ');
            for (char& c : word)
                c = static_cast<char>(letter(random));
            Words.push_back(word);
        }
        std::uniform_int_distribution<size_t> pick(0, Words.size() - 1);
        TNoteArray sorted;
        for (int i = 0; i < NoteCount; ++i) {
            std::string title
                = Words[pick(random)] + " " + Words[pick(random)] + " " + Words[pick(random)];
            std::string text;
            while (text.size() < 1000) {
                std::string line;
                while (line.size() < 60)
                    line += Words[pick(random)] + " ";
                text += line + "\r\n";
            }
            sorted.Add(std::make_unique<TVelNote>(title, text));
        }
        TVelFile file;
        file.TakeNotesFrom(sorted);
        if (file.WriteNative(Path).FileCode != frOk)
            std::abort();
    }
    ~TFixture() { unlink(Path.c_str()); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void Key(QWidget& widget, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
}

// The times of every keystroke of Rounds rounds of typing and erasing, in milliseconds.
std::vector<double> Keystrokes(bool texts)
{
    TVelDocument doc(&VelTemplate);
    doc.SetDocPath(Fixture().Path);
    doc.InitDoc();
    if (!doc.Open(0) || doc.NoteCount() != unsigned(NoteCount))
        std::abort();
    QWidget window;
    window.resize(600, 450);
    auto* view = new TVelView(doc, &window);
    view->resize(600, 450);
    window.show();
    QApplication::processEvents();
    view->FilterBar().TextsToo().setChecked(texts);
    QLineEdit& box = view->FilterBar().Edit();
    box.setFocus();
    std::vector<double> keystrokes;
    for (int round = 0; round < Rounds; ++round) {
        // Two words of the vocabulary, others each round so that no result is known yet: the
        // first narrows to a few hundred notes, both to a handful.
        const QString typed = QString::fromStdString(
            Fixture().Words[17 + size_t(round)] + " " + Fixture().Words[1042 + size_t(round)]);
        const auto stroke = [&](Qt::Key key, const QString& text) {
            const auto start = TClock::now();
            Key(box, key, text);
            window.repaint();
            QApplication::processEvents();
            keystrokes.push_back(
                std::chrono::duration<double, std::milli>(TClock::now() - start).count());
        };
        for (const QChar c : typed)
            stroke(Qt::Key_unknown, QString(c));
        if (std::getenv("VEL_BENCH_VERBOSE"))
            for (size_t k = keystrokes.size() - size_t(typed.size()); k < keystrokes.size(); ++k)
                std::fprintf(stderr, "%.1f ", keystrokes[k]);
        if (view->TitleList().model()->rowCount() >= NoteCount)
            std::abort(); // the filter let everything through
        for (qsizetype i = 0; i < typed.size(); ++i)
            stroke(Qt::Key_Backspace, QString());
    }
    delete view;
    return keystrokes;
}

// The value at fraction q of the sorted times (nearest rank).
double Percentile(const std::vector<double>& sorted, double q)
{
    const size_t rank = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

void KeystrokeRows(bool texts)
{
    const std::string mode = texts ? "titles and texts" : "titles";
    if (!Bench::Wanted("filter keystroke, " + mode))
        return;
    std::vector<double> ms = Keystrokes(texts);
    std::sort(ms.begin(), ms.end());
    char note[64];
    std::snprintf(note, sizeof note, "%zu keystrokes, fastest %.1f ms", ms.size(), ms.front());
    for (const auto& [name, q] :
        { std::pair { "p50", 0.5 }, std::pair { "p90", 0.9 }, std::pair { "worst", 1.0 } }) {
        const double v = Percentile(ms, q);
        Bench::Row("filter keystroke, " + mode + ", " + name + " ms", { v, v, v }, TargetMs,
            Bench::TGoal::AtMost, note);
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc > 1)
        Bench::RowFilter() = argv[1];
    KeystrokeRows(false);
    KeystrokeRows(true);
    return 0;
}

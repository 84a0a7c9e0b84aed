// Automation: 10,000 [NoteAdd] commands executed one by one on the Editor topic, in random
// title order, each batch of 1,000 timed; the last batch against the first shows whether a
// command's cost grows with the notes already there. The application is the topic's test
// stand-in over a real document, so the figure is the core's, without the D-Bus transport.
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "dde/EditorTopic.h"
#include "document/FileSafety.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TDdeInstance.h"
#include "platform/TKDesktop.h"
#include "tests/dde/TTestDdeApplication.h"

using namespace Bench;

int main()
{
    setenv("TMP", "/tmp", 0);
    ResetFileSafety();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> commands;
    for (int i = 0; i < 10'000; ++i) {
        std::string title(12, ' ');
        for (char& c : title)
            c = static_cast<char>(letter(random));
        commands.push_back("[NoteAdd(" + title + ")]");
    }
    std::vector<double> ratios;
    double firstSeconds = 0;
    for (int round = 0; round < 7; ++round) {
        TTestDdeApplication app;
        auto topic = std::make_unique<TEditorTopic>(app, Desktop());
        TDdeInstance* library = &topic->Library();
        const TDdeClient client = library->OpenClient(TDdeClientKind::Other);
        const THConv conv = library->Connect(client, "Vel", "Editor");
        std::vector<double> batches;
        for (size_t batch = 0; batch < 10; ++batch) {
            batches.push_back(Seconds([&] {
                for (size_t i = batch * 1000; i < (batch + 1) * 1000; ++i)
                    if (!library->Execute(client, conv, commands[i]))
                        std::abort();
            }));
        }
        if (app.CurrentDocument()->NoteCount() != 10'000)
            std::abort();
        topic.reset();
        ratios.push_back(batches.back() / batches.front());
        firstSeconds += batches.front();
    }
    char note[80];
    std::snprintf(note, sizeof note, "first 1,000 take %.3g ms", firstSeconds / 7 * 1e3);
    Row("[NoteAdd] 9,001-10,000 / 1-1,000", Summarise(ratios), 1.5, TGoal::AtMost, note);
    return 0;
}

// A CSV file whose notes arrive out of title order, as an import from another program's export
// does: random titles of 10 to 40 letters and texts of about 100 bytes in lines of 10 to 70,
// so that only the count of notes changes between sizes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace Bench {

inline std::string ShuffledCsv(int count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<size_t> titleLength(10, 40), lineLength(10, 70);
    const auto letters = [&](std::string& to, size_t n) {
        for (size_t i = 0; i < n; ++i)
            to += static_cast<char>(letter(random));
    };
    std::string csv;
    for (int i = 0; i < count; ++i) {
        csv += '"';
        letters(csv, titleLength(random));
        csv += '"';
        for (size_t text = 0; text < 100;) {
            const size_t n = lineLength(random);
            csv += ",\"";
            letters(csv, n);
            csv += '"';
            text += n + 2;
        }
        csv += "\r\n";
    }
    return csv;
}

// Writes ShuffledCsv(count) to path; a failed write ends the benchmark.
inline void WriteShuffledCsv(const std::string& path, int count)
{
    const std::string bytes = ShuffledCsv(count);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

} // namespace Bench

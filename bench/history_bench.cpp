// The message history at the size of a long-used one: 100,000 messages (Latin, Cyrillic,
// Japanese and Chinese texts from 50 peers) written through the history's writer, which
// batches them into transactions; then word searches over them, each as the window would
// ask (the newest 100 matches), and one with 1,000 words, as a text pasted into the search
// by mistake. Prints the writing rate and each search's time.
// Goal: every search within 100 ms (the slowest of 10 runs; of 3 for the 1,000 words).
//
// It keeps its file in a folder it makes in the current folder and removes it at the end, so
// run it from a folder on the disk that holds your home.
//
//   history_bench [messages]      (default 100000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchArguments.h"
#include "core/history/HistoryStore.h"
#include "core/history/HistoryWriter.h"

using namespace quorvel;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr double kSearchGoalMs = 100;
constexpr int kSearchRuns = 10;
constexpr std::int64_t kShown = 100;  // the matches a search shows
constexpr std::int64_t kStartMs = 1'700'000'000'000;

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Made-up words of two to four syllables; the same every run.
std::vector<std::string> vocabulary(std::mt19937& random, std::size_t count) {
    static const char* const syllables[] = {"ka", "lo", "mi",  "ren", "sto", "vu",  "pel", "dra", "ni", "tor",
                                            "sa", "me", "qui", "bo",  "zet", "lin", "ar",  "fe",  "gu", "hos"};
    std::vector<std::string> words;
    std::uniform_int_distribution<int> syllable(0, 19), length(2, 4);
    while (words.size() < count) {
        std::string word;
        for (int n = length(random); n > 0; --n)
            word += syllables[syllable(random)];
        words.push_back(std::move(word));
    }
    return words;
}

// Message n: ten to thirty words of the vocabulary (the first ones far more often, as in
// speech), one message in five with a Cyrillic or Japanese phrase, and "quarterly" in one
// message of a hundred.
std::string messageText(std::mt19937& random, const std::vector<std::string>& words, int n) {
    std::uniform_int_distribution<int> count(10, 30);
    std::geometric_distribution<std::size_t> pick(0.01);
    std::string text;
    for (int k = count(random); k > 0; --k) {
        if (!text.empty())
            text.push_back(' ');
        text += words[std::min(pick(random), words.size() - 1)];
    }
    switch (n % 10) {
    case 1:
        text += " Привет, как дела сегодня?";
        break;
    case 2:
        text += " 明日は東京で会いましょう。";
        break;
    case 3:
        text += " 我们明天在北京见面";
        break;
    default:
        break;
    }
    if (n % 100 == 7)
        text += " See the quarterly figures.";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const long long messages = bench::numberArgument(argc, argv, "[messages, default 100000]", 100000, 1);
    const fs::path folder = fs::current_path() / ("history_bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    HistoryOpening opening = HistoryStore::open((folder / "history.db").string());
    if (!opening.store) {
        std::fprintf(stderr, "history_bench: %s\n", opening.error.c_str());
        return 2;
    }
    HistoryStore& store = *opening.store;

    std::mt19937 random(20261213);
    const auto words = vocabulary(random, 3000);
    std::vector<HistoryEntry> entries;
    entries.reserve(static_cast<std::size_t>(messages));
    for (long long n = 0; n < messages; ++n) {
        const std::string peer = "peer" + std::to_string(n % 50);
        entries.push_back({kStartMs + n * 1000,
                           n % 3 == 0 ? HistoryDirection::Sent : HistoryDirection::Received,
                           peer + "@10.0.0." + std::to_string(n % 50),
                           peer,
                           messageText(random, words, static_cast<int>(n)),
                           {}});
    }

    // Written through the writer as the listener hands them over; when its queue is full the
    // producer waits a millisecond and tries again (the listener would count it as dropped).
    std::string failure;
    long long waits = 0;
    const Steady::time_point writeStart = Steady::now();
    bool flushed = false;
    {
        // The producer waits and tries again when the queue is full: what the writer tells of
        // those tries, and of writing working again, is no failure to write.
        const std::string refused = HistoryWriter::droppedText(0).substr(0, 40);
        HistoryWriter writer(store, [&](const std::string& error) {
            if (!error.empty() && error.rfind(refused, 0) != 0)
                failure = error;
        });
        for (HistoryEntry& entry : entries) {
            while (!writer.add(entry)) {
                ++waits;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        flushed = writer.flush(std::chrono::minutes(5));
    }
    const double writeMs = ms(Steady::now() - writeStart);
    const auto size = fs::file_size(folder / "history.db");

    std::printf("history_bench: %lld messages through the writer\n", messages);
    std::printf("  written in                %.0f ms: %.0f messages/s%s\n", writeMs,
                static_cast<double>(messages) * 1000 / writeMs, flushed ? "" : " (NOT all written)");
    std::printf("  queue full, producer waited %lld times for 1 ms\n", waits);
    std::printf("  file                      %.1f MiB\n", static_cast<double>(size) / (1024 * 1024));
    if (!failure.empty())
        std::printf("  write failure: %s\n", failure.c_str());

    struct Search {
        const char* label;
        std::string words;
        int runs = kSearchRuns;
    };
    std::string pasted;
    for (std::size_t n = 0; n < 1000; ++n)
        pasted += words[n % words.size()].substr(0, 3 + n % 3) + ' ';
    const Search searches[] = {
        {"rare word (1 in 100)", "quarterly"},
        {"common word", words[0]},
        {"two common words", words[0] + " " + words[1]},
        {"word prefix", words[2].substr(0, 3)},
        {"Cyrillic, other case", "ПРИВЕТ"},
        {"Japanese word", "東京"},
        {"absent word", "zzyzx"},
        {"1,000 words", pasted, 3},
    };
    bool met = flushed && failure.empty();
    for (const Search& search : searches) {
        std::vector<double> runs;
        std::size_t found = 0;
        for (int run = 0; run < search.runs; ++run) {
            const Steady::time_point start = Steady::now();
            const auto result = store.search(search.words, kShown);
            runs.push_back(ms(Steady::now() - start));
            found = result.value.size();
            if (!result.ok())
                std::printf("  search failed: %s\n", result.error.c_str());
        }
        std::sort(runs.begin(), runs.end());
        const bool ok = runs.back() <= kSearchGoalMs;
        met = met && ok;
        std::printf("  search %-22s %3zu shown, median %6.2f ms, slowest %6.2f ms %s\n", search.label, found,
                    runs[runs.size() / 2], runs.back(), ok ? "" : "(over the goal)");
    }
    std::printf("  goal: every search within %.0f ms: %s\n", kSearchGoalMs, met ? "met" : "MISSED");

    opening.store.reset();
    fs::remove_all(folder);
    return met ? 0 : 1;
}

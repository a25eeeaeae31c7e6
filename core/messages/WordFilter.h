#pragma once
// The word list: unwanted words and phrases, separated by commas and line ends, kept in
// "KillFile.qrk" in the data folder as the user typed them. A message holding one of them
// as a whole word is rejected.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "core/platform/Clock.h"

namespace quorvel {

inline constexpr const char* kWordListFileName = "KillFile.qrk";

// The words of a list text, upper-cased and trimmed, in list order.
class WordList {
public:
    // Words of three bytes and more are filed by their first three bytes, folded into this
    // many buckets.
    static constexpr std::uint32_t kBuckets = 16384;

    WordList() = default;
    explicit WordList(std::string_view listText);

    // The first word of the list found in messageText as a whole word; nothing when there
    // is none. Letters compare without regard to case. Every occurrence of a word is looked
    // at: one counts when the bytes on both sides of it are separators (blank, tab, CR, LF
    // and . , ; ! ? ( ) " ') or the ends of the text.
    std::optional<std::string> findIn(std::string_view messageText) const;
    // The same for a text already upper-cased (toUpperText).
    std::optional<std::string> findInUpper(std::string_view upperText) const;
    bool empty() const { return m_words.empty(); }

private:
    std::vector<std::string> m_words;
    // Words of three bytes and more by their first three bytes (folded into buckets), so a
    // message compares, at each place a word may start, only the words that can begin
    // there: bucket b holds the indices m_bucketWords[m_bucketStart[b] .. m_bucketStart[b + 1])
    // in list order. Shorter words are always searched for.
    std::vector<std::uint32_t> m_bucketStart;
    // The buckets that hold a word: a small table that most places of a message, whose
    // bucket holds none, look at alone.
    std::bitset<kBuckets> m_filledBuckets;
    std::vector<std::uint32_t> m_bucketWords;
    std::vector<std::uint32_t> m_shortWords;
};

// WordList(listText).findIn(messageText).
std::optional<std::string> findUnwantedWord(std::string_view listText, std::string_view messageText);

// The word list file. Its state on disk (which file, size, modification time) is looked at
// with the first message and then at most once a recheckMs, and the file is read and parsed
// again only when that state has changed: a hand edit of the file applies within a second,
// while a burst of arrivals costs neither a file system call nor a parsing per message. The
// program's own settings dialog makes a new WordListFile when it stores the list, so its
// changes apply to the next message. A file that cannot be read rejects nothing.
class WordListFile {
public:
    static constexpr std::int64_t kRecheckMs = 1000;

    explicit WordListFile(std::string path = {}, const Clock& clock = SystemClock::instance())
        : m_path(std::move(path)), m_clock(&clock) {}

    std::optional<std::string> findIn(std::string_view messageText);

private:
    // Looks at the file on disk and reads it again when it has changed.
    void refresh();

    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::int64_t modifiedNs = -1;
        bool operator==(const Stamp&) const = default;
    };

    std::string m_path;
    const Clock* m_clock;
    std::optional<std::int64_t> m_checkedAtMs;  // tick of the last look at the file
    std::optional<Stamp> m_stamp;               // of the file m_words was read from; nothing: none read
    WordList m_words;
    std::string m_upper;  // the message being looked at, upper-cased
};

}  // namespace quorvel

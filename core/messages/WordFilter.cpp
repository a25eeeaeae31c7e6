#include "core/messages/WordFilter.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

#include "core/destination/CopyFiles.h"
#include "core/platform/TextCase.h"

namespace quorvel {
namespace {

constexpr std::string_view kSeparators = " .,;!?()\"'\t\n\r";
constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

bool endsWord(char c) { return c == ',' || c == '\r' || c == '\n' || c == '\0'; }

std::string_view trimmed(std::string_view word) {
    const std::size_t first = word.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return word.substr(first, word.find_last_not_of(kWhiteSpace) - first + 1);
}

// Asked for at every place of every message: one look-up per byte.
constexpr std::array<bool, 256> kIsSeparator = [] {
    std::array<bool, 256> table{};
    for (const char c : kSeparators)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isSeparator(char c) { return kIsSeparator[static_cast<unsigned char>(c)]; }

// Whether some occurrence of word in text stands as a whole word: one inside a longer word
// does not hide a whole one further on. Occurrences may overlap, so the search goes on from
// the byte after each ("A A" stands whole in "XA A A" only from its second place).
bool occursAsWholeWord(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || isSeparator(text[at - 1])) && (end == text.size() || isSeparator(text[end])))
            return true;
    }
    return false;
}

std::uint32_t byteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// Words are filed by their first three bytes, folded into WordList::kBuckets buckets.
std::uint32_t bucketAt(std::string_view text, std::size_t i) {
    return ((byteAt(text, i) * 131u + byteAt(text, i + 1)) * 131u + byteAt(text, i + 2)) % WordList::kBuckets;
}

}  // namespace

WordList::WordList(std::string_view listText) {
    const std::string list = toUpperText(listText);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = start;
        while (end < list.size() && !endsWord(list[end]))
            ++end;
        const std::string_view word = trimmed(std::string_view(list).substr(start, end - start));
        if (!word.empty())
            m_words.emplace_back(word);
        start = end + 1;
    }
    // Words of three bytes and more grouped by bucket, in list order within each.
    m_bucketStart.assign(kBuckets + 1, 0);
    for (std::uint32_t i = 0; i < m_words.size(); ++i) {
        if (m_words[i].size() < 3)
            m_shortWords.push_back(i);
        else
            ++m_bucketStart[bucketAt(m_words[i], 0) + 1];
    }
    for (std::uint32_t b = 0; b < kBuckets; ++b) {
        if (m_bucketStart[b + 1] > 0)
            m_filledBuckets.set(b);
        m_bucketStart[b + 1] += m_bucketStart[b];
    }
    m_bucketWords.resize(m_bucketStart[kBuckets]);
    std::vector<std::uint32_t> next(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (std::uint32_t i = 0; i < m_words.size(); ++i) {
        if (m_words[i].size() >= 3)
            m_bucketWords[next[bucketAt(m_words[i], 0)]++] = i;
    }
}

std::optional<std::string> WordList::findIn(std::string_view messageText) const {
    if (m_words.empty())
        return std::nullopt;
    return findInUpper(toUpperText(messageText));
}

// A whole word of three bytes and more starts where a separator or the text's start is
// before it, and its first three bytes file it in the bucket of that place: only the words
// of those buckets are compared, and only there. Short words are searched for. Of all the
// words found the first in list order wins, so each search stops at the best found so far.
std::optional<std::string> WordList::findInUpper(std::string_view text) const {
    if (m_words.empty())
        return std::nullopt;
    std::uint32_t best = static_cast<std::uint32_t>(m_words.size());
    for (const std::uint32_t index : m_shortWords) {
        if (occursAsWholeWord(text, m_words[index])) {
            best = index;
            break;
        }
    }
    for (std::size_t at = 0; !m_bucketWords.empty() && at + 2 < text.size(); ++at) {
        if (at > 0 && !isSeparator(text[at - 1]))
            continue;
        const std::uint32_t bucket = bucketAt(text, at);
        if (!m_filledBuckets.test(bucket))
            continue;
        for (std::uint32_t k = m_bucketStart[bucket]; k < m_bucketStart[bucket + 1] && m_bucketWords[k] < best; ++k) {
            const std::string& word = m_words[m_bucketWords[k]];
            const std::size_t end = at + word.size();
            if (text.compare(at, word.size(), word) == 0 && (end == text.size() || isSeparator(text[end]))) {
                best = m_bucketWords[k];
                break;
            }
        }
    }
    if (best == m_words.size())
        return std::nullopt;
    return m_words[best];
}

std::optional<std::string> findUnwantedWord(std::string_view listText, std::string_view messageText) {
    return WordList(listText).findIn(messageText);
}

std::optional<std::string> WordListFile::findIn(std::string_view messageText) {
    const std::int64_t now = m_clock->tickMs();
    if (!m_checkedAtMs || now - *m_checkedAtMs >= kRecheckMs || now < *m_checkedAtMs) {
        m_checkedAtMs = now;
        refresh();
    }
    if (!m_stamp || m_words.empty())
        return std::nullopt;
    toUpperText(messageText, m_upper);
    return m_words.findInUpper(m_upper);
}

void WordListFile::refresh() {
    struct stat st {};
    if (m_path.empty() || ::stat(m_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_stamp.reset();
        return;
    }
    const Stamp seen{st.st_dev, st.st_ino, st.st_size,
                     std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    if (m_stamp != seen) {
        const std::optional<std::string> list = readCopyFile(m_path);
        if (!list) {
            m_stamp.reset();
            return;
        }
        m_words = WordList(*list);
        m_stamp = seen;
    }
}

}  // namespace quorvel

#include "core/messages/WordFilter.h"

#include <algorithm>
#include <bitset>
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

bool isSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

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

// Words are filed by their first three bytes, folded into this many buckets; a message
// then looks only at the words that begin with one of its own runs of three bytes.
constexpr std::uint32_t kBuckets = 16384;

std::uint32_t byteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

std::uint32_t bucketAt(std::string_view text, std::size_t i) {
    return ((byteAt(text, i) * 131u + byteAt(text, i + 1)) * 131u + byteAt(text, i + 2)) % kBuckets;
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
    for (std::uint32_t b = 0; b < kBuckets; ++b)
        m_bucketStart[b + 1] += m_bucketStart[b];
    m_bucketWords.resize(m_bucketStart[kBuckets]);
    std::vector<std::uint32_t> next(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (std::uint32_t i = 0; i < m_words.size(); ++i) {
        if (m_words[i].size() >= 3)
            m_bucketWords[next[bucketAt(m_words[i], 0)]++] = i;
    }
}

// The words that can occur in the text (the short ones, and those whose first three bytes
// the text holds somewhere) are looked at in list order; the first whole word wins.
std::optional<std::string> WordList::findIn(std::string_view messageText) const {
    if (m_words.empty())
        return std::nullopt;
    const std::string text = toUpperText(messageText);
    std::vector<std::uint32_t> candidates = m_shortWords;
    if (m_bucketWords.size() > 0 && text.size() >= 3) {
        std::bitset<kBuckets> gathered;
        for (std::size_t i = 0; i + 2 < text.size(); ++i) {
            const std::uint32_t bucket = bucketAt(text, i);
            if (gathered.test(bucket))
                continue;
            gathered.set(bucket);
            candidates.insert(candidates.end(), m_bucketWords.begin() + m_bucketStart[bucket],
                              m_bucketWords.begin() + m_bucketStart[bucket + 1]);
        }
        std::sort(candidates.begin(), candidates.end());
    }
    for (const std::uint32_t index : candidates) {
        if (occursAsWholeWord(text, m_words[index]))
            return m_words[index];
    }
    return std::nullopt;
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
    if (!m_stamp)
        return std::nullopt;
    return m_words.findIn(messageText);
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

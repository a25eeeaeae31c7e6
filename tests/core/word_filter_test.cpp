// The word list: which word of the list a message holds as a whole word, and the list file
// followed within a second of a change.
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/destination/CopyFiles.h"
#include "core/messages/WordFilter.h"
#include "support/FixedTime.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

struct WordCase {
    const char* label;
    std::string list;
    std::string message;
    std::optional<std::string> word;  // the unwanted word found, upper-cased and trimmed
};

void PrintTo(const WordCase& c, std::ostream* out) { *out << c.label; }

class WordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordTest, FindsTheFirstListedWholeWord) {
    const WordCase& c = GetParam();
    EXPECT_EQ(findUnwantedWord(c.list, c.message), c.word);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordTest,
    ::testing::Values(
        WordCase{"PhraseInOtherCase", "spam, free money\r\n", "Get FREE MONEY now!", "FREE MONEY"},
        WordCase{"WordStartingALongerWord", "spam\r\n", "spammer here", std::nullopt},
        WordCase{"WordInParentheses", "spam\r\n", "(spam)", "SPAM"}, WordCase{"WholeText", "spam\r\n", "spam", "SPAM"},
        WordCase{"HyphenIsNoSeparator", "spam\r\n", "spam-filter", std::nullopt},
        WordCase{"WholeWordAfterItInsideALongerOne", "spam\r\n", "spammer spam", "SPAM"},
        WordCase{"WholeWordAfterItInsideSeveral", "spam", "spammer, antispam; spam-free (spam)", "SPAM"},
        WordCase{"EveryOccurrenceInsideLongerWords", "spam", "spammer antispam spam-free", std::nullopt},
        WordCase{"PhraseAfterItInsideALongerOne", "free money", "free moneybags, free money", "FREE MONEY"},
        WordCase{"OverlappingOccurrences", "a a", "xa a a", "A A"}, WordCase{"EmptyList", "", "spam", std::nullopt},
        WordCase{"OnlyCommasAndBlankLines", ",,\r\n\r\n , \r\n,\r\n", "a , b", std::nullopt},
        WordCase{"EveryListedSeparator", "spam", "a.spam;b", "SPAM"},
        WordCase{"BlanksTabsAndQuotes", "spam", "\"spam'\tx", "SPAM"},
        WordCase{"LineBreaks", "spam", "Hi\r\nspam\r\nBye", "SPAM"},
        WordCase{"DigitIsNoSeparator", "spam", "1spam", std::nullopt},
        WordCase{"SlashIsNoSeparator", "spam", "spam/x", std::nullopt},
        WordCase{"ColonIsNoSeparator", "spam", "x:spam", std::nullopt},
        WordCase{"LastWordWithoutLineEnd", "ham,\r\n  eggs  ", "ham and eggs", "HAM"},
        WordCase{"FirstListedWordWins", "eggs,ham", "ham and eggs", "EGGS"},
        WordCase{"LoneLineFeedAndNulSeparateWords", std::string("ham\neggs\0bacon", 14), "bacon!", "BACON"},
        WordCase{"TrimmedTabs", "\tham\t", "ham", "HAM"},
        WordCase{"NonAsciiLettersInOtherCase", "gr\xc3\xbc\xc3\x9f", "GR\xc3\x9c\xc3\x9f Gott", "GR\xc3\x9c\xc3\x9f"},
        WordCase{"CyrillicInOtherCase", "\xd1\x81\xd0\xbf\xd0\xb0\xd0\xbc", "\xd0\xa1\xd0\x9f\xd0\x90\xd0\x9c!",
                 "\xd0\xa1\xd0\x9f\xd0\x90\xd0\x9c"},
        WordCase{"NonAsciiLetterIsNoSeparator", "spam", "spam\xc3\xa4", std::nullopt}),
    [](const auto& row) { return std::string(row.param.label); });

class WordListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("word-filter-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string path() const { return (m_folder / kWordListFileName).string(); }

    fs::path m_folder;
};

// A change of the file applies to the first message a recheck interval after it, whether
// the file is rewritten in place or replaced by another file of the same size.
TEST_F(WordListFileTest, ChangeAppliesWithinTheRecheckInterval) {
    test::FixedClock clock;
    quorvel::WordListFile list(path(), clock);
    const auto later = [&] { clock.tick += WordListFile::kRecheckMs; };
    EXPECT_EQ(list.findIn("spam"), std::nullopt) << "a missing list rejects nothing";

    ASSERT_TRUE(writeCopyFile(path(), "spam"));
    later();
    EXPECT_EQ(list.findIn("spam"), "SPAM");
    ASSERT_TRUE(writeCopyFile(path(), "ham\r\neggs"));
    later();
    EXPECT_EQ(list.findIn("spam"), std::nullopt);
    EXPECT_EQ(list.findIn("eggs"), "EGGS");

    const std::string other = (m_folder / "other").string();
    ASSERT_TRUE(writeCopyFile(other, "ham\r\nbeer"));
    fs::rename(other, path());
    later();
    EXPECT_EQ(list.findIn("eggs"), std::nullopt);
    EXPECT_EQ(list.findIn("beer"), "BEER");

    fs::remove(path());
    later();
    EXPECT_EQ(list.findIn("beer"), std::nullopt) << "a removed list rejects nothing";
    fs::create_directory(path());
    later();
    EXPECT_EQ(list.findIn("beer"), std::nullopt) << "an unreadable list rejects nothing";
}

// Between rechecks the file is not looked at: messages in a burst cost no file system call,
// and the list read first holds until the interval has passed.
TEST_F(WordListFileTest, FileIsNotLookedAtBeforeTheIntervalEnds) {
    test::FixedClock clock;
    quorvel::WordListFile list(path(), clock);
    ASSERT_TRUE(writeCopyFile(path(), "spam"));
    EXPECT_EQ(list.findIn("spam"), "SPAM");

    fs::remove(path());
    clock.tick += WordListFile::kRecheckMs - 1;
    EXPECT_EQ(list.findIn("spam"), "SPAM") << "looked at the file again within the interval";
    clock.tick += 1;
    EXPECT_EQ(list.findIn("spam"), std::nullopt);

    ASSERT_TRUE(writeCopyFile(path(), "eggs"));
    EXPECT_EQ(list.findIn("eggs"), std::nullopt);
    EXPECT_EQ(quorvel::WordListFile(path(), clock).findIn("eggs"), "EGGS") << "a new one reads the file at once";
}

// Words ruled out by their letter pairs and words that are searched give the same first match.
TEST(WordList, LongListFindsTheFirstWholeWordInListOrder) {
    std::string listText;
    for (int i = 0; i < 1000; ++i)
        listText += "word" + std::to_string(i) + ",";
    listText += "x,free money,spam";
    const quorvel::WordList list(listText);
    EXPECT_EQ(list.findIn("Get FREE MONEY now, spam"), "FREE MONEY");
    EXPECT_EQ(list.findIn("just x"), "X");
    EXPECT_EQ(list.findIn("word999 and word1000"), "WORD999");
    EXPECT_EQ(list.findIn("word10000 is no word"), std::nullopt);
}

}  // namespace
}  // namespace quorvel

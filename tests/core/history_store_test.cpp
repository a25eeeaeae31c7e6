// The message history's store: words found in every script and case, conversations in
// order, the age limit, and files it cannot use refused and left exactly as they were.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/history/HistoryStore.h"
#include "support/BoundUser.h"
#include "support/HistoryLockHolder.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1'780'000'000'000;  // a time in 2026, in ms
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own, removed with everything in it.
class HistoryStoreTest : public ::testing::Test {
protected:
    HistoryStoreTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("history-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(folder);
        path = (folder / "history.db").string();
    }
    ~HistoryStoreTest() override {
        ::chmod(folder.c_str(), 0700);
        fs::remove_all(folder);
    }

    // Everything the history keeps on disk: the file and its journal.
    std::string storedBytes() const { return fileBytes(path) + fileBytes(path + "-wal"); }

    std::unique_ptr<HistoryStore> open() {
        HistoryOpening opening = HistoryStore::open(path);
        EXPECT_TRUE(opening.store) << opening.error;
        EXPECT_EQ(opening.readOnlyNote, "");
        return std::move(opening.store);
    }

    fs::path folder;
    std::string path;
};

HistoryEntry received(std::int64_t timeMs, const std::string& peer, const std::string& text) {
    return {timeMs, HistoryDirection::Received, peer, peer + " (name)", text, {}};
}

std::vector<std::string> texts(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> result;
    for (const HistoryEntry& entry : entries)
        result.push_back(entry.text);
    return result;
}

struct SearchCase {
    const char* name;
    std::string_view words;
    std::vector<std::string> found;  // newest first
};

// The texts, oldest first; each a minute after the one before.
const std::vector<std::string> kTexts = {
    "Meeting at noon tomorrow", "ПРИВЕТ, как дела?",    "Καλημέρα σας",      "Le café est prêt",
    "明天在东京见面",           "東京タワーに行きます", "회의는 내일입니다", "e-mail me—soon",
};

TEST_F(HistoryStoreTest, SearchFindsWordsInEveryScriptAndCase) {
    auto store = open();
    ASSERT_TRUE(store);
    std::vector<HistoryEntry> entries;
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        entries.push_back(received(kNow + std::int64_t(i) * 60000, "peer", kTexts[i]));
    ASSERT_EQ(store->insert(entries), "");

    const SearchCase cases[] = {
        {"latinUpper", "MEETING", {"Meeting at noon tomorrow"}},
        {"latinPrefix", "meet", {"Meeting at noon tomorrow"}},
        {"everyWord", "noon meeting", {"Meeting at noon tomorrow"}},
        {"notEveryWord", "meeting café", {}},
        {"cyrillicLower", "привет", {"ПРИВЕТ, как дела?"}},
        {"cyrillicUpper", "КАК", {"ПРИВЕТ, как дела?"}},
        {"greekUpper", "ΚΑΛΗΜΈΡΑ", {"Καλημέρα σας"}},
        {"accentLeftOut", "cafe", {"Le café est prêt"}},
        {"accentUpper", "PRÊT", {"Le café est prêt"}},
        {"chineseWord", "东京", {"明天在东京见面"}},
        {"kanjiWord", "東京", {"東京タワーに行きます"}},
        {"oneHanCharacter", "京", {"東京タワーに行きます", "明天在东京见面"}},
        {"hanNotTogether", "天京", {}},
        {"katakana", "タワー", {"東京タワーに行きます"}},
        {"hangulInWord", "내일", {"회의는 내일입니다"}},
        {"hyphenated", "e-mail", {"e-mail me—soon"}},
        {"acrossDash", "me—soon", {"e-mail me—soon"}},
        {"quoteInWord", "\"noon", {"Meeting at noon tomorrow"}},
        {"operatorWord", "NOT", {}},
        {"punctuationOnly", "!! meeting", {"Meeting at noon tomorrow"}},
        {"noWords", "  \t ", {}},
        // Pasted with controls: a NUL would end the query's text early, and the search fail.
        {"nulBetweenWords", std::string_view("noon\0meeting", 13), {"Meeting at noon tomorrow"}},
        {"nulAlone", std::string_view("\0", 1), {}},
        {"controls", "\x1bnoon\x07meeting\x7f", {"Meeting at noon tomorrow"}},
        {"absent", "zebra", {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = store->search(c.words, 10);
        EXPECT_EQ(found.error, "");
        EXPECT_EQ(texts(found.value), c.found);
    }
}

// A text pasted into the search by mistake is not a thousand scans of the index: the first
// distinct words are searched (one given twice, in any case, counts once), and the note
// says the rest were left out.
TEST_F(HistoryStoreTest, SearchTakesTheFirstWordsAndSaysSo) {
    auto store = open();
    ASSERT_TRUE(store);
    std::string many;  // w0 ... w39
    for (int i = 0; i < 40; ++i)
        many += " w" + std::to_string(i);
    ASSERT_EQ(store->insert({received(kNow, "peer", "first" + many), received(kNow + 1, "peer", "second")}), "");
    const std::string cut = "Only the first 32 words were searched.";

    const auto all = store->search(many, 10);
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(texts(all.value), std::vector<std::string>{"first" + many});
    EXPECT_EQ(all.note, cut);

    // The words past the first 32 are not looked for: "absent" does not empty the result.
    std::string first32;
    for (int i = 0; i < 32; ++i)
        first32 += " w" + std::to_string(i) + " W" + std::to_string(i);
    const auto exact = store->search(first32, 10);
    EXPECT_EQ(texts(exact.value), std::vector<std::string>{"first" + many});
    EXPECT_EQ(exact.note, "");
    const auto past = store->search(first32 + " absent", 10);
    EXPECT_EQ(texts(past.value), std::vector<std::string>{"first" + many});
    EXPECT_EQ(past.note, cut);

    std::string thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += "Second second ";
    const auto repeated = store->search(thousand, 10);
    EXPECT_EQ(texts(repeated.value), std::vector<std::string>{"second"});
    EXPECT_EQ(repeated.note, "");
}

TEST_F(HistoryStoreTest, SearchGivesTheNewestFirstUpToTheLimit) {
    auto store = open();
    ASSERT_TRUE(store);
    // Added out of time order, over two batches.
    ASSERT_EQ(store->insert({received(kNow + 3, "a", "hello 3"), received(kNow + 1, "b", "hello 1")}), "");
    ASSERT_EQ(store->insert({received(kNow + 5, "c", "hello 5"), received(kNow + 4, "a", "hello 4"),
                             received(kNow + 2, "b", "hello 2")}),
              "");
    EXPECT_EQ(texts(store->search("hello", 3).value), (std::vector<std::string>{"hello 5", "hello 4", "hello 3"}));
    EXPECT_EQ(store->search("hello", 100).value.size(), 5u);
    EXPECT_TRUE(store->search("hello", 0).value.empty());
}

// Entry ids follow time, with room for thousands at one millisecond; more than that, or
// times far outside the usual, are still kept.
TEST_F(HistoryStoreTest, EntriesAtAnyTimeAreKept) {
    auto store = open();
    ASSERT_TRUE(store);
    std::vector<HistoryEntry> sameMs;
    for (int i = 0; i < 4100; ++i)
        sameMs.push_back(received(kNow, "busy", "burst " + std::to_string(i)));
    ASSERT_EQ(store->insert(sameMs), "");
    ASSERT_EQ(store->insert({received(-5, "odd", "before the epoch"), received(0, "odd", "at the epoch"),
                             received(std::int64_t{1} << 60, "odd", "far future")}),
              "");
    const auto busy = store->conversation("busy", 5000);
    EXPECT_EQ(busy.value, sameMs);
    EXPECT_EQ(texts(store->conversation("odd", 10).value),
              (std::vector<std::string>{"before the epoch", "at the epoch", "far future"}));
    EXPECT_EQ(store->search("burst", 5000).value.size(), 4100u);
    EXPECT_EQ(texts(store->search("epoch", 10).value), (std::vector<std::string>{"at the epoch", "before the epoch"}));
}

TEST_F(HistoryStoreTest, ConversationsNewestFirstWithTheirMessagesInOrder) {
    auto store = open();
    ASSERT_TRUE(store);
    HistoryEntry sentToGroup{kNow + 30, HistoryDirection::Sent,  "Friends", "Friends",
                             "to all",  {"10.0.0.7", "10.0.0.9"}};
    HistoryEntry sentConfirmed{kNow + 10, HistoryDirection::Sent, "bob@10.0.0.2", "Bob", "hi bob", {}};
    ASSERT_EQ(store->insert({received(kNow + 20, "bob@10.0.0.2", "first"), sentConfirmed,
                             received(kNow + 5, "ann@10.0.0.1", "early")}),
              "");
    HistoryEntry renamed = received(kNow + 40, "bob@10.0.0.2", "latest");
    renamed.peerName = "Robert";
    ASSERT_EQ(store->insert({sentToGroup, renamed}), "");

    const auto conversations = store->conversations();
    ASSERT_EQ(conversations.error, "");
    const std::vector<HistoryConversation> expected = {
        {"bob@10.0.0.2", "Robert", 3, kNow + 40},
        {"Friends", "Friends", 1, kNow + 30},
        {"ann@10.0.0.1", "ann@10.0.0.1 (name)", 1, kNow + 5},
    };
    EXPECT_EQ(conversations.value, expected);

    const auto bob = store->conversation("bob@10.0.0.2", 10);
    EXPECT_EQ(texts(bob.value), (std::vector<std::string>{"hi bob", "first", "latest"}));
    ASSERT_EQ(bob.value.size(), 3u);
    EXPECT_EQ(bob.value[0], sentConfirmed);
    EXPECT_EQ(texts(store->conversation("bob@10.0.0.2", 1, 1).value), (std::vector<std::string>{"first"}));
    EXPECT_EQ(texts(store->conversation("bob@10.0.0.2", 5, 2).value), (std::vector<std::string>{"latest"}));
    // A send's unconfirmed addresses come back as they were given.
    const auto group = store->conversation("Friends", 10);
    ASSERT_EQ(group.value.size(), 1u);
    EXPECT_EQ(group.value[0], sentToGroup);
    EXPECT_FALSE(group.value[0].confirmed());
    EXPECT_TRUE(store->conversation("nobody", 10).value.empty());
}

// What a colleague sent and what was sent to him after choosing him among the copies found
// (his host with the default port written) are one conversation, read from rows as they
// were written: nothing in the file is rewritten.
TEST_F(HistoryStoreTest, OneHostAndPortIsOneConversationWhateverTheKeySays) {
    auto store = open();
    ASSERT_TRUE(store);
    HistoryEntry toBob{kNow + 20, HistoryDirection::Sent, "pc-bob/10.81.0.2:7777", "pc-bob/10.81.0.2:7777", "hi", {}};
    HistoryEntry toOtherCopy{
        kNow + 30, HistoryDirection::Sent, "pc-bob/10.81.0.2:7778", "pc-bob/10.81.0.2:7778", "other copy", {}};
    ASSERT_EQ(store->insert({received(kNow + 10, "pc-bob/10.81.0.2", "hello"), toBob, toOtherCopy,
                             received(kNow + 40, "PC-BOB/10.81.0.2", "again")}),
              "");

    const std::vector<HistoryConversation> expected = {
        {"PC-BOB/10.81.0.2", "PC-BOB/10.81.0.2 (name)", 3, kNow + 40},
        {"pc-bob/10.81.0.2:7778", "pc-bob/10.81.0.2:7778", 1, kNow + 30},
    };
    EXPECT_EQ(store->conversations().value, expected);
    // Any key of the conversation reads all of it, in time order, a page at a time.
    for (const char* key : {"pc-bob/10.81.0.2", "pc-bob/10.81.0.2:7777", "Bob/10.81.0.2;"})
        EXPECT_EQ(texts(store->conversation(key, 10).value), (std::vector<std::string>{"hello", "hi", "again"})) << key;
    EXPECT_EQ(texts(store->conversation("pc-bob/10.81.0.2", 1, 1).value), (std::vector<std::string>{"hi"}));
    EXPECT_EQ(texts(store->conversation("10.81.0.2:7778", 10).value), (std::vector<std::string>{"other copy"}));
    // The rows keep the keys they were written with.
    EXPECT_EQ(store->search("hi", 10).value, (std::vector<HistoryEntry>{toBob}));

    // With "TCP Port" 7778, a key without a port reaches 7778 instead.
    store->setDefaultPort(7778);
    const std::vector<HistoryConversation> at7778 = {
        {"PC-BOB/10.81.0.2", "PC-BOB/10.81.0.2 (name)", 3, kNow + 40},
        {"pc-bob/10.81.0.2:7777", "pc-bob/10.81.0.2:7777", 1, kNow + 20},
    };
    EXPECT_EQ(store->conversations().value, at7778);
    EXPECT_EQ(texts(store->conversation("pc-bob/10.81.0.2", 10).value),
              (std::vector<std::string>{"hello", "other copy", "again"}));
}

TEST_F(HistoryStoreTest, ForgetsWhatIsOlderThanTheAgeLimit) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->insert({received(kNow - 10 * kDayMs, "old", "ancient words"),
                             received(kNow - 7 * kDayMs - 1, "old", "ancient too"),
                             received(kNow - 7 * kDayMs, "edge", "ancient edge"),
                             received(kNow - 3600000, "new", "ancient recent")}),
              "");
    const auto removed = store->forgetOlderThan(7, kNow);
    EXPECT_EQ(removed.error, "");
    EXPECT_EQ(removed.value, 2);
    // The index forgets them too.
    EXPECT_EQ(texts(store->search("ancient", 10).value), (std::vector<std::string>{"ancient recent", "ancient edge"}));
    const auto conversations = store->conversations().value;
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_EQ(conversations[0].peerKey, "new");
    EXPECT_EQ(conversations[1].peerKey, "edge");

    const auto refused = store->forgetOlderThan(-1, kNow);
    EXPECT_NE(refused.error, "");
    EXPECT_EQ(store->search("ancient", 10).value.size(), 2u);
}

TEST_F(HistoryStoreTest, ClearRemovesEverythingAndTheStoreGoesOn) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->insert({received(kNow, "a", "before clearing")}), "");
    ASSERT_EQ(store->clear(), "");
    EXPECT_TRUE(store->conversations().value.empty());
    EXPECT_TRUE(store->search("before", 10).value.empty());
    ASSERT_EQ(store->insert({received(kNow + 1, "a", "after clearing")}), "");
    EXPECT_EQ(texts(store->search("clearing", 10).value), (std::vector<std::string>{"after clearing"}));
}

// count messages from bob a millisecond apart from firstMs on, with words found nowhere else.
std::vector<HistoryEntry> secrets(int count, std::int64_t firstMs) {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(received(firstMs + i, "bob", "Zanzibarian passphrase number " + std::to_string(i)));
    return entries;
}

// Clearing is what a user does to have the messages gone: nothing of them stays readable
// in the file or its journal, neither the texts nor their indexed words.
TEST_F(HistoryStoreTest, ClearedMessagesLeaveNoTraceInTheFiles) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->insert(secrets(500, kNow)), "");
    ASSERT_EQ(store->clear(), "");
    const std::string bytes = storedBytes();
    EXPECT_EQ(bytes.find("Zanzibarian"), std::string::npos);
    EXPECT_EQ(bytes.find("zanzibarian"), std::string::npos);
    EXPECT_EQ(bytes.find("passphrase"), std::string::npos);
    ASSERT_EQ(store->insert({received(kNow + 1000, "bob", "after clearing")}), "");
    EXPECT_EQ(texts(store->search("clearing", 10).value), (std::vector<std::string>{"after clearing"}));
}

// Forgotten messages are gone from the file and its journal too: their texts are not left
// in freed pages (the index keeps no whole texts, only words).
TEST_F(HistoryStoreTest, ForgottenTextsLeaveNoTraceInTheFiles) {
    auto store = open();
    ASSERT_TRUE(store);
    std::vector<HistoryEntry> entries = secrets(300, kNow - 30 * kDayMs);
    entries.push_back(received(kNow, "bob", "Kept for a while"));
    ASSERT_EQ(store->insert(entries), "");
    ASSERT_EQ(store->forgetOlderThan(7, kNow).value, 300);
    const std::string bytes = storedBytes();
    EXPECT_EQ(bytes.find("Zanzibarian passphrase"), std::string::npos);
    EXPECT_NE(bytes.find("Kept for a while"), std::string::npos);
}

// The window reads through a connection of its own while the writer adds and the Interface
// page clears through others; the newest id tells it when to read again.
TEST_F(HistoryStoreTest, NewestIdTellsAnotherConnectionOfEveryChange) {
    auto writer = open();
    auto reader = open();
    ASSERT_TRUE(writer && reader);
    EXPECT_EQ(reader->newestId().value, 0);
    ASSERT_EQ(writer->insert({received(kNow, "a", "first")}), "");
    const std::int64_t first = reader->newestId().value;
    EXPECT_GT(first, 0);
    ASSERT_EQ(writer->insert({received(kNow + 1, "a", "second")}), "");
    EXPECT_GT(reader->newestId().value, first);
    ASSERT_EQ(writer->clear(), "");
    EXPECT_EQ(reader->newestId().value, 0);
}

TEST_F(HistoryStoreTest, NewFileIsPrivateAndKeepsItsEntries) {
    path = (folder / "deeper" / "history.db").string();
    {
        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_EQ(store->insert({received(kNow, "a", "kept across opening")}), "");
    }
    struct stat file {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    struct stat parent {};
    ASSERT_EQ(::stat((folder / "deeper").c_str(), &parent), 0);
    EXPECT_EQ(parent.st_mode & 0777, 0700u);

    auto again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(texts(again->search("kept", 10).value), (std::vector<std::string>{"kept across opening"}));
}

// Runs sql on a new SQLite file at path (another program's database).
void makeDatabase(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

struct RefusedCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* says;
};

TEST_F(HistoryStoreTest, FilesItCannotUseAreRefusedAndLeftUnchanged) {
    const auto ourFile = [this](const std::string& target) {
        HistoryOpening opening = HistoryStore::open(target);
        ASSERT_TRUE(opening.store) << opening.error;
        std::vector<HistoryEntry> entries;
        for (int i = 0; i < 200; ++i)
            entries.push_back(received(kNow + i, "peer", "message number " + std::to_string(i)));
        ASSERT_EQ(opening.store->insert(entries), "");
    };
    const RefusedCase cases[] = {
        {"notADatabase",
         [](const std::string& target) { std::ofstream(target) << "These are notes, not a database.\n"; },
         "is damaged or is not a message history"},
        {"truncated",
         [&](const std::string& target) {
             ourFile(target);
             fs::resize_file(target, fs::file_size(target) / 2);
         },
         "is damaged or is not a message history"},
        {"anotherProgramsTables",
         [](const std::string& target) { makeDatabase(target, "CREATE TABLE contacts (name TEXT);"); },
         "is a database of another program"},
        {"anotherProgramsMark",
         [](const std::string& target) {
             makeDatabase(target, "PRAGMA application_id = 7; PRAGMA user_version = 1; CREATE TABLE entries (x);");
         },
         "is a database of another program"},
        {"ourTablesBesideOthers",
         [&](const std::string& target) {
             ourFile(target);
             makeDatabase(target, "CREATE TABLE contacts (name TEXT);");
         },
         "is a database of another program"},
        {"tablesMissing",
         [&](const std::string& target) {
             ourFile(target);
             makeDatabase(target, "DROP TABLE entries_words;");
         },
         "is damaged or is not a message history"},
        {"newerSchema",
         [&](const std::string& target) {
             ourFile(target);
             makeDatabase(target, "PRAGMA user_version = 2;");
         },
         "was written by a newer version of the program (schema 2)"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path caseFolder = folder / c.name;
        fs::create_directories(caseFolder);
        const std::string target = (caseFolder / "history.db").string();
        c.make(target);
        const std::string before = fileBytes(target);
        ASSERT_FALSE(before.empty());

        HistoryOpening opening = HistoryStore::open(target);
        EXPECT_FALSE(opening.store);
        EXPECT_NE(opening.error.find(target), std::string::npos) << opening.error;
        EXPECT_NE(opening.error.find(c.says), std::string::npos) << opening.error;
        EXPECT_NE(opening.error.find("left unchanged"), std::string::npos) << opening.error;
        EXPECT_EQ(fileBytes(target), before);
        // Nothing was left beside it either.
        EXPECT_EQ(std::distance(fs::directory_iterator(caseFolder), fs::directory_iterator()), 1);
    }
}

// A history in a folder that cannot be changed (a home mounted read-only): it opens to read,
// with a note saying why, finds what it holds, refuses every change, and the file stays as
// it was.
TEST_F(HistoryStoreTest, FileThatCannotBeWrittenOpensToRead) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_EQ(store->insert({received(kNow, "a", "readable words")}), "");
    }
    const std::string before = fileBytes(path);
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(folder.c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(path.c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);

    const int status = test::runAsUserBoundByPermissions([&] {
        HistoryOpening opening = HistoryStore::open(path);
        if (!opening.store)
            return 1;
        if (!opening.store->readOnly() || opening.readOnlyNote.find(std::strerror(EACCES)) == std::string::npos ||
            opening.readOnlyNote.find(path) == std::string::npos)
            return 2;
        if (texts(opening.store->search("readable", 10).value) != std::vector<std::string>{"readable words"})
            return 3;
        if (opening.store->insert({received(kNow + 1, "a", "more")}).find("can only be read") == std::string::npos)
            return 4;
        if (opening.store->clear().empty() || !opening.store->forgetOlderThan(0, kNow + 10).error.size())
            return 5;
        return 0;
    });
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(status, 0) << "1: not opened, 2: no note, 3: not read, 4: insert taken, 5: removal taken, "
                            "100: no nobody";
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Something other than a file where the history belongs: what it is is said, and it is
// never opened (a named pipe would block, or give a bare "disk I/O error").
TEST_F(HistoryStoreTest, WhatIsNoFileIsNamedAndNeverOpened) {
    struct Case {
        const char* name;
        std::function<void(const std::string& target)> make;
        const char* says;
    };
    const Case cases[] = {
        {"folder", [](const std::string& target) { fs::create_directory(target); }, "is a folder"},
        {"fifo", [](const std::string& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); },
         "is a named pipe (FIFO)"},
        {"device", [](const std::string& target) { fs::create_symlink("/dev/null", target); }, "is a device"},
        {"socket",
         [](const std::string& target) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(target.size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, target.c_str());
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "is a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path caseFolder = folder / c.name;
        fs::create_directories(caseFolder);
        const std::string target = (caseFolder / "h.db").string();
        c.make(target);
        // There is something: whoever asks first is told what, not "no history yet".
        EXPECT_TRUE(HistoryStore::exists(target));
        HistoryOpening openings[] = {HistoryStore::open(target), HistoryStore::openToRead(target)};
        for (const HistoryOpening& opening : openings) {
            EXPECT_FALSE(opening.store);
            EXPECT_FALSE(opening.held);
            EXPECT_EQ(opening.error,
                      "The history file " + target + " " + c.says + ", not a message history; it was left unchanged.");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(caseFolder), fs::directory_iterator()), 1);
    }
}

// Another program holding the file locked: told as held, naming the lock and its holder,
// never as damaged; the file is left as it was and opens once the lock goes.
TEST_F(HistoryStoreTest, AFileAnotherProgramHoldsLockedIsToldAsHeld) {
    struct Case {
        const char* name;
        const char* sql;
        bool readable;  // whether reading only still works
    };
    const Case cases[] = {
        // A rollback journal's writer, done writing: no connection may read.
        {"rollbackExclusive", "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE; DELETE FROM entries;", false},
        // A rollback journal's writer, still writing: reading works, switching to WAL does not.
        {"rollbackReserved", "PRAGMA journal_mode = DELETE; BEGIN IMMEDIATE; DELETE FROM entries;", true},
        // WAL, but the other connection keeps the file to itself.
        {"walExclusive", "PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; DELETE FROM entries;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto store = open();
            ASSERT_TRUE(store);
            ASSERT_EQ(store->insert({received(kNow, "a", "kept words")}), "");
        }
        test::HistoryLockHolder holder(path, c.sql);
        ASSERT_TRUE(holder.holding()) << holder.error();
        const std::string before = storedBytes();

        HistoryOpening openings[] = {HistoryStore::open(path, 50), HistoryStore::openToRead(path, 50)};
        EXPECT_EQ(bool(openings[1].store), c.readable) << openings[1].error;
        for (const HistoryOpening& opening : openings) {
            if (opening.store)
                continue;
            EXPECT_TRUE(opening.held) << opening.error;
            EXPECT_EQ(opening.error.find("damaged"), std::string::npos) << opening.error;
            EXPECT_NE(opening.error.find("The history file " + path + " is locked by another program (process " +
                                         std::to_string(holder.pid()) + " holds a "),
                      std::string::npos)
                << opening.error;
            EXPECT_NE(opening.error.find("database is locked"), std::string::npos) << opening.error;
        }
        EXPECT_EQ(storedBytes(), before);
        for (HistoryOpening& opening : openings)
            opening.store.reset();

        holder.release();
        HistoryOpening opening = HistoryStore::open(path, 50);
        ASSERT_TRUE(opening.store) << opening.error;
        EXPECT_EQ(texts(opening.store->search("kept", 10).value), std::vector<std::string>{"kept words"});
        opening.store.reset();
        fs::remove(path);
        fs::remove(path + "-wal");
        fs::remove(path + "-shm");
    }
}

// In WAL mode a history opens, to read and to write, while another connection is in the
// middle of writing it: what was committed is read, and nothing waits for the writer.
TEST_F(HistoryStoreTest, OpensBesideAWriterInWalMode) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_EQ(store->insert({received(kNow, "a", "committed words")}), "");
    }
    test::HistoryLockHolder writer(path, "BEGIN IMMEDIATE; DELETE FROM entries_words; DELETE FROM entries;");
    ASSERT_TRUE(writer.holding()) << writer.error();
    HistoryOpening openings[] = {HistoryStore::openToRead(path, 50), HistoryStore::open(path, 50)};
    for (const HistoryOpening& opening : openings) {
        ASSERT_TRUE(opening.store) << opening.error;
        EXPECT_EQ(texts(opening.store->search("committed", 10).value), std::vector<std::string>{"committed words"});
    }
}

}  // namespace
}  // namespace quorvel

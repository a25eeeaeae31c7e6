/*
 * Checks how received messages are stored as files in one folder. storeFileName builds each name
 * from a blank-padded time of day and a sender name made safe for the file system, and
 * localTimeOfDay turns wall-clock milliseconds into local time. MessageStore writes each message
 * through a temporary file renamed into place, loads messages back in the order they were written,
 * and clears leftovers. A fixture gives each test a fresh messages folder under an mkdtemp root
 * and can put files with chosen modification times. Tests that need a failing write or read run
 * the store in a forked child, under a file-size limit or with permission overrides dropped, and
 * the parent then checks what the folder holds.
 */
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/messages/StoreFiles.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Time of day 9:05:07.012; as a name prefix it reads " 9 5 7 12", with hour, minute and second
// each padded with blanks to two characters and the millisecond to three, nine characters in all.
constexpr TimeOfDay kNineOFive{9, 5, 7, 12};

// ------------------------------------------------------------------------ names and times

struct NameCase {
    const char* label;
    TimeOfDay arrival;
    std::string sender;
    // nullptr means storeFileName must give no name.
    const char* fileName;  // nullptr: no store file
};
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.label; }

class StoreFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(StoreFileNameTest, TimeThenSenderNameOrNothing) {
    const NameCase& c = GetParam();
    const std::optional<std::string> name = storeFileName(c.arrival, c.sender);
    // When no name is expected, the streamed *name is evaluated only if the expectation fails,
    // that is, only when a name was made, so it never reads an empty optional.
    if (c.fileName)
        EXPECT_EQ(name, std::optional<std::string>(c.fileName));
    else
        EXPECT_FALSE(name) << *name;
}

// Slash, NUL, line feed, tab, DEL, the right-to-left override, isolates and next-line each become
// one underscore, even when multi-byte; percent signs, dots, backslashes, blanks and other UTF-8
// stay; second 60 is accepted, while hour 24 and a negative millisecond give no name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreFileNameTest,
    ::testing::Values(NameCase{"BlankPadded", kNineOFive, "BOB", " 9 5 7 12BOB.qrk"},
                      NameCase{"LastMillisecondOfTheDay", {23, 59, 59, 999}, "Alice", "235959999Alice.qrk"},
                      NameCase{"Midnight", {0, 0, 0, 0}, "bob", " 0 0 0  0bob.qrk"},
                      NameCase{"LeapSecond", {23, 59, 60, 0}, "bob", "235960  0bob.qrk"},
                      NameCase{"EmptySenderName", kNineOFive, "", " 9 5 7 12.qrk"},
                      NameCase{"PercentSignsKept", kNineOFive, "50%s%n%%", " 9 5 7 1250%s%n%%.qrk"},
                      NameCase{"DotsAreNoPathHere", kNineOFive, "..", " 9 5 7 12...qrk"},
                      NameCase{"BackslashAndBlanks", kNineOFive, "A\\B C", " 9 5 7 12A\\B C.qrk"},
                      NameCase{"Utf8", kNineOFive, "J\xc3\xb6rg", " 9 5 7 12J\xc3\xb6rg.qrk"},
                      NameCase{"Slash", kNineOFive, "a/b", " 9 5 7 12a_b.qrk"},
                      NameCase{"ParentFolder", kNineOFive, "../x", " 9 5 7 12.._x.qrk"},
                      NameCase{"Nul", kNineOFive, std::string("a\0b", 3), " 9 5 7 12a_b.qrk"},
                      NameCase{"LineFeed", kNineOFive, "a\nb", " 9 5 7 12a_b.qrk"},
                      NameCase{"Tab", kNineOFive, "a\tb", " 9 5 7 12a_b.qrk"},
                      NameCase{"Delete", kNineOFive, "a\x7f", " 9 5 7 12a_.qrk"},
                      NameCase{"RightToLeftOverride", kNineOFive,
                               "ALICE\xe2\x80\xae"
                               "23.0.77.01",
                               " 9 5 7 12ALICE_23.0.77.01.qrk"},
                      NameCase{"IsolatesAndNextLine", kNineOFive,
                               "a\xe2\x81\xa6"
                               "b\xc2\x85"
                               "c",
                               " 9 5 7 12a_b_c.qrk"},
                      NameCase{"HourOutOfRange", {24, 0, 0, 0}, "bob", nullptr},
                      NameCase{"NegativeMillisecond", {9, 5, 7, -1}, "bob", nullptr}),
    [](const auto& row) { return std::string(row.param.label); });

// A long name is cut so that the clash suffix still fits a 255-byte file name, and never
// inside a character.
TEST(StoreFileName, LongSenderNameIsCutAtACharacter) {
    // A 200-byte sender name fits whole: 9 + 200 + 4 = 213 bytes.
    const std::string shortEnough(200, 'n');
    EXPECT_EQ(storeFileName(kNineOFive, shortEnough), " 9 5 7 12" + shortEnough + ".qrk");
    // Both 301-byte names must be cut: one is 300 plain bytes, the other one byte followed by 150
    // two-byte characters.
    for (const std::string& name : {std::string(300, 'n'), std::string(1, 'n') + [] {
                                        std::string umlauts;
                                        for (int i = 0; i < 150; ++i)
                                            umlauts += "\xc3\xb6";
                                        return umlauts;
                                    }()}) {
        const std::optional<std::string> fileName = storeFileName(kNineOFive, name);
        ASSERT_TRUE(fileName);
        // At least 32 bytes must be left under NAME_MAX for a clash suffix.
        EXPECT_LE(fileName->size() + 32, std::size_t{NAME_MAX});
        // Between the 9-byte time prefix and the 4-byte ".qrk" lies an unchanged start of the
        // sender name.
        EXPECT_EQ(fileName->substr(9, fileName->size() - 13), name.substr(0, fileName->size() - 13));
        // Each two-byte character here begins with 0xc3, so a last kept byte of 0xc3 would mean a
        // character split in two.
        EXPECT_NE(static_cast<unsigned char>((*fileName)[fileName->size() - 5]), 0xc3) << "cut inside a character";
    }
}

TEST(LocalTimeOfDay, TakesTheLocalZoneAndKeepsTheMilliseconds) {
    // TZ is saved and put back afterwards, so tests that run later keep the zone they started
    // with.
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    std::tm utc{};
    utc.tm_year = 2026 - 1900;
    utc.tm_mon = 11;
    utc.tm_mday = 6;
    utc.tm_hour = 9;
    utc.tm_min = 5;
    utc.tm_sec = 7;
    // Wall-clock milliseconds for 09:05:07.012 UTC, built with timegm so the local zone plays no
    // part in the input.
    const std::int64_t wallMs = std::int64_t(::timegm(&utc)) * 1000 + 12;

    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    const TimeOfDay inUtc = localTimeOfDay(wallMs);
    // -1 ms is the last millisecond before the epoch, so a negative time must give the previous
    // day's 23:59:59.999.
    const TimeOfDay beforeTheEpoch = localTimeOfDay(-1);
    ::setenv("TZ", "XST-2", 1);  // two hours east
    ::tzset();
    // In a zone two hours east, the same instant reads 11:05:07.012.
    const TimeOfDay east = localTimeOfDay(wallMs);
    if (saved)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    const auto parts = [](const TimeOfDay& t) { return std::tuple(t.hour, t.minute, t.second, t.millisecond); };
    EXPECT_EQ(parts(inUtc), std::tuple(9, 5, 7, 12));
    EXPECT_EQ(parts(east), std::tuple(11, 5, 7, 12));
    EXPECT_EQ(parts(beforeTheEpoch), std::tuple(23, 59, 59, 999));
}

// ------------------------------------------------------------------------ the messages folder

class MessageStoreTest : public ::testing::Test {
protected:
    // Each test gets a fresh root from mkdtemp with the messages folder inside it, so a file that
    // escaped the folder would show up in the root.
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/store_files_test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = m_root / "messages";
        fs::create_directory(m_folder);
    }
    // Owner permissions are given back first, since a test may leave the folder read-only and
    // remove_all could then not empty it; errors are ignored so that cleanup never fails a test.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    // Ends in "/", so paths below are built by appending a bare file name.
    std::string folder() const { return m_folder.string() + "/"; }
    std::string pathOf(const std::string& name) const { return folder() + name; }

    // The ofstream is a temporary that is closed at the end of its statement, so the bytes are
    // written before the times are set and the writing does not reset the modification time.
    void put(const std::string& name, const std::string& bytes, std::time_t modified) {
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
        setModified(name, modified);
    }
    void setModified(const std::string& name, std::time_t modified) {
        // Access and modification times are both set to modified seconds, with zero nanoseconds.
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, pathOf(name).c_str(), times, 0), 0) << name;
    }
    std::string bytesOf(const std::string& name) const {
        std::ifstream file(pathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static std::set<std::string> namesIn(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::vector<std::string> sendersOf(const MessageStore::Loaded& loaded) {
        std::vector<std::string> senders;
        for (const StoredMessage& message : loaded.messages)
            senders.push_back(message.sender);
        return senders;
    }

    fs::path m_root;
    fs::path m_folder;
};

// Runs body in a child process and gives its exit code, or minus the signal that ended it.
template <typename Body>
int inChildProcess(Body body) {
    // The child ends with _exit, so it flushes no stdio buffers and runs no exit handlers
    // inherited from the test process; its exit code is the body's return value.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    // -1000 marks a failed fork or wait; it lies outside both the 0 to 255 exit codes and the
    // negated signal numbers.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Lets file permissions apply to this process even when it runs as root.
bool dropPermissionOverride() {
    // Capability version 3 uses two 32-bit data words, so capability cap is bit cap % 32 of word
    // cap / 32.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(MessageStoreTest, WritesSenderLineAndTextAsOneBlockIntoAPrivateFile) {
    MessageStore store(m_folder.string());  // the missing "/" is added
    const StoredMessage message{"Sunday, December 06, 2026, 9:05:07 AM\r\nHello", "BOB/10.0.0.5", ""};
    // The stored bytes are the sender line, CRLF, then the text; the file name comes from the time
    // and the name "BOB", not from the sender line.
    const std::string path = store.write(kNineOFive, "BOB", message);

    EXPECT_EQ(path, pathOf(" 9 5 7 12BOB.qrk"));
    EXPECT_EQ(namesIn(m_folder), std::set<std::string>{" 9 5 7 12BOB.qrk"}) << "no temporary file is left";
    EXPECT_EQ(bytesOf(" 9 5 7 12BOB.qrk"), "BOB/10.0.0.5\r\nSunday, December 06, 2026, 9:05:07 AM\r\nHello");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "messages are readable by their owner only";
}

TEST_F(MessageStoreTest, WriteAndLoadGiveBackTheSameMessages) {
    MessageStore store(folder());
    std::vector<StoredMessage> written = {
        {"Monday, 9:00:00 AM\r\nfirst line\r\nsecond line", "BOB/10.0.0.5", ""},
        {"Monday, 9:00:00 AM\r\n100% sure\r\n", "50%s%n/10.0.0.6", ""},  // text ending in a line break
        {"Monday, 9:00:00 AM\r\n\r\n\r\nspaced\r\n\r\n", "Jo Ann/10.0.0.7", ""},
        {"", "empty/10.0.0.8", ""},
    };
    const char* names[] = {"BOB", "50%s%n", "Jo Ann", "empty"};
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Millisecond i keeps the four names distinct, and filePath keeps the returned path to
        // compare with what load reports.
        written[i].filePath = store.write({9, 0, 0, static_cast<int>(i)}, names[i], written[i]);
        ASSERT_FALSE(written[i].filePath.empty()) << names[i];
    }
    // names[1] at millisecond 1 gives this name: the prefix " 9 0 0  1" runs straight into
    // "50%s%n".
    EXPECT_TRUE(fs::exists(pathOf(" 9 0 0  150%s%n.qrk")));

    // A new store loads the folder as it would after a restart; capacity 105 is above the four
    // messages.
    const MessageStore::Loaded loaded = MessageStore(folder()).load(105);
    EXPECT_EQ(loaded.beyondCapacity + loaded.unreadable, 0u);
    ASSERT_EQ(loaded.messages.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(loaded.messages[i].sender, written[i].sender);
        EXPECT_EQ(loaded.messages[i].text, written[i].text);
        EXPECT_EQ(loaded.messages[i].filePath, written[i].filePath);
    }
}

TEST_F(MessageStoreTest, AClashingNameNeverReplacesAStoredMessage) {
    MessageStore store(folder());
    // The same sender at the same time of day, on twenty different days.
    std::vector<std::string> paths;
    // All twenty writes compute the same name, and each later one gets a suffix so that nothing is
    // overwritten.
    for (int day = 1; day <= 20; ++day) {
        const StoredMessage message{"day " + std::to_string(day), "BOB/10.0.0.5", ""};
        paths.push_back(store.write(kNineOFive, "BOB", message));
    }
    EXPECT_EQ(paths[0], pathOf(" 9 5 7 12BOB.qrk"));
    EXPECT_EQ(paths[1], pathOf(" 9 5 7 12BOB-2.qrk"));
    EXPECT_EQ(paths[8], pathOf(" 9 5 7 12BOB-9.qrk"));
    // After -9 the suffix grows a digit instead of moving to -10: the tenth write gets -92, the
    // seventeenth -99 and the eighteenth -992.
    EXPECT_EQ(paths[9], pathOf(" 9 5 7 12BOB-92.qrk")) << "the tenth gets a name of its own";
    EXPECT_EQ(paths[16], pathOf(" 9 5 7 12BOB-99.qrk"));
    EXPECT_EQ(paths[17], pathOf(" 9 5 7 12BOB-992.qrk"));
    // The first file still holds day 1.
    EXPECT_EQ(bytesOf(" 9 5 7 12BOB.qrk"), "BOB/10.0.0.5\r\nday 1");
    EXPECT_EQ(namesIn(m_folder).size(), 20u) << "no temporary file is left";

    // Written within one file-system time tick or not, they load back in the order written.
    for (int i = 0; i < 20; ++i)
        setModified(fs::path(paths[i]).filename().string(), 1000);
    const MessageStore::Loaded loaded = store.load(105);
    ASSERT_EQ(loaded.messages.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(loaded.messages[i].text, "day " + std::to_string(i + 1));
        EXPECT_EQ(loaded.messages[i].filePath, paths[i]);
    }
}

// Every sender name gets a file inside the folder; a name a file name cannot hold is made safe.
TEST_F(MessageStoreTest, EverySenderNameGetsAFileInsideTheFolder) {
    MessageStore store(folder());
    std::set<std::string> names;
    // Seven names: three read a_b once made safe, one is 300 bytes long, and the others hold a
    // path that climbs out of the folder, starts at the root or is only dots.
    for (const std::string& name :
         {std::string("a/b"), std::string("../x"), std::string("/etc/x"), std::string("a\0b", 3), std::string("a\nb"),
          std::string(300, 'n'), std::string("..")}) {
        const std::string path = store.write(kNineOFive, name, StoredMessage{"text", name + "/10.0.0.5", ""});
        ASSERT_FALSE(path.empty()) << name;
        // Each file lies directly in the messages folder, whatever the name holds.
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_folder)) << name;
        names.insert(fs::path(path).filename().string());
    }
    EXPECT_EQ(namesIn(m_folder), names);
    EXPECT_EQ(names.count(" 9 5 7 12a_b.qrk") + names.count(" 9 5 7 12a_b-2.qrk") + names.count(" 9 5 7 12a_b-3.qrk"),
              3u)
        << "three names that read a_b once made safe";
    EXPECT_EQ(names.count(" 9 5 7 12...qrk"), 1u) << "dots are no path inside a name that starts with the time";
    // Nothing was created beside the folder in the mkdtemp root.
    EXPECT_EQ(namesIn(m_root), std::set<std::string>{"messages"});
    // All seven messages load back.
    EXPECT_EQ(store.load(105).messages.size(), 7u);
}

struct ContentCase {
    const char* label;
    std::string bytes;
    std::string sender;
    std::string text;
};
void PrintTo(const ContentCase& row, std::ostream* out) { *out << row.label; }

// Combines the folder fixture with a parameter, so each content case gets a fresh folder.
class StoreFileContentTest : public MessageStoreTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(StoreFileContentTest, FirstLineIsTheSenderTheRestTheText) {
    const ContentCase& c = GetParam();
    // Each case is one file with a valid store name, loaded back by a new store.
    put(" 9 5 7 12BOB.qrk", c.bytes, 1000);
    const MessageStore::Loaded loaded = MessageStore(folder()).load(105);
    ASSERT_EQ(loaded.messages.size(), 1u);
    EXPECT_EQ(loaded.messages[0].sender, c.sender);
    EXPECT_EQ(loaded.messages[0].text, c.text);
    EXPECT_EQ(loaded.messages[0].filePath, pathOf(" 9 5 7 12BOB.qrk"));
}

// The first line, ended by CRLF or a lone LF, is the sender; in the text lone LFs become CRLF
// while lone CRs and NUL bytes stay, and a single line end after a sender-only line leaves an
// empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreFileContentTest,
    ::testing::Values(ContentCase{"SingleLine", "BOB/10.0.0.5", "BOB/10.0.0.5", ""},
                      ContentCase{"SingleLineWithLineEnd", "BOB/10.0.0.5\r\n", "BOB/10.0.0.5", ""},
                      ContentCase{"SingleLineWithLineFeed", "BOB/10.0.0.5\n", "BOB/10.0.0.5", ""},
                      ContentCase{"DateAndText", "S\r\nMonday, 9:05:07 AM\r\nHello", "S",
                                  "Monday, 9:05:07 AM\r\nHello"},
                      ContentCase{"LineFeedsReadAsCrLf", "S\nMonday\nHello\n", "S", "Monday\r\nHello\r\n"},
                      ContentCase{"LoneCarriageReturnsKept", "S\r\nA\r\rB\r", "S", "A\r\rB\r"},
                      ContentCase{"EmptyLinesKept", "S\r\n\r\n\r\n", "S", "\r\n\r\n"},
                      ContentCase{"EmptySenderLine", "\r\nHello", "", "Hello"},
                      ContentCase{"NulBytesKept", std::string("S\r\na\0b", 6), "S", std::string("a\0b", 3)}),
    [](const auto& row) { return std::string(row.param.label); });

TEST_F(MessageStoreTest, LoadsOldestFirstThenByNameAndListsStoreFilesOnly) {
    // Oldest first: A at 100, B at 200, C at 300.
    put(" 9 0 0  0C.qrk", "C/1\r\nc", 300);
    put(" 9 0 0  0A.qrk", "A/1\r\na", 100);
    put("10 0 0  0B.qrk", "B/1\r\nb", 200);
    // One modification time: the names decide, a taken name before its variant.
    put("11 0 0  0E.qrk", "E/1\r\ne", 400);
    // D-2 follows D although '-' sorts before '.' byte by byte, and " 9 0 0  0E" comes first among
    // the files at 400 because a blank sorts before '1'.
    put("11 0 0  0D-2.qrk", "D2/1\r\nd", 400);
    put("11 0 0  0D.qrk", "D/1\r\nd", 400);
    put(" 9 0 0  0E.qrk", "E0/1\r\ne", 400);
    // None of these is a store file.
    fs::create_directory(m_folder / "folder.qrk");
    put(".quorvel-AbC123.tmp", "T/1\r\nt", 50);
    put("notes.txt", "N/1\r\nn", 50);
    fs::create_symlink(pathOf(" 9 0 0  0A.qrk"), m_folder / "link.qrk");

    const MessageStore::Loaded loaded = MessageStore(folder()).load(105);
    EXPECT_EQ(sendersOf(loaded), (std::vector<std::string>{"A/1", "B/1", "C/1", "E0/1", "D/1", "D2/1", "E/1"}));
    EXPECT_EQ(loaded.beyondCapacity + loaded.unreadable, 0u);
    // Seven store files and four other entries make eleven.
    EXPECT_EQ(namesIn(m_folder).size(), 11u) << "loading removes nothing here";
}

// What is written comes back in the order it was written, after a restart too: in a burst
// within one step of the file times' clock, from senders whose names sort the other way
// (all in one millisecond of the day), and after a file from before the clock was set back.
TEST_F(MessageStoreTest, LoadGivesBackTheOrderOfWriting) {
    // Modified an hour ahead of now, as if written before the clock was set back; it still loads
    // before everything written after it.
    put("23 0 0  0LATE.qrk", "LATE/1\r\nfrom before the clock was set back", std::time(nullptr) + 3600);
    std::vector<std::string> written{"LATE/1"};
    for (int run = 0; run < 2; ++run) {
        MessageStore store(folder());  // each run as the program starts it anew
        for (int n = 0; n < 50; ++n) {
            // Names run Z99, Y98 and so on downward, so sorting by name would reverse the order of
            // writing; all of them share the same time of day.
            const std::string name = std::string(1, static_cast<char>('Z' - n % 26)) + std::to_string(99 - n);
            ASSERT_FALSE(store.write(kNineOFive, name, StoredMessage{"text", name + "/1", ""}).empty());
            written.push_back(name + "/1");
        }
    }
    // 1 + 2 × 50 = 101 senders in written order, within capacity 105.
    EXPECT_EQ(sendersOf(MessageStore(folder()).load(105)), written);
}

TEST_F(MessageStoreTest, EmptyFilesAreDeletedAndTakeNoPlace) {
    put("1.qrk", "", 100);
    put("2.qrk", "two/1\r\n2", 200);
    put("3.qrk", "", 300);
    put("4.qrk", "four/1\r\n4", 400);

    // Capacity 2 is filled by the two non-empty files, because the empty ones are deleted and not
    // counted.
    const MessageStore::Loaded loaded = MessageStore(folder()).load(2);
    EXPECT_EQ(sendersOf(loaded), (std::vector<std::string>{"two/1", "four/1"}));
    EXPECT_EQ(loaded.beyondCapacity + loaded.unreadable, 0u);
    EXPECT_EQ(namesIn(m_folder), (std::set<std::string>{"2.qrk", "4.qrk"}));
}

TEST_F(MessageStoreTest, FilesBeyondTheCapacityStayUntouchedAndAreCounted) {
    for (int i = 1; i <= 5; ++i)
        put(std::to_string(i) + ".qrk", "s" + std::to_string(i) + "/1\r\ntext", 100 * i);

    // Capacity 3 takes the three oldest, at 100, 200 and 300; the two beyond are counted and left
    // with their bytes and times unchanged.
    const MessageStore::Loaded loaded = MessageStore(folder()).load(3);
    EXPECT_EQ(sendersOf(loaded), (std::vector<std::string>{"s1/1", "s2/1", "s3/1"}));
    EXPECT_EQ(loaded.beyondCapacity, 2u);
    EXPECT_EQ(loaded.unreadable, 0u);
    for (int i = 4; i <= 5; ++i) {
        const std::string name = std::to_string(i) + ".qrk";
        EXPECT_EQ(bytesOf(name), "s" + std::to_string(i) + "/1\r\ntext");
        struct stat st {};
        ASSERT_EQ(::stat(pathOf(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 100 * i);
    }
    // With capacity 0 all five files are beyond capacity.
    EXPECT_EQ(MessageStore(folder()).load(0).beyondCapacity, 5u);
}

TEST_F(MessageStoreTest, AMissingFolderLoadsNothingAndWritesNothing) {
    // A folder that does not exist; the store creates nothing for it.
    MessageStore store(folder() + "missing/");
    EXPECT_TRUE(store.load(105).messages.empty());
    std::string error;
    // write returns an empty path and sets error to the system's text for the failure.
    EXPECT_EQ(store.write(kNineOFive, "BOB", StoredMessage{"text", "BOB/1", ""}, &error), "");
    EXPECT_EQ(error, "No such file or directory") << "the system's reason";
    // removeLeftovers on a missing folder does nothing and creates nothing.
    store.removeLeftovers();
    EXPECT_TRUE(namesIn(m_folder).empty());
}

TEST_F(MessageStoreTest, RemoveDeletesTheFileAndAcceptsAMissingOne) {
    const std::string path = MessageStore(folder()).write(kNineOFive, "BOB", StoredMessage{"text", "BOB/1", ""});
    ASSERT_FALSE(path.empty());
    // remove returns true for a deleted file, for a file already gone and for an empty path alike.
    EXPECT_TRUE(MessageStore::remove(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(MessageStore::remove(path));
    EXPECT_TRUE(MessageStore::remove(""));
}

// A write cut short leaves no store file, only a temporary one that loading passes over and
// removeLeftovers() clears. The child is killed by the file-size limit in the middle of
// writing the text.
TEST_F(MessageStoreTest, AWriteKilledPartWayLeavesNoStoreFile) {
    MessageStore store(folder());
    // A message stored before the failure, which must survive it.
    ASSERT_FALSE(store.write(kNineOFive, "ANN", StoredMessage{"kept", "ANN/1", ""}).empty());
    const StoredMessage large{std::string(64 * 1024, 'x'), "BOB/10.0.0.5", ""};

    const int result = inChildProcess([&] {
        ::prctl(PR_SET_DUMPABLE, 0);  // no core file
        // The 4096-byte file-size limit is passed while the 64 KiB text is written, and with its
        // default action SIGXFSZ ends the child in the middle of the write.
        const rlimit fileSize{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        // Runs on the child's copy of store after fork; the parent's copy is untouched.
        store.write(kNineOFive, "BOB", large);
        return 0;
    });
    ASSERT_EQ(result, -SIGXFSZ) << "the child was to die while writing";

    std::set<std::string> names = namesIn(m_folder);
    ASSERT_EQ(names.size(), 2u);
    names.erase(" 9 5 7 12ANN.qrk");
    // The entry left beside ANN's file is the temporary one.
    const std::string temp = *names.begin();
    EXPECT_EQ(temp.rfind(".quorvel-", 0), 0u) << temp;
    // Exactly the limit: the child died when it tried to write past 4096 bytes.
    EXPECT_EQ(fs::file_size(m_folder / temp), 4096u) << "a partial temporary file";

    // Loading passes over the temporary file and counts it neither as beyond capacity nor as
    // unreadable.
    const MessageStore::Loaded loaded = store.load(105);
    EXPECT_EQ(sendersOf(loaded), std::vector<std::string>{"ANN/1"});
    EXPECT_EQ(loaded.beyondCapacity + loaded.unreadable, 0u);
    store.removeLeftovers();
    EXPECT_EQ(namesIn(m_folder), std::set<std::string>{" 9 5 7 12ANN.qrk"});
}

// A write that fails part-way (here: no room left under the file-size limit) removes its
// temporary file and reports that no file was written.
TEST_F(MessageStoreTest, AFailedWriteLeavesNothingBehind) {
    MessageStore store(folder());
    const int result = inChildProcess([&] {
        // With SIGXFSZ ignored, the over-limit write fails with an error instead of ending the
        // process, so write must notice the failure and clean up after itself.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        // The child exits with 0 when write reports failure with an empty path, and 1 when it
        // claims a file.
        return store.write(kNineOFive, "BOB", StoredMessage{std::string(64 * 1024, 'x'), "BOB/1", ""}).empty() ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: the write claimed success";
    // Neither a store file nor a temporary file is left.
    EXPECT_TRUE(namesIn(m_folder).empty());
}

TEST_F(MessageStoreTest, AFolderThatMayOnlyBeReadGetsNoFileAndLosesNothing) {
    MessageStore store(folder());
    const std::string kept = store.write(kNineOFive, "ANN", StoredMessage{"kept", "ANN/1", ""});
    ASSERT_FALSE(kept.empty());
    // Only read and search are allowed, so no file can be created or renamed in the folder.
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);

    const int result = inChildProcess([&] {
        // As root the permissions would be overridden; if the capabilities cannot be dropped, the
        // child reports 3.
        if (!dropPermissionOverride())
            return 3;
        // write must fail without touching ANN's file.
        if (!store.write({10, 0, 0, 0}, "BOB", StoredMessage{"text", "BOB/1", ""}).empty())
            return 1;
        // removeLeftovers and load must still work in a folder they cannot change.
        store.removeLeftovers();
        return sendersOf(store.load(105)) == std::vector<std::string>{"ANN/1"} ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: a file was written, 2: the stored message did not load, 3: no capability drop";
    // Write permission is given back before the parent checks the folder.
    fs::permissions(m_folder, fs::perms::owner_all);
    EXPECT_EQ(namesIn(m_folder), std::set<std::string>{" 9 5 7 12ANN.qrk"});
    EXPECT_EQ(bytesOf(" 9 5 7 12ANN.qrk"), "ANN/1\r\nkept");
}

TEST_F(MessageStoreTest, AFileThatCannotBeReadIsSkippedAndKept) {
    put("1.qrk", "locked/1\r\nsecret", 100);
    put("2.qrk", "open/1\r\ntext", 200);
    // 1.qrk has no permissions at all, so opening it fails once the overrides are dropped.
    fs::permissions(m_folder / "1.qrk", fs::perms::none);

    const int result = inChildProcess([&] {
        if (!dropPermissionOverride())
            return 3;
        // Runs in the child, so dropping capabilities leaves the parent's untouched.
        const MessageStore::Loaded loaded = MessageStore(folder()).load(105);
        if (sendersOf(loaded) != std::vector<std::string>{"open/1"})
            return 1;
        // The unreadable file is counted apart from beyondCapacity.
        return loaded.unreadable == 1 && loaded.beyondCapacity == 0 ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: wrong messages loaded, 2: the unread file was not counted, 3: no capability drop";
    // Read permission is given back so the parent can check that the file was kept unchanged.
    fs::permissions(m_folder / "1.qrk", fs::perms::owner_read);
    EXPECT_EQ(bytesOf("1.qrk"), "locked/1\r\nsecret");
}

}  // namespace
}  // namespace quorvel

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts, at the file layer under every connection opened while it is registered, the
// write-ahead journals opened and the syncs of them: what a commit asks the disk to keep
// before it is reported done. Forwards everything to the system's default file layer.
class SyncCountingFiles {
public:
    SyncCountingFiles() {
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.zName = "sync-counting";
        s_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_real->szOsFile;
        s_vfs.xOpen = open;
        s_vfs.pNext = nullptr;
        s_walOpens = 0;
        s_walSyncs = 0;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~SyncCountingFiles() { sqlite3_vfs_unregister(&s_vfs); }
    SyncCountingFiles(const SyncCountingFiles&) = delete;
    SyncCountingFiles& operator=(const SyncCountingFiles&) = delete;

    int walOpens() const { return s_walOpens; }
    int walSyncs() const { return s_walSyncs; }

private:
    // The counting layer's part of an open file; the real layer's part follows it.
    struct File {
        sqlite3_file base;
        bool wal;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real(); }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* f = reinterpret_cast<File*>(file);
        f->base.pMethods = nullptr;
        f->wal = (flags & SQLITE_OPEN_WAL) != 0;
        const int rc = s_real->xOpen(s_real, name, f->real(), flags, outFlags);
        if (f->real()->pMethods) {
            f->base.pMethods = &kMethods;
            s_walOpens += f->wal ? 1 : 0;
        }
        return rc;
    }
    static int sync(sqlite3_file* file, int flags) {
        s_walSyncs += reinterpret_cast<File*>(file)->wal ? 1 : 0;
        return real(file)->pMethods->xSync(real(file), flags);
    }

    static constexpr sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
        sync,
        [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
            return real(f)->pMethods->xFetch(real(f), o, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
    };

    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline std::atomic<int> s_walOpens{0};
    static inline std::atomic<int> s_walSyncs{0};
};

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names hold "/": one folder per test, not one inside another
        // that removing the test's folder would leave behind.
        std::string name =
            "profile-store-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_folder = fs::temp_directory_path() / name;
        fs::remove_all(m_folder);
        m_path = (m_folder / "config" / "registry.db").string();
        std::string error;
        m_store = ProfileStore::open(m_path, &error);
        ASSERT_TRUE(m_store) << error;
    }
    void TearDown() override {
        m_store.reset();
        fs::remove_all(m_folder);
    }

    std::vector<std::string> valueNames(const std::string& key) const {
        std::vector<std::string> names;
        for (const auto& value : m_store->values(key))
            names.push_back(value.name);
        return names;
    }

    fs::path m_folder;
    std::string m_path;
    std::unique_ptr<ProfileStore> m_store;
};

TEST_F(ProfileStoreTest, DefaultPathIsInTheConfigFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    EXPECT_EQ(ProfileStore::defaultPath(), m_folder.string() + "/QuorvelMessenger/registry.db");
    if (saved)
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ProfileStoreTest, FileIsPrivateToTheUser) {
    const mode_t oldMask = ::umask(0);  // the file must be private even under a permissive umask
    m_store.reset();
    fs::remove_all(m_folder);
    m_store = ProfileStore::open(m_path);
    ::umask(oldMask);
    ASSERT_TRUE(m_store);
    ASSERT_TRUE(m_store->writeString("A", "x", "secret"));

    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_folder / "config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The write-ahead log holds the same data and must be just as private.
    ASSERT_EQ(::stat((m_path + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileStoreTest, ValuesKeepTheirType) {
    ASSERT_TRUE(m_store->writeString("Software\\Test", "Text", std::string("a\0b", 3)));
    ASSERT_TRUE(m_store->writeDword("Software\\Test", "Number", 0xFFFFFFFFu));
    ASSERT_TRUE(m_store->writeBinary("Software\\Test", "Bytes", std::string("\x00\x01\xFF", 3)));

    const auto text = m_store->value("Software\\Test", "Text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, ValueType::String);
    EXPECT_EQ(text->data, std::string("a\0b", 3));
    const auto number = m_store->value("Software\\Test", "Number");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->type, ValueType::Dword);
    EXPECT_EQ(number->dword, 0xFFFFFFFFu);
    const auto bytes = m_store->value("Software\\Test", "Bytes");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->type, ValueType::Binary);
    EXPECT_EQ(bytes->data, std::string("\x00\x01\xFF", 3));

    // Rewriting changes the type.
    ASSERT_TRUE(m_store->writeDword("Software\\Test", "Text", 7));
    EXPECT_EQ(m_store->value("Software\\Test", "Text")->type, ValueType::Dword);
    EXPECT_FALSE(m_store->value("Software\\Test", "Missing"));
    EXPECT_FALSE(m_store->value("Software\\Nowhere", "Text"));
}

TEST_F(ProfileStoreTest, ValuesSurviveReopening) {
    ASSERT_TRUE(m_store->writeString("A\\B", "Name", "Ann"));
    ASSERT_TRUE(m_store->writeDword("A\\B", "Count", 3));
    m_store.reset();
    std::string error;
    m_store = ProfileStore::open(m_path, &error);
    ASSERT_TRUE(m_store) << error;
    EXPECT_EQ(m_store->value("A\\B", "Name")->data, "Ann");
    EXPECT_EQ(m_store->value("A\\B", "Count")->dword, 3u);
}

TEST_F(ProfileStoreTest, NamesAreCaseInsensitiveAndKeepTheirSpelling) {
    ASSERT_TRUE(m_store->writeString("Software\\AddressBook\\Friends", "1Bob", "pc1"));
    EXPECT_TRUE(m_store->keyExists("SOFTWARE\\addressbook\\FRIENDS"));
    EXPECT_EQ(m_store->value("software\\ADDRESSBOOK\\friends", "1bob")->data, "pc1");

    ASSERT_TRUE(m_store->writeString("software\\addressbook\\friends", "1BOB", "pc2"));
    EXPECT_EQ(m_store->valueCount("Software\\AddressBook\\Friends"), 1u);
    const auto stored = m_store->value("Software\\AddressBook\\Friends", "1Bob");
    EXPECT_EQ(stored->name, "1Bob");
    EXPECT_EQ(stored->data, "pc2");
    EXPECT_EQ(m_store->subkeys("Software"), std::vector<std::string>{"AddressBook"});
    EXPECT_EQ(m_store->subkeyCount("SOFTWARE"), 1u);

    // Only ASCII letters fold: bytes of other characters compare exactly.
    ASSERT_TRUE(m_store->writeString("K", "\xC3\xA9", "e-acute"));
    EXPECT_FALSE(m_store->value("K", "\xC3\x89"));
}

TEST_F(ProfileStoreTest, EnumerationFollowsCreationOrderAndIsStable) {
    for (const char* name : {"zeta", "Alpha", "mid", "beta"})
        ASSERT_TRUE(m_store->writeString("Order", name, name));
    for (const char* key : {"Order\\z", "Order\\A", "Order\\m"})
        ASSERT_TRUE(m_store->createKey(key));
    const std::vector<std::string> names{"zeta", "Alpha", "mid", "beta"};
    EXPECT_EQ(valueNames("Order"), names);
    EXPECT_EQ(valueNames("Order"), names);
    EXPECT_EQ(m_store->subkeys("Order"), (std::vector<std::string>{"z", "A", "m"}));

    // Rewriting keeps the place; deleting and writing again goes to the end.
    ASSERT_TRUE(m_store->writeDword("Order", "ALPHA", 1));
    EXPECT_EQ(valueNames("Order"), names);
    ASSERT_TRUE(m_store->deleteValue("Order", "zeta"));
    ASSERT_TRUE(m_store->writeString("Order", "zeta", "again"));
    EXPECT_EQ(valueNames("Order"), (std::vector<std::string>{"Alpha", "mid", "beta", "zeta"}));
    ASSERT_TRUE(m_store->deleteKey("Order\\m"));
    ASSERT_TRUE(m_store->createKey("Order\\m"));
    ASSERT_TRUE(m_store->createKey("Order\\n"));
    EXPECT_EQ(m_store->subkeys("Order"), (std::vector<std::string>{"z", "A", "m", "n"}));
}

TEST_F(ProfileStoreTest, CountsAndCreateKey) {
    EXPECT_EQ(m_store->subkeyCount("Nothing"), 0u);
    EXPECT_EQ(m_store->valueCount("Nothing"), 0u);
    EXPECT_TRUE(m_store->subkeys("Nothing").empty());
    EXPECT_TRUE(m_store->values("Nothing").empty());

    ASSERT_TRUE(m_store->createKey("Top\\Middle\\Leaf"));
    EXPECT_TRUE(m_store->keyExists("Top"));
    EXPECT_TRUE(m_store->keyExists("Top\\Middle"));
    EXPECT_TRUE(m_store->createKey("Top\\Middle"));  // existing key: still true
    EXPECT_EQ(m_store->subkeyCount("Top\\Middle"), 1u);
    EXPECT_EQ(m_store->valueCount("Top\\Middle\\Leaf"), 0u);

    ASSERT_TRUE(m_store->writeString("Top", "a", "1"));
    ASSERT_TRUE(m_store->writeDword("Top", "b", 2));
    ASSERT_TRUE(m_store->createKey("Top\\Other"));
    EXPECT_EQ(m_store->valueCount("Top"), 2u);
    EXPECT_EQ(m_store->subkeyCount("Top"), 2u);
}

TEST_F(ProfileStoreTest, MalformedPathsAreRefused) {
    for (const char* path : {"A\\\\B", "A\\", "\\A"}) {
        EXPECT_FALSE(m_store->createKey(path)) << path;
        EXPECT_FALSE(m_store->writeString(path, "x", "y")) << path;
        EXPECT_FALSE(m_store->keyExists(path)) << path;
    }
    // The whole store cannot be deleted by naming the empty path.
    ASSERT_TRUE(m_store->writeString("A", "x", "y"));
    EXPECT_FALSE(m_store->deleteKey(""));
    EXPECT_TRUE(m_store->value("A", "x"));
}

TEST_F(ProfileStoreTest, DeleteValue) {
    ASSERT_TRUE(m_store->writeString("K", "One", "1"));
    ASSERT_TRUE(m_store->writeString("K", "Two", "2"));
    EXPECT_TRUE(m_store->deleteValue("K", "ONE"));
    EXPECT_FALSE(m_store->deleteValue("K", "One"));
    EXPECT_FALSE(m_store->deleteValue("Missing", "One"));
    EXPECT_EQ(valueNames("K"), std::vector<std::string>{"Two"});
    EXPECT_TRUE(m_store->keyExists("K"));  // a key with no values stays
}

// A secret overwritten or deleted is found in neither the store file nor its journal once
// the store is checkpointed, while the store is still open; what is still held reads on.
TEST_F(ProfileStoreTest, CheckpointLeavesNoCopyOfAnOverwrittenOrDeletedValue) {
    const std::string secret = "Tr0ub4dor&3-correct-horse";
    const std::string other = "battery-staple-9-secret";
    ASSERT_TRUE(m_store->writeString("Settings", "Kept", "still here"));
    ASSERT_TRUE(m_store->writeString("Settings", "P31", secret));
    ASSERT_TRUE(m_store->writeString("Settings", "P32", other));
    ASSERT_TRUE(m_store->writeString("Settings", "P31", ""));
    ASSERT_TRUE(m_store->deleteValue("Settings", "P32"));
    EXPECT_TRUE(m_store->checkpoint());
    for (const std::string& file : {m_path, m_path + "-wal"}) {
        const std::string bytes = readFile(file);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << file;
        EXPECT_EQ(bytes.find(other), std::string::npos) << file;
    }
    EXPECT_EQ(m_store->value("Settings", "Kept")->data, "still here");
    EXPECT_EQ(m_store->value("Settings", "P31")->data, "");
    EXPECT_TRUE(m_store->writeString("Settings", "After", "writes go on"));
    EXPECT_EQ(m_store->value("Settings", "After")->data, "writes go on");
}

TEST_F(ProfileStoreTest, DeleteKeyTakesEverythingBelowAndSparesSiblings) {
    ASSERT_TRUE(m_store->writeString("Book\\ab", "1Ann", "pc1"));
    ASSERT_TRUE(m_store->writeString("Book\\ab\\Deep\\Deeper", "x", "1"));
    ASSERT_TRUE(m_store->writeString("Book\\ab\\Deep", "y", "2"));
    ASSERT_TRUE(m_store->writeString("Book\\abc", "1Bob", "pc2"));
    ASSERT_TRUE(m_store->writeString("Book\\abc\\Deep", "z", "3"));
    ASSERT_TRUE(m_store->writeString("Book", "ab", "value named like the key"));

    EXPECT_TRUE(m_store->deleteKey("BOOK\\AB"));
    EXPECT_FALSE(m_store->keyExists("Book\\ab"));
    EXPECT_FALSE(m_store->keyExists("Book\\ab\\Deep"));
    EXPECT_FALSE(m_store->keyExists("Book\\ab\\Deep\\Deeper"));
    EXPECT_EQ(m_store->subkeys("Book"), std::vector<std::string>{"abc"});
    EXPECT_EQ(m_store->value("Book\\abc", "1Bob")->data, "pc2");
    EXPECT_EQ(m_store->value("Book\\abc\\Deep", "z")->data, "3");
    EXPECT_TRUE(m_store->value("Book", "ab"));
    EXPECT_FALSE(m_store->deleteKey("Book\\ab"));

    // A key recreated under the old name starts empty.
    ASSERT_TRUE(m_store->createKey("Book\\ab\\Deep"));
    EXPECT_EQ(m_store->valueCount("Book\\ab"), 0u);
    EXPECT_EQ(m_store->valueCount("Book\\ab\\Deep"), 0u);
    EXPECT_EQ(m_store->subkeyCount("Book\\ab\\Deep"), 0u);
}

TEST_F(ProfileStoreTest, RenameKeyKeepsContentAndPlace) {
    ASSERT_TRUE(m_store->createKey("Book\\First"));
    ASSERT_TRUE(m_store->writeString("Book\\friends", "1Ann", "pc1"));
    ASSERT_TRUE(m_store->writeString("Book\\friends\\Sub", "x", "1"));
    ASSERT_TRUE(m_store->createKey("Book\\Last"));

    ASSERT_TRUE(m_store->renameKey("Book\\friends", "Friends"));  // new spelling only
    EXPECT_EQ(m_store->subkeys("Book"), (std::vector<std::string>{"First", "Friends", "Last"}));
    ASSERT_TRUE(m_store->renameKey("Book\\FRIENDS", "Pals"));
    EXPECT_EQ(m_store->subkeys("Book"), (std::vector<std::string>{"First", "Pals", "Last"}));
    EXPECT_EQ(m_store->value("Book\\Pals", "1Ann")->data, "pc1");
    EXPECT_EQ(m_store->value("Book\\Pals\\Sub", "x")->data, "1");
    EXPECT_FALSE(m_store->keyExists("Book\\Friends"));

    EXPECT_FALSE(m_store->renameKey("Book\\Pals", "last"));  // a sibling's name
    EXPECT_FALSE(m_store->renameKey("Book\\Pals", "a\\b"));
    EXPECT_FALSE(m_store->renameKey("Book\\Pals", ""));
    EXPECT_FALSE(m_store->renameKey("Book\\Missing", "Other"));
    EXPECT_EQ(m_store->subkeys("Book"), (std::vector<std::string>{"First", "Pals", "Last"}));
}

// Writes made inside one transaction are kept together or not at all; a failing write
// inside it undoes itself only, and the body decides for the whole.
TEST_F(ProfileStoreTest, TransactionKeepsAllItsWritesOrNone) {
    ASSERT_TRUE(m_store->writeString("Book\\Old", "1Ann", "pc1"));
    ASSERT_TRUE(m_store->createKey("Book\\Taken"));

    EXPECT_FALSE(m_store->transaction([&] {
        EXPECT_TRUE(m_store->renameKey("Book\\Old", "New"));
        EXPECT_TRUE(m_store->writeDword("Marks", "New", 0));
        EXPECT_TRUE(m_store->keyExists("Book\\New"));  // reads see the writes made so far
        return false;
    }));
    EXPECT_EQ(m_store->subkeys("Book"), (std::vector<std::string>{"Old", "Taken"}));
    EXPECT_FALSE(m_store->keyExists("Marks"));

    // A second connection to the file sees nothing of a transaction that has not ended.
    std::string error;
    const auto other = ProfileStore::open(m_path, &error);
    ASSERT_TRUE(other) << error;
    EXPECT_TRUE(m_store->transaction([&] {
        EXPECT_FALSE(m_store->renameKey("Book\\Old", "taken"));  // undoes itself only
        EXPECT_TRUE(m_store->renameKey("Book\\Old", "New"));
        EXPECT_TRUE(m_store->transaction([&] { return m_store->deleteValue("Book\\New", "1Ann"); }));
        EXPECT_FALSE(m_store->transaction([&] { return m_store->deleteKey("Book\\Taken") && false; }));
        EXPECT_EQ(other->subkeys("Book"), (std::vector<std::string>{"Old", "Taken"}));
        return true;
    }));
    EXPECT_EQ(other->subkeys("Book"), (std::vector<std::string>{"New", "Taken"}));
    EXPECT_EQ(other->valueCount("Book\\New"), 0u);

    // A body that throws leaves nothing behind, and the store goes on working.
    EXPECT_THROW(m_store->transaction([&]() -> bool {
        m_store->createKey("Thrown");
        throw std::runtime_error("body failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(m_store->keyExists("Thrown"));
    EXPECT_TRUE(m_store->writeString("After", "v", "1"));
    EXPECT_EQ(other->value("After", "v")->data, "1");
}

TEST_F(ProfileStoreTest, ProfileReadsTheirDefaultWhenMissingOrOfAnotherType) {
    Profile profile(*m_store);
    EXPECT_EQ(profile.readInt("Settings", "TCP Port", 7777), 7777);
    EXPECT_EQ(profile.readString("Settings", "Full Name", "Anonymous"), "Anonymous");

    ASSERT_TRUE(profile.writeInt("Settings", "TCP Port", 8000));
    ASSERT_TRUE(profile.writeString("Settings", "Full Name", "Ann"));
    EXPECT_EQ(profile.readInt("settings", "tcp port", 7777), 8000);
    EXPECT_EQ(profile.readString("Settings", "Full Name", "x"), "Ann");
    EXPECT_EQ(m_store->value(std::string(Profile::kRootKey) + "\\Settings", "TCP Port")->type, ValueType::Dword);
    EXPECT_EQ(m_store->value(Profile::keyOf("Settings"), "Full Name")->type, ValueType::String);

    // A value of the other type is not converted: the reader gets its default.
    EXPECT_EQ(profile.readString("Settings", "TCP Port", "none"), "none");
    EXPECT_EQ(profile.readInt("Settings", "Full Name", -1), -1);
    ASSERT_TRUE(m_store->writeBinary(Profile::keyOf("Settings"), "Blob", "\x01\x02\x03\x04"));
    EXPECT_EQ(profile.readInt("Settings", "Blob", 5), 5);
    EXPECT_EQ(profile.readString("Settings", "Blob", "d"), "d");

    // An empty string is a value, not a missing one.
    ASSERT_TRUE(profile.writeString("Settings", "Signature", ""));
    EXPECT_EQ(profile.readString("Settings", "Signature", "default"), "");
    ASSERT_TRUE(profile.writeInt("Settings", "Negative", -2));
    EXPECT_EQ(profile.readInt("Settings", "Negative", 0), -2);
}

// Every reader of "TCP Port" (the listener, the senders, the command-line sender) gets a
// hand-edited value outside 1..65535 as the default port, never cut to 16 bits.
TEST_F(ProfileStoreTest, PortOutsideItsRangeReadsAsTheDefault) {
    Profile profile(*m_store);
    const std::pair<int, int> cases[] = {{70000, 7777}, {0, 7777},      {-1, 7777},  {65536, 7777},
                                         {1, 1},        {65535, 65535}, {8000, 8000}};
    for (const auto& [stored, read] : cases) {
        ASSERT_TRUE(settings::TcpPort.write(profile, stored));
        EXPECT_EQ(settings::TcpPort.read(profile), read) << "stored " << stored;
    }
}

TEST_F(ProfileStoreTest, DamagedFileIsReportedAndLeftUnchanged) {
    m_store.reset();
    fs::remove(m_path + "-wal");
    fs::remove(m_path + "-shm");
    std::string garbage(8192, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 37 + 11);
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << garbage;
    }
    std::string error;
    EXPECT_FALSE(ProfileStore::open(m_path, &error));
    EXPECT_NE(error.find(m_path), std::string::npos) << error;
    EXPECT_NE(error.find("left unchanged"), std::string::npos) << error;
    EXPECT_TRUE(readFile(m_path) == garbage) << "the file was changed";
}

struct RefusedDatabase {
    const char* name;
    const char* sql;       // builds the file with plain SQLite
    const char* expected;  // part of the error text
};
void PrintTo(const RefusedDatabase& row, std::ostream* out) { *out << row.name; }

class RefusedDatabaseTest : public ProfileStoreTest, public ::testing::WithParamInterface<RefusedDatabase> {};

TEST_P(RefusedDatabaseTest, IsReportedAndLeftUnchanged) {
    const std::string path = (m_folder / "other.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string before = readFile(path);

    std::string error;
    EXPECT_FALSE(ProfileStore::open(path, &error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    EXPECT_TRUE(readFile(path) == before) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedDatabaseTest,
    ::testing::Values(RefusedDatabase{"OtherProgram", "CREATE TABLE mail (id INTEGER); INSERT INTO mail VALUES (1);",
                                      "another program"},
                      RefusedDatabase{"NewerVersion", "CREATE TABLE keys (id INTEGER); PRAGMA user_version = 99;",
                                      "newer version"}),
    [](const auto& row) { return std::string(row.param.name); });

// A foreign database whose last writes still lie in its write-ahead log (its program
// ended without folding them in) is refused without the log being folded in or removed.
TEST_F(ProfileStoreTest, ForeignFileWithAPendingJournalIsLeftAsItWas) {
    const std::string path = (m_folder / "other.db").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        const bool written =
            sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE mail (id INTEGER);"
                         "INSERT INTO mail VALUES (1);",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
        ::_exit(written ? 0 : 1);  // ends without closing: the log stays pending
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string file = readFile(path);
    const std::string journal = readFile(path + "-wal");
    ASSERT_FALSE(journal.empty());

    std::string error;
    EXPECT_FALSE(ProfileStore::open(path, &error));
    EXPECT_NE(error.find("another program"), std::string::npos) << error;
    EXPECT_NE(error.find("left unchanged"), std::string::npos) << error;
    EXPECT_TRUE(readFile(path) == file) << "the journal was folded into the file";
    EXPECT_TRUE(readFile(path + "-wal") == journal) << "the journal was changed or removed";
    EXPECT_FALSE(ProfileStore::openReadOnly(path, &error));
    EXPECT_TRUE(readFile(path + "-wal") == journal);
}

// Reading the store takes no write lock: another copy in the middle of a write holds
// nobody up.
TEST_F(ProfileStoreTest, ReadOnlyOpeningReadsWhileAnotherConnectionWrites) {
    ASSERT_TRUE(m_store->writeString("Settings", "System Name", "carol-pc"));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM key_values;", nullptr, nullptr, nullptr), SQLITE_OK);

    std::string error;
    auto reader = ProfileStore::openReadOnly(m_path, &error);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->value("Settings", "System Name")->data, "carol-pc");
    EXPECT_FALSE(reader->writeString("Settings", "System Name", "x")) << "a write through a reading store";
}

// A store the user may only read (file and folder without write permission, and no
// journal files beside it) opens for reading. Run as another user when this is root,
// whom permissions do not stop.
TEST_F(ProfileStoreTest, StoreTheUserMayOnlyReadOpensForReading) {
    ASSERT_TRUE(m_store->writeString("Settings", "System Name", "carol-pc"));
    m_store.reset();  // the last connection folds the journal in and removes it
    ASSERT_FALSE(fs::exists(m_path + "-wal"));
    const fs::path folder = m_folder / "config";
    const uid_t reader = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(folder.c_str(), reader, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(m_path.c_str(), reader, static_cast<gid_t>(-1)), 0);
    ::chmod(m_path.c_str(), 0400);
    ::chmod(folder.c_str(), 0500);
    ::chmod(m_folder.c_str(), 0755);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() != reader) {
            ::setgroups(0, nullptr);
            if (::setgid(65534) != 0 || ::setuid(reader) != 0)
                ::_exit(3);
        }
        auto store = ProfileStore::openReadOnly(m_path);
        const auto name = store ? store->value("Settings", "System Name") : std::nullopt;
        ::_exit(!store ? 1 : name && name->data == "carol-pc" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0700);
    ::chmod(m_path.c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not opened, 2: value not read, 3: cannot become another user";
    EXPECT_FALSE(fs::exists(m_path + "-wal"));
}

TEST_F(ProfileStoreTest, ManyThreadsWriteAndReadAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kValuesEach = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            const std::string key = "Threads\\T" + std::to_string(t);
            for (int i = 0; i < kValuesEach; ++i) {
                const std::string name = "v" + std::to_string(i);
                EXPECT_TRUE(
                    m_store->writeDword("Threads", "t" + std::to_string(t) + name, static_cast<std::uint32_t>(i)));
                EXPECT_TRUE(m_store->writeString(key, name, std::to_string(i)));
                const auto back = m_store->value(key, name);
                EXPECT_TRUE(back && back->data == std::to_string(i));
                m_store->values("Threads");
                m_store->subkeys("Threads");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(m_store->valueCount("Threads"), static_cast<std::size_t>(kThreads * kValuesEach));
    EXPECT_EQ(m_store->subkeyCount("Threads"), static_cast<std::size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(m_store->valueCount("Threads\\T" + std::to_string(t)), static_cast<std::size_t>(kValuesEach));
}

// A process forked before this one opens any store (so it shares no SQLite state with it)
// that runs its part when told to, and reports success by its exit status.
class HelperProcess {
public:
    template <typename Part>
    explicit HelperProcess(Part part) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[1]);
            char go = 0;
            const bool told = ::read(fds[0], &go, 1) == 1;
            ::_exit(told && part() ? 0 : 1);
        }
        ::close(fds[0]);
        m_go = fds[1];
    }
    ~HelperProcess() {
        if (m_go >= 0)
            ::close(m_go);
        if (m_pid > 0 && !m_finished)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool started() const { return m_pid > 0 && m_go >= 0; }
    void go() { (void)!::write(m_go, "g", 1); }
    // Whether the part ran and succeeded.
    bool succeeded() {
        int status = 0;
        m_finished = ::waitpid(m_pid, &status, 0) == m_pid;
        return m_finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_finished = false;
};

// Opening the store a second time in a process must not drop the locks by which the first
// connection tells other processes it is still using the file: a process that then closes
// the file would take itself for the last user, fold the write-ahead log in and delete it,
// and the first connection's next write would go to the deleted log and be lost.
TEST_F(ProfileStoreTest, SecondOpeningInOneProcessKeepsOtherProcessesFromLosingWrites) {
    m_store.reset();
    const std::string path = m_path;
    HelperProcess writer([path] {
        auto store = ProfileStore::open(path);
        return store && store->writeString("K", "other", "1");  // then closes the file
    });
    HelperProcess reader([path] {
        auto store = ProfileStore::open(path);
        return store && store->value("K", "after") && store->value("K", "other");
    });
    ASSERT_TRUE(writer.started() && reader.started());

    auto first = ProfileStore::open(m_path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->writeString("K", "before", "0"));
    auto second = ProfileStore::open(m_path);
    ASSERT_TRUE(second);
    writer.go();
    ASSERT_TRUE(writer.succeeded());
    ASSERT_TRUE(first->writeString("K", "after", "2"));
    reader.go();
    EXPECT_TRUE(reader.succeeded()) << "a write reported done is missing for another process";
}

// Several processes that find no store yet all create and open it at the same moment.
TEST_F(ProfileStoreTest, ProcessesOpeningANewStoreAtOnceAllSucceed) {
    constexpr int kProcesses = 4;
    m_store.reset();
    fs::remove_all(m_folder);
    const std::string path = m_path;
    std::vector<std::unique_ptr<HelperProcess>> helpers;
    for (int i = 0; i < kProcesses; ++i) {
        helpers.push_back(std::make_unique<HelperProcess>([path, i] {
            auto store = ProfileStore::open(path);
            return store && store->writeDword("Start", "p" + std::to_string(i), 1);
        }));
        ASSERT_TRUE(helpers.back()->started());
    }
    for (auto& helper : helpers)
        helper->go();
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_TRUE(helpers[i]->succeeded()) << "process " << i << " could not open or write";

    m_store = ProfileStore::open(m_path);
    ASSERT_TRUE(m_store);
    EXPECT_EQ(m_store->valueCount("Start"), static_cast<std::size_t>(kProcesses));
}

// A write reported done has reached the disk: the store journals ahead of its file and
// has the journal synced at every commit, before the write returns. Counted at the file
// layer, so a store that stops flushing (synchronous writes off or relaxed, another
// journal) fails here, where a killed process alone would not show it.
TEST_F(ProfileStoreTest, EveryWriteSyncsItsJournalBeforeItIsReportedDone) {
    m_store.reset();
    SyncCountingFiles disk;
    m_store = ProfileStore::open(m_path);
    ASSERT_TRUE(m_store);
    EXPECT_GE(disk.walOpens(), 1) << "the store keeps no write-ahead journal";
    for (int i = 0; i < 5; ++i) {
        const int before = disk.walSyncs();
        ASSERT_TRUE(m_store->writeDword("Durable", "v" + std::to_string(i), static_cast<std::uint32_t>(i)));
        EXPECT_GT(disk.walSyncs(), before) << "write " << i << " was reported done before it reached the disk";
    }
    const int before = disk.walSyncs();
    ASSERT_TRUE(m_store->transaction(
        [&] { return m_store->writeDword("Durable", "a", 1) && m_store->writeDword("Durable", "b", 2); }));
    EXPECT_GT(disk.walSyncs(), before) << "a transaction was reported done before it reached the disk";
    m_store.reset();  // closed while the counting layer is still there
}

// A write reported done is on disk: a process killed right after it loses nothing.
TEST_F(ProfileStoreTest, WriteReportedDoneSurvivesAKilledProcess) {
    m_store.reset();
    const std::string path = m_path;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        auto store = ProfileStore::open(path);
        for (int i = 0; store && i < 20; ++i) {
            if (store->writeDword("Crash", "v" + std::to_string(i), static_cast<std::uint32_t>(i)))
                (void)!::write(fds[1], "w", 1);
        }
        ::pause();  // killed here, with the file still open
        ::_exit(0);
    }
    ::close(fds[1]);
    int reported = 0;
    char byte = 0;
    while (reported < 20 && ::read(fds[0], &byte, 1) == 1)
        ++reported;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(fds[0]);
    ASSERT_EQ(reported, 20);

    m_store = ProfileStore::open(m_path);
    ASSERT_TRUE(m_store);
    EXPECT_EQ(m_store->valueCount("Crash"), 20u);
    EXPECT_EQ(m_store->value("Crash", "v19")->dword, 19u);
}

// Two processes write to one file at the same time: every write reported done must be
// there afterwards, and none may fail with a locked database.
TEST_F(ProfileStoreTest, TwoProcessesWriteAtOnceWithoutLosingValues) {
    constexpr int kValuesEach = 150;
    m_store.reset();
    auto writeAll = [this](const std::string& who) {
        auto store = ProfileStore::open(m_path);
        if (!store)
            return false;
        bool allDone = true;
        for (int i = 0; i < kValuesEach; ++i) {
            allDone = store->writeString("Shared\\" + who, "v" + std::to_string(i), who) && allDone;
            allDone = store->writeDword("Shared", who + std::to_string(i), static_cast<std::uint32_t>(i)) && allDone;
        }
        return allDone;
    };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(writeAll("child") ? 0 : 1);
    const bool parentDone = writeAll("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(parentDone);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write in the other process failed";

    m_store = ProfileStore::open(m_path);
    ASSERT_TRUE(m_store);
    EXPECT_EQ(m_store->valueCount("Shared\\child"), static_cast<std::size_t>(kValuesEach));
    EXPECT_EQ(m_store->valueCount("Shared\\parent"), static_cast<std::size_t>(kValuesEach));
    EXPECT_EQ(m_store->valueCount("Shared"), static_cast<std::size_t>(2 * kValuesEach));
    EXPECT_EQ(m_store->subkeyCount("Shared"), 2u);
}

}  // namespace
}  // namespace quorvel

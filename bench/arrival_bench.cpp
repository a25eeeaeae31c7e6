// The cost of one arrival in the main view: records are handed to real views (offscreen) as
// the listener hands them, each decided by the view's arrival desk, a batch at a time
// before the window presents them, and each list is
// emptied with ClearMessageList whenever it holds 100 (the emptying is not timed). Sound is
// off; everything else runs as in the program, the presentation (at most ten times a
// second) included. Three views, each set up under its own settings:
//
//  - filters off: "DontDuplicate" 0, "OnlyKnowUsers" 0, an empty word list;
//  - all filters on: "OnlyKnowUsers" 1 against a book of 1,000 users, "DontDuplicate" 1 and
//    a "KillFile.qrk" of 1,000 words; every record passes every test, so the whole path is
//    timed; goal: at most 2x the filters-off arrival;
//  - stored: "StoreAndLoad" 1, filters off, against a reference that only writes, fsyncs and
//    renames a file of the same bytes in the same folder and fsyncs the folder; goal: at most
//    1.2x the reference.
//
// The address book is there for all three; each view has a data folder, and so a word list,
// of its own. The cases compared take turns (batches of 100 for the filters,
// 10 stored arrivals and 10 reference writes for the disk), each going first in every other
// pair, so that both see the same load from the rest of the machine; the median of the
// pairs' ratios decides, since a burst of foreign load spoils single pairs, not the median.
//
//   arrival_bench [pairs, default 100]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench/BenchArguments.h"
#include "core/addressbook/AddressBookStore.h"
#include "core/messages/WordFilter.h"
#include "core/net/WireFormat.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/LocaleDateTimeFormatter.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/view/CZx20View.h"

using namespace quorvel;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kUsers = 1000;
constexpr int kWords = 1000;
constexpr int kFilterBatch = CZx20View::kArrivalLimit;
constexpr int kStoreBatch = 10;
constexpr double kFilterGoal = 2.0;
constexpr double kStoreGoal = 1.2;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

std::string userName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "user%04d", i);
    return name;
}

// Records from the users of the book in a scattered order, each with a text of its own: no
// record repeats the one before it, none holds a word of the list.
class Records {
public:
    std::vector<IncomingMessage> next(int count) {
        std::vector<IncomingMessage> batch;
        batch.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i, ++m_next) {
            const int user = int((m_next * 7919L) % kUsers);
            const std::string body = "Message from Alice Smith to Bob/pc12.\r\n\r\nThe build is green again; number " +
                                     std::to_string(m_next) +
                                     " of the arrival benchmark.\r\nSee you at the meeting at three.\r\n-- \r\nAlice";
            batch.push_back(IncomingMessage{wire::encode("Alice Smith", body, userName(user), "alice@example.org"),
                                            "127.0.1." + std::to_string(1 + user % 250),
                                            {}});
        }
        return batch;
    }

private:
    long m_next = 0;
};

// Words of five to ten random letters, ten to a line: none occurs in the records.
std::string wordList() {
    std::mt19937 random(20231114);
    std::string list;
    for (int i = 0; i < kWords; ++i) {
        const int length = 5 + int(random() % 6);
        std::string word;
        for (int c = 0; c < length; ++c)
            word += char('a' + random() % 26);
        list += word + (i % 10 == 9 ? "\r\n" : ", ");
    }
    return list;
}

void writeWordList(const std::string& bytes) {
    const std::string path = dataFolderPath() + kWordListFileName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd < 0 || ::close(fd) != 0 || !written)
        fail("cannot write the word list");
}

// One view under the settings in the profile when it is made.
class TimedView {
public:
    explicit TimedView(Profile& profile) : m_view(std::make_unique<CZx20View>(profile, m_port)) {
        m_view->resize(305, 400);
        m_view->show();
        QCoreApplication::processEvents();
    }

    // Seconds the view spends on the batch, with the events it posts meanwhile.
    double take(const std::vector<IncomingMessage>& batch) {
        const int before = m_view->messageCount();
        ArrivalDesk& desk = *m_view->arrivalDesk();
        const auto start = SteadyClock::now();
        for (const IncomingMessage& message : batch) {
            if (!desk.receive(message, true))
                fail("a record was not acknowledged");
        }
        QCoreApplication::processEvents();
        const double seconds = secondsSince(start);
        if (m_view->messageCount() != before + int(batch.size()))
            fail("a record was not taken: it did not pass every test, or the list was full");
        if (m_view->messageCount() >= CZx20View::kArrivalLimit)
            m_view->ClearMessageList();
        return seconds;
    }

private:
    QtUiPort m_port;
    std::unique_ptr<CZx20View> m_view;
};

// Writes, syncs and renames into the messages folder a file of the bytes each record's
// store file would hold, and syncs the folder; the files are removed after every 100.
class ReferenceWriter {
public:
    double write(const std::vector<IncomingMessage>& batch) {
        std::vector<std::string> contents;
        for (const IncomingMessage& message : batch) {
            const wire::Decoded decoded = wire::decode(message.text);
            const std::time_t now = std::time(nullptr);
            contents.push_back(decoded.senderName + "/" + message.peerAddress + "\r\n" + m_formatter.longDate(now) +
                               ", " + m_formatter.timeWithSeconds(now) + "\r\n" + decoded.body);
        }
        const std::string temp = m_folder + ".reference.tmp";
        const auto start = SteadyClock::now();
        for (const std::string& content : contents) {
            const std::string target = m_folder + "reference" + std::to_string(m_written.size()) + ".ref";
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
                ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
                fail("a reference write failed");
            const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0 || ::fsync(folder) != 0 || ::close(folder) != 0)
                fail("a reference folder sync failed");
            m_written.push_back(target);
        }
        const double seconds = secondsSince(start);
        if (m_written.size() >= std::size_t(CZx20View::kArrivalLimit)) {
            for (const std::string& path : m_written)
                ::unlink(path.c_str());
            m_written.clear();
        }
        return seconds;
    }

private:
    const std::string m_folder = messagesFolderPath();
    LocaleDateTimeFormatter m_formatter;
    std::vector<std::string> m_written;
};

struct Comparison {
    double ours = 0, theirs = 0;  // seconds in all
    std::vector<double> ratios;   // per pair

    template <typename Ours, typename Theirs>
    void pair(int index, Ours runOurs, Theirs runTheirs) {
        double oursSeconds = 0, theirSeconds = 0;
        if (index % 2 == 0) {
            oursSeconds = runOurs();
            theirSeconds = runTheirs();
        } else {
            theirSeconds = runTheirs();
            oursSeconds = runOurs();
        }
        ours += oursSeconds;
        theirs += theirSeconds;
        ratios.push_back(oursSeconds / theirSeconds);
    }
    double medianRatio() const {
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int pairs = static_cast<int>(bench::numberArgument(argc, argv, "[pairs, default 100]", 100, 1));
    // A settings store and data folder of their own, on the disk of the folder it runs in:
    // the store files cost what that disk makes them cost.
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/arrival-bench-XXXXXX"));
    if (!home.isValid())
        fail("cannot make a folder in the current folder");
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto store = ProfileStore::open(ProfileStore::defaultPath());
    if (!store)
        fail("no settings store");
    Profile profile(*store);
    settings::EnableSound.write(profile, 0);
    AddressBookStore book(profile);
    const bool filled = store->transaction([&] {
        for (int i = 0; i < kUsers; ++i) {
            if (!book.WriteUser({}, userName(i), "127.0.1." + std::to_string(1 + i % 250), true))
                return false;
        }
        return true;
    });
    if (!filled)
        fail("cannot fill the address book");

    // Each view has a data folder of its own, so each keeps its word list: the list stays as
    // it is between arrivals, as it does while the program runs. A view takes the word list's
    // path when it is made; the store files go to the data folder current at the arrival,
    // which is the stored view's from then on.
    const auto viewUnder = [&profile, &home](const char* data, const std::string& words, int onlyKnown,
                                             int dontDuplicate, int storeAndLoad) {
        qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QString::fromLatin1(data)).toLocal8Bit());
        createFolders(messagesFolderPath());
        writeWordList(words);
        settings::OnlyKnowUsers.write(profile, onlyKnown);
        settings::DontDuplicate.write(profile, dontDuplicate);
        settings::StoreAndLoad.write(profile, storeAndLoad);
        return std::make_unique<TimedView>(profile);
    };
    const auto filtersOff = viewUnder("data-off", {}, 0, 0, 0);
    const auto filtersOn = viewUnder("data-on", wordList(), 1, 1, 0);
    const auto stored = viewUnder("data", {}, 0, 0, 1);
    Records records;
    ReferenceWriter reference;

    // Warm-up: fonts, caches, the first presentations.
    filtersOn->take(records.next(kFilterBatch));
    filtersOff->take(records.next(kFilterBatch));
    stored->take(records.next(kStoreBatch));
    reference.write(records.next(kStoreBatch));

    Comparison filters, storing;
    for (int i = 0; i < pairs; ++i) {
        filters.pair(
            i, [&] { return filtersOn->take(records.next(kFilterBatch)); },
            [&] { return filtersOff->take(records.next(kFilterBatch)); });
        storing.pair(
            i, [&] { return stored->take(records.next(kStoreBatch)); },
            [&] { return reference.write(records.next(kStoreBatch)); });
    }

    const auto micros = [pairs](double seconds, int perPair) { return 1e6 * seconds / (double(pairs) * perPair); };
    const double filterRatio = filters.medianRatio();
    const double storeRatio = storing.medianRatio();
    const bool filterMet = filterRatio <= kFilterGoal;
    const bool storeMet = storeRatio <= kStoreGoal;
    std::printf("%d pairs of %d arrivals for the filters and of %d for the store files\n", pairs, kFilterBatch,
                kStoreBatch);
    std::printf("filters off:     %9.2f us per arrival\n", micros(filters.theirs, kFilterBatch));
    std::printf("all filters on:  %9.2f us per arrival (%d words, %d users, repeats refused)\n",
                micros(filters.ours, kFilterBatch), kWords, kUsers);
    std::printf("  ratio of totals %.2fx, median ratio of pairs %.2fx -> goal (<= %.1fx) %s\n",
                filters.ours / filters.theirs, filterRatio, kFilterGoal, filterMet ? "met" : "NOT met");
    std::printf("stored:          %9.2f us per arrival\n", micros(storing.ours, kStoreBatch));
    std::printf("reference write: %9.2f us per file (write, fsync, rename, folder fsync)\n",
                micros(storing.theirs, kStoreBatch));
    std::printf("  ratio of totals %.2fx, median ratio of pairs %.2fx -> goal (<= %.1fx) %s\n",
                storing.ours / storing.theirs, storeRatio, kStoreGoal, storeMet ? "met" : "NOT met");
    WorkerThread::waitForAll(5000);
    return filterMet && storeMet ? 0 : 1;
}

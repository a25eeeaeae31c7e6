// quorvel-send: sends one message to a list of addresses from a terminal, by the same
// delivery as the program's Send command, so receivers see an ordinary message; or searches
// the message history.
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/history/HistoryStore.h"
#include "core/messages/OutgoingMessage.h"
#include "core/net/CSendThread.h"
#include "core/net/ResendList.h"
#include "core/net/SendReportTexts.h"
#include "core/net/WireFormat.h"
#include "core/platform/ExitWatchdog.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "core/settings/UserIdentity.h"
#include "tools/quorvel-send/HistorySearch.h"
#include "tools/quorvel-send/PeerList.h"

using namespace quorvel;

namespace {

constexpr int kExitConfirmed = 0;
constexpr int kExitUnconfirmed = 1;
constexpr int kExitUsage = 2;
constexpr int kMostRetries = 100;
constexpr int kPeersBudgetMs = 3000;
constexpr long long kWorkerStopLimitMs = 3000;

constexpr const char* kUsage = R"(Usage: quorvel-send [OPTION]... ADDRESS...
  or:  quorvel-send --search WORDS...
  or:  quorvel-send --peers [-d MS] [-p N]
Send one message to every ADDRESS, as QuorvelMessenger's Send command does; or list
the messages of QuorvelMessenger's history that hold every one of WORDS; or list the
copies of QuorvelMessenger on the local network that answer a probe.

An ADDRESS is a host name or dotted IPv4 address, optionally preceded by a name and "/"
and followed by ":" and a port (1..65535; otherwise the TCP port below is used), e.g.
pc12, Bob/pc12 or 10.0.0.5:7000. An argument may hold several addresses separated by ";".
The message names the destinations as given, joined by ";".

The text comes from -m, or else from standard input (read to its end, or until it is
larger than a receiver takes; line ends at the end are dropped). Line breaks are sent as CR LF.

Options:
  -m, --message TEXT      the message text
      --full-name NAME    the sender's full name
      --system-name NAME  the sender name that receivers show and reply to
      --signature TEXT    appended below the text; "" for none
      --mail ADDRESS      the sender's mail address
  -p, --port N            the TCP port for addresses that name none (1..65535)
  -d, --delay MS          the time budget of the whole send in milliseconds
  -r, --retry N           send again to the addresses that did not confirm, up to N
                          more times (0..100), each time with a budget of its own
  -v, --verbose           show each delivery's progress on standard error
  -s, --search WORDS      search the message history instead of sending; further
                          arguments are more words, even those beginning with "-"
      --peers             list the copies on the network instead of sending
  -h, --help              show this help and exit
Options may also follow the addresses; "--" ends the options.

Values not given as options come from the user's QuorvelMessenger settings
($XDG_CONFIG_HOME/QuorvelMessenger/registry.db); without settings the full name is
the account's name, the sender name this machine's host name, the port 7777 and the
budget 3000 ms. The settings file is only read, never created.

Output: each address that did not confirm the message in time, one per line, on
standard output; the outcome and warnings on standard error. Nothing waits for input.
With --retry, an address named twice is tried once more, and only the addresses that
confirmed none of the tries are printed.

The send ends within the time budget (host name look-ups included); an address that
has not confirmed the message by then counts as not confirmed. A text larger than a
receiver takes (1 MiB with the sender's details) is not sent, nor one holding "/$7",
which receivers take for the end of a message.

Exit status: 0 when every address confirmed the message, 1 when some did not,
2 for a usage error (unknown option, bad value, no address, empty text, a text too
large or holding "/$7").

Searching reads the history ($XDG_DATA_HOME/Quorvel/QuorvelMessenger/history.db) and
never changes it. Words are found in any case, as whole words or word beginnings.
Each message found is one line on standard output, newest first, its fields separated
by tabs: local date and time, "sent" or "received", the peer (the sender as the
message list names it, or the destination of a send), and the first line of the text.
Exit status: 0 when messages were found, 1 when none were, 2 when there is no history,
it cannot be read, or no word was given.

--peers sends one probe (UDP, on the TCP port's number) to the broadcast address of
every network interface and to the multicast group 224.0.0.177, waits the budget
(-d, default 3000 ms) and prints one line per copy that answered, sorted by address,
its fields separated by tabs: system name, full name, address:port. Only copies with
"Find others on the network" on answer. Exit status: 0 when one answered at least, 1
when none did, 2 when no probe could be sent.
)";

// Everything the user interface of the program would show, written to standard error.
class TerminalUi final : public UiPort {
public:
    explicit TerminalUi(bool verbose) : m_verbose(verbose) {}
    ~TerminalUi() override { detachWorkers(); }

    bool incomingMessage(const IncomingMessage&, bool) override { return true; }
    void statusText(const std::string& text) override {
        if (m_verbose)
            printError(text);
    }
    void messageBox(const std::string& text) override { printError("warning: " + text); }
    // Only the send's closing report concerns this tool.
    void netReport(int, const std::string&) override {}
    void sendReport(const SendReport& report) override {
        std::lock_guard lock(m_mutex);
        m_report = report;
        m_reported.notify_all();
    }

    // Waits for the report of the send under way and takes it, ready for the next send's.
    SendReport takeReport() {
        std::unique_lock lock(m_mutex);
        m_reported.wait(lock, [this] { return m_report.has_value(); });
        SendReport report = std::move(*m_report);
        m_report.reset();
        return report;
    }

    void printError(const std::string& text) {
        std::lock_guard lock(m_outputMutex);
        std::string line;
        for (char c : text)
            if (c != '\r')
                line.push_back(c);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

private:
    const bool m_verbose;
    std::mutex m_outputMutex;
    std::mutex m_mutex;
    std::condition_variable m_reported;
    std::optional<SendReport> m_report;
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "quorvel-send: %s\nTry 'quorvel-send --help' for more information.\n", message.c_str());
    return kExitUsage;
}

std::optional<int> parseNumber(const char* text, long lowest, long highest) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int>(value);
}

// Lone LF line ends become CR LF; CR LF stays.
std::string withCrLf(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result.push_back('\r');
        result.push_back(text[i]);
    }
    return result;
}

// Standard input up to its end, but no more than one byte beyond the largest record: the
// text is part of the record, so a longer input can only be refused, and reading on would
// hold the whole of it in memory first.
std::string readInput() {
    std::string input(wire::kMaxRecordBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < input.size()) {
        const ssize_t got = ::read(STDIN_FILENO, input.data() + filled, input.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    input.resize(filled);
    return input;
}

struct Sender {
    std::optional<std::string> fullName, systemName, signature, mail;
    std::optional<int> port, delay;
};

// Sends record to addresses within the budget and returns the report.
SendReport sendOnce(TerminalUi& ui, std::string addresses, std::string record, const Sender& sender) {
    (new CSendThread(ui, CSendThread::Mode::Reporting, std::move(addresses), std::move(record), *sender.port,
                     *sender.delay))
        ->start();
    return ui.takeReport();
}

// Fills what the options left open from the user's settings, or from the defaults when
// there are none. A settings file that does not exist is not created.
void completeFromProfile(Sender& sender, TerminalUi& ui) {
    const std::string path = ProfileStore::defaultPath();
    std::unique_ptr<ProfileStore> store;
    if (::access(path.c_str(), F_OK) == 0) {
        std::string error;
        store = ProfileStore::openReadOnly(path, &error);
        if (!store)
            ui.printError("quorvel-send: cannot read the settings " + path + " (" + error + "); using defaults");
    }
    const auto text = [&](std::optional<std::string>& value, const StringSetting& setting) {
        if (!value)
            value = store ? setting.read(Profile(*store)) : std::string(setting.defaultValue);
    };
    const auto number = [&](std::optional<int>& value, const IntSetting& setting) {
        if (!value)
            value = store ? setting.read(Profile(*store)) : setting.defaultValue;
    };
    text(sender.fullName, settings::FullName);
    text(sender.systemName, settings::SystemName);
    text(sender.signature, settings::Signature);
    text(sender.mail, settings::Pop3Server1);
    number(sender.port, settings::TcpPort);
    number(sender.delay, settings::Delay);
    // As the program does on its first start, so a receiver never sees an empty sender.
    if (sender.fullName->empty())
        sender.fullName = accountFullName();
    if (sender.systemName->empty())
        sender.systemName = hostName();
}

// Tells the outcome of the send and returns the exit status.
int present(TerminalUi& ui, const SendReport& report) {
    const SendReportTexts texts = describeSendReport(report);
    if (report.kind == SendReport::Kind::AllConfirmed) {
        ui.printError(texts.status);
        return kExitConfirmed;
    }
    if (!texts.incompatibleNote.empty())
        ui.printError(std::string(sendtext::PossibleError) + "\n" + texts.incompatibleNote);
    ui.printError(texts.caption + "\n" + std::string(sendtext::Unconfirmed));
    std::string list = texts.list;
    for (std::size_t at; (at = list.find("\r\n")) != std::string::npos;)
        list.replace(at, 2, "\n");
    std::printf("%s\n", list.c_str());
    return kExitUnconfirmed;
}

}  // namespace

int main(int argc, char** argv) {
    enum LongOnly { FullName = 1000, SystemName, Signature, Mail, Peers };
    static const option options[] = {
        {"message", required_argument, nullptr, 'm'},
        {"full-name", required_argument, nullptr, FullName},
        {"system-name", required_argument, nullptr, SystemName},
        {"signature", required_argument, nullptr, Signature},
        {"mail", required_argument, nullptr, Mail},
        {"port", required_argument, nullptr, 'p'},
        {"delay", required_argument, nullptr, 'd'},
        {"retry", required_argument, nullptr, 'r'},
        {"verbose", no_argument, nullptr, 'v'},
        {"search", required_argument, nullptr, 's'},
        {"peers", no_argument, nullptr, Peers},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Sender sender;
    std::optional<std::string> message;
    std::optional<std::string> search;
    int retries = 0;
    bool verbose = false;
    bool peers = false;
    // The arguments that are no options, in their order: the addresses, or more words. The
    // options are read in order ("-" first in the short options), so that once --search is
    // read, the rest are words however they begin.
    std::vector<std::string> operands;
    bool wordsFollow = false;
    opterr = 0;
    for (int c; !wordsFollow && (c = ::getopt_long(argc, argv, "-m:p:d:r:vs:h", options, nullptr)) != -1;) {
        switch (c) {
        case 1:
            operands.emplace_back(optarg);
            break;
        case 'm':
            message = optarg;
            break;
        case FullName:
            sender.fullName = optarg;
            break;
        case SystemName:
            sender.systemName = optarg;
            break;
        case Signature:
            sender.signature = optarg;
            break;
        case Mail:
            sender.mail = optarg;
            break;
        case 'p':
            if (!(sender.port = parseNumber(optarg, 1, 65535)))
                return usageError(std::string("invalid port '") + optarg + "' (1..65535)");
            break;
        case 'd':
            if (!(sender.delay = parseNumber(optarg, 1, INT_MAX)))
                return usageError(std::string("invalid delay '") + optarg + "' (milliseconds, at least 1)");
            break;
        case 'r': {
            const std::optional<int> count = parseNumber(optarg, 0, kMostRetries);
            if (!count)
                return usageError(std::string("invalid retry count '") + optarg + "' (0.." +
                                  std::to_string(kMostRetries) + ")");
            retries = *count;
            break;
        }
        case 'v':
            verbose = true;
            break;
        case 's':
            search = optarg;
            wordsFollow = true;
            break;
        case Peers:
            peers = true;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return kExitConfirmed;
        default:
            if (optopt != 0 && optopt < 256)
                return usageError(std::string("unknown option or missing value: -") + static_cast<char>(optopt));
            return usageError(std::string("unknown option or missing value: ") + argv[optind - 1]);
        }
    }
    for (int i = optind; i < argc; ++i)
        operands.emplace_back(argv[i]);
    if (peers) {
        if (search || message || !operands.empty())
            return usageError("--peers sends no message: it takes no text, words or address");
        TerminalUi ui(verbose);
        sender.delay = sender.delay.value_or(kPeersBudgetMs);
        completeFromProfile(sender, ui);
        return listPeers(*sender.port, *sender.delay);
    }
    if (search) {
        if (message)
            return usageError("--search does not send: --message does not go with it");
        for (const std::string& word : operands)
            search->append(" ").append(word);
        if (search->find_first_not_of(" \t\r\n") == std::string::npos)
            return usageError("no words to search for");
        return searchHistory(HistoryStore::defaultPath(), *search);
    }
    if (operands.empty())
        return usageError("no address given");

    std::string destinations;
    for (const std::string& address : operands) {
        if (!destinations.empty())
            destinations.push_back(';');
        destinations.append(address);
    }
    if (!namesAnyAddress(destinations))
        return usageError("no address given");

    bool inputTooLarge = false;
    if (!message) {
        std::string input = readInput();
        inputTooLarge = input.size() > wire::kMaxRecordBytes;
        while (!input.empty() && (input.back() == '\n' || input.back() == '\r'))
            input.pop_back();
        message = std::move(input);
    }
    if (message->empty())
        return usageError("the message text is empty");

    TerminalUi ui(verbose);
    completeFromProfile(sender, ui);

    // Addresses only: no group, so no copy of the text is kept.
    OutgoingMessage out = prepareOutgoing(
        addressDestination(destinations),
        {*sender.fullName, *sender.systemName, withCrLf(*sender.signature), *sender.mail}, withCrLf(*message));
    // The text alone is already larger than a record may be; what was read is only its start.
    if (inputTooLarge && out.refusal != SendRefusal::TooLarge) {
        out.refusal = SendRefusal::TooLarge;
        out.refusalText = sendRefusal(wire::kMaxRecordBytes + 1);
    }
    if (out.refusal != SendRefusal::None) {
        ui.printError("quorvel-send: " + out.refusalText);
        return kExitUsage;
    }

    SendReport report = sendOnce(ui, std::move(out.addresses), out.record, sender);
    // Each try goes to the addresses that confirmed none of the tries before it; a wrong
    // answer from any of them is told in the end.
    bool incompatible = report.incompatible;
    for (int retry = 1; retry <= retries; ++retry) {
        const std::vector<std::string> again = addressesToResend(report);
        if (again.empty())
            break;
        if (verbose)
            ui.printError("Resending to " + std::to_string(again.size()) + " address(es), try " +
                          std::to_string(retry) + " of " + std::to_string(retries));
        report = sendOnce(ui, resendAddressList(again), out.record, sender);
        incompatible = incompatible || report.incompatible;
    }
    report.incompatible = incompatible && report.kind == SendReport::Kind::NotConfirmed;
    const int status = present(ui, report);
    // The outcome is known: workers still under way (a look-up or a connect that has not
    // ended) are asked to stop, which they do at once, and joined. One that does not end in
    // time is not waited for: the process ends without it, destroying nothing it may use.
    if (!WorkerThread::stopAll(kWorkerStopLimitMs))
        endProcessNow(status);
    return status;
}

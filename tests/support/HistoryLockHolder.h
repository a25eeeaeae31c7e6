#pragma once
// Another program holding an SQLite file: a child process that runs sql on a connection of
// its own and keeps what it began (a transaction, and so its locks) until release() or the
// end of the object. The child is forked before the test starts any thread of its own, and
// while the test has no connection to the file open (SQLite's locks are per process).
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace quorvel::test {

class HistoryLockHolder {
public:
    HistoryLockHolder(const std::string& path, const std::string& sql) {
        int told[2] = {-1, -1};
        int hold[2] = {-1, -1};
        if (::pipe(told) != 0 || ::pipe(hold) != 0) {
            m_error = "no pipe";
            return;
        }
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(told[0]);
            ::close(hold[1]);
            sqlite3* db = nullptr;
            const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            const std::string answer = done ? std::string("+") : "-" + std::string(sqlite3_errmsg(db));
            (void)!::write(told[1], answer.data(), answer.size());
            ::close(told[1]);
            char byte = 0;
            (void)!::read(hold[0], &byte, 1);  // until the test lets go (or ends)
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(hold[0]);
        m_release = hold[1];
        if (m_pid < 0) {
            m_error = "no child";
            ::close(told[0]);
            return;
        }
        std::string answer;
        char buffer[256];
        for (ssize_t n = 0; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
        ::close(told[0]);
        m_holding = answer == "+";
        m_error = m_holding ? std::string() : answer.empty() ? std::string("the child ended") : answer.substr(1);
    }
    ~HistoryLockHolder() { release(); }
    HistoryLockHolder(const HistoryLockHolder&) = delete;
    HistoryLockHolder& operator=(const HistoryLockHolder&) = delete;

    // Whether the child ran the statements and holds on to them; else why not.
    bool holding() const { return m_holding; }
    const std::string& error() const { return m_error; }
    pid_t pid() const { return m_pid; }

    // The child ends, and its locks go with it; returns once it has.
    void release() {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
    std::string m_error;
};

}  // namespace quorvel::test

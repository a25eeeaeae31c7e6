#pragma once
// Runs a check as a user whom file permissions bind, for tests of files the program may
// only read.
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::test {

// Runs check in a child process as this user, or as "nobody" when this is root (root may
// write whatever the permission bits say). check's result is the child's exit status, 0 for
// success; -1 when the child could not run or did not end normally.
inline int runAsUserBoundByPermissions(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            ::setgroups(0, nullptr);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace quorvel::test

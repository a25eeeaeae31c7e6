#pragma once
// A test that cannot set itself up (no root for network namespaces, a daemon that is not
// installed, no thread to play another user) skips with the reason on a developer's
// machine. Under CI, where .ci/run sets QUORVEL_CI, it fails with the same reason instead:
// a skip looks like a pass to ctest, and CI must not pass a test that never ran.
//
//   SETUP_REFUSED_GTEST(why);   in a GoogleTest case or its SetUp()
//   SETUP_REFUSED_QTEST(why);   in a QtTest function (why: a const char*)
#include <cstdlib>
#include <string_view>

namespace quorvel::test {

inline constexpr const char* kCiVariable = "QUORVEL_CI";

// Whether set-up failures fail the test: QUORVEL_CI is set to anything but "" or "0".
inline bool setupMustSucceed() {
    const char* value = std::getenv(kCiVariable);
    return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace quorvel::test

#define SETUP_REFUSED_GTEST(why)                 \
    do {                                         \
        if (::quorvel::test::setupMustSucceed()) \
            GTEST_FAIL() << (why);               \
        else                                     \
            GTEST_SKIP() << (why);               \
    } while (false)

#define SETUP_REFUSED_QTEST(why)                 \
    do {                                         \
        if (::quorvel::test::setupMustSucceed()) \
            QFAIL(why);                          \
        QSKIP(why);                              \
    } while (false)

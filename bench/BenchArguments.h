#pragma once
// The command line of a benchmark: at most one whole number (its size, when the default does
// not suit), or --help. Anything else is refused, so a mistyped option never runs a
// benchmark of nothing that reports a goal as missed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvel::bench {

// The number given, or fallback when none is. Prints usage and exits 0 for --help or -h;
// prints what is wrong and exits 2 for an argument not understood or a number below lowest.
inline long long numberArgument(int argc, char** argv, const char* usage, long long fallback, long long lowest) {
    const char* name = argc > 0 ? argv[0] : "bench";
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: %s %s\n", name, usage);
        std::exit(0);
    }
    if (argc > 2) {
        std::fprintf(stderr, "%s: unexpected argument '%s'\nusage: %s %s\n", name, argv[2], name, usage);
        std::exit(2);
    }
    if (argc < 2)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || errno != 0 || value < lowest) {
        std::fprintf(stderr, "%s: '%s' not understood: expected a whole number of at least %lld\nusage: %s %s\n", name,
                     argv[1], lowest, name, usage);
        std::exit(2);
    }
    return value;
}

}  // namespace quorvel::bench

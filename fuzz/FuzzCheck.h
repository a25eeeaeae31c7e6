#pragma once
// What the fuzz targets share: a check whose failure ends the run as a crash that names
// the broken rule, so that libFuzzer keeps the input that broke it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace quorvel::fuzz {

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of the run's own, named after prefix (in memory where the system has it) and
// removed when the run ends. Call it with the same prefix from one target only.
inline const std::filesystem::path& runFolder(const char* prefix) {
    static const std::filesystem::path path = [prefix] {
        namespace fs = std::filesystem;
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / (std::string(prefix) + "-XXXXXX")).string();
        FUZZ_CHECK(::mkdtemp(templ.data()) != nullptr);
        std::atexit([] { std::filesystem::remove_all(path); });
        return fs::path(templ);
    }();
    return path;
}

}  // namespace quorvel::fuzz

#pragma once
// A file's new content, written beside it and given the file's name only when asked: until
// then the file keeps what it held. A write that fails part-way (a full disk), a crash or a
// caller that changes its mind never leaves the file cut or half-replaced.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

class ReplacementFile {
public:
    // Writes text to a new file in path's folder and flushes it to disk. On failure returns
    // nothing and, when error is given, says why.
    static std::optional<ReplacementFile> prepare(const std::string& path, std::string_view text,
                                                  std::string* error = nullptr);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the new content unless it took the file's name.
    ~ReplacementFile();

    // Gives the new content the file's name, replacing the file. On failure the file keeps
    // what it held, and error, when given, says why.
    bool commit(std::string* error = nullptr);

private:
    ReplacementFile(std::string path, std::string temp) : m_path(std::move(path)), m_temp(std::move(temp)) {}
    void discard();

    std::string m_path;
    std::string m_temp;  // empty once committed or discarded
};

// Replaces the file at path with text in one step (see ReplacementFile).
bool replaceFile(const std::string& path, std::string_view text, std::string* error = nullptr);

}  // namespace quorvel

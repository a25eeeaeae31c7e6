#include "core/platform/ReplacementFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/platform/FileAccess.h"

namespace quorvel {
namespace {

constexpr std::string_view kTempName = ".replacing-XXXXXX";

bool failWith(int code, std::string* error) {
    if (error)
        *error = std::strerror(code);
    return false;
}

}  // namespace

std::optional<ReplacementFile> ReplacementFile::prepare(const std::string& path, std::string_view text,
                                                        std::string* error) {
    // A folder in the file's place would refuse the rename only after everything else was
    // done; it is found out now.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        failWith(EISDIR, error);
        return std::nullopt;
    }
    // In the file's own folder, so that the rename stays on one file system; a short name
    // of its own, so that a file whose name nearly fills the limit can be replaced too.
    const std::size_t slash = path.rfind('/');
    std::string temp = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    temp.append(kTempName);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        failWith(errno, error);
        return std::nullopt;
    }
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int code = written ? errno : writeError;
        ::unlink(temp.c_str());
        failWith(code, error);
        return std::nullopt;
    }
    return ReplacementFile(path, std::move(temp));
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_temp(std::exchange(other.m_temp, {})) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_temp = std::exchange(other.m_temp, {});
    }
    return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool ReplacementFile::commit(std::string* error) {
    if (m_temp.empty())
        return failWith(EINVAL, error);
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int code = errno;
        discard();
        return failWith(code, error);
    }
    m_temp.clear();
    return true;
}

bool replaceFile(const std::string& path, std::string_view text, std::string* error) {
    std::optional<ReplacementFile> file = ReplacementFile::prepare(path, text, error);
    return file && file->commit(error);
}

}  // namespace quorvel

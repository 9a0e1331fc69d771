/*
 * Streams bytes to an existing file, truncated on Open, feeding each chunk to the SHA-256 and the
 * byte count as it goes. Write loops until the whole chunk is out. Finish syncs and closes before
 * the size and digest are handed out. The destructor closes only a descriptor that Finish never
 * reached.
 */
#include "engine/convert/hashed_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

HashedOutput::~HashedOutput() {
    if (m_fd >= 0) ::close(m_fd);
}

bool HashedOutput::Fail(std::string* detail) {
    *detail = std::strerror(errno);
    return false;
}

bool HashedOutput::Open(const std::string& path, std::string* detail) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return m_fd >= 0 || Fail(detail);
}

bool HashedOutput::Write(const void* data, size_t size, std::string* detail) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_sha.Update(bytes, size);
    m_nWritten += size;
    while (size > 0) {
        const ssize_t done = ::write(m_fd, bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return Fail(detail);
        bytes += done;
        size -= size_t(done);
    }
    return true;
}

bool HashedOutput::Finish(FileDigest* digest, std::string* detail) {
    const bool flushed = ::fsync(m_fd) == 0 || errno == EINVAL;  // EINVAL: a file system without sync
    // close may overwrite errno, so the fsync error is kept and put back; when both fail, the
    // detail gives the flush's words.
    const int flushError = errno;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!flushed) errno = flushError;
    if (!flushed || !closed) return Fail(detail);
    digest->size = m_nWritten;
    digest->sha256 = m_sha.HexDigest();
    return true;
}

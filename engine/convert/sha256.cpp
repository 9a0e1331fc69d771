/*
 * Computes SHA-256 through OpenSSL's EVP interface and applies it to whole files. A Sha256 holds
 * one context from construction: Update feeds it, and HexDigest finalizes it once, after which the
 * object gives nothing more. DigestFile reads a file in 1 MiB blocks into one Sha256, counting the
 * bytes as it goes, and OpenFile closes the descriptor on each return.
 */
#include "engine/convert/sha256.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kReadBytes = 1u << 20;

// Closes the descriptor on every return.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void Sha256::ContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
    // A context that cannot be initialized is dropped, so later Updates do nothing and HexDigest
    // returns an empty string.
    if (m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1) m_context.reset();
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
    if (m_context && size > 0) EVP_DigestUpdate(m_context.get(), data, size);
}

std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_context || EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1) return {};
    // Once finalized, the context is dropped, so a second call returns an empty string.
    m_context.reset();
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0xA7 gives 'a' then '7', so 32 digest bytes become 64 digits.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

bool DigestFile(const std::string& path, FileDigest* digest, std::string* detail, const std::atomic<bool>* cancel) {
    OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        *detail = std::strerror(errno);
        return false;
    }
    Sha256 sha;
    std::vector<unsigned char> buffer(kReadBytes);
    uint64_t size = 0;
    for (;;) {
        if (cancel && cancel->load()) {
            *detail = "cancelled";
            return false;
        }
        const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any data came, so it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *detail = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        sha.Update(buffer.data(), size_t(got));
        size += uint64_t(got);
    }
    digest->size = size;
    digest->sha256 = sha.HexDigest();
    return !digest->sha256.empty();
}

#pragma once
// SHA-256 of a stream of bytes, as exports and their manifests state it, through OpenSSL's digest
// interface. One object belongs to one thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct evp_md_ctx_st;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything given, as 64 lower-case hexadecimal digits. Ends the object's use.
    std::string HexDigest();

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};

// A file's size and SHA-256.
struct FileDigest {
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// Reads the file once from start to end. False, with the system's words in detail, when it cannot
// be opened or read, or when cancel (when given) is set.
bool DigestFile(const std::string& path, FileDigest* digest, std::string* detail,
                const std::atomic<bool>* cancel = nullptr);

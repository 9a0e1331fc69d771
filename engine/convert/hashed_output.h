#pragma once
// A file written front to back whose size and SHA-256 are taken from the bytes as they are
// written, so an export is never read back to learn its digest. A write the disk refuses (full,
// over the process's file size limit, gone) fails with the system's words.

#include <cstddef>
#include <string>

#include "engine/convert/sha256.h"

class HashedOutput {
public:
    HashedOutput() = default;
    ~HashedOutput();
    HashedOutput(const HashedOutput&) = delete;
    HashedOutput& operator=(const HashedOutput&) = delete;

    // Opens path for writing, emptied.
    bool Open(const std::string& path, std::string* detail);
    bool Write(const void* data, size_t size, std::string* detail);
    // Flushes the file to the disk and closes it; only then is a full disk known for certain.
    bool Finish(FileDigest* digest, std::string* detail);

private:
    bool Fail(std::string* detail);

    int m_fd = -1;
    Sha256 m_sha;
    uint64_t m_nWritten = 0;
};

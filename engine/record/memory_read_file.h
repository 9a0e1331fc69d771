#pragma once
// A recording that is already in memory, read as a file that never changes: for the parsers'
// checks, which run on many small inputs and must not touch the disk. Does not copy the bytes: they
// must outlive the view.

#include <span>

#include "engine/record/random_read_file.h"

class MemoryReadFile final : public RandomReadFile {
public:
    explicit MemoryReadFile(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    uint64_t Size() const override { return m_bytes.size(); }
    size_t ReadAt(uint64_t offset, void* destination, size_t size) override;
    uint64_t MsSinceModified() const override { return UINT64_MAX; }

private:
    std::span<const uint8_t> m_bytes;
};

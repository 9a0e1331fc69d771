/*
 * Copies from the borrowed span, clipped at its end; a read at or past the end gives 0 bytes.
 */
#include "engine/record/memory_read_file.h"

#include <algorithm>
#include <cstring>

size_t MemoryReadFile::ReadAt(uint64_t offset, void* destination, size_t size) {
    if (offset >= m_bytes.size()) return 0;
    const size_t copied = std::min<uint64_t>(size, m_bytes.size() - offset);
    if (copied) std::memcpy(destination, m_bytes.data() + offset, copied);
    return copied;
}

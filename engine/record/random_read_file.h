#pragma once
// What the frame walker and the indexer read a recording through: bytes at explicit offsets of a
// file that may grow while it is read. The player reads files on disk (posix_read_file.h); a
// recording already in memory is read the same way (memory_read_file.h).
//
// A view belongs to one thread at a time.

#include <cstddef>
#include <cstdint>

class RandomReadFile {
public:
    virtual ~RandomReadFile() = default;

    // Current length in bytes (a growing file is seen growing).
    virtual uint64_t Size() const = 0;
    // Copies up to size bytes from offset into destination; returns how many arrived (fewer at the
    // end of the file or on a read error).
    virtual size_t ReadAt(uint64_t offset, void* destination, size_t size) = 0;
    // Milliseconds since the content last changed; a large value when unknown.
    virtual uint64_t MsSinceModified() const = 0;

protected:
    RandomReadFile() = default;
    RandomReadFile(const RandomReadFile&) = default;
    RandomReadFile& operator=(const RandomReadFile&) = default;
};

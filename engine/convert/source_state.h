#pragma once
// What an export notes of its source before reading it, to tell afterwards that the file it read is
// still the one the path names, whole: not deleted, replaced or cut short meanwhile (a recording
// still being written may have grown).

#include <cstdint>
#include <string>
#include <sys/stat.h>

struct SourceState {
    bool present = false;
    uint64_t size = 0;
    ino_t inode = 0;

    static SourceState Of(const std::string& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return {};
        return {true, uint64_t(info.st_size), info.st_ino};
    }

    // False, with the reason in detail, when the path no longer names this file whole.
    bool HeldBy(const std::string& path, std::string* detail) const {
        const SourceState now = Of(path);
        if (!now.present || now.inode != inode) *detail = "the source vanished while it was exported";
        else if (now.size < size) *detail = "the source was cut short while it was exported";
        else return true;
        return false;
    }
};

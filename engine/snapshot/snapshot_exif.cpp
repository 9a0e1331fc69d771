/*
 * Builds a JPEG APP1 segment of EXIF text recording where a snapshot came from. The source file's
 * name, position and any zoomed part go into the image description. The clock time at that
 * position goes into the original date, sub-second and offset tags when it can be worked out. Each
 * entry is made with its own allocator, added to an IFD, and its local reference dropped. Any
 * failure gives an empty segment.
 */
#include "engine/snapshot/snapshot_exif.h"

#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-mem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr drop the ExifData reference on every return path.
struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PositionText(int64_t positionMs) {
    const int64_t ms = positionMs < 0 ? 0 : positionMs;
    // Negative positions print as zero and hours do not wrap: 3725042 ms gives 01:02:05.042.
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// An ASCII entry holds its text and the closing zero.
bool AddAsciiEntry(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text) {
    ExifMem* memory = exif_mem_new_default();
    if (!memory) return false;
    ExifEntry* entry = exif_entry_new_mem(memory);
    // The text bytes come from the entry's own allocator, so freeing the entry frees them too.
    void* bytes = entry ? exif_mem_alloc(memory, text.size() + 1) : nullptr;
    if (!bytes) {
        if (entry) exif_entry_unref(entry);
        exif_mem_unref(memory);
        return false;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    entry->data = static_cast<unsigned char*>(bytes);
    entry->size = static_cast<unsigned int>(text.size() + 1);
    // An ASCII component is one byte, so components equals size, closing zero included.
    entry->components = text.size() + 1;
    entry->format = EXIF_FORMAT_ASCII;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);
    exif_mem_unref(memory);
    return true;
}

// EXIF writes "YYYY:MM:DD HH:MM:SS"; a clock that knows no date leaves the date's digits blank,
// as the format provides for unknown parts.
std::string ExifDateTime(const ClockParts& parts) {
    char text[32];
    if (parts.hasDate) {
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", parts.year, parts.month, parts.day,
                      parts.hour, parts.minute, parts.second);
    } else {
        // The blanks keep the text at 19 characters, the length of a dated one.
        std::snprintf(text, sizeof text, "    :  :   %02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    }
    return text;
}

// EXIF offsets are always "+HH:MM" or "-HH:MM", never "Z".
std::string ExifOffset(int offsetMinutes) {
    const std::string offset = FormatUtcOffset(offsetMinutes);
    return offset == "Z" ? "+00:00" : offset;
}

bool AddRecordedTime(ExifData* data, const SnapshotEvidence& evidence) {
    ClockParts parts;
    // A clock with no time at this position is not an error: the snapshot just carries no time
    // tags.
    if (!ClockPartsAt(evidence.clock, evidence.positionMs, ClockZone::Local, &parts)) return true;
    char subSeconds[8];
    // Thousandths of the second, padded: 7 ms becomes 007.
    std::snprintf(subSeconds, sizeof subSeconds, "%03d", parts.millisecond);
    bool added = AddAsciiEntry(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, ExifDateTime(parts)) &&
                 AddAsciiEntry(data, EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL, subSeconds);
    if (added && parts.hasOffset) {
        added = AddAsciiEntry(data, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, ExifOffset(parts.offsetMinutes));
    }
    return added;
}

}  // namespace

std::string DescribeSnapshotSource(const SnapshotEvidence& evidence) {
    const std::string source =
        BaseName(evidence.sourceFile) + " at " + PositionText(evidence.positionMs) + " (" + evidence.sourceFile + ")";
    if (evidence.part.IsEmpty()) return source;
    const platform::Rect& part = evidence.part;
    char text[96];
    std::snprintf(text, sizeof text, ", zoomed part x=%d y=%d w=%d h=%d of %dx%d", part.left, part.top, part.Width(),
                  part.Height(), evidence.pictureWidth, evidence.pictureHeight);
    return source + text;
}

std::vector<uint8_t> MakeSnapshotExifSegment(const SnapshotEvidence& evidence) {
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return {};
    // Intel means little-endian numbers throughout the saved block.
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    if (!AddAsciiEntry(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, DescribeSnapshotSource(evidence)) ||
        !AddRecordedTime(data.get(), evidence)) {
        return {};
    }
    unsigned char* saved = nullptr;
    unsigned int savedBytes = 0;
    exif_data_save_data(data.get(), &saved, &savedBytes);
    // The segment length counts itself (2 bytes) and must fit in 16 bits.
    if (!saved || savedBytes == 0 || savedBytes + 2 > 0xFFFF) {
        std::free(saved);
        return {};
    }
    // 0xFF 0xE1 marks APP1, then the length high byte first: 1000 saved bytes give 1002, written
    // 0x03 0xEA.
    std::vector<uint8_t> segment{0xFF, 0xE1, uint8_t((savedBytes + 2) >> 8), uint8_t((savedBytes + 2) & 0xFF)};
    segment.insert(segment.end(), saved, saved + savedBytes);
    std::free(saved);
    return segment;
}

/*
 * Turns a decoded picture into a JPEG file. EncodeSnapshot clamps the requested size to the
 * picture, checks its format and plane rows, converts it with a fresh libswscale context into a
 * row-aligned packed BGR buffer, and compresses that with TurboJPEG into a worst-case work buffer
 * before copying it into the caller's buffer. WriteSnapshotJpeg sizes that buffer from the pixel
 * count, optionally splices a marker segment in after the JFIF header, and writes through a
 * temporary file renamed over the target. CropSnapshotPicture turns a picture's part into a frame
 * of its own by cropping a clone. An atomic counter naming temporary files is the only shared
 * state.
 */
#include "engine/snapshot/snapshot_writer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/av_handles.h"

namespace {

constexpr int kJpegQuality = 80;
constexpr int kPackedBytesPerPixel = 3;
// The output buffer is sized generously so that one compression pass and one copy suffice.
constexpr int kCapacityBytesPerPixel = 5;
// The scaler's experimental method; the sizes match, so only the pixel format changes.
constexpr int kScalerFlags = SWS_X;

// These deleters let a failure at any step release the TurboJPEG compressor and its tjAlloc buffer
// through the library's own calls.
struct TjHandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct TjBufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The scaler writes its output rows in whole vector widths, beyond the last pixel of a narrow
// picture: its destination gets aligned rows and room after the last one, never the bare
// packed size.
constexpr int kScalerRowAlign = 64;

// Owns the scaler's packed BGR destination. av_image_alloc makes one buffer whose start is
// planes[0], so freeing that releases it all. Copying is forbidden so the buffer is freed exactly
// once.
struct PackedPicture {
    uint8_t* planes[4] = {};
    int linesizes[4] = {};
    PackedPicture() = default;
    PackedPicture(const PackedPicture&) = delete;
    PackedPicture& operator=(const PackedPicture&) = delete;
    ~PackedPicture() { av_freep(&planes[0]); }
    // Rows are padded to a multiple of kScalerRowAlign bytes, so linesizes[0] can exceed 3 ×
    // width: width 10 needs 30 bytes but gets a 64-byte row. A negative return from av_image_alloc
    // becomes false.
    bool Allocate(int width, int height) {
        return av_image_alloc(planes, linesizes, width, height, AV_PIX_FMT_BGR24, kScalerRowAlign) >= 0;
    }
};

// A picture whose format was never set is taken for the decoders' usual planar YUV 4:2:0.
AVPixelFormat SourceFormatOf(const AVFrame* picture) {
    // AVFrame stores the format as an int. AV_PIX_FMT_NONE, or a value libavutil has no descriptor
    // for, both fall back to 4:2:0.
    const auto format = static_cast<AVPixelFormat>(picture->format);
    if (format == AV_PIX_FMT_NONE || av_pix_fmt_desc_get(format) == nullptr) {
        return AV_PIX_FMT_YUV420P;
    }
    return format;
}

// Every plane the format needs is present and its rows hold at least `width` pixels, so the
// scaler stays inside each row; the row count is bounded by cropping to the picture's height.
bool PlanesCoverWidth(const AVFrame* picture, AVPixelFormat format, int width) {
    // av_image_fill_linesizes gives the unpadded bytes one row of each plane needs at this width,
    // and 0 for planes the format lacks. For YUV 4:2:0 at width 7 that is 7, 4 and 4.
    int minLinesize[4] = {};
    if (av_image_fill_linesizes(minLinesize, format, width) < 0) {
        return false;
    }
    for (int plane = 0; plane < 4; ++plane) {
        if (minLinesize[plane] <= 0) {
            continue;
        }
        // A missing plane or a row shorter than the minimum fails the whole picture rather than
        // letting sws_scale read past a row.
        if (picture->data[plane] == nullptr || picture->linesize[plane] < minLinesize[plane]) {
            return false;
        }
    }
    return true;
}

bool ConvertToPackedBgr(const AVFrame* picture, AVPixelFormat format, int width, int height,
                        PackedPicture& packed) {
    // Passing null makes a new context on every call, owned and freed by SwsPtr.
    const av_handles::SwsPtr scaler(
        sws_getCachedContext(nullptr, width, height, format, width, height, AV_PIX_FMT_BGR24,
                             kScalerFlags, nullptr, nullptr, nullptr));
    if (!scaler) {
        return false;
    }
    // sws_scale returns the number of output rows written; anything short of the full height
    // counts as failure.
    const int rows = sws_scale(scaler.get(), picture->data, picture->linesize, 0, height,
                               packed.planes, packed.linesizes);
    return rows == height;
}

// "shot.jpg" gives ".", "/shot.jpg" gives "/", and "a/b/shot.jpg" gives "a/b".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a fresh file beside `path` (same folder, so the rename cannot cross file systems).
int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    // The counter is shared by all threads and calls, and the process id keeps names from two
    // processes apart.
    static std::atomic<unsigned> sequence{0};
    const std::string prefix = FolderOf(path) + "/.snapshot-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = prefix + std::to_string(sequence++) + ".part";
        // O_EXCL makes an existing name fail with EEXIST, so the next number is tried, up to 100
        // times. Any other open error returns at once with its -1.
        const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool WriteAll(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        // write may accept fewer bytes than asked, so the loop advances by what was written. EINTR
        // retries, and an error or a zero-byte write stops with false.
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool WriteFileReplacing(const char* path, const unsigned char* bytes, size_t count) {
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(path, temporaryPath);
    if (fd < 0) {
        return false;
    }
    // fsync comes before the rename so the bytes are on disk when the name appears. close is
    // evaluated first on the next line, so it runs even after a failed write.
    bool written = WriteAll(fd, bytes, count) && fsync(fd) == 0;
    written = (close(fd) == 0) && written;
    written = written && rename(temporaryPath.c_str(), path) == 0;
    // Any failure removes the temporary file, so `path` keeps its earlier contents or stays
    // absent.
    if (!written) {
        unlink(temporaryPath.c_str());
    }
    return written;
}

// The segment goes after the start of image and the JFIF segment that TurboJPEG writes first.
std::vector<uint8_t> WithSegmentAfterStart(const unsigned char* jpeg, size_t jpegBytes,
                                           const std::vector<uint8_t>& segment) {
    // Offset 2 is just past the start-of-image marker. When an APP0 (FF E0) segment follows, its
    // big-endian length counts its own two length bytes, so a length of 16 puts the insert at byte
    // 20. std::min keeps a length that runs past the data inside it.
    size_t insertAt = 2;
    if (jpegBytes >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
        insertAt = std::min(jpegBytes, 4 + (size_t{jpeg[4]} << 8 | jpeg[5]));
    }
    std::vector<uint8_t> bytes(jpeg, jpeg + insertAt);
    bytes.insert(bytes.end(), segment.begin(), segment.end());
    bytes.insert(bytes.end(), jpeg + insertAt, jpeg + jpegBytes);
    return bytes;
}

}  // namespace

namespace {

// As CompressToJpeg, for rows `pitch` bytes apart.
int CompressRowsToJpeg(unsigned char* out, int capacity, unsigned long* sizeOut,
                       const unsigned char* bgrPixels, int width, int pitch, int height) {
    // width is bounded before width × 3 is formed so the product cannot overflow int. pitch may
    // exceed a packed row, as the scaler's padded rows do.
    if (capacity <= 0 || out == nullptr || sizeOut == nullptr || bgrPixels == nullptr ||
        width <= 0 || height <= 0 || width > INT_MAX / kPackedBytesPerPixel ||
        pitch < width * kPackedBytesPerPixel) {
        return -1;
    }
    std::unique_ptr<void, TjHandleCloser> compressor(tjInitCompress());
    if (!compressor) {
        return -1;
    }
    // tjBufSize gives the worst-case JPEG size for these dimensions at 4:4:4, or -1 on bad input.
    // tjAlloc takes an int, hence the INT_MAX bound.
    const unsigned long workBytes = tjBufSize(width, height, TJSAMP_444);
    if (workBytes == static_cast<unsigned long>(-1) || workBytes > INT_MAX) {
        return -1;
    }
    std::unique_ptr<unsigned char, TjBufferFree> work(tjAlloc(static_cast<int>(workBytes)));
    if (!work) {
        return -1;
    }
    unsigned char* workBuffer = work.get();
    unsigned long jpegBytes = workBytes;
    // The buffer is the worst case for this size, so the compressor never has to grow it.
    const int result = tjCompress2(compressor.get(), bgrPixels, width, pitch, height, TJPF_BGR, &workBuffer,
                                   &jpegBytes, TJSAMP_444, kJpegQuality, TJFLAG_NOREALLOC);
    // Any nonzero result is reported as a negative one, so callers see only 0 or a negative value.
    // On success jpegBytes has been set to the actual compressed size.
    if (result != 0) {
        return result < 0 ? result : -1;
    }
    // The caller's capacity may be smaller than the worst case. The JPEG is copied out only if it
    // fits; otherwise `out` and *sizeOut stay untouched.
    if (jpegBytes > static_cast<unsigned long>(capacity)) {
        return -1;
    }
    std::memcpy(out, workBuffer, jpegBytes);
    *sizeOut = jpegBytes;
    return 0;
}

}  // namespace

int CompressToJpeg(unsigned char* out, int capacity, unsigned long* sizeOut,
                   const unsigned char* bgrPixels, int width, int height) {
    if (width <= 0 || width > INT_MAX / kPackedBytesPerPixel) {
        return -1;
    }
    // Tightly packed rows, so the pitch is exactly 3 × width: 1920 pixels give 5760 bytes.
    return CompressRowsToJpeg(out, capacity, sizeOut, bgrPixels, width,
                              width * kPackedBytesPerPixel, height);
}

int EncodeSnapshot(unsigned char* out, int capacity, unsigned long* sizeOut,
                   const AVFrame* picture, int width, int height) {
    if (picture == nullptr || out == nullptr || sizeOut == nullptr || width <= 0 ||
        height <= 0 || capacity <= 0) {
        return -1;
    }
    // The size is clamped to the picture, so 1920×1080 asked of a 1280×720 picture encodes all
    // 1280×720. A smaller request takes the top-left region.
    const int keptWidth = std::min(width, picture->width);
    const int keptHeight = std::min(height, picture->height);
    if (keptWidth <= 0 || keptHeight <= 0) {
        return -1;
    }
    const AVPixelFormat format = SourceFormatOf(picture);
    if (!sws_isSupportedInput(format) || !PlanesCoverWidth(picture, format, keptWidth)) {
        return -1;
    }
    PackedPicture packed;
    if (!packed.Allocate(keptWidth, keptHeight) ||
        !ConvertToPackedBgr(picture, format, keptWidth, keptHeight, packed)) {
        return -1;
    }
    // The padded linesize is passed as the pitch, so the compressor skips the padding at each
    // row's end. TurboJPEG's own codes collapse to -1.
    const int result = CompressRowsToJpeg(out, capacity, sizeOut, packed.planes[0], keptWidth,
                                          packed.linesizes[0], keptHeight);
    return result < 0 ? -1 : 0;
}

int WriteSnapshotJpeg(const AVFrame* picture, int width, int height, const char* path) {
    return WriteSnapshotJpeg(picture, width, height, path, {});
}

int WriteSnapshotJpeg(const AVFrame* picture, int width, int height, const char* path,
                      const std::vector<uint8_t>& segment) {
    if (path == nullptr || path[0] == '\0' || picture == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    // The 64-bit product cannot overflow before the check. At 5 bytes per kept pixel, 1920×1080
    // gives a capacity of 10368000, and the pixel count must stay at or below INT_MAX / 5
    // (429496729) for that to fit an int.
    const int64_t keptPixels = int64_t{std::min(width, picture->width)} *
                               int64_t{std::min(height, picture->height)};
    if (keptPixels <= 0 || keptPixels > INT_MAX / kCapacityBytesPerPixel) {
        return 0;
    }
    const int capacity = static_cast<int>(keptPixels) * kCapacityBytesPerPixel;
    // nothrow new makes an allocation failure return 0 instead of throwing.
    std::unique_ptr<unsigned char[]> jpeg(new (std::nothrow) unsigned char[capacity]);
    if (!jpeg) {
        return 0;
    }
    unsigned long jpegBytes = 0;
    if (EncodeSnapshot(jpeg.get(), capacity, &jpegBytes, picture, width, height) != 0) {
        return 0;
    }
    // With no segment the compressed bytes are written straight from the buffer; otherwise a
    // spliced copy is written.
    if (segment.empty()) {
        return WriteFileReplacing(path, jpeg.get(), jpegBytes) ? 1 : 0;
    }
    const std::vector<uint8_t> withSegment = WithSegmentAfterStart(jpeg.get(), jpegBytes, segment);
    return WriteFileReplacing(path, withSegment.data(), withSegment.size()) ? 1 : 0;
}

av_handles::FramePtr CropSnapshotPicture(const AVFrame* picture, const platform::Rect& part) {
    // right and bottom are exclusive edges: crop_right = width - right. A part 480,270 to 960,540
    // of a 1920×1080 picture crops 480, 270, 960 and 540, leaving 480×270.
    if (picture == nullptr || part.IsEmpty() || part.left < 0 || part.top < 0 || part.right > picture->width ||
        part.bottom > picture->height) {
        return nullptr;
    }
    // av_frame_clone takes new references to the same buffers, so cropping moves only the clone's
    // data pointers and size and leaves the caller's picture as it was.
    av_handles::FramePtr cropped(av_frame_clone(picture));
    if (!cropped) {
        return nullptr;
    }
    // av_frame_apply_cropping needs a format it can describe to offset each plane, so an unset one
    // gets the same 4:2:0 that SourceFormatOf assumes.
    if (cropped->format == AV_PIX_FMT_NONE) {
        cropped->format = AV_PIX_FMT_YUV420P;
    }
    cropped->crop_left = static_cast<size_t>(part.left);
    cropped->crop_top = static_cast<size_t>(part.top);
    cropped->crop_right = static_cast<size_t>(picture->width - part.right);
    cropped->crop_bottom = static_cast<size_t>(picture->height - part.bottom);
    // Unaligned: the part starts at its own pixel, not at one the vector code would prefer.
    if (av_frame_apply_cropping(cropped.get(), AV_FRAME_CROP_UNALIGNED) < 0) {
        return nullptr;
    }
    return cropped;
}

int WriteSnapshotPartJpeg(const AVFrame* picture, const platform::Rect& part, const char* path,
                          const std::vector<uint8_t>& segment) {
    const av_handles::FramePtr cropped = CropSnapshotPicture(picture, part);
    if (!cropped) {
        return 0;
    }
    // cropped shares the picture's buffers and keeps them referenced until the write returns.
    return WriteSnapshotJpeg(cropped.get(), cropped->width, cropped->height, path, segment);
}

std::string ZoomedSnapshotPath(const std::string& path) {
    static const std::string kJpeg = ".jpg";
    // The comparison is case-sensitive, so "a.JPG" gives "a.JPG_zoom.jpg".
    const bool endsInJpeg = path.size() >= kJpeg.size() && path.compare(path.size() - kJpeg.size(), kJpeg.size(), kJpeg) == 0;
    return (endsInJpeg ? path.substr(0, path.size() - kJpeg.size()) : path) + "_zoom.jpg";
}

/*
 * Allocates picture pixels with rows and the whole block aligned to 64 bytes, after checking the
 * size against fixed limits.
 */
#include "platform/picture_buffer.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr int kRowAlignBytes = 64;
// Vector code may read a little past the last pixel of a row or of the picture.
constexpr size_t kPaddingBytes = 64;
constexpr int64_t kLargestSide = 32768;
constexpr int64_t kLargestArea = int64_t{1} << 28;

}  // namespace

bool IsPictureSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide &&
           width * height <= kLargestArea;
}

void PictureBuffer::Free::operator()(uint8_t* pixels) const { std::free(pixels); }

PictureBuffer PictureBuffer::Allocate(int width, int height) {
    PictureBuffer buffer;
    if (!IsPictureSize(width, height)) return buffer;
    // Each row is rounded up to a multiple of 64 bytes: width 100 needs 400 bytes and is stored as
    // 448.
    const int stride = (width * 4 + kRowAlignBytes - 1) / kRowAlignBytes * kRowAlignBytes;
    // Padding is added, then the total is rounded up to the alignment, as aligned_alloc requires a
    // size that is a multiple of it.
    const size_t bytes = (static_cast<size_t>(stride) * height + kPaddingBytes + kRowAlignBytes - 1) /
                         kRowAlignBytes * kRowAlignBytes;
    buffer.m_pixels.reset(static_cast<uint8_t*>(std::aligned_alloc(kRowAlignBytes, bytes)));
    if (!buffer.m_pixels) return buffer;
    buffer.m_width = width;
    buffer.m_height = height;
    buffer.m_strideBytes = stride;
    return buffer;
}

}  // namespace platform

#pragma once
// The pixels of one picture on its way to the screen, owned, in the layout of PresentedPicture
// (32-bit words 0xFFRRGGBB). A buffer changes hands between the renderer and the window instead
// of being copied: the renderer converts a picture into one, the window keeps it to paint and
// hands back one it no longer needs.

#include <cstdint>
#include <memory>

namespace platform {

// Whether width x height could be a picture of a stream or a screen: both positive, neither side
// past 32768 pixels, at most 2^28 pixels in all. Every size computed from it fits in 32 bits.
bool IsPictureSize(int64_t width, int64_t height);

class PictureBuffer {
public:
    PictureBuffer() = default;

    // width x height pixels, rows aligned for vector code; a null buffer when that is no
    // picture size or memory runs out. The contents are undefined.
    static PictureBuffer Allocate(int width, int height);

    bool IsNull() const { return !m_pixels; }
    bool HasSize(int width, int height) const { return m_pixels && m_width == width && m_height == height; }
    uint8_t* Pixels() const { return m_pixels.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int StrideBytes() const { return m_strideBytes; }

private:
    struct Free {
        void operator()(uint8_t* pixels) const;
    };

    std::unique_ptr<uint8_t, Free> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_strideBytes = 0;
};

}  // namespace platform

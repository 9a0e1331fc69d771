#include "platform/software_presentation_device.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <cstdlib>

#include "platform/picture_zoom.h"

namespace platform {
namespace {

// Row alignment of the surface and of the scaled picture: enough for the vector code.
constexpr size_t kPlaneAlignBytes = 64;
// Spare bytes after every block, because vector code may read a little past the last row.
constexpr size_t kPlanePaddingBytes = 64;

uint32_t ChromaRows(uint32_t height) { return (height + 1) / 2; }

size_t AlignUp(size_t bytes) { return (bytes + kPlaneAlignBytes - 1) / kPlaneAlignBytes * kPlaneAlignBytes; }

// A YV12 block of `height` rows of `pitch` bytes of Y and as many half rows of V and U.
size_t Yv12Bytes(uint32_t pitch, uint32_t height) {
    return static_cast<size_t>(pitch) * height + static_cast<size_t>(pitch) * ChromaRows(height);
}

uint8_t* AllocateBlock(size_t bytes) {
    return static_cast<uint8_t*>(std::aligned_alloc(kPlaneAlignBytes, AlignUp(bytes + kPlanePaddingBytes)));
}

}  // namespace

void SoftwarePresentationDevice::FreeBlock::operator()(uint8_t* block) const { std::free(block); }

std::unique_ptr<PresentationDevice> CreatePresentationDevice(WindowHandle window) {
    if (!IsVideoTarget(window)) return nullptr;
    return std::make_unique<SoftwarePresentationDevice>(window);
}

SoftwarePresentationDevice::SoftwarePresentationDevice(WindowHandle window) : m_window(window) {}

SoftwarePresentationDevice::~SoftwarePresentationDevice() = default;

bool SoftwarePresentationDevice::CreateSurface(uint32_t width, uint32_t height) {
    ReleaseSurface();
    if (!IsPictureSize(width, height)) return false;
    const auto pitch = static_cast<uint32_t>(AlignUp(width));
    m_surface.reset(AllocateBlock(Yv12Bytes(pitch, height)));
    if (!m_surface) return false;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    m_surfacePitch = pitch;
    return true;
}

void SoftwarePresentationDevice::ReleaseSurface() {
    m_surface.reset();
    m_surfaceWidth = m_surfaceHeight = m_surfacePitch = 0;
}

bool SoftwarePresentationDevice::LockSurface(SurfaceLock& lock) {
    if (!m_surface) return false;
    lock.bits = m_surface.get();
    lock.pitch = static_cast<int>(m_surfacePitch);
    return true;
}

// The surface lives in ordinary memory: there is nothing to hand back.
void SoftwarePresentationDevice::UnlockSurface() {}

SoftwarePresentationDevice::Planes SoftwarePresentationDevice::SurfacePlanes() const {
    const uint8_t* y = m_surface.get();
    const uint8_t* v = y + static_cast<size_t>(m_surfacePitch) * m_surfaceHeight;
    const uint8_t* u = v + static_cast<size_t>(m_surfacePitch / 2) * ChromaRows(m_surfaceHeight);
    return Planes{y,
                  u,
                  v,
                  static_cast<int>(m_surfacePitch),
                  static_cast<int>(m_surfaceWidth),
                  static_cast<int>(m_surfaceHeight),
                  static_cast<int>((m_surfaceWidth + 1) / 2),
                  static_cast<int>(ChromaRows(m_surfaceHeight))};
}

// The part of the surface inside `source`. Its chroma starts at the chroma sample of its first
// pixel and ends with that of its last, so an odd edge is off by half a chroma sample at most.
SoftwarePresentationDevice::Planes SoftwarePresentationDevice::SurfacePart(const Rect& source) const {
    const Planes surface = SurfacePlanes();
    const int chromaPitch = surface.pitch / 2;
    const ptrdiff_t lumaOffset = static_cast<ptrdiff_t>(source.top) * surface.pitch + source.left;
    const ptrdiff_t chromaOffset = static_cast<ptrdiff_t>(source.top / 2) * chromaPitch + source.left / 2;
    return Planes{surface.y + lumaOffset,
                  surface.u + chromaOffset,
                  surface.v + chromaOffset,
                  surface.pitch,
                  source.Width(),
                  source.Height(),
                  (source.right + 1) / 2 - source.left / 2,
                  (source.bottom + 1) / 2 - source.top / 2};
}

bool SoftwarePresentationDevice::SourceInsideSurface(const Rect& source) const {
    return !source.IsEmpty() && source.left >= 0 && source.top >= 0 &&
           source.right <= static_cast<int32_t>(m_surfaceWidth) && source.bottom <= static_cast<int32_t>(m_surfaceHeight);
}

// Scaling the planes before the conversion converts only the pixels that are shown. A part zoomed
// into is scaled from the surface's own pixels, so it costs what the whole picture does.
bool SoftwarePresentationDevice::ScaleTo(const Planes& source, int width, int height, Planes& scaled) {
    const auto pitch = static_cast<uint32_t>(AlignUp(static_cast<size_t>(width)));
    const size_t bytes = Yv12Bytes(pitch, static_cast<uint32_t>(height));
    if (bytes > m_scaledCapacity) {
        m_scaled.reset(AllocateBlock(bytes));
        m_scaledCapacity = m_scaled ? bytes : 0;
        if (!m_scaled) return false;
    }
    uint8_t* y = m_scaled.get();
    uint8_t* v = y + static_cast<size_t>(pitch) * height;
    uint8_t* u = v + static_cast<size_t>(pitch / 2) * ChromaRows(static_cast<uint32_t>(height));
    const int chromaPitch = static_cast<int>(pitch / 2);
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    scaled = Planes{y, u, v, static_cast<int>(pitch), width, height, chromaWidth, chromaHeight};
    const libyuv::FilterMode filter = ScalesToPixelBlocks(source.width, source.height, width, height)
                                          ? libyuv::kFilterNone
                                          : libyuv::kFilterBilinear;
    const int sourceChromaPitch = source.pitch / 2;
    libyuv::ScalePlane(source.y, source.pitch, source.width, source.height, y, static_cast<int>(pitch), width, height,
                       filter);
    libyuv::ScalePlane(source.u, sourceChromaPitch, source.chromaWidth, source.chromaHeight, u, chromaPitch,
                       chromaWidth, chromaHeight, filter);
    libyuv::ScalePlane(source.v, sourceChromaPitch, source.chromaWidth, source.chromaHeight, v, chromaPitch,
                       chromaWidth, chromaHeight, filter);
    return true;
}

bool SoftwarePresentationDevice::ConvertToRgb(const Planes& picture) {
    if (!m_rgb.HasSize(picture.width, picture.height)) m_rgb = PictureBuffer::Allocate(picture.width, picture.height);
    if (m_rgb.IsNull()) return false;
    return libyuv::I420ToARGB(picture.y, picture.pitch, picture.u, picture.pitch / 2, picture.v, picture.pitch / 2,
                              m_rgb.Pixels(), m_rgb.StrideBytes(), picture.width, picture.height) == 0;
}

bool SoftwarePresentationDevice::PresentPart(const Rect& source, const Rect& dest) {
    if (!m_surface || !IsPictureSize(dest.Width(), dest.Height()) || !SourceInsideSurface(source)) return false;
    const Planes part = SurfacePart(source);
    const bool whole = source.Width() == static_cast<int32_t>(m_surfaceWidth) &&
                       source.Height() == static_cast<int32_t>(m_surfaceHeight);
    Planes picture = part;
    if (!whole || part.width != dest.Width() || part.height != dest.Height()) {
        if (!ScaleTo(part, dest.Width(), dest.Height(), picture)) return false;
    }
    if (!ConvertToRgb(picture)) return false;
    VideoTargetLease target(m_window);
    if (!target) return false;
    target->PresentBuffer(m_rgb, dest);
    return true;
}

CooperativeLevel SoftwarePresentationDevice::TestCooperativeLevel() {
    VideoTargetLease target(m_window);
    if (!target || !target->IsUsable()) {
        m_lost = true;
        return CooperativeLevel::Lost;
    }
    return m_lost ? CooperativeLevel::NotReset : CooperativeLevel::Ok;
}

}  // namespace platform

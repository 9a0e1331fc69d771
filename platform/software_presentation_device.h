#pragma once
// The presentation device in software: the picture surface is a YV12 block in memory and a
// present scales it, or the part of it zoomed into, to the destination size and converts it to 32-bit RGB with libyuv's vector
// code, straight into a buffer the target window keeps. Contracts as in presentation_device.h.

#include <cstdint>
#include <memory>

#include "platform/picture_buffer.h"
#include "platform/presentation_device.h"

namespace platform {

class SoftwarePresentationDevice : public PresentationDevice {
public:
    explicit SoftwarePresentationDevice(WindowHandle window);
    ~SoftwarePresentationDevice() override;
    SoftwarePresentationDevice(const SoftwarePresentationDevice&) = delete;
    SoftwarePresentationDevice& operator=(const SoftwarePresentationDevice&) = delete;

    bool CreateSurface(uint32_t width, uint32_t height) override;
    void ReleaseSurface() override;
    uint32_t SurfaceWidth() const override { return m_surfaceWidth; }
    uint32_t SurfaceHeight() const override { return m_surfaceHeight; }
    bool LockSurface(SurfaceLock& lock) override;
    void UnlockSurface() override;
    bool PresentPart(const Rect& source, const Rect& dest) override;
    CooperativeLevel TestCooperativeLevel() override;

private:
    struct FreeBlock {
        void operator()(uint8_t* block) const;
    };
    using Block = std::unique_ptr<uint8_t, FreeBlock>;

    // A YV12 picture somewhere in memory: the surface, or the surface scaled.
    struct Planes {
        const uint8_t* y;
        const uint8_t* u;
        const uint8_t* v;
        int pitch;  // of Y; U and V have half of it
        int width;
        int height;
        int chromaWidth;  // of U and V, which may start half a sample before a part's first pixel
        int chromaHeight;
    };

    Planes SurfacePlanes() const;
    Planes SurfacePart(const Rect& source) const;
    bool SourceInsideSurface(const Rect& source) const;
    bool ScaleTo(const Planes& source, int width, int height, Planes& scaled);
    bool ConvertToRgb(const Planes& picture);

    const WindowHandle m_window;
    bool m_lost = false;

    Block m_surface;
    uint32_t m_surfaceWidth = 0;
    uint32_t m_surfacePitch = 0;
    uint32_t m_surfaceHeight = 0;

    // The surface scaled to the last destination's size; reused, grown, never shrunk.
    Block m_scaled;
    size_t m_scaledCapacity = 0;
    // The converted picture, handed to the target and exchanged for one it no longer needs.
    PictureBuffer m_rgb;
};

}  // namespace platform

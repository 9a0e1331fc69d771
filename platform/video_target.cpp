/*
 * Keeps one process-wide map from window handles to video targets behind a single mutex, so that
 * any thread can find a window's target by its handle. A lease holds that mutex for as long as it
 * lives, so a target it found cannot be unregistered while in use: unregistering waits for the
 * lease to end. The helpers each take a lease and answer a default when no target is registered.
 */
#include "platform/video_target.h"

#include <unordered_map>

namespace platform {
namespace {

struct VideoTargetRegistry {
    std::mutex mutex;
    std::unordered_map<WindowHandle, VideoTarget*> targets;
};

VideoTargetRegistry& TargetRegistry() {
    static VideoTargetRegistry registry;
    return registry;
}

}  // namespace

void RegisterVideoTarget(WindowHandle window, VideoTarget* target) {
    if (!window || !target) return;
    VideoTargetRegistry& registry = TargetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Registering a handle again replaces its target.
    registry.targets[window] = target;
}

void UnregisterVideoTarget(WindowHandle window) {
    VideoTargetRegistry& registry = TargetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.targets.erase(window);
}

// The lock is taken before the lookup and kept; std::mutex is not recursive, so a second lease on
// the same thread would deadlock.
VideoTargetLease::VideoTargetLease(WindowHandle window) : m_lock(TargetRegistry().mutex) {
    auto found = TargetRegistry().targets.find(window);
    if (found != TargetRegistry().targets.end()) m_target = found->second;
}

bool IsVideoTarget(WindowHandle window) { return static_cast<bool>(VideoTargetLease(window)); }

bool GetVideoTargetClientRect(WindowHandle window, Rect& client) {
    VideoTargetLease target(window);
    if (!target) return false;
    client = target->ClientRect();
    return true;
}

void ClearVideoTarget(WindowHandle window) {
    VideoTargetLease target(window);
    if (target) target->ClearPresented();
}

bool HasVideoTargetPainted(WindowHandle window) {
    VideoTargetLease target(window);
    // No registered target answers true.
    return !target || target->HasPaintedLastPicture();
}

int64_t VideoTargetPresentToPaintUs(WindowHandle window) {
    VideoTargetLease target(window);
    return target ? target->PresentToPaintUs() : 0;
}

ShownZoom GetVideoTargetZoom(WindowHandle window) {
    VideoTargetLease target(window);
    return target ? target->Zoom() : ShownZoom{};
}

}  // namespace platform

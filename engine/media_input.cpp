/*
 * Picks the reader for a path; a container also gets the run flag and whether it serves playback.
 */
#include "engine/media_input.h"

#include "engine/container_input.h"
#include "engine/recording_input.h"

std::unique_ptr<CMediaInput> MakeMediaInput(const char* path, const std::atomic<int>& running, InputUse use) {
    if (IsRecordFile(path)) return std::make_unique<CRecordingInput>();
    return std::make_unique<CContainerInput>(running, use == InputUse::kPlayback);
}

/*
 * Picks how much loop filtering to skip by comparing the shown size with the decoded size.
 */
#include "engine/decode_care.h"

LoopFilterSkip ChooseLoopFilterSkip(int shownWidth, int shownHeight, int pictureWidth, int pictureHeight) {
    if (shownWidth <= 0 || shownHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return LoopFilterSkip::kNone;
    // Shown at 960x540 of 1920x1080 is half each way, so kAll; 1280x720 is smaller but not half,
    // so kNonReference.
    if (2 * shownWidth <= pictureWidth && 2 * shownHeight <= pictureHeight) return LoopFilterSkip::kAll;
    if (shownWidth < pictureWidth && shownHeight < pictureHeight) return LoopFilterSkip::kNonReference;
    return LoopFilterSkip::kNone;
}

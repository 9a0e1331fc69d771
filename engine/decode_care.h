#pragma once
// How much care the video decoder takes over pictures that are shown smaller than they are decoded.
// The loop filter smooths the edges of the blocks a picture is coded in; shown at half the size or
// less, the scaling smooths them as much, so the filter's work goes unseen. Skipping it on pictures
// that others are predicted from lets small errors build up until the next key frame, which only a
// picture shown that small hides; on the others it costs nothing that is ever seen again.
// Pure functions: any thread.

enum class LoopFilterSkip {
    kNone,              // every picture filtered
    kNonReference,      // pictures no other picture is predicted from go unfiltered
    kAll,               // no picture is filtered
};

// shownWidth x shownHeight: the largest the pictures are shown at, 0 x 0 when not known (as large as
// the window); pictureWidth x pictureHeight: their decoded size.
LoopFilterSkip ChooseLoopFilterSkip(int shownWidth, int shownHeight, int pictureWidth, int pictureHeight);

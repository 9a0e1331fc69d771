#include "engine/decode_care.h"

#include <gtest/gtest.h>

namespace {

struct LoopFilterCase {
    int shownWidth, shownHeight, pictureWidth, pictureHeight;
    LoopFilterSkip expected;
};

}  // namespace

// Only pictures shown at half their size or less go unfiltered throughout; between that and their
// full size only the pictures nothing is predicted from; a size not known, or a picture shown as
// large as it is (or larger), keeps every filter.
TEST(DecodeCareTest, LoopFilterIsSkippedByHowMuchSmallerThePicturesAreShown) {
    const LoopFilterCase cases[] = {
        {0, 0, 1920, 1080, LoopFilterSkip::kNone},
        {640, 0, 1920, 1080, LoopFilterSkip::kNone},
        {640, 360, 0, 0, LoopFilterSkip::kNone},
        {640, 348, 1920, 1080, LoopFilterSkip::kAll},
        {320, 180, 640, 360, LoopFilterSkip::kAll},
        {321, 180, 640, 360, LoopFilterSkip::kNonReference},
        {1280, 720, 1920, 1080, LoopFilterSkip::kNonReference},
        {1920, 500, 1920, 1080, LoopFilterSkip::kNone},
        {2560, 1440, 1920, 1080, LoopFilterSkip::kNone},
    };
    for (const LoopFilterCase& c : cases) {
        EXPECT_EQ(ChooseLoopFilterSkip(c.shownWidth, c.shownHeight, c.pictureWidth, c.pictureHeight), c.expected)
            << c.shownWidth << "x" << c.shownHeight << " of " << c.pictureWidth << "x" << c.pictureHeight;
    }
}

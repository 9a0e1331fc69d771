// The region a user gives on the command line (`telvane-play --region X,Y,W,H`), on arbitrary text,
// clipped to a picture whose size the input gives: a region read lies inside the picture once
// clipped, and what is not four whole numbers is refused.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/region_search.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int width = input.Take<uint16_t>();
    const int height = input.Take<uint16_t>();
    const std::string text(input.RestAsText());
    PictureRegion region;
    if (!ParsePictureRegion(text, &region)) return 0;
    FuzzRequire(text.find_first_not_of("0123456789,-") == std::string::npos, "only numbers and commas are read");
    const PictureRegion clipped = ClipToPicture(region, width, height);
    FuzzRequire(clipped.width >= 0 && clipped.height >= 0, "a clipped region has no negative size");
    FuzzRequire(clipped.x >= 0 && clipped.y >= 0 && clipped.x <= width && clipped.y <= height,
                "a clipped region starts inside the picture");
    FuzzRequire(int64_t(clipped.x) + clipped.width <= width && int64_t(clipped.y) + clipped.height <= height,
                "a clipped region ends inside the picture");
    FuzzRequire(clipped.width == 0 || clipped.height == 0 || (region.width > 0 && region.height > 0),
                "an empty region stays empty");
    return 0;
}

/*
 * Checks the JPEG snapshot writer by painting a 128x64 picture of eight coloured blocks in several
 * planar YUV formats with libavutil, writing it, decoding the file back to RGB with TurboJPEG and
 * comparing each block's centre to the colour painted. The SnapshotWriterTest fixture gives every
 * test its own fresh temporary folder and removes it afterwards; the failure cases use that folder
 * to prove that a refused call returns 0 and leaves nothing behind. Further tests cover cropping,
 * zoomed parts and their descriptions, stamped times, clock text, the size of the output buffer
 * and very small pictures.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}
#include <turbojpeg.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/snapshot/snapshot_exif.h"
#include "engine/snapshot/snapshot_stamp.h"
#include "engine/snapshot/snapshot_writer.h"

namespace {

namespace fs = std::filesystem;

// Ints rather than bytes, so the channel differences in NearColour can go negative.
struct Rgb {
    int r, g, b;
};

// Eight blocks, four across and two down, so a mirrored, flipped or channel-swapped picture
// shows up as a wrong colour in some block.
constexpr Rgb kBlockColours[2][4] = {
    {{235, 20, 20}, {20, 235, 20}, {20, 20, 235}, {235, 235, 235}},
    {{235, 235, 20}, {20, 235, 235}, {235, 20, 235}, {20, 20, 20}},
};
constexpr int kBlocksAcross = 4;
constexpr int kBlocksDown = 2;
constexpr int kBlockSize = 32;
// 4 × 32 = 128 pixels wide and 2 × 32 = 64 high.
constexpr int kPictureWidth = kBlocksAcross * kBlockSize;
constexpr int kPictureHeight = kBlocksDown * kBlockSize;
// JPEG at quality 80 and two colour conversions move a flat block's colour by a few levels.
constexpr int kColourTolerance = 14;

// av_frame_free takes the pointer's address, so it needs this wrapper to act as FramePtr's
// deleter; it frees the frame together with its buffers.
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

struct Ycc {
    double y, cb, cr;
};

// BT.601, as the scaler assumes for pictures that do not say otherwise; full range for the
// yuvj formats of camera MJPEG.
Ycc ToYcc(Rgb colour, bool fullRange) {
    // Worked example: white (235,235,235) gives y = 235, because the weights sum to 1, and cb = cr
    // = 0. In limited range this becomes 16 + 235 × 219/255 ≈ 217.8 with both chroma values at
    // 128.
    const double y = 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
    const double cb = -0.168736 * colour.r - 0.331264 * colour.g + 0.5 * colour.b;
    const double cr = 0.5 * colour.r - 0.418688 * colour.g - 0.081312 * colour.b;
    if (fullRange) {
        return {y, 128 + cb, 128 + cr};
    }
    return {16 + y * 219 / 255, 128 + cb * 224 / 255, 128 + cr * 224 / 255};
}

// x / 32 picks the column and y / 32 the row, so x must stay below 128 and y below 64.
Rgb BlockColourAt(int x, int y) {
    return kBlockColours[y / kBlockSize][x / kBlockSize];
}

void StoreSample(AVFrame* frame, int plane, int x, int y, double value, int depthBits) {
    // Shifts the 8-bit level up to the format's depth and rounds. At 10 bits the factor is 4, so
    // 217.8 becomes 871.2 + 0.5 and truncates to 871; at 8 bits the factor is 1.
    const int scaled = static_cast<int>(value * (1 << (depthBits - 8)) + 0.5);
    // Rows are linesize bytes apart, which can exceed the width; 16-bit samples index the row in
    // two-byte units.
    uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
    if (depthBits > 8) {
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(scaled);
    } else {
        row[x] = static_cast<uint8_t>(scaled);
    }
}

// A planar YUV picture of the colour blocks, painted sample by sample in the given format.
FramePtr MakeBlockPicture(AVPixelFormat format) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = kPictureWidth;
    frame->height = kPictureHeight;
    // Alignment 0 lets libavutil choose; on failure the caller sees a null FramePtr.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return nullptr;
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // The luma depth is used for all three planes; in each format tested the chroma planes have
    // the same depth.
    const int depthBits = descriptor->comp[0].depth;
    // Only yuvj420p is painted in full range; every other format gets limited-range levels.
    const bool fullRange = format == AV_PIX_FMT_YUVJ420P;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            StoreSample(frame.get(), 0, x, y, ToYcc(BlockColourAt(x, y), fullRange).y, depthBits);
        }
    }
    // Rounds up. For example, 128 wide halves to 64 in 4:2:0 and 4:2:2 and stays 128 in 4:4:4,
    // while 64 high halves to 32 only in 4:2:0.
    const int chromaWidth = AV_CEIL_RSHIFT(kPictureWidth, descriptor->log2_chroma_w);
    const int chromaHeight = AV_CEIL_RSHIFT(kPictureHeight, descriptor->log2_chroma_h);
    for (int y = 0; y < chromaHeight; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            // Shifting back gives the luma pixel at the chroma sample's top-left. Since 32 is
            // even, no chroma sample straddles two blocks, so its colour is that block's exact
            // colour.
            const Ycc ycc = ToYcc(BlockColourAt(x << descriptor->log2_chroma_w,
                                                y << descriptor->log2_chroma_h),
                                  fullRange);
            StoreSample(frame.get(), 1, x, y, ycc.cb, depthBits);
            StoreSample(frame.get(), 2, x, y, ycc.cr, depthBits);
        }
    }
    return frame;
}

// rgb is row-major with 3 bytes per pixel; a width of 0 means the file did not decode.
struct DecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb At(int x, int y) const {
        // The size_t cast comes before the multiply, so the offset (y × width + x) × 3 is computed
        // in size_t.
        const unsigned char* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {pixel[0], pixel[1], pixel[2]};
    }
};

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unopenable file yields an empty vector, which DecodeJpegFile treats as no JPEG.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes with TurboJPEG's decompressor; width 0 when the file is not a JPEG.
DecodedJpeg DecodeJpegFile(const fs::path& path) {
    std::vector<unsigned char> jpeg = ReadBytes(path);
    DecodedJpeg decoded;
    tjhandle decompressor = tjInitDecompress();
    int subsampling = 0;
    int colourspace = 0;
    if (!jpeg.empty() &&
        tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &decoded.width,
                            &decoded.height, &subsampling, &colourspace) == 0) {
        // The header read supplied the size; pitch 0 below means rows are width × 3 bytes for
        // TJPF_RGB.
        decoded.rgb.resize(static_cast<size_t>(decoded.width) * decoded.height * 3);
        if (tjDecompress2(decompressor, jpeg.data(), jpeg.size(), decoded.rgb.data(),
                          decoded.width, 0, decoded.height, TJPF_RGB, 0) != 0) {
            // A header that reads but a body that fails still reports width 0, so the callers'
            // size assertions catch it.
            decoded.width = 0;
        }
    }
    // The handle is destroyed whether or not decoding succeeded.
    tjDestroy(decompressor);
    return decoded;
}

std::string Describe(Rgb colour) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", colour.r, colour.g, colour.b);
    return text;
}

::testing::AssertionResult NearColour(Rgb actual, Rgb expected) {
    // Each channel is checked on its own against the tolerance, not their sum, so one badly
    // swapped channel fails.
    const bool near = std::abs(actual.r - expected.r) <= kColourTolerance &&
                      std::abs(actual.g - expected.g) <= kColourTolerance &&
                      std::abs(actual.b - expected.b) <= kColourTolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(actual) << " where " << Describe(expected)
                                         << " was painted";
}

// Looks at the middle of each block, away from the edges JPEG blurs.
void ExpectBlockColours(const DecodedJpeg& decoded, int blocksAcross, int blocksDown) {
    for (int row = 0; row < blocksDown; ++row) {
        for (int column = 0; column < blocksAcross; ++column) {
            // Block (column,row) is sampled at (column × 32 + 16, row × 32 + 16), its centre.
            const Rgb actual = decoded.At(column * kBlockSize + kBlockSize / 2,
                                          row * kBlockSize + kBlockSize / 2);
            EXPECT_TRUE(NearColour(actual, kBlockColours[row][column]))
                << "block " << column << ", " << row;
        }
    }
}

class SnapshotWriterTest : public ::testing::Test {
protected:
    // Runs once for the whole suite and keeps libav warnings out of the test output.
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }

    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it created.
        std::string pattern = (fs::temp_directory_path() / "telvane-snapshot-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // remove_all also deletes anything a writer left behind, so one test cannot affect the next.
    void TearDown() override { fs::remove_all(folder); }

    // Lists only the folder's own entries, not those of its subfolders; the tests compare the
    // result against one-entry vectors, so iteration order does not matter.
    std::vector<fs::path> FolderEntries() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder)) {
            entries.push_back(entry.path());
        }
        return entries;
    }

    fs::path folder;
};

struct FormatCase {
    const char* name;
    AVPixelFormat format;
};

// Gives gtest the case's name instead of raw bytes when it prints a parameter.
void PrintTo(const FormatCase& formatCase, std::ostream* out) { *out << formatCase.name; }

class SnapshotColoursTest : public SnapshotWriterTest,
                            public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SnapshotColoursTest, decodes_back_to_the_block_colours_in_place) {
    FramePtr picture = MakeBlockPicture(GetParam().format);
    ASSERT_TRUE(picture);
    const fs::path path = folder / "blocks.jpg";

    // WriteSnapshotJpeg reports success as 1 and failure as 0.
    ASSERT_EQ(WriteSnapshotJpeg(picture.get(), kPictureWidth, kPictureHeight, path.c_str()), 1);

    const DecodedJpeg decoded = DecodeJpegFile(path);
    ASSERT_EQ(decoded.width, kPictureWidth);
    ASSERT_EQ(decoded.height, kPictureHeight);
    ExpectBlockColours(decoded, kBlocksAcross, kBlocksDown);
}

// The lambda names each instance after its format, e.g. decodes_the_block_colours…/yuv420p.
INSTANTIATE_TEST_SUITE_P(
    PixelFormats, SnapshotColoursTest,
    ::testing::Values(FormatCase{"yuv420p", AV_PIX_FMT_YUV420P},
                      FormatCase{"yuvj420p_full_range", AV_PIX_FMT_YUVJ420P},
                      FormatCase{"yuv422p", AV_PIX_FMT_YUV422P},
                      FormatCase{"yuv444p", AV_PIX_FMT_YUV444P},
                      FormatCase{"yuv420p10le", AV_PIX_FMT_YUV420P10LE}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(SnapshotWriterTest, picture_without_a_format_is_taken_as_yuv420p) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    // Painted as yuv420p and then marked AV_PIX_FMT_NONE, so matching colours show the writer read
    // it with the yuv420p layout.
    picture->format = AV_PIX_FMT_NONE;
    const fs::path path = folder / "unset.jpg";

    ASSERT_EQ(WriteSnapshotJpeg(picture.get(), kPictureWidth, kPictureHeight, path.c_str()), 1);

    ExpectBlockColours(DecodeJpegFile(path), kBlocksAcross, kBlocksDown);
}

// Sizes taller than, wider than and far beyond the picture must all yield exactly 128x64; the one
// path is overwritten on each pass.
TEST_F(SnapshotWriterTest, size_beyond_the_picture_is_cropped_to_the_picture) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    struct {
        int width, height;
    } const sizes[] = {{kPictureWidth, kPictureHeight + 8}, {kPictureWidth + 16, kPictureHeight},
                       {INT_MAX, INT_MAX}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const fs::path path = folder / "cropped.jpg";
        ASSERT_EQ(WriteSnapshotJpeg(picture.get(), size.width, size.height, path.c_str()), 1);
        const DecodedJpeg decoded = DecodeJpegFile(path);
        EXPECT_EQ(decoded.width, kPictureWidth);
        EXPECT_EQ(decoded.height, kPictureHeight);
    }
}

TEST_F(SnapshotWriterTest, size_within_the_picture_keeps_its_top_left_part) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    const fs::path path = folder / "part.jpg";

    // A 64x32 request keeps the top-left two blocks of the first row, red and green.
    ASSERT_EQ(WriteSnapshotJpeg(picture.get(), 2 * kBlockSize, kBlockSize, path.c_str()), 1);

    const DecodedJpeg decoded = DecodeJpegFile(path);
    ASSERT_EQ(decoded.width, 2 * kBlockSize);
    ASSERT_EQ(decoded.height, kBlockSize);
    ExpectBlockColours(decoded, 2, 1);
}

// A zoomed view's snapshot: the part at the picture's own pixels, beside the whole one's file, its
// description naming the rectangle.
TEST_F(SnapshotWriterTest, a_zoomed_part_is_written_in_the_pictures_own_pixels_beside_the_whole) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    const fs::path path = folder / "part_zoom.jpg";
    // The Rect reads as left, top, right, bottom: {32,32,96,64} is 64 × 32 pixels covering the
    // second row's columns 1 and 2. That is why the expected colours come from
    // kBlockColours[1][block + 1].
    ASSERT_EQ(WriteSnapshotPartJpeg(picture.get(), platform::Rect{kBlockSize, kBlockSize, 3 * kBlockSize,
                                                                   2 * kBlockSize},
                                    path.c_str(), {}),
              1);
    const DecodedJpeg decoded = DecodeJpegFile(path);
    ASSERT_EQ(decoded.width, 2 * kBlockSize);
    ASSERT_EQ(decoded.height, kBlockSize);
    for (int block = 0; block < 2; ++block) {
        const Rgb expected = kBlockColours[1][block + 1];
        const Rgb actual = decoded.At(block * kBlockSize + kBlockSize / 2, kBlockSize / 2);
        EXPECT_NEAR(actual.r, expected.r, kColourTolerance) << "block " << block;
        EXPECT_NEAR(actual.g, expected.g, kColourTolerance) << "block " << block;
        EXPECT_NEAR(actual.b, expected.b, kColourTolerance) << "block " << block;
    }
    const fs::path outside = folder / "outside.jpg";
    // A right edge of 129 runs one pixel past the 128-wide picture, so the call returns 0 and must
    // create no file.
    EXPECT_EQ(WriteSnapshotPartJpeg(picture.get(), platform::Rect{100, 0, kPictureWidth + 1, 8}, outside.c_str(), {}),
              0);
    EXPECT_FALSE(fs::exists(outside));

    // A .jpg name gets _zoom inserted before its extension; any other name keeps its extension and
    // has _zoom.jpg appended.
    EXPECT_EQ(ZoomedSnapshotPath("/cases/2025_12_10-11_0_5.jpg"), "/cases/2025_12_10-11_0_5_zoom.jpg");
    EXPECT_EQ(ZoomedSnapshotPath("/cases/still.png"), "/cases/still.png_zoom.jpg");

    SnapshotEvidence evidence;
    evidence.sourceFile = "/nvr/cam1.rec";
    evidence.positionMs = 65'250;
    // 65'250 ms shows as 00:01:05.250, with the file's base name first and its full path in
    // parentheses.
    EXPECT_EQ(DescribeSnapshotSource(evidence), "cam1.rec at 00:01:05.250 (/nvr/cam1.rec)");
    // Width and height in the description are right − left and bottom − top: 960 − 480 = 480 and
    // 540 − 270 = 270.
    evidence.part = platform::Rect{480, 270, 960, 540};
    evidence.pictureWidth = 1920;
    evidence.pictureHeight = 1080;
    EXPECT_EQ(DescribeSnapshotSource(evidence),
              "cam1.rec at 00:01:05.250 (/nvr/cam1.rec), zoomed part x=480 y=270 w=480 h=270 of 1920x1080");
}

// The time goes into the zoomed part's own lower-left corner, sized to the part: a part that leaves
// out the picture's lower-left corner still carries it, and its top rows stay as they were.
TEST_F(SnapshotWriterTest, a_stamped_zoomed_part_carries_the_time_in_its_own_corner) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    SnapshotEvidence evidence;
    evidence.positionMs = 65'250;
    // The part spans x 32..128 and y 0..48, so it is 96 × 48, and it leaves out the picture's
    // bottom 16 rows and its left block column.
    evidence.part = platform::Rect{kBlockSize, 0, kPictureWidth, kPictureHeight - kBlockSize / 2};
    evidence.pictureWidth = kPictureWidth;
    evidence.pictureHeight = kPictureHeight;
    const fs::path plainPath = folder / "plain_zoom.jpg";
    const fs::path stampedPath = folder / "stamped_zoom.jpg";
    // SnapshotStamp{} writes the part without a time; the second write stamps it in UTC, so the
    // two files differ only by the stamp.
    ASSERT_EQ(WriteStampedSnapshot(picture.get(), plainPath.c_str(), evidence, SnapshotStamp{}), 1);
    ASSERT_EQ(WriteStampedSnapshot(picture.get(), stampedPath.c_str(), evidence, SnapshotStamp{true, ClockZone::Utc}), 1);
    const DecodedJpeg plain = DecodeJpegFile(plainPath);
    const DecodedJpeg stamped = DecodeJpegFile(stampedPath);
    ASSERT_EQ(stamped.width, evidence.part.right - evidence.part.left);
    ASSERT_EQ(stamped.height, evidence.part.bottom - evidence.part.top);
    ASSERT_EQ(plain.width, stamped.width);
    int changedInCorner = 0;
    // Counts pixels in the part's lower-left quarter (x 0..47, y 24..47) whose three channels
    // change by more than 96 in total. At least 96 × 48 / 16 = 288 of those 1,152 must change.
    for (int y = stamped.height / 2; y < stamped.height; ++y) {
        for (int x = 0; x < stamped.width / 2; ++x) {
            const Rgb before = plain.At(x, y), after = stamped.At(x, y);
            changedInCorner += std::abs(after.r - before.r) + std::abs(after.g - before.g) + std::abs(after.b - before.b) > 96;
        }
    }
    EXPECT_GE(changedInCorner, stamped.width * stamped.height / 16);
    // The top 8 rows must match the plain file within tolerance, which shows the stamp stays in
    // the corner.
    for (int y = 0; y < kBlockSize / 4; ++y) {
        for (int x = 0; x < stamped.width; ++x) {
            ASSERT_TRUE(NearColour(stamped.At(x, y), plain.At(x, y))) << x << ", " << y;
        }
    }
}

TEST(SnapshotClockText, is_the_time_the_window_shows_or_else_the_offset_from_the_start) {
    const struct {
        // With a DateTime clock the text is the clock plus the position, shown to the whole
        // second: 05.250 + 1.000 gives 06. A TimeOfDay clock of 36'005'000 ms is 10:00:05. With no
        // clock, the offset is truncated, not rounded: 3'723'999 ms gives +1:02:03.
        RecordedClock clock;
        int64_t positionMs;
        const char* expected;
    } cases[] = {
        {RecordedClock(ClockKind::DateTime, 1'765'360'805'250), 1'000, "2025-12-10 10:00:06 UTC"},
        {RecordedClock(ClockKind::TimeOfDay, 36'005'000), 0, "10:00:05"},  // no zone to name
        {RecordedClock(), 65'250, "+0:01:05"},
        {RecordedClock(), 3'723'999, "+1:02:03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotClockText(c.clock, c.positionMs, ClockZone::Utc), c.expected);
    }
}

TEST_F(SnapshotWriterTest, existing_file_is_replaced) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    const fs::path path = folder / "again.jpg";
    // Writes a non-JPEG file first, so the test can tell that the writer replaced it.
    std::ofstream(path) << "an older file, longer than nothing";

    ASSERT_EQ(WriteSnapshotJpeg(picture.get(), kPictureWidth, kPictureHeight, path.c_str()), 1);

    EXPECT_EQ(DecodeJpegFile(path).width, kPictureWidth);
    // Only the target remains, so no side file is left beside it.
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{path});
}

TEST_F(SnapshotWriterTest, relative_path_is_written_in_the_current_folder) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    const fs::path before = fs::current_path();
    fs::current_path(folder);

    const int written = WriteSnapshotJpeg(picture.get(), kPictureWidth, kPictureHeight, "here.jpg");

    // Restored before the ASSERT, which would return early and leave later tests running in a
    // folder TearDown deletes.
    fs::current_path(before);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(DecodeJpegFile(folder / "here.jpg").width, kPictureWidth);
}

// What a failing call is given; each case breaks one thing.
struct FailureCase {
    const char* name;
    int width;
    int height;
    // An empty string is passed on as "" itself, not joined to the folder.
    const char* fileName;  // relative to the test's folder; nullptr = a null path
    // Applied to the freshly painted picture just before the call.
    void (*spoil)(AVFrame* picture);
    bool nullPicture;
};

void NoChange(AVFrame*) {}
// The Cr plane goes missing.
void DropChromaPlane(AVFrame* picture) { picture->data[2] = nullptr; }
// Rows claim 64 bytes while the picture is 128 wide.
void ShortenLumaRows(AVFrame* picture) { picture->linesize[0] = kPictureWidth / 2; }
void ZeroPictureWidth(AVFrame* picture) { picture->width = 0; }
// A hardware surface format instead of planes in memory.
void HardwareFormat(AVFrame* picture) { picture->format = AV_PIX_FMT_VAAPI; }

const FailureCase kFailureCases[] = {
    {"null_picture", kPictureWidth, kPictureHeight, "a.jpg", NoChange, true},
    {"zero_width", 0, kPictureHeight, "a.jpg", NoChange, false},
    {"zero_height", kPictureWidth, 0, "a.jpg", NoChange, false},
    {"negative_size", -kPictureWidth, -kPictureHeight, "a.jpg", NoChange, false},
    {"null_path", kPictureWidth, kPictureHeight, nullptr, NoChange, false},
    {"empty_path", kPictureWidth, kPictureHeight, "", NoChange, false},
    {"missing_folder", kPictureWidth, kPictureHeight, "missing/a.jpg", NoChange, false},
    {"path_names_a_folder", kPictureWidth, kPictureHeight, "sub", NoChange, false},
    {"path_ends_in_a_slash", kPictureWidth, kPictureHeight, "sub/", NoChange, false},
    {"missing_chroma_plane", kPictureWidth, kPictureHeight, "a.jpg", DropChromaPlane, false},
    {"rows_shorter_than_the_width", kPictureWidth, kPictureHeight, "a.jpg", ShortenLumaRows, false},
    {"picture_of_zero_width", kPictureWidth, kPictureHeight, "a.jpg", ZeroPictureWidth, false},
    {"hardware_picture", kPictureWidth, kPictureHeight, "a.jpg", HardwareFormat, false},
    // Five bytes per pixel cannot hold a JPEG's headers for so small a picture.
    {"jpeg_larger_than_five_bytes_a_pixel", 2, 2, "a.jpg", NoChange, false},
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class SnapshotFailureTest : public SnapshotWriterTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SnapshotFailureTest, returns_0_and_leaves_no_file) {
    const FailureCase& failure = GetParam();
    // Created first so that "sub" and "sub/" name an existing folder; the checks below expect it
    // to stay the only entry, and empty.
    fs::create_directory(folder / "sub");
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    failure.spoil(picture.get());
    const std::string path = failure.fileName ? (folder / failure.fileName).string() : "";
    // A null name passes nullptr, an empty name passes "", and any other name passes its full path
    // inside the test folder.
    const char* pathArgument = failure.fileName == nullptr       ? nullptr
                               : failure.fileName[0] == '\0' ? ""
                                                             : path.c_str();

    EXPECT_EQ(WriteSnapshotJpeg(failure.nullPicture ? nullptr : picture.get(), failure.width,
                                failure.height, pathArgument),
              0);

    // The writer must not leave the target or any side file in the folder.
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{folder / "sub"});
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, SnapshotFailureTest, ::testing::ValuesIn(kFailureCases),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(SnapshotWriterTest, unwritable_folder_gives_0) {
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    // Not even the superuser may create files here, so this holds whoever runs the tests.
    const char* unwritable = "/proc/telvane-snapshot.jpg";

    EXPECT_EQ(WriteSnapshotJpeg(picture.get(), kPictureWidth, kPictureHeight, unwritable), 0);
    EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(SnapshotWriterTest, read_only_folder_gives_0_and_leaves_no_file) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    FramePtr picture = MakeBlockPicture(AV_PIX_FMT_YUV420P);
    const fs::path readOnly = folder / "ro";
    fs::create_directory(readOnly);
    // Owner may read and enter the folder but not write to it, so creating a.jpg must fail.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);

    const int written = WriteSnapshotJpeg(picture.get(), kPictureWidth, kPictureHeight,
                                          (readOnly / "a.jpg").c_str());

    // Write permission is given back before the checks, so TearDown can remove the folder even if
    // a file was written into it.
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(fs::is_empty(readOnly));
}

TEST(CompressToJpeg, refuses_a_buffer_that_cannot_hold_the_jpeg) {
    // A 16x16 grey RGB picture; 64 bytes cannot hold its JPEG, so the call must return a negative
    // result.
    std::vector<unsigned char> pixels(16 * 16 * 3, 128);
    std::vector<unsigned char> out(64);
    unsigned long jpegBytes = 0;

    EXPECT_LT(CompressToJpeg(out.data(), static_cast<int>(out.size()), &jpegBytes, pixels.data(),
                             16, 16),
              0);
    // At 5 bytes a pixel, 1,280 bytes are enough, and the reported size must fit within the
    // buffer.
    out.resize(16 * 16 * 5);
    EXPECT_EQ(CompressToJpeg(out.data(), static_cast<int>(out.size()), &jpegBytes, pixels.data(),
                             16, 16),
              0);
    EXPECT_GT(jpegBytes, 0u);
    EXPECT_LE(jpegBytes, out.size());
}

// Very small pictures, packed as the session keeps its copy (rows exactly as long as the
// picture). The scaler writes whole vector widths per row, beyond the last pixel of so narrow a
// picture; the plain allocator's checks catch such a write, the sanitizers do not see it inside
// FFmpeg.
TEST(EncodeSnapshot, very_small_pictures_encode_at_their_size) {
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 1}, {4, 2}, {1, 7}, {5, 3}, {7, 9}, {17, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        FramePtr picture(av_frame_alloc());
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = size.width;
        picture->height = size.height;
        // Alignment 1 packs the rows, so a 17-wide picture has luma rows of 17 bytes and chroma
        // rows of 9.
        ASSERT_GE(av_frame_get_buffer(picture.get(), 1), 0);
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes have ceil(height / 2) rows, e.g. 7 rows give 4.
            const int rows = plane == 0 ? size.height : (size.height + 1) / 2;
            // Luma 180 with neutral chroma 128 gives a flat grey, filling every row over its full
            // linesize.
            std::memset(picture->data[plane], plane == 0 ? 180 : 128,
                        static_cast<size_t>(picture->linesize[plane]) * rows);
        }
        // Room for the JPEG's headers and tables, which outweigh so few pixels.
        std::vector<unsigned char> out(64 * 1024);
        unsigned long jpegBytes = 0;
        // EncodeSnapshot reports success as 0, unlike WriteSnapshotJpeg's 1.
        ASSERT_EQ(EncodeSnapshot(out.data(), static_cast<int>(out.size()), &jpegBytes, picture.get(),
                                 size.width, size.height),
                  0);
        tjhandle decompressor = tjInitDecompress();
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        // Reads only the header: the encoded size must equal the size asked for.
        EXPECT_EQ(tjDecompressHeader3(decompressor, out.data(), jpegBytes, &width, &height, &subsampling,
                                      &colourspace),
                  0);
        tjDestroy(decompressor);
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
    }
}

}  // namespace

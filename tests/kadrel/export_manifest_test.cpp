// The manifest's reader: what it takes from bytes, and what it refuses.

#include <gtest/gtest.h>

#include "tools/kadrel/export_manifest.h"

namespace {

// A 64-character lower-case hex string, the form the reader accepts for a SHA-256. The refusal
// cases below reuse it so that only the field under test is wrong.
const std::string kSha(64, 'a');

// Builds a manifest with one native file and one source that has a written stretch, so the round
// trip covers both lists as well as the top-level fields.
ExportManifest Sample() {
    ExportManifest manifest;
    manifest.files = {{"cam_0-00-01_0-00-05.rec", 18024, kSha, kManifestKindNative}};
    ManifestSource source;
    source.path = "/videos/cam.rec";
    source.size = 48030;
    source.sha256 = std::string(64, 'b');
    source.written = ManifestStretch{464, 984, "2023-11-14T22:13:20.400Z", ""};
    manifest.sources = {source};
    manifest.program = "Kadrel";
    manifest.user = "ana";
    return manifest;
}

TEST(ExportManifest, reads_back_what_it_wrote) {
    std::string error;
    // Writes the sample with ManifestJson and parses those same bytes straight back. If parsing
    // fails, the error text is shown.
    const std::optional<ExportManifest> read = ParseManifest(ManifestJson(Sample()), &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->files.size(), 1u);
    EXPECT_EQ(read->files[0].name, "cam_0-00-01_0-00-05.rec");
    EXPECT_EQ(read->files[0].size, 18024u);
    EXPECT_EQ(read->files[0].sha256, kSha);
    EXPECT_EQ(read->files[0].kind, kManifestKindNative);
    ASSERT_EQ(read->sources.size(), 1u);
    EXPECT_EQ(read->sources[0].path, "/videos/cam.rec");
    EXPECT_EQ(read->sources[0].sha256, std::string(64, 'b'));
    EXPECT_EQ(read->user, "ana");
}

TEST(ExportManifest, refuses_bytes_that_name_nothing_it_can_check) {
    // Wraps one file entry in a document whose format is right, so each case fails on that entry
    // alone. An empty argument gives an empty files list.
    const auto withFile = [](const std::string& file) {
        return QByteArray::fromStdString(R"({"format":")" + std::string(kManifestFormat) + R"(","files":[)" + file + "]}");
    };
    const std::string sha = "\"" + kSha + "\"";
    // Each case breaks one rule. The hash must be 64 lower-case hex characters, the size must be
    // present and not negative, and the name must be non-empty and not a path. The list must also
    // name at least one file.
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", "{\"format\":"},
        {"an array", "[]"},
        {"another format", R"({"format":"other/1","files":[]})"},
        {"no file", withFile("")},
        {"no hash", withFile(R"({"name":"a.rec","size":3})")},
        {"a short hash", withFile(R"({"name":"a.rec","size":3,"sha256":"abc"})")},
        {"upper-case hash", withFile(R"({"name":"a.rec","size":3,"sha256":")" + std::string(64, 'A') + "\"}")},
        {"no size", withFile(R"({"name":"a.rec","sha256":)" + sha + "}")},
        {"a negative size", withFile(R"({"name":"a.rec","size":-1,"sha256":)" + sha + "}")},
        {"a path for a name", withFile(R"({"name":"../a.rec","size":3,"sha256":)" + sha + "}")},
        {"an empty name", withFile(R"({"name":"","size":3,"sha256":)" + sha + "}")},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(ParseManifest(bytes, &error)) << what;
        // Every refusal must also say why: an empty error fails the case just as an accepted
        // manifest would.
        EXPECT_FALSE(error.empty()) << what;
    }
}

}  // namespace

// The language files the program ships with.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "language/language_store.h"

namespace {

// Ends in a slash because file names such as "currentcfg.ini" are appended straight onto it.
const std::string kShipped = std::string(TELVANE_SOURCE_DIR) + "/data/langconfig/";

struct Shipped {
    uint32_t id;
    std::u16string name;
};

// Each id is paired with the text its file must hold as entry 20, which is checked against the
// loaded store.
const Shipped kLanguages[] = {
    {0x409, u"English"}, {0x404, u"简体中文"}, {0x407, u"Deutsch"},
    {0x40C, u"Français"}, {0x419, u"Русский"}, {0x40A, u"Español"},
};

// The texts added after the 33 entries, in every language's side file: the grid tiles' two marks,
// the clock set back's two, the go-to dialog's five and the region search's two.
constexpr int kExtraEntries = 11;

// The placeholders (%1 to %9) a text holds, which a translation must keep.
std::set<char16_t> PlaceholdersOf(const std::u16string& text) {
    // A set, so repeated placeholders collapse: "%1 of %2, %1" gives {'1','2'}. Only which
    // placeholders appear is compared, not how often.
    std::set<char16_t> found;
    // The i + 1 < size test stops the loop at a final '%' that has no character after it.
    for (size_t i = text.find(u'%'); i != std::u16string::npos && i + 1 < text.size(); i = text.find(u'%', i + 1)) {
        if (text[i + 1] >= u'1' && text[i + 1] <= u'9') found.insert(text[i + 1]);
    }
    return found;
}

TEST(ShippedLanguages, EveryFileLoadsWith33NonEmptyEntriesAndHasEveryLaterTextInItsOwnWords) {
    const std::u16string englishExtra = ReadLanguageSideFile(kShipped, 0x409, "extra");
    for (const Shipped& language : kLanguages) {
        // A fresh store for each language, so nothing loaded for one language carries over to the
        // next.
        LanguageStore store(0x409, kShipped);
        ASSERT_TRUE(store.LoadLanguage(language.id)) << std::hex << language.id;
        EXPECT_EQ(store.CurrentLanguage(), language.id);
        EXPECT_EQ(store.EntryCount(), 33u);
        EXPECT_EQ(store.Text(20), language.name);
        for (int n = 1; n <= 33; ++n) {
            EXPECT_FALSE(store.Text(n).empty()) << std::hex << language.id << " entry " << n;
        }
        const std::u16string extra = ReadLanguageSideFile(kShipped, language.id, "extra");
        for (int n = 1; n <= kExtraEntries; ++n) {
            // A missing field becomes empty text, so the non-empty check below reports it.
            const std::u16string text = CleanLanguageText(GetLanguageField(extra, n).value_or(u""));
            const std::u16string english = CleanLanguageText(GetLanguageField(englishExtra, n).value_or(u""));
            EXPECT_FALSE(text.empty()) << std::hex << language.id << " later text " << n;
            // English is skipped here because it is its own reference text.
            if (language.id != 0x409) {
                EXPECT_NE(text, english) << std::hex << language.id << " later text " << n << " is left in English";
            }
            EXPECT_EQ(PlaceholdersOf(text), PlaceholdersOf(english)) << std::hex << language.id << " later text " << n;
        }
        // Nothing may follow the last expected later text, so the side file holds exactly
        // kExtraEntries.
        EXPECT_FALSE(GetLanguageField(extra, kExtraEntries + 1)) << std::hex << language.id;
    }
}

TEST(ShippedLanguages, EveryFileIsLaidOutOneEntryPerLine) {
    for (const auto& file : std::filesystem::directory_iterator(kShipped)) {
        if (file.path().filename() == "currentcfg.ini") continue;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        // Eight bytes are needed so the two-byte mark and six-byte ending checks both have room.
        ASSERT_GE(bytes.size(), 8u) << file.path();
        // The little-endian UTF-16 byte-order mark.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << file.path();
        // The last entry ends with a comma and CRLF, each character written as two bytes.
        EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string(",\0\r\0\n\0", 6)) << file.path();
        EXPECT_EQ(bytes.size() % 2, 0u) << file.path();
    }
}

TEST(ShippedLanguages, AllSixAreListedAndChineseSimplifiedLoadsTheChineseFile) {
    LanguageStore store(0x409, kShipped);
    ASSERT_TRUE(store.LoadLanguage(0x804));
    // A request for 0x804 is expected to land on the 0x404 file.
    EXPECT_EQ(store.CurrentLanguage(), 0x404u);
    ASSERT_TRUE(store.BuildLanguageList());
    const auto& list = store.InstalledLanguages();
    // Compared as sets so the listing order does not matter. Ids are four lowercase hex digits.
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()),
              (std::set<std::string>{"0409", "0404", "0407", "040c", "0419", "040a"}));
}

TEST(ShippedLanguages, ConfigurationShipsEmptySoTheUsersLanguageIsChosen) {
    EXPECT_EQ(std::filesystem::file_size(kShipped + "currentcfg.ini"), 0u);
}

}  // namespace

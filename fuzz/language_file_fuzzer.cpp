// The language files on arbitrary bytes, in memory. The first byte gives how many of the following
// bytes (0 to 15) form the saved choice (currentcfg.ini); the rest is a language file. The store
// takes its entries from the file's text as its start-up does, and every entry is read; then the
// entries the language list and the side files are read by.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "language/language_store.h"

namespace {

constexpr int kLanguageNameEntry = 20;

void ReadEveryEntry(const LanguageStore& store) {
    for (int n = 0; n <= kLanguageEntryCount + 1; ++n) {
        FuzzRequire(store.RawEntry(n).size() <= kLanguageEntryMaxUnits, "an entry is cut to the format's limit");
        (void)store.Text(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t choiceSize = std::min<size_t>(data[0] & 0x0F, size - 1);
    (void)ParseLanguageChoice(std::string_view(reinterpret_cast<const char*>(data + 1), choiceSize));
    const std::u16string text = LanguageTextFromBytes(std::span(data + 1 + choiceSize, size - 1 - choiceSize));
    FuzzRequire(text.size() <= kLanguageFileUnits, "only the start of a language file is read");

    LanguageStore store(0x409, "/nonexistent/");
    const bool loaded = store.LoadLanguageText(text);
    FuzzRequire(loaded == (store.EntryCount() == size_t(kLanguageEntryCount)), "a loaded file has every entry");
    ReadEveryEntry(store);
    // The first entry starts with the byte-order mark; the list reads up to entry 20.
    for (int n : {1, kLanguageNameEntry}) {
        if (const auto field = GetLanguageField(text, n)) (void)CleanLanguageText(*field);
    }
    return 0;
}

/*
 * Gives the converter its texts: Load fills one slot per entry from the loaded language file and
 * then from its side file, and Text reads a slot back. Any entry that comes out empty falls back
 * to the built-in English table, whether from a missing file, a missing field or a Text call
 * before Load.
 */
#include "tools/kadrel/kadrel_texts.h"

#include "language/language_store.h"

namespace {

// The same texts as lang/0409.txt and then lang/extra/0409.txt, for entries a language file does
// not give.
const char* const kEnglish[kKadrelTextCount] = {
    "Kadrel - recordings to MP4",
    "Add recordings...",
    "Remove",
    "Clear the list",
    "Convert",
    "Cancel",
    "Save the MP4 files",
    "next to each recording",
    "in this folder:",
    "Choose...",
    "Recording",
    "Progress",
    "Status",
    "Add recordings",
    "All files",
    "Choose the folder for the MP4 files",
    "Waiting",
    "Converting...",
    "Language",
    "English",
    "Saved as %1",
    "Cancelled",
    "Not a recording",
    "The recording cannot be opened",
    "The recording holds no picture to start with",
    "The sound of the recording cannot be read",
    "The MP4 file cannot be written there",
    "The conversion failed",
    "Drop recordings here or add them with the button above.",
    "Choose the folder for the MP4 files first.",
    "%1 of %2 converted",
    "Cancelling...",
    "%1 failed",
    "from %1 to %2",
    "Export as",
    "MP4 (viewing copy)",
    "native (as recorded)",
    "both",
};

// Entries are numbered from 1 and the tables from 0, so kTitle (1) is index 0.
int IndexOf(KadrelText entry) { return int(entry) - 1; }

}  // namespace

QString KadrelTexts::English(KadrelText entry) {
    int index = IndexOf(entry);
    // An out-of-range entry gives an empty string instead of reading past the table.
    return index >= 0 && index < kKadrelTextCount ? QString::fromUtf8(kEnglish[index]) : QString();
}

bool KadrelTexts::Load(uint32_t languageId, const std::string& folder) {
    LanguageStore store(languageId, folder);
    const bool loaded = store.LoadLanguage(languageId);
    const std::u16string later = ReadLanguageSideFile(folder, languageId, "extra");
    // Each entry past kLanguageEntryCount comes from the side file: entry n is that file's field n
    // - kLanguageEntryCount.
    for (int n = 1; n <= kKadrelTextCount; ++n) {
        std::u16string text;
        if (n <= kLanguageEntryCount) text = loaded ? store.Text(n) : std::u16string();
        else text = CleanLanguageText(GetLanguageField(later, n - kLanguageEntryCount).value_or(u""));
        m_texts[n - 1] = text.empty() ? English(KadrelText(n)) : QString::fromStdU16String(text);
    }
    // The result reports the main file only; a missing side file just leaves its entries in
    // English.
    return loaded;
}

QString KadrelTexts::Text(KadrelText entry) const {
    int index = IndexOf(entry);
    if (index < 0 || index >= kKadrelTextCount) return QString();
    return m_texts[index].isEmpty() ? English(entry) : m_texts[index];
}
